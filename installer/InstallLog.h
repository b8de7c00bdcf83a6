// InstallLog: the log window's list box, which shows every step of an
// installation or uninstallation as one line. Lines are only ever added.
#pragma once

#include "os2def.h"

// Adds the text as the new last line of the log window's list box (IDL_LOG)
// and scrolls so that it is the top visible line.
void addLine(HWND hwndLogWindow, PCSZ text);

// Adds a formatted line, cut at 255 characters; the procedures' limits on
// the program directory keep every line they log within that.
void logLine(HWND hwndLogWindow, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
