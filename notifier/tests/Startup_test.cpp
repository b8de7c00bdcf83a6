// The entry point when the main window cannot be made: this test program has
// the notifier's string table but no dialog templates. The assertion report
// for line 104 lets the user end the program at once (exit code 1) or go on,
// which returns 1 from the entry point.

#include "NotifierFixture.h"

namespace {

using StartupFailureTest = NotifierTest;

TEST_F(StartupFailureTest, NoMainWindowIsReportedAndGoingOnReturnsOne) {
    writeDatabase(home + "/people.ov", {{"Ada", 3, true}});
    EXPECT_EQ(runNotifier({home + "/people.ov"}), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Assertion Failure");
    EXPECT_EQ(boxes[0].text, "Assertion failure in OVNotify line 104.\n\nTerminate program?");
    EXPECT_EQ(boxes[0].style, 0x1024u);
    EXPECT_EQ(boxes[0].parent, HWND_DESKTOP);
    EXPECT_EQ(boxes[0].owner, 0u);
}

TEST_F(StartupFailureTest, AnsweringYesEndsTheProgramWithOne) {
    writeDatabase(home + "/people.ov", {{"Ada", 3, true}});
    answer = [](const Os2MessageBoxRecord&) { return ULONG(MBID_YES); };
    EXPECT_EXIT(runNotifier({home + "/people.ov"}), testing::ExitedWithCode(1), "");
}

}  // namespace
