// Desktop notifications of the platform layer: a short message that the
// desktop's notification server shows beside the program's windows, as it
// shows new mail or a calendar alarm (the freedesktop Desktop Notifications
// protocol on the user's session bus). The test seam is in os2notifytest.h.
//
// Showing one never waits for the user: WinShowNotification hands it to
// the server and returns. What happens to it later reaches the window named
// in the request as a posted message, WM_NOTIFICATION, whose first
// parameter holds the request's id (low 16 bits) and what happened (high
// 16 bits, an NN_ code):
//
//   NN_ACTION  the user chose the notification's action (most servers: a
//              click on it)
//   NN_CLOSED  it is gone: closed by the user, expired, or taken away by
//              the server; nothing more comes for this id
//   NN_FAILED  the server did not take it after all (it was to be started
//              and could not be, or it refused the call): show the text
//              another way; nothing more comes for this id
//
// A session without a notification server (no session bus, or nobody on it
// who owns or can be started for org.freedesktop.Notifications) is told at
// once, by the result NTFERR_NO_SERVER.
#pragma once

#include "os2def.h"

// Posted to NOTIFYINFO.hwndNotify; mp1 = MPFROM2SHORT(usId, NN_ code),
// mp2 = 0.
#define WM_NOTIFICATION 0x0e00
#define NN_ACTION 1
#define NN_CLOSED 2
#define NN_FAILED 3

// How long a notification stays on the screen (NOTIFYINFO.lTimeout), when
// not a number of milliseconds.
#define NTF_TIMEOUT_SERVER (-1)  // as long as the server shows notifications
#define NTF_TIMEOUT_NEVER 0      // until the user closes it

// Results of WinShowNotification besides 0 (handed to the server).
#define NTFERR_NO_SERVER 1  // the session has no notification server
#define NTFERR_INVALID 2    // no request, a wrong cb, or no summary

typedef struct _NOTIFYINFO {
    ULONG cb;         // sizeof(NOTIFYINFO)
    HWND hwndNotify;  // gets WM_NOTIFICATION; NULLHANDLE for none
    USHORT usId;      // the program's id of the notification, handed back in WM_NOTIFICATION
    PCSZ pszAppName;  // the program's name as the desktop shows it; null for the program file's name
    PCSZ pszSummary;  // one line: what it is about (plain text)
    PCSZ pszBody;     // the text, lines separated by '\n' (plain text); null for none
    HPOINTER hIcon;   // the picture shown with it; NULLHANDLE for none
    PCSZ pszAction;   // what choosing it does, as a label ("Show the list"); null for no action
    LONG lTimeout;    // milliseconds, NTF_TIMEOUT_SERVER or NTF_TIMEOUT_NEVER
} NOTIFYINFO, *PNOTIFYINFO;

// Hands the notification to the desktop's notification server and returns
// at once: 0, NTFERR_NO_SERVER or NTFERR_INVALID. Texts are the programs'
// (UTF-8, or code page 437 where they are not UTF-8) and are shown as they
// are, whatever markup the server would otherwise read in them.
ULONG WinShowNotification(const NOTIFYINFO* pni);
