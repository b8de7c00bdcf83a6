// The installation and uninstallation procedures and the readme viewer.
#pragma once

#include "InstallOptions.h"
#include "os2def.h"

// The choices of the current run, filled by the main window.
extern InstallOptions installOptions;

// The longest program directory (without its trailing separator) that the
// installation accepts: every text it builds, the desktop objects' setup
// strings included, then fits its 256-byte buffer whole.
#define MAX_INSTALL_DIRECTORY 56

// Both run inside the log window and report every step as a log line.
void runInstallation(HWND hwndLog);
void runUninstallation(HWND hwndLog);

// Dialog procedure of the readme viewer, dialog 3; the creation parameter
// is the name of the file to show.
MRESULT readmeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// TRUE when a data-file entry names a place outside the program directory:
// an absolute name, a drive, or a ".." part.
BOOL entryLeavesDirectory(PCSZ entry);
