// The programs' two reporting helpers shown through the window system: the
// assertion report in its system-modal box, which ends the process on Yes,
// and the message box whose text comes from the string table.

#include <cstdio>
#include <cstdlib>

#include "os2pmtest.h"
#include "os2report.h"
#include "os2win.h"
#include "ovtest_pm.h"
#include "reporttest.h"

namespace {

// A window to own the boxes.
class ReportTest : public ovtest::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        owner = loadRecordingClient(DLG_OWNER);
    }
    HWND owner = NULLHANDLE;
};

TEST_F(ReportTest, ReportAssertionNoReturns) {
    answerBoxesWith(MBID_NO);
    reportAssertion(691, "OVNotify");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Assertion failure in OVNotify line 691.\n\nTerminate program?");
    EXPECT_EQ(boxes[0].title, "Assertion Failure");
    EXPECT_EQ(boxes[0].style, 0x1024u);
    EXPECT_EQ(boxes[0].idWindow, 0u);
    EXPECT_EQ(boxes[0].owner, 0u);
    EXPECT_EQ(boxes[0].parent, HWND_DESKTOP);
}

TEST_F(ReportTest, ReportAssertionYesEndsTheProcessWithCode1) {
    EXPECT_EXIT(
        {
            answerBoxesWith(MBID_YES);
            reportAssertion(438, "OVNotify");
            std::fprintf(stderr, "went on\n");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            answerBoxesWith(MBID_ERROR);
            reportAssertion(438, "OVNotify");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    // Without a message queue no box can be shown: the text goes to
    // standard error and the failed box ends the process.
    EXPECT_EXIT(
        {
            WinDestroyMsgQueue(hmq);
            reportAssertion(340, "OVNotify");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "Assertion failure in OVNotify line 340");
}

TEST_F(ReportTest, StringMessageBoxLoadsItsTextAndReportsAMissingOne) {
    setReportSource("Install", 859);
    answerBoxesWith(MBID_OK);
    EXPECT_EQ(stringMessageBox(HWND_DESKTOP, owner, IDS_HELLO, "Orvendel Installation", 0x4030), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hello from the string table.");
    EXPECT_EQ(boxes[0].idWindow, static_cast<ULONG>(IDS_HELLO));
    EXPECT_EQ(boxes[0].title, "Orvendel Installation");
    EXPECT_EQ(boxes[0].style, 0x4030u);
    EXPECT_EQ(boxes[0].owner, owner);

    // Code page 437 texts are shown as such.
    boxes.clear();
    stringMessageBox(HWND_DESKTOP, owner, IDS_CP437, "T", 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Gr\xC3\xBC\xC3\x9F"
              "e, na\xC3\xAFve caf\xC3\xA9");

    // A missing string: the assertion report first, then an empty box.
    boxes.clear();
    os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& r) {
        boxes.push_back(r);
        return r.title == "Assertion Failure" ? ULONG(MBID_NO) : ULONG(MBID_OK);
    });
    EXPECT_EQ(stringMessageBox(HWND_DESKTOP, owner, 4711, "Orvendel Installation", 0x4030), 1u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Assertion failure in Install line 859.\n\nTerminate program?");
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].idWindow, 4711u);
}

}  // namespace
