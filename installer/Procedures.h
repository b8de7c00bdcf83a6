// The installation and uninstallation procedures and the readme viewer.
#pragma once

#include "InstallOptions.h"
#include "os2def.h"

// The choices of the current run, filled by the main window.
extern InstallOptions installOptions;

// Every text the procedures build (log lines, paths, the desktop objects'
// setup strings, the removal script's lines) is built whole in one buffer of
// 256 bytes; a program directory whose texts would not fit is refused with a
// log line before anything is done.
//
// The longest program directory (trimmed: without its trailing separator)
// that the procedures accept. With entries of at most 64 characters every
// log line and path then fits.
#define MAX_PROGRAM_DIRECTORY 80
// The longest program directory an installation that makes the desktop
// objects accepts. The installer object's setup string holds the directory
// three times and the installer's file name (the value of "Install=") once:
// 72 fixed characters plus three times the prefix (directory and separator)
// plus the file name must stay within 255. With a file name of up to 11
// characters ("Install.exe") that allows 56. A data file naming a longer
// installer file makes that setup string too long for a 56-character
// directory; the object step then refuses the object (no setup string is
// ever cut).
#define MAX_INSTALL_DIRECTORY 56

// Both run inside the log window and report every step as a log line.
void runInstallation(HWND hwndLog);
void runUninstallation(HWND hwndLog);

// Dialog procedure of the readme viewer, dialog 3; the creation parameter
// is the name of the file to show.
MRESULT readmeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// TRUE when a data-file entry names a place outside the program directory:
// an absolute name, a drive, or a ".." part. Such an entry is neither copied
// nor deleted.
BOOL entryLeavesDirectory(PCSZ entry);
