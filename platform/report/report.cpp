// The helpers the suite's programs share: the assertion report, the
// message box whose text comes from the program's string table, and the run
// of a program's main window.

#include <cstdio>
#include <cstdlib>

#include "os2report.h"
#include "os2win.h"

namespace {
// setReportSource sets these two, and stringMessageBox reports a missing string under them, since
// it is given no source or line of its own; "?" and 0 until set.
const char* reportSource = "?";
int missingStringLine = 0;
}  // namespace

void setReportSource(PCSZ sourceName, int line) {
    reportSource = sourceName ? sourceName : "?";
    missingStringLine = line;
}

// Shows the text in a system-modal Yes/No box; Yes ends the process with code 1, a box that could
// not be shown (MBID_ERROR) does too, and No returns to the caller.
void reportAssertion(int line, PCSZ sourceName) {
    char text[256];
    std::snprintf(text, sizeof text, "Assertion failure in %s line %d.\n\nTerminate program?",
                  sourceName ? sourceName : "", line);
    ULONG answer = WinMessageBox(HWND_DESKTOP, NULLHANDLE, text, "Assertion Failure", 0,
                                 MB_SYSTEMMODAL | MB_ICONEXCLAMATION | MB_YESNO);
    if (answer == MBID_YES || answer == MBID_ERROR) {
        // At once: no clean-up, no destructors, no atexit handlers.
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

ULONG stringMessageBox(HWND hwndParent, HWND hwndOwner, ULONG idString, PCSZ pszTitle, ULONG flStyle) {
    char text[200] = {0};
    LONG len = WinLoadString(WinQueryAnchorBlock(hwndOwner), NULLHANDLE, idString, sizeof text, text);
    if (len == 0) {
        reportAssertion(missingStringLine, reportSource);
        // Going on shows an empty text.
        text[0] = '\0';
    }
    // idString doubles as the box's window id, so string 9001 gives a box with id 9001.
    return WinMessageBox(hwndParent, hwndOwner, text, pszTitle, idString, flStyle);
}

int runMainWindow(PCSZ pszClassName, PFNWP pfnClientProc, ULONG idDialog, PVOID pCreateParams, PCSZ sourceName,
                  MAINWINDOWLINES lines, const MAINWINDOWSTEPS& steps) {
    HAB hab = WinInitialize(0);
    HMQ hmq = NULLHANDLE;
    if (hab != NULLHANDLE) {
        hmq = WinCreateMsgQueue(hab, 0);
        if (hmq == NULLHANDLE) {
            reportAssertion(lines.queue, sourceName);
            return 1;
        }
    }
    // The class is registered after the queue is made.
    if (!WinRegisterClass(hab, pszClassName, pfnClientProc, CS_SIZEREDRAW, 0)) {
        reportAssertion(lines.registration, sourceName);
        return 1;
    }
    int status = 0;
    // The hook gets pointers so it can replace the create parameters or stop the run, and the
    // status it sets is returned when it answers false.
    if (steps.beforeFrame && !steps.beforeFrame(&pCreateParams, &status)) {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return status;
    }
    HWND hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, idDialog, pCreateParams);
    if (hwndFrame == NULLHANDLE) {
        // afterFrame runs even when the frame cannot be loaded, before the report.
        if (steps.afterFrame) steps.afterFrame();
        reportAssertion(lines.frame, sourceName);
        return 1;
    }

    QMSG qmsg;
    // Runs until WinGetMsg returns false, which happens on WM_QUIT.
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);

    WinDestroyWindow(hwndFrame);
    // afterFrame runs once the frame is destroyed and before the queue goes.
    if (steps.afterFrame) steps.afterFrame();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
