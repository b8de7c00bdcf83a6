// Shows the test dialogs with every control kind, an owner-drawn list and a
// message box, to look at them:
//
//   pm_showcase --grab DIR   paints each window into DIR/*.png and ends
//   pm_showcase --show MS    shows them for MS milliseconds (for a
//                            screenshot of a real display) and ends

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2gpi.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_pm.h"
#include "testdlg.h"

namespace {

// One row of the owner-drawn list: name and date are drawn as two columns, and notify chooses the
// bitmap and its colour drawn before the name.
struct Person {
    const char* name;
    const char* date;
    bool notify;
};
// Static, because WM_INITDLG stores each entry's address as its list item's handle and WM_DRAWITEM
// casts it back, so the entries must outlive the list.
const Person people[] = {
    {"Ann Example", "12.03.1970  (today!)", true},  {"Bert M\x81ller", "13.03.1981  (tomorrow)", false},
    {"Carla Sample", "19.03.1990  (1 week)", true}, {"Dieter Beispiel", "26.03.1975  (2 weeks)", true},
    {"Eve Test", "01.04.1966  (20 days)", false},   {"Frank Probe", "10.05.1999  (59 days)", true},
};
// Filled in the client's WM_INITDLG; WM_DRAWITEM draws only entries 0 and 1.
HBITMAP bitmaps[3];
// 0 means not yet measured: the first WM_MEASUREITEM fills it, and WM_DRAWITEM uses it to centre
// the bitmap vertically.
LONG itemHeight = 0;

// Procedure of the "PmTestClient" class, which main registers before it loads the dialogs, so the
// class exists when a client of it is made.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            HPS hps = WinGetPS(hwnd);
            for (int i = 0; i < 3; ++i)
                bitmaps[i] = GpiLoadBitmap(hps, NULLHANDLE, 1000 + i, 8, 9);
            WinReleasePS(hps);
            // Sets the icon on the client's owner; main later reads it back with WM_QUERYICON as
            // the message box's custom icon.
            WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SETICON,
                       MPFROMLONG(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1)), MPVOID);
            HWND list = WinWindowFromID(hwnd, ID_LIST);
            for (const Person& p : people) {
                // The inserted text is never drawn, because WM_DRAWITEM draws from the item
                // handle. LM_INSERTITEM gives the new item's index, and that index is where the
                // Person pointer is attached.
                LONG at = LONGFROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("x")));
                WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMP(&p));
            }
            WinSendDlgItemMsg(hwnd, ID_CHECK, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
            return MRFROMLONG(FALSE);
        }
        case WM_MEASUREITEM:
            // The font metrics are queried only once, and every later item gets the same cached
            // height.
            if (!itemHeight) {
                HPS hps = WinGetPS(hwnd);
                FONTMETRICS fm;
                GpiQueryFontMetrics(hps, 116, &fm);
                WinReleasePS(hps);
                itemHeight = fm.lMaxBaselineExt;
            }
            return MRFROMLONG(itemHeight);
        case WM_DRAWITEM: {
            auto* oi = static_cast<POWNERITEM>(PVOIDFROMMP(mp2));
            auto* p = reinterpret_cast<const Person*>(oi->hItem);
            // An item without a handle draws nothing but still reports itself drawn.
            if (!p) return MRFROMLONG(TRUE);
            LONG back = GpiQueryBackColor(oi->hps), fore = GpiQueryColor(oi->hps);
            WinFillRect(oi->hps, &oi->rclItem, back);
            // Centres the bitmap in the row: with itemHeight 17, (17 - 9) / 2 puts it 4 pixels
            // above the item's bottom.
            POINTL pt{oi->rclItem.xLeft + 2, oi->rclItem.yBottom + (itemHeight - 9) / 2};
            WinDrawBitmap(oi->hps, bitmaps[p->notify ? 0 : 1], nullptr, &pt, p->notify ? CLR_DARKGREEN : CLR_DARKRED,
                          back, DBM_NORMAL);
            // The name takes the part from 14 pixels in to 8 before three fifths of the width, and
            // the date runs from three fifths to the right edge. With w = 300 the name gets
            // xLeft+14 to xLeft+172 and the date starts at xLeft+180.
            LONG w = oi->rclItem.xRight - oi->rclItem.xLeft;
            RECTL r{oi->rclItem.xLeft + 14, oi->rclItem.yBottom + 1, oi->rclItem.xLeft + 3 * w / 5 - 8,
                    oi->rclItem.yTop};
            WinDrawText(oi->hps, -1, p->name, &r, fore, back, DT_LEFT | DT_VCENTER);
            r.xLeft = oi->rclItem.xLeft + 3 * w / 5;
            r.xRight = oi->rclItem.xRight;
            WinDrawText(oi->hps, -1, p->date, &r, fore, back, DT_LEFT | DT_VCENTER);
            // With both states cleared, the list does no highlighting of its own over the drawn
            // item.
            oi->fsState = oi->fsStateOld = FALSE;
            return MRFROMLONG(TRUE);
        }
        // TRUE asks the frame to fill the client's background, because the client paints nothing
        // itself.
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Fills the showcase dialog's controls once at WM_INITDLG; every other message goes to the default
// dialog procedure.
MRESULT showcaseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        HWND log = WinWindowFromID(hwnd, ID_LOG);
        const char* lines[] = {"Starting Orvendel installation...",
                               "",
                               "Created directory C:\\Orvendel .",
                               "",
                               "Installing Orvendel:",
                               "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
                               "Copied Orvendel.hlp to C:\\Orvendel\\Orvendel.hlp ."};
        for (const char* l : lines)
            WinSendMsg(log, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(l));
        HWND combo = WinWindowFromID(hwnd, ID_COMBO);
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("Install"));
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("Uninstall"));
        // Selects the first entry, so the combo box opens showing "Install".
        WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        WinSendDlgItemMsg(hwnd, ID_CHECK2, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinSendDlgItemMsg(hwnd, ID_RADIO_A, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinSendDlgItemMsg(hwnd, ID_RADIO_D, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        HWND mle = WinWindowFromID(hwnd, ID_MLE);
        // Refresh is off while the two inserts run and is turned on again after the cursor is put
        // at the start, so the text is repainted once, from its top.
        WinSendMsg(mle, MLM_DISABLEREFRESH, MPVOID, MPVOID);
        WinSendMsg(mle, MLM_INSERT, MPFROMP("Orvendel Readme\r\n===============\r\n\r\n"), MPVOID);
        WinSendMsg(mle, MLM_INSERT, MPFROMP("Orvendel keeps your addresses\r\nand reminds you of birthdays.\r\n"),
                   MPVOID);
        WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
        WinSendMsg(mle, MLM_ENABLEREFRESH, MPVOID, MPVOID);
        return MRFROMLONG(FALSE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Gives the first visible top-level widget whose title equals title, or nullptr when none matches.
QWidget* windowOf(HWND hwnd, const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(title)) return w;
    (void)hwnd;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // A mode and its argument are both required: with fewer than two arguments mode stays empty
    // and the usage message ends the run with 2.
    std::string mode = argc > 2 ? argv[1] : "";
    if (mode != "--grab" && mode != "--show") {
        std::fprintf(stderr, "usage: pm_showcase --grab DIR | --show MS\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (mode == "--show" && (!display || !*display)) {
        std::fprintf(stderr, "pm_showcase --show needs an X display (run it under xvfb-run)\n");
        return 77;  // skipped
    }
    ovtest::TempHome home("pm_showcase");
    // --grab paints without a display, and --show uses the X display checked above.
    const ovtest::Screen screen = mode == "--grab" ? ovtest::Screen::Headless : ovtest::Screen::Display;
    HAB hab = ovtest::startWindowSystem(screen);
    HMQ hmq = ovtest::startMessageQueue(screen);
    // The class must be registered before WinLoadDlg makes a client of it.
    WinRegisterClass(hab, "PmTestClient", clientProc, CS_SIZEREDRAW, 0);
    HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, nullptr);
    HWND show = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, showcaseProc, NULLHANDLE, DLG_SHOWCASE, nullptr);
    if (!main || !show) return 1;
    WinSetWindowPos(main, HWND_TOP, 20, 400, 0, 0, SWP_MOVE);
    WinSetWindowPos(show, HWND_TOP, 360, 200, 0, 0, SWP_MOVE);

    int rc = 0;
    // A message box over the main window, answered when the time is up.
    int ms = mode == "--show" ? std::atoi(argv[2]) : 300;
    std::string dir = argv[2];
    // Runs when WinMessageBox2 opens its box. It runs the loop for ms, grabs the windows in --grab
    // mode, and returns 1, the id of the "Cool!" button, as the answer. It captures by reference
    // so that rc set here reaches main's return.
    os2SetMessageBoxResponder([&](const Os2MessageBoxRecord&) {
        os2RunLoopFor(ms);
        if (mode == "--grab") {
            const char* titles[] = {"Test Main Window", "Every Control", "Orvendel Birthday Notification"};
            const char* files[] = {"/main.png", "/showcase.png", "/msgbox.png"};
            for (int i = 0; i < 3; ++i) {
                QWidget* w = windowOf(0, titles[i]);
                // A missing window or a failed save sets rc to 1, and the remaining windows are
                // still tried.
                if (!w || !w->grab().save(QString::fromStdString(dir + files[i]), "PNG")) rc = 1;
            }
        }
        return ULONG(1);
    });
    // Zeroed storage for the message box info and both button entries; cb passes its size.
    char storage[180] = {};
    auto* info = reinterpret_cast<PMB2INFO>(storage);
    info->cb = 180;
    info->hIcon = LONGFROMMR(WinSendMsg(main, WM_QUERYICON, MPVOID, MPVOID));
    info->cButtons = 2;
    info->flStyle = MB_MOVEABLE | MB_CUSTOMICON;
    // The tilde marks the letter that follows it as the button's mnemonic.
    std::strcpy(info->mb2d[0].achText, "~Cool!");
    info->mb2d[0].idButton = 1;
    info->mb2d[0].flStyle = BS_DEFAULT;
    std::strcpy(info->mb2d[1].achText, "~Stop");
    info->mb2d[1].idButton = 2;
    // Blocks until the responder answers, so the cleanup below runs only after the grab or the
    // wait.
    WinMessageBox2(HWND_DESKTOP, NULLHANDLE, "Tomorrow is Bert M\x81ller's birthday!!",
                   "Orvendel Birthday Notification", 1, info);

    // Windows are destroyed first, then the message queue, then the anchor block.
    WinDestroyWindow(show);
    WinDestroyWindow(main);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}
