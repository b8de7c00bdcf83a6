// The window system in tests: its one start per test program, the fixture
// of tests that make windows, and the check of the messages a call sends,
// in order and with their parameters.
//
// Kept apart from ovtest.h: only tests that link ov_testsupport_pm (which
// links the window system) include it.
//
//   class ListTest : public ovtest::WindowTest {};
//
//   TEST_F(ListTest, DoubleClickTellsTheOwner) {
//       ... a client procedure that calls log.record(hwnd, msg, mp1, mp2) ...
//       os2DoubleClickListItem(list, 2);
//       EXPECT_SEQUENCE(log, {{WM_CONTROL, MPFROM2SHORT(ID_LIST, LN_SELECT), MPFROMHWND(list)},
//                             {WM_CONTROL, MPFROM2SHORT(ID_LIST, LN_ENTER), MPFROMHWND(list)}});
//   }
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest.h"

namespace ovtest {

// The start ----------------------------------------------------------------------

// Where the test program's windows go.
enum class Screen {
    Headless,  // Qt's offscreen platform: no display needed
    Display,   // the display DISPLAY names (one the test started: ovtest_x11.h)
};

// Starts the window system for the whole test program, on its first call:
// the Qt platform chosen for the screen, WinInitialize. Later calls give
// the same anchor block (the screen of the first call holds: Qt is started
// once per process). A failure fails the calling test.
HAB startWindowSystem(Screen screen = Screen::Headless);
// The thread's message queue as well (WinCreateMsgQueue: one that is there
// already is emptied).
HMQ startMessageQueue(Screen screen = Screen::Headless);

// Destroys every top-level frame, lets Qt delete their widgets and takes
// every message left in the queue off it (WM_QUIT among them), so that
// nothing of one test reaches the next.
void closeAllWindows();

// Message sequences --------------------------------------------------------------

// One message as a window procedure got it.
struct Message {
    HWND hwnd = NULLHANDLE;
    ULONG msg = 0;
    MPARAM mp1 = MPVOID;
    MPARAM mp2 = MPVOID;
};

// The messages window procedures got, in order. A procedure under test
// calls record() first thing. The painting messages (WM_PAINT,
// WM_ERASEBACKGROUND, WM_MEASUREITEM, WM_DRAWITEM) come whenever Qt paints,
// so the log passes over them unless told to keep them.
class MessageLog {
  public:
    void record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    void clear() { messages_.clear(); }
    void keepPainting(bool keep) { keepPainting_ = keep; }
    // Passes over these messages too (WM_TIMER in a test that is not about
    // its timer).
    void ignore(std::initializer_list<ULONG> msgs) { ignored_.insert(msgs); }

    const std::vector<Message>& messages() const { return messages_; }
    // Whether the message came (for waiting until it does).
    bool got(ULONG msg) const;

  private:
    std::vector<Message> messages_;
    std::set<ULONG> ignored_;
    bool keepPainting_ = false;
};

// A parameter a sequence expects: a value, or any.
struct AnyParam {};
inline constexpr AnyParam any;
class Param {
  public:
    Param(AnyParam) {}
    Param(MPARAM value) : value_(value), given_(true) {}
    bool matches(MPARAM value) const { return !given_ || value == value_; }
    std::string text() const;

  private:
    MPARAM value_ = MPVOID;
    bool given_ = false;
};

// One message a sequence expects: the message, its parameters where given,
// and the window it goes to unless that is NULLHANDLE (any window).
// An optional message may be missing (as on a desktop that sends it only
// at times); when it comes it must match.
struct Expected {
    ULONG msg;
    Param mp1 = any;
    Param mp2 = any;
    HWND hwnd = NULLHANDLE;
    bool optional = false;
};

// The messages are the expected ones, in order, and no others. On failure
// the message says the first difference (which message, what was expected
// and what came) and lists both sequences.
testing::AssertionResult sequenceIs(const std::vector<Message>& got, const std::vector<Expected>& expected);
inline testing::AssertionResult sequenceIs(const MessageLog& log, const std::vector<Expected>& expected) {
    return sequenceIs(log.messages(), expected);
}

// The name of a message ("WM_CONTROL"; "WM_USER+3"; "0x0e05").
std::string messageName(ULONG msg);

// The fixture ----------------------------------------------------------------

// The fixture of tests that make windows: a fresh home (HomeTest: the
// drive state and the profile start anew), the window system and its
// message queue started (headless), and after the test no message box
// responder, no window and no message left.
class WindowTest : public HomeTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Answers every message box from now on with the id (the layer's
    // responder seam) and keeps what each showed in boxes.
    void answerBoxesWith(ULONG id);

    // Loads the dialog template, a frame whose CLIENT is of the class
    // recordingClientClass, and gives the client, which records every
    // message it gets in clientLog (cleared here) and leaves each to
    // WinDefWindowProc.
    HWND loadRecordingClient(ULONG idDialog);

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    std::vector<Os2MessageBoxRecord> boxes;

  public:
    static MessageLog clientLog;
};

// The class of the clients that loadRecordingClient loads, as a test's
// resource script names it.
inline constexpr const char* recordingClientClass = "RecordingTestClient";

}  // namespace ovtest

// EXPECT_SEQUENCE(log, {{WM_CREATE}, {WM_INITDLG, any, MPFROMP(param)}});
#define EXPECT_SEQUENCE(log, ...) EXPECT_TRUE(::ovtest::sequenceIs(log, __VA_ARGS__))
#define ASSERT_SEQUENCE(log, ...) ASSERT_TRUE(::ovtest::sequenceIs(log, __VA_ARGS__))
