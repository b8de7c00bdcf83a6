// WinClaimInstance between this process and starts of a helper program:
// a second start on the same file (by any of its names) hands over and
// shows the first, one on another file runs, a claim given up or ended
// frees the file, and requests that come before the window are kept.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os2instance.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest_pm.h"

namespace {

namespace fs = std::filesystem;

int shown = 0;  // WM_INSTANCESHOW messages the window got

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INSTANCESHOW) {
        ++shown;
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class InstanceTest : public ovtest::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        WinRegisterClass(hab, "InstanceTestClient", clientProc, 0, 0);
        shown = 0;
        put("lists/people.ov", "x");
        put("lists/other.ov", "y");
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, 1, nullptr);
        client = WinWindowFromID(frame, FID_CLIENT);
    }

    void TearDown() override {
        WinReleaseInstance();
        WinDestroyWindow(frame);
        WindowTest::TearDown();
    }

    // Starts the helper and runs this process's loop (which answers it)
    // until it says what its claim gave; then ends it.
    std::string start(const std::string& document, bool show, int holdMs = 0) {
        const std::string out = home + "/claim-" + std::to_string(++starts) + ".txt";
        const pid_t pid = ovtest::startProgram(
            {INSTANCE_CLAIM, "OVTest", document, show ? "1" : "0", std::to_string(holdMs)}, out);
        EXPECT_GT(pid, 0);
        std::string said;
        os2RunLoopUntil(
            [&] {
                said = ovtest::readFile(out);
                return said.find('\n') != std::string::npos;
            },
            60000);
        if (holdMs == 0) ovtest::endProgram(pid);
        else helper = pid;
        return said.substr(0, said.find('\n'));
    }

    HWND frame = 0, client = 0;
    pid_t helper = -1;
    int starts = 0;
};

}  // namespace

TEST_F(InstanceTest, SecondStartOnTheSameFileHandsOverAndShowsTheFirst) {
    ASSERT_EQ(WinClaimInstance("OVTest", below("lists/people.ov").c_str(), TRUE), static_cast<ULONG>(INSTANCE_OWNED));
    ASSERT_TRUE(WinSetInstanceWindow(client));
    fs::create_symlink(below("lists/people.ov"), below("link.ov"));
    // The same file by its path, through a link, with "..", and as an OS/2
    // name on drive C: (the home folder).
    for (const std::string& name : {below("lists/people.ov"), below("link.ov"), below("lists/../lists/people.ov"),
                                    std::string("C:\\lists\\people.ov")}) {
        const int before = shown;
        EXPECT_EQ(start(name, true), "running") << name;
        os2RunLoopUntil([&] { return shown > before; }, 10000);
        EXPECT_EQ(shown, before + 1) << name;
    }
    // Asked only whether it runs, the first does not show itself.
    EXPECT_EQ(start(below("lists/people.ov"), false), "running");
    os2RunLoopFor(100);
    EXPECT_EQ(shown, 4);
}

TEST_F(InstanceTest, StartsOnOtherFilesOrOfOtherProgramsRunSideBySide) {
    ASSERT_EQ(WinClaimInstance("OVTest", below("lists/people.ov").c_str(), TRUE), static_cast<ULONG>(INSTANCE_OWNED));
    EXPECT_EQ(start(below("lists/other.ov"), true), "owned");
    EXPECT_EQ(start(below("lists/missing.ov"), true), "owned");
    // A claim of this process on another file gives up the first.
    ASSERT_EQ(WinClaimInstance("OVTest", below("lists/other.ov").c_str(), TRUE), static_cast<ULONG>(INSTANCE_OWNED));
    EXPECT_EQ(start(below("lists/people.ov"), true), "owned");
    EXPECT_EQ(start(below("lists/other.ov"), true), "running");
    EXPECT_EQ(shown, 0);  // no window was set to show
}

TEST_F(InstanceTest, FileIsFreeOnceItsOwnerGaveItUpOrEnded) {
    ASSERT_EQ(WinClaimInstance("OVTest", below("lists/people.ov").c_str(), TRUE), static_cast<ULONG>(INSTANCE_OWNED));
    EXPECT_TRUE(WinReleaseInstance());
    EXPECT_FALSE(WinReleaseInstance());
    // The helper owns it while it runs; once it ended, this process does.
    ASSERT_EQ(start(below("lists/people.ov"), true, 60000), "owned");
    EXPECT_EQ(WinClaimInstance("OVTest", below("lists/people.ov").c_str(), FALSE),
              static_cast<ULONG>(INSTANCE_RUNNING));
    ovtest::endProgram(helper);
    EXPECT_EQ(WinClaimInstance("OVTest", below("lists/people.ov").c_str(), FALSE), static_cast<ULONG>(INSTANCE_OWNED));
}

TEST_F(InstanceTest, RequestsBeforeTheWindowIsSetReachItOnceSet) {
    ASSERT_EQ(WinClaimInstance("OVTest", below("lists/people.ov").c_str(), TRUE), static_cast<ULONG>(INSTANCE_OWNED));
    EXPECT_EQ(start(below("lists/people.ov"), true), "running");
    os2RunLoopFor(100);
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(WinSetInstanceWindow(client));
    os2RunLoopUntil([] { return shown > 0; }, 10000);
    EXPECT_EQ(shown, 1);
}
