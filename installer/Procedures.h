// The installation and uninstallation procedures and the readme viewer.
#pragma once

#include "InstallOptions.h"
#include "os2def.h"

// The choices of the current run, filled by the main window.
extern InstallOptions installOptions;

// The removal script as the last uninstallation wrote it and the main
// window starts it: "\RemoveOV.cmd" in the root directory of the current
// drive when that is the user's own, otherwise "C:\RemoveOV.cmd" in the
// root of C:, the home folder.
extern CHAR removalScriptName[32];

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
// 72 fixed characters, two double quotes around the parameter (a directory
// with blanks is one argument only in quotes), three times the prefix
// (directory and separator) and the file name must stay within 255. With a
// file name of up to 11 characters ("Install.exe") that allows 55. A data
// file naming a longer installer file makes that setup string too long for
// a 55-character directory; the object step then refuses the object (no
// setup string is ever cut). A relative directory counts with its full
// name, which the objects hold.
#define MAX_INSTALL_DIRECTORY 55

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
