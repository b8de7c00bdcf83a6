// The installer's start-up when its main window cannot be made: this program
// links the installer without its resources, so dialog 1 is missing. The
// assertion report names the source "Install" and line 83; No ends the
// start-up with exit code 1, Yes ends the process with exit code 1. A
// string the installer cannot load is reported at line 859.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallWindows.h"
#include "os2pmtest.h"
#include "os2report.h"
#include "os2win.h"
#include "ovtest_pm.h"

namespace {

struct Report {
    std::string title;
    std::string text;
    ULONG style;
    HWND owner;
};

int runInstaller() {
    char name[] = "Install";
    char* argv[] = {name, nullptr};
    return installerMain(1, argv);
}

TEST(InstallStartUp, AMissingMainWindowIsReportedAtLine83AndEndsWithExitCode1) {
    ovtest::startWindowSystem();
    std::vector<Report> reports;
    os2SetMessageBoxResponder([&](const Os2MessageBoxRecord& r) {
        reports.push_back({r.title, r.text, r.style, r.owner});
        return ULONG(MBID_NO);
    });
    EXPECT_EQ(runInstaller(), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Assertion Failure");
    EXPECT_EQ(reports[0].text, "Assertion failure in Install line 83.\n\nTerminate program?");
    EXPECT_EQ(reports[0].style, 0x1024u);

    // The installer's reports name it, and a missing string is line 859.
    reports.clear();
    stringMessageBox(HWND_DESKTOP, NULLHANDLE, 1002, "Orvendel Installation", MB_OK | MB_INFORMATION | MB_MOVEABLE);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "Assertion failure in Install line 859.\n\nTerminate program?");
    os2SetMessageBoxResponder({});
}

TEST(InstallStartUpDeathTest, TerminatingAtTheReportEndsWithExitCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ovtest::startWindowSystem();
            os2SetMessageBoxResponder([](const Os2MessageBoxRecord&) { return ULONG(MBID_YES); });
            runInstaller();
            std::exit(0);  // not reached: Yes ends the process
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
