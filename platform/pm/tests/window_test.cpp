// Main paths of the window system: creation with its parameter, commands
// and notifications, closing to WM_QUIT, modal dialogs, positions, timers,
// signals.

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <csignal>
#include <cstring>
#include <thread>

#include "pm_fixture.h"

namespace {

// Index of the first recorded message with this id, or -1. This lets a test check the order of two
// messages, not just that both came.
int indexOf(const std::vector<Seen>& seen, ULONG msg) {
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i].msg == msg) return static_cast<int>(i);
    return -1;
}

// Runs the program's own loop until WinGetMsg gives FALSE or the time is up.
bool loopUntilQuit(int ms, int* dispatched = nullptr) {
    bool quit = false;
    int n = 0;
    os2RunLoopUntil(
        [&] {
            // The queue is drained only once WM_QUIT has been posted: WinGetMsg gives FALSE on
            // WM_QUIT, so every message before it is dispatched and counted.
            if (os2QuitPosted()) {
                QMSG q;
                while (WinGetMsg(1, &q, 0, 0, 0)) {
                    WinDispatchMsg(1, &q);
                    ++n;
                }
                quit = true;
            }
            return quit;
        },
        ms);
    if (dispatched) *dispatched = n;
    return quit;
}

}  // namespace

// The pointer passed to loadMain must arrive unchanged as the client's creation parameter, and
// WM_CREATE must come before WM_INITDLG.
TEST_F(PmTest, CreationDeliversParameterToClientAndShowsFrame) {
    char param[] = "db.ov";
    ASSERT_NE(loadMain(param), 0u);
    ASSERT_NE(clientHwnd, 0u);
    EXPECT_EQ(client.createParam, param);
    int create = indexOf(client.seen, WM_CREATE), init = indexOf(client.seen, WM_INITDLG);
    ASSERT_GE(create, 0);
    ASSERT_GE(init, 0);
    EXPECT_LT(create, init);
    EXPECT_EQ(client.seen[init].hwnd, clientHwnd);
    EXPECT_TRUE(WinIsWindowVisible(frame));
    EXPECT_EQ(WinQueryWindow(clientHwnd, QW_OWNER), frame);
    EXPECT_EQ(WinQueryWindow(clientHwnd, QW_PARENT), frame);
    HWND list = WinWindowFromID(clientHwnd, ID_LIST);
    EXPECT_NE(list, 0u);
    EXPECT_EQ(os2WindowClass(list), "WC_LISTBOX");
    EXPECT_EQ(WinQueryWindow(list, QW_OWNER), clientHwnd);
    // Handle 1 is the anchor block that the other tests pass to WinGetMsg and WinStartTimer.
    EXPECT_EQ(WinQueryAnchorBlock(clientHwnd), 1u);
    char title[64];
    // 16 is the length of "Test Main Window" without its terminating zero.
    EXPECT_EQ(WinQueryWindowText(frame, sizeof title, title), 16);
    EXPECT_STREQ(title, "Test Main Window");
}

TEST_F(PmTest, ButtonsPostCommandsAndControlsSendNotifications) {
    loadMain();
    HWND setup = WinWindowFromID(clientHwnd, ID_SETUP);
    HWND check = WinWindowFromID(clientHwnd, ID_CHECK);
    client.seen.clear();

    ASSERT_TRUE(os2ClickButton(setup));
    // A push button posts its command: it arrives through the loop.
    EXPECT_EQ(client.count(WM_COMMAND), 0);
    os2RunLoopUntil([] { return client.count(WM_COMMAND) > 0; }, 30000);
    ASSERT_EQ(client.count(WM_COMMAND), 1);
    Seen cmd = client.only(WM_COMMAND)[0];
    EXPECT_EQ(SHORT1FROMMP(cmd.mp1), ID_SETUP);
    EXPECT_EQ(SHORT1FROMMP(cmd.mp2), CMDSRC_PUSHBUTTON);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
    // Unlike the push button, the check box notifies at once, without running the loop.
    ASSERT_TRUE(os2ClickButton(check));
    ASSERT_EQ(client.count(WM_CONTROL), 1);
    Seen ctl = client.only(WM_CONTROL)[0];
    EXPECT_EQ(SHORT1FROMMP(ctl.mp1), ID_CHECK);
    EXPECT_EQ(SHORT2FROMMP(ctl.mp1), BN_CLICKED);
    EXPECT_EQ(HWNDFROMMP(ctl.mp2), check);
    EXPECT_NE(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
    // Setting the check is no click: no notification.
    WinSendMsg(check, BM_SETCHECK, MPFROMSHORT(0), MPVOID);
    EXPECT_EQ(client.count(WM_CONTROL), 1);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(clientHwnd, ID_CHECK, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
}

TEST_F(PmTest, CloseButtonAndSysCommandCloseEndTheLoop) {
    loadMain();
    client.seen.clear();
    // SC_CLOSE is posted to the frame, and the client should get WM_CLOSE. The dispatch limit of
    // 100 stops the test if WM_QUIT never arrives.
    WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    QMSG q;
    int dispatched = 0;
    while (WinGetMsg(1, &q, 0, 0, 0)) {
        WinDispatchMsg(1, &q);
        ASSERT_LT(++dispatched, 100);
    }
    EXPECT_EQ(q.msg, static_cast<ULONG>(WM_QUIT));
    ASSERT_EQ(client.count(WM_CLOSE), 1);
    EXPECT_EQ(client.only(WM_CLOSE)[0].hwnd, clientHwnd);

    // The frame's close button does the same.
    client.seen.clear();
    // Closing the Qt top-level widget stands for the user pressing the frame's close button.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "Test Main Window") top->close();
    EXPECT_TRUE(loopUntilQuit(2000));
    EXPECT_EQ(client.count(WM_CLOSE), 1);

    // Destroying sends WM_DESTROY to the window and its children.
    WinDestroyWindow(frame);
    EXPECT_EQ(client.count(WM_DESTROY), 1);
    EXPECT_FALSE(WinIsWindow(1, clientHwnd));
    EXPECT_EQ(WinWindowFromID(clientHwnd, ID_LIST), 0u);
}

TEST_F(PmTest, SigtermClosesTheProgramInOrder) {
    loadMain();
    client.seen.clear();
    // Raised while the program is in its loop, the signal must come to the client as one WM_CLOSE.
    std::raise(SIGTERM);
    EXPECT_TRUE(loopUntilQuit(3000));
    EXPECT_EQ(client.count(WM_CLOSE), 1);
}

// A program that is not in its message loop when the signal comes (here
// one busy for 30 s, as in a long copy or a wait for a lock) is ended all
// the same, by the signal itself; a second signal ends it at once.
TEST_F(PmTest, SigtermAndSigintEndAProgramOutsideItsLoop) {
    // With the threadsafe style each death test runs in a fresh process. busy would end with exit
    // code 3 after about 30 s, so KilledBySignal passes only if the signal itself ended the
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto busy = [] {
        for (int i = 0; i < 300; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::exit(3);
    };
    EXPECT_EXIT(
        {
            std::raise(SIGTERM);
            busy();
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            std::raise(SIGINT);
            std::raise(SIGINT);
            busy();
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST_F(PmTest, SetWindowPosFlagsAndDesktopCoordinates) {
    loadMain();
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(frame, &r));
    // The window rectangle starts at 0,0, so its right and top edges equal the width and height.
    EXPECT_EQ(r.xRight, swp.cx);
    EXPECT_EQ(r.yTop, swp.cy);
    LONG cx = swp.cx, cy = swp.cy;

    // SWP_MOVE alone: lower-left corner in desktop coordinates, size kept.
    ASSERT_TRUE(WinSetWindowPos(frame, HWND_BOTTOM, 120, 50, 0, 0, SWP_MOVE));
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    EXPECT_EQ(swp.x, 120);
    EXPECT_EQ(swp.y, 50);
    EXPECT_EQ(swp.cx, cx);
    EXPECT_EQ(swp.cy, cy);
    int screenH = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "Test Main Window") {
            screenH = top->screen()->geometry().height();
            // The window's own area sits there; decoration goes around it.
            EXPECT_EQ(top->geometry().bottom() + 1, screenH - 50);
            EXPECT_EQ(top->geometry().left(), 120);
        }
    ASSERT_GT(screenH, 0);

    struct Case {
        ULONG fl;
        bool visible;
        bool minimized;
    };
    // Cases are applied in order, each starting from the state the previous one left. The hex
    // values are the flags' sums, checked at the end.
    const Case cases[] = {
        {SWP_MINIMIZE | SWP_DEACTIVATE | SWP_ZORDER, true, true},  // 0x504
        {SWP_SHOW | SWP_ACTIVATE | SWP_RESTORE, true, false},      // 0x1088
        {SWP_HIDE | SWP_DEACTIVATE | SWP_ZORDER, false, false},    // 0x114
        {SWP_SHOW | SWP_ACTIVATE | SWP_RESTORE, true, false},      // 0x1088 from hidden
        {SWP_MINIMIZE | SWP_DEACTIVATE | SWP_ZORDER | SWP_HIDE, false, true},
        {SWP_SHOW | SWP_ACTIVATE | SWP_RESTORE, true, false},  // from hidden and minimized
        {SWP_HIDE | SWP_DEACTIVATE, false, false},             // 0x110
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fl);
        // Activating flags go with HWND_TOP and the others with HWND_BOTTOM; position and size are
        // zero because no SWP_MOVE or SWP_SIZE is given.
        ASSERT_TRUE(WinSetWindowPos(frame, c.fl & SWP_ACTIVATE ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, c.fl));
        EXPECT_EQ(WinIsWindowVisible(frame) != 0, c.visible);
        ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
        EXPECT_EQ((swp.fl & SWP_MINIMIZE) != 0, c.minimized);
    }
    EXPECT_EQ(0x1088u, static_cast<ULONG>(SWP_SHOW | SWP_ACTIVATE | SWP_RESTORE));
    EXPECT_EQ(0x504u, static_cast<ULONG>(SWP_MINIMIZE | SWP_DEACTIVATE | SWP_ZORDER));
}

TEST_F(PmTest, HideDuringInitialisationKeepsTheFrameHidden) {
    client.onOther = [](HWND hwnd, ULONG msg, MPARAM, MPARAM) -> MRESULT {
        if (msg != WM_INITDLG) return reinterpret_cast<MRESULT>(-1);
        HWND fr = WinQueryWindow(hwnd, QW_OWNER);
        // Hides and moves the frame from inside WM_INITDLG. The test then expects it still hidden
        // after loading, and at 30,40.
        WinSetWindowPos(fr, HWND_BOTTOM, 30, 40, 0, 0, SWP_MOVE | SWP_HIDE | SWP_DEACTIVATE | SWP_ZORDER);
        return MRFROMLONG(TRUE);
    };
    loadMain();
    EXPECT_FALSE(WinIsWindowVisible(frame));
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
}

TEST_F(PmTest, TimersReachTheMainWindowWhileAMessageBoxIsOpen) {
    loadMain();
    int ticks = 0;
    bool ownerDisabledDuringBox = false;
    // Ticks come every 20 ms while WinMessageBox blocks. The first tick records whether the frame
    // was disabled, and the fifth answers the box with MBID_NO, so exactly five ticks are
    // expected.
    client.onTimer = [&](HWND, ULONG id) {
        EXPECT_EQ(id, 7u);
        ++ticks;
        if (ticks == 1) ownerDisabledDuringBox = !WinIsWindowEnabled(frame);
        if (ticks == 5) {
            EXPECT_TRUE(os2ActiveMessageBox());
            EXPECT_TRUE(os2AnswerMessageBox(MBID_NO));
        }
    };
    // On success WinStartTimer gives back the timer id.
    ASSERT_EQ(WinStartTimer(1, clientHwnd, 7, 20), 7u);
    ULONG answer = WinMessageBox(HWND_DESKTOP, clientHwnd, "Still ticking?", "Timer", 0, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answer, static_cast<ULONG>(MBID_NO));
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(ownerDisabledDuringBox);
    EXPECT_TRUE(WinIsWindowEnabled(frame));
    EXPECT_TRUE(WinStopTimer(1, clientHwnd, 7));
    // A timer already stopped cannot be stopped again. On the next line, starting a timer for a
    // window handle that does not exist gives 0.
    EXPECT_FALSE(WinStopTimer(1, clientHwnd, 7));
    EXPECT_EQ(WinStartTimer(1, 0x7fffff, 1, 10), 0u);
}

namespace {

// State shared between plainDlgProc and the dialog tests; each test resets it with DialogRun{}
// before the dialog is made.
struct DialogRun {
    PVOID param = nullptr;
    std::vector<ULONG> commands;
    HWND owner = 0;
    bool passCommands = true;
};
DialogRun dialogRun;

MRESULT plainDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            dialogRun.param = PVOIDFROMMP(mp2);
            dialogRun.owner = WinQueryWindow(hwnd, QW_OWNER);
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            dialogRun.commands.push_back(SHORT1FROMMP(mp1));
            // Returning 0 swallows the command, so the default procedure never gets to dismiss the
            // dialog.
            if (!dialogRun.passCommands) return 0;
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

TEST_F(PmTest, ModalDialogEnterEscapeAndOwner) {
    loadMain();
    struct Case {
        int key;  // Qt key pressed once the dialog is up, 0 for a click on Other
        ULONG result;
    };
    // Return picks the default button ID_PLAIN_OK, Escape gives DID_CANCEL, and a click on Other
    // gives that button's id.
    const Case cases[] = {{Qt::Key_Return, ID_PLAIN_OK}, {Qt::Key_Escape, DID_CANCEL}, {0, ID_PLAIN_OTHER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dialogRun = DialogRun{};
        int param = 42;
        bool ownerWasDisabled = false;
        // Fires every 30 ms until the modal dialog is active. It then stops its own timer, so the
        // key or click happens exactly once.
        client.onTimer = [&](HWND, ULONG) {
            HWND dlg = os2ActiveModalDialog();
            if (!dlg) return;
            ownerWasDisabled = !WinIsWindowEnabled(frame);
            WinStopTimer(1, clientHwnd, 3);
            if (c.key)
                os2PressKey(dlg, c.key);
            else
                os2ClickButton(WinWindowFromID(dlg, ID_PLAIN_OTHER));
        };
        WinStartTimer(1, clientHwnd, 3, 30);
        // &param must reach the dialog procedure as WM_INITDLG's second parameter.
        ULONG r = WinDlgBox(HWND_DESKTOP, frame, plainDlgProc, NULLHANDLE, DLG_PLAIN, &param);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(dialogRun.param, &param);
        EXPECT_EQ(dialogRun.owner, frame);
        EXPECT_TRUE(ownerWasDisabled);
        EXPECT_TRUE(WinIsWindowEnabled(frame));
        ASSERT_EQ(dialogRun.commands.size(), 1u);
        // The dialog's result must be the one command the procedure saw.
        EXPECT_EQ(dialogRun.commands[0], c.result);
    }
}

TEST_F(PmTest, DialogThatIgnoresCommandsClosesOnlyThroughWmClose) {
    loadMain();
    dialogRun = DialogRun{};
    dialogRun.passCommands = false;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, frame, plainDlgProc, NULLHANDLE, DLG_PLAIN, nullptr);
    ASSERT_NE(dlg, 0u);
    int step = 0;
    client.onTimer = [&](HWND, ULONG) {
        ++step;
        if (step == 1) os2PressKey(dlg, Qt::Key_Escape);  // ignored by the procedure
        if (step == 3) WinPostMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPVOID);
    };
    WinStartTimer(1, clientHwnd, 4, 20);
    // Step 2 does nothing, so at least one tick passes between Escape and the close; the dialog
    // still open then shows that Escape alone did not end it.
    EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_CANCEL));
    EXPECT_GE(step, 3);
    WinStopTimer(1, clientHwnd, 4);
    WinDestroyWindow(dlg);
}

TEST_F(PmTest, EnableWindowUpdateSuspendsDrawingUntilShown) {
    loadMain();
    HWND list = WinWindowFromID(clientHwnd, ID_LIST);
    QWidget* w = nullptr;
    // Each widget carries its window handle in the "os2hwnd" property, which is how the handle is
    // mapped back to its Qt widget.
    for (QWidget* x : QApplication::allWidgets())
        if (x->property("os2hwnd").toULongLong() == list) w = x;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WinEnableWindowUpdate(list, FALSE));
    EXPECT_FALSE(w->updatesEnabled());
    EXPECT_TRUE(WinShowWindow(list, TRUE));
    EXPECT_TRUE(w->updatesEnabled());
}

TEST_F(PmTest, IconAndStringsFromTheResources) {
    loadMain();
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1);
    ASSERT_NE(icon, 0u);
    // An id with no icon resource gives 0.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 99), 0u);
    WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), MPVOID);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)), icon);
    // A client passes WM_QUERYICON on to its frame.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(clientHwnd, WM_QUERYICON, MPVOID, MPVOID)), icon);

    char buf[200];
    // The count returned excludes the terminating zero. On the following lines, an 11-byte buffer
    // takes 10 characters plus the zero.
    EXPECT_EQ(WinLoadString(1, NULLHANDLE, IDS_HELLO, sizeof buf, buf), 28);
    EXPECT_STREQ(buf, "Hello from the string table.");
    char small[11];
    EXPECT_EQ(WinLoadString(1, NULLHANDLE, IDS_LONG, sizeof small, small), 10);
    EXPECT_STREQ(small, "0123456789");
    std::memset(buf, 'x', sizeof buf);
    // The buffer is filled with 'x' first, so the check shows that an unknown id still writes an
    // empty string and returns 0.
    EXPECT_EQ(WinLoadString(1, NULLHANDLE, 4711, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    // Non-ASCII texts are code page 437 bytes.
    EXPECT_EQ(WinLoadString(1, NULLHANDLE, IDS_CP437, sizeof buf, buf), 17);
    EXPECT_EQ(static_cast<unsigned char>(buf[2]), 0x81);  // ü
    EXPECT_EQ(static_cast<unsigned char>(buf[3]), 0xE1);  // ß
}

TEST_F(PmTest, PostsFromAnotherThreadReachTheWindow) {
    loadMain();
    client.seen.clear();
    // All 100 posts finish before the loop runs, and they must then arrive complete and in the
    // order they were posted.
    std::thread poster([h = clientHwnd] {
        for (int i = 0; i < 100; ++i)
            WinPostMsg(h, WM_USER + 100, MPFROMLONG(i), MPVOID);
    });
    poster.join();
    os2RunLoopUntil([] { return client.count(WM_USER + 100) == 100; }, 30000);
    std::vector<Seen> got = client.only(WM_USER + 100);
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(LONGFROMMP(got[static_cast<std::size_t>(i)].mp1), static_cast<ULONG>(i));
}

TEST_F(PmTest, EraseBackgroundLetsTheFrameFillTheClient) {
    for (bool erase : {true, false}) {
        SCOPED_TRACE(erase);
        // The client's answer to WM_ERASEBACKGROUND decides whether the frame fills the client.
        client.onOther = [erase](HWND, ULONG msg, MPARAM, MPARAM) -> MRESULT {
            if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(erase);
            return reinterpret_cast<MRESULT>(-1);
        };
        client.seen.clear();
        loadMain();
        ASSERT_TRUE(os2RunLoopUntil([] { return client.count(WM_ERASEBACKGROUND) > 0; }, 30000));
        QWidget* clientWidget = nullptr;
        for (QWidget* x : QApplication::allWidgets())
            if (x->property("os2hwnd").toULongLong() == clientHwnd) clientWidget = x;
        ASSERT_NE(clientWidget, nullptr);
        // Paint the client alone onto black: only its own drawing shows.
        QPixmap pm(clientWidget->size());
        pm.fill(Qt::black);
        clientWidget->render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
        // Samples a point near the right edge where the client draws nothing itself: grey 204 when
        // the frame erased it, otherwise the black underlay.
        QColor corner = pm.toImage().pixelColor(clientWidget->width() - 2, clientWidget->height() / 2);
        EXPECT_EQ(corner, erase ? QColor(204, 204, 204) : QColor(0, 0, 0));
        // The frame is destroyed each round so that the next loadMain starts from a new window.
        WinDestroyWindow(frame);
    }
}

TEST_F(PmTest, OwnedDialogSitsOverItsOwnerAndADisabledFrameIgnoresItsCloseButton) {
    loadMain();
    // Moves the owner away from the corner, so a dialog placed relative to it can be told apart
    // from one at the desktop's origin.
    ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 200, 150, 0, 0, SWP_MOVE));
    dialogRun = DialogRun{};
    HWND dlg = WinLoadDlg(HWND_DESKTOP, frame, plainDlgProc, NULLHANDLE, DLG_PLAIN, nullptr);
    ASSERT_NE(dlg, 0u);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(dlg, &swp));
    // The plain dialog's template places it at (0, 0): the owner's corner.
    EXPECT_EQ(swp.x, 200);
    EXPECT_EQ(swp.y, 150);

    // While a modal window above it keeps the frame disabled, the frame's
    // close button does nothing.
    WinEnableWindow(frame, FALSE);
    client.seen.clear();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "Test Main Window") top->close();
    // Gives a close request 200 ms of loop time to arrive before the test checks that none came.
    os2RunLoopFor(200);
    EXPECT_EQ(client.count(WM_CLOSE), 0);
    WinEnableWindow(frame, TRUE);
    WinDestroyWindow(dlg);
}
