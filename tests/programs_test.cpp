// Every program and tool of the suite, as a user starts it, answers
// --version with the suite's version and --help with its usage, on standard
// output and with status 0. They are run with no display at all: the window
// programs must answer before they touch the window system, which without a
// display would end them with status 1 (and with one would open a window
// that waits).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ovtest.h"
#include "suite_programs.h"

namespace {

class Programs : public ovtest::HomeTest {
  protected:
    // The program with one argument, without DISPLAY, WAYLAND_DISPLAY and a
    // Qt platform asked for; one that hangs is ended after 60 seconds.
    static ovtest::RunResult runWithoutDisplay(const std::string& program, const std::string& argument) {
        return ovtest::runProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", ovtest::qtPlatformVariable,
                                   "timeout", "60", program, argument});
    }
};

// Every program the build puts into bin/ is one of the build's list, which
// the checks here go through.
TEST_F(Programs, EveryProgramBuiltIsChecked) {
    std::set<std::string> listed;
    for (const SuiteProgram& p : suitePrograms)
        listed.insert(std::filesystem::canonical(p.path).string());
    for (const std::string& file : ovtest::filesBelow(OV_BIN_DIR)) {
        const std::filesystem::path path = std::filesystem::path(OV_BIN_DIR) / file;
        if (access(path.c_str(), X_OK) != 0) continue;
        EXPECT_TRUE(listed.count(std::filesystem::canonical(path).string())) << path << " is not in the build's list";
    }
    EXPECT_GE(listed.size(), 6u);
}

TEST_F(Programs, VersionIsTheSuitesVersion) {
    for (const SuiteProgram& p : suitePrograms) {
        SCOPED_TRACE(p.path);
        const ovtest::RunResult r = runWithoutDisplay(p.path, "--version");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(p.name) + " (Orvendel) " OV_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Programs, HelpPrintsTheUsageAndTouchesNothing) {
    for (const SuiteProgram& p : suitePrograms) {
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
    for (const SuiteProgram& p : suitePrograms) {
        if (!p.windows) continue;
        SCOPED_TRACE(p.path);
        const ovtest::RunResult r =
            ovtest::runProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", ovtest::qtPlatformVariable,
                                "timeout", "60", p.path, "./--help"},
                               inHome);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    }
}

}  // namespace
