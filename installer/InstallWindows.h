// The installer's main window and log window, and its entry point.
#pragma once

#include "os2win.h"

// Window procedure of class "Install", the client of the main window
// (dialog 1).
MRESULT installMainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Dialog procedure of the log window (dialog 2), in which the chosen
// installation or uninstallation runs.
MRESULT logWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the installer with its command line: an optional first argument is
// the default program directory; --help or --version as that argument is
// answered on standard output, without the window system. Gives the exit
// code: 0 after a normal end, 1 after an assertion report.
int installerMain(int argc, char** argv);
