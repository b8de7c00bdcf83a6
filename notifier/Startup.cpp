// The notifier's entry point: registers the main window's class, loads
// dialog 1 with the database path and runs the message loop.

#include "Startup.h"

#include "MainWindow.h"
#include "OVNotifySetup.h"
#include "os2report.h"
#include "os2win.h"

int notifierMain(int argc, char** argv) {
    setReportSource(REPORT_SOURCE, 1251);

    HAB hab = WinInitialize(0);
    HMQ hmq = NULLHANDLE;
    if (hab != NULLHANDLE) {
        hmq = WinCreateMsgQueue(hab, 0);
        if (hmq == NULLHANDLE) {
            reportAssertion(91, REPORT_SOURCE);
            return 1;
        }
    }
    if (!WinRegisterClass(hab, "OVNotify", mainWindowProc, CS_SIZEREDRAW, 0)) {
        reportAssertion(97, REPORT_SOURCE);
        return 1;
    }
    PVOID path = argc >= 2 ? argv[1] : nullptr;
    HWND hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, path);
    if (hwndFrame == NULLHANDLE) {
        reportAssertion(104, REPORT_SOURCE);
        return 1;
    }
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);

    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
