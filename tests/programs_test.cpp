// Every program and tool of the suite, as a user starts it, answers
// --version with the suite's version and --help with its usage, on standard
// output and with status 0. They are run with no display at all: the window
// programs must answer before they touch the window system, which without a
// display would end them with status 1 (and with one would open a window
// that waits).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovtest.h"

namespace {

struct Program {
    const char* path;
    const char* name;  // as its answers spell it
};

const Program programs[] = {
    {OVNOTIFY_PROGRAM, "OVNotify"}, {OVNOTIFY_BEEP_PROGRAM, "OVNotify"}, {INSTALL_PROGRAM, "Install"},
    {OVDB_PROGRAM, "ovdb"},         {OS2PRF_PROGRAM, "os2prf"},          {OS2CMD_PROGRAM, "os2cmd"},
};

class Programs : public ovtest::HomeTest {
  protected:
    // The program with one argument, without DISPLAY, WAYLAND_DISPLAY and a
    // Qt platform asked for; one that hangs is ended after 60 seconds.
    static ovtest::RunResult runWithoutDisplay(const std::string& program, const std::string& argument) {
        return ovtest::runProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "timeout",
                                   "60", program, argument});
    }
};

TEST_F(Programs, VersionIsTheSuitesVersion) {
    for (const Program& p : programs) {
        SCOPED_TRACE(p.path);
        const ovtest::RunResult r = runWithoutDisplay(p.path, "--version");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(p.name) + " (Orvendel) " OV_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Programs, HelpPrintsTheUsageAndTouchesNothing) {
    for (const Program& p : programs) {
        SCOPED_TRACE(p.path);
        const ovtest::RunResult r = runWithoutDisplay(p.path, "--help");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // No profile, no desktop entry, no file of any kind.
    EXPECT_EQ(ovtest::filesBelow(root), std::vector<std::string>{});
}

// Anything else is still the window programs' argument: a file named like an
// option, given with its folder, goes to the window, so the program needs
// its display and ends without one.
TEST_F(Programs, AFileNamedLikeAnOptionIsTheWindowProgramsArgument) {
    put("--help", "");
    ovtest::RunOptions inHome;
    inHome.folder = home;
    for (const char* program : {OVNOTIFY_PROGRAM, INSTALL_PROGRAM}) {
        SCOPED_TRACE(program);
        const ovtest::RunResult r = ovtest::runProgram(
            {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "timeout", "60", program,
             "./--help"},
            inHome);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    }
}

}  // namespace
