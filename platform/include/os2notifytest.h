// Test seam of the desktop notifications, and nothing more: a responder
// that takes the notifications in the server's place and records them. The
// layer defines it; the programs never include this header.
#pragma once

#include <functional>
#include <string>

#include "os2notify.h"

// What one WinShowNotification asked for. Texts are UTF-8 (code page 437
// bytes are converted as the server would get them).
struct Os2NotificationRecord {
    HWND hwndNotify = 0;
    USHORT id = 0;
    std::string appName;
    std::string summary;
    std::string body;
    HPOINTER icon = 0;
    std::string action;  // empty for none
    LONG timeout = 0;
};

// Answers every WinShowNotification in the server's place: its result is
// the call's result (0 as if the server took it, NTFERR_NO_SERVER as in a
// session without one). Nothing goes to the session bus, and nothing is
// posted back: a test posts WM_NOTIFICATION itself. An empty function
// gives the server back.
void os2SetNotificationResponder(std::function<ULONG(const Os2NotificationRecord&)> responder);
