// The window system in tests (ovtest_pm.h): its start, the window test
// fixture, and message sequences.

#include <stdlib.h>

#include <cstdio>
#include <sstream>

#include "os2notify.h"
#include "os2watch.h"
#include "ovtest_pm.h"

namespace ovtest {

// Starts the window system once per process: the anchor block is kept in a function-local static,
// so later calls return it whatever screen they ask for, and the platform variable is set only on
// the first successful start. When WinInitialize fails, hab stays NULLHANDLE and the next call
// tries again.
HAB startWindowSystem(Screen screen) {
    static HAB hab = NULLHANDLE;
    if (hab != NULLHANDLE) return hab;
    // Headless: Qt's offscreen platform, asked for here and nowhere else.
    // On a display: no platform asked for, so the layer chooses as it does
    // for a program started on the desktop.
    if (screen == Screen::Headless)
        setenv(qtPlatformVariable, headlessQtPlatform, 1);
    else
        unsetenv(qtPlatformVariable);
    hab = WinInitialize(0);
    EXPECT_NE(hab, NULLHANDLE) << "the window system did not start";
    return hab;
}

// Each call makes a new queue on the one shared anchor block; a failure is only a non-fatal
// expectation, so the caller gets NULLHANDLE and the test goes on.
HMQ startMessageQueue(Screen screen) {
    HMQ hmq = WinCreateMsgQueue(startWindowSystem(screen), 0);
    EXPECT_NE(hmq, NULLHANDLE) << "the window system made no message queue";
    return hmq;
}

void closeAllWindows() {
    for (HWND frame : os2TopLevelFrames())
        WinDestroyWindow(frame);
    // Dispatches what the windows left (their widgets' deletion too); WM_QUIT
    // ends the run and stays, so it is taken off by hand.
    os2RunLoopFor(1);
    QMSG q;
    // Each WinGetMsg takes one message off the queue, and the loop repeats while a quit is still
    // posted, so no WM_QUIT is left to end a later run loop at once.
    while (os2QuitPosted())
        WinGetMsg(startWindowSystem(), &q, NULLHANDLE, 0, 0);
}

// HomeTest::SetUp runs first, then the window system and a queue are started with the default
// screen.
void WindowTest::SetUp() {
    HomeTest::SetUp();
    hab = startWindowSystem();
    hmq = startMessageQueue();
}

// Static, so that recordingClientProc, a free function with no test object, can write to it; every
// WindowTest shares this one log.
MessageLog WindowTest::clientLog;

namespace {

// Logs each message before passing it to the default procedure, so the client otherwise behaves as
// a plain window.
MRESULT recordingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WindowTest::clientLog.record(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The log is cleared after the dialog is loaded, so the messages of the client's creation are not
// in it; only what arrives after this returns is recorded.
HWND WindowTest::loadRecordingClient(ULONG idDialog) {
    EXPECT_TRUE(WinRegisterClass(hab, recordingClientClass, recordingClientProc, 0, 0));
    HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, idDialog, nullptr);
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    EXPECT_NE(client, NULLHANDLE) << "dialog " << idDialog << " made no client";
    clientLog.clear();
    return client;
}

// The responder records each box in this test's boxes and answers every one with id; it captures
// this, so TearDown must clear it before the fixture goes.
void WindowTest::answerBoxesWith(ULONG id) {
    os2SetMessageBoxResponder([this, id](const Os2MessageBoxRecord& box) {
        boxes.push_back(box);
        return id;
    });
}

// The responder is removed before the windows are closed, so no box raised during cleanup reaches
// a lambda holding a finished test.
void WindowTest::TearDown() {
    os2SetMessageBoxResponder({});
    closeAllWindows();
    HomeTest::TearDown();
}

// Message sequences -------------------------------------------------------------

namespace {

// These messages are dropped from a log unless it keeps painting, since how often they come
// depends on drawing.
bool isPainting(ULONG msg) {
    return msg == WM_PAINT || msg == WM_ERASEBACKGROUND || msg == WM_MEASUREITEM || msg == WM_DRAWITEM;
}

// 24 characters hold "0x", up to 16 hex digits of a 64-bit value and the terminating null.
std::string hex(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

std::string paramText(MPARAM value) {
    return hex(reinterpret_cast<ULONG_PTR>(value));
}

std::string describe(const Message& m) {
    return messageName(m.msg) + "(" + paramText(m.mp1) + ", " + paramText(m.mp2) + ") to " + hex(m.hwnd);
}

std::string describe(const Expected& e) {
    std::string text = messageName(e.msg) + "(" + e.mp1.text() + ", " + e.mp2.text() + ") to " +
                       (e.hwnd == NULLHANDLE ? std::string("any window") : hex(e.hwnd));
    return e.optional ? text + ", optional" : text;
}

// An expected window of NULLHANDLE matches any window; each parameter matches through
// Param::matches, which accepts any value when none was given.
bool matches(const Expected& e, const Message& m) {
    return e.msg == m.msg && e.mp1.matches(m.mp1) && e.mp2.matches(m.mp2) && (e.hwnd == NULLHANDLE || e.hwnd == m.hwnd);
}

template <class Item>
void list(std::ostream& out, const char* title, const std::vector<Item>& items) {
    // Items are numbered from 1, matching the message numbers in the difference line.
    out << "\n" << title << (items.empty() ? " nothing" : ":");
    for (std::size_t i = 0; i < items.size(); ++i)
        out << "\n  " << i + 1 << ". " << describe(items[i]);
}

}  // namespace

void MessageLog::record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Painting messages are dropped unless keepPainting_ is set, and any message in ignored_ is
    // always dropped.
    if ((!keepPainting_ && isPainting(msg)) || ignored_.count(msg)) return;
    messages_.push_back(Message{hwnd, msg, mp1, mp2});
}

bool MessageLog::got(ULONG msg) const {
    for (const Message& m : messages_)
        if (m.msg == msg) return true;
    return false;
}

std::string Param::text() const {
    return given_ ? paramText(value_) : "any";
}

// One cursor walks got while the expectations are taken in order. A required expectation must
// match got[next]; an optional one is consumed when it matches and skipped otherwise. Example:
// expected A, B optional, C against got A, C: A matches (next 1), B does not match C and is
// skipped, C matches (next 2), so it succeeds.
testing::AssertionResult sequenceIs(const std::vector<Message>& got, const std::vector<Expected>& expected) {
    std::size_t next = 0;  // the first message not yet matched
    std::string difference;
    for (const Expected& e : expected) {
        if (next < got.size() && matches(e, got[next])) {
            ++next;
            continue;
        }
        if (e.optional) continue;
        difference = "message " + std::to_string(next + 1) + ": expected " + describe(e) + ", got " +
                     (next < got.size() ? describe(got[next]) : std::string("none"));
        break;
    }
    // Messages left over after every expectation count as a difference too.
    if (difference.empty() && next < got.size())
        difference = "message " + std::to_string(next + 1) + ": expected none, got " + describe(got[next]);
    if (difference.empty()) return testing::AssertionSuccess();
    std::ostringstream out;
    out << difference;
    list(out, "Expected", expected);
    list(out, "Got", got);
    return testing::AssertionFailure() << out.str();
}

std::string messageName(ULONG msg) {
    static const std::pair<ULONG, const char*> names[] = {
        {WM_NULL, "WM_NULL"},
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SHOW, "WM_SHOW"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_PAINT, "WM_PAINT"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_CONTROL, "WM_CONTROL"},
        {WM_INITDLG, "WM_INITDLG"},
        {WM_MEASUREITEM, "WM_MEASUREITEM"},
        {WM_DRAWITEM, "WM_DRAWITEM"},
        {WM_ERASEBACKGROUND, "WM_ERASEBACKGROUND"},
        {WM_SETICON, "WM_SETICON"},
        {WM_QUERYICON, "WM_QUERYICON"},
        {WM_CHAR, "WM_CHAR"},
        {WM_NOTIFICATION, "WM_NOTIFICATION"},
        {WM_FILECHANGED, "WM_FILECHANGED"},
    };
    for (const auto& [value, name] : names)
        if (value == msg) return name;
    // Messages in the 0x1000 values from WM_USER up are shown as an offset, so WM_USER + 5 reads
    // "WM_USER+5"; any other unknown value is shown in hex.
    if (msg >= WM_USER && msg < WM_USER + 0x1000) return "WM_USER+" + std::to_string(msg - WM_USER);
    return hex(msg);
}

}  // namespace ovtest
