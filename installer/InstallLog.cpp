// The installer's log.
#include "InstallLog.h"

#include <cstdarg>
#include <cstdio>

#include "Install.h"
#include "os2win.h"

// Read as a signed SHORT, the reply is the new line's index or, for the list box's error replies,
// negative.
void addLine(HWND hwndLogWindow, PCSZ text) {
    LONG index = static_cast<SHORT>(
        SHORT1FROMMR(WinSendDlgItemMsg(hwndLogWindow, IDL_LOG, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text))));
    // A failed insertion (LIT_ERROR, LIT_MEMERROR) has no line to show.
    if (index < 0) return;
    WinSendDlgItemMsg(hwndLogWindow, IDL_LOG, LM_SETTOPINDEX, MPFROMSHORT(index), MPVOID);
}

void logLine(HWND hwndLogWindow, const char* fmt, ...) {
    CHAR text[256];
    va_list args;
    va_start(args, fmt);
    // The text always ends in a NUL within the buffer, even when it is cut.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    addLine(hwndLogWindow, text);
}
