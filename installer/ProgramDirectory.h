// The program directory as the installation and the uninstallation name it,
// and the text buffers every name and log line is built in.
//
// Every text the procedures build (log lines, paths, the desktop objects'
// setup strings, the removal script's lines) is built whole in one buffer of
// textMax bytes; a program directory whose texts would not fit is refused
// with a log line before anything is done.
#pragma once

#include "os2def.h"

constexpr unsigned textMax = 256;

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

// Formats into a textMax buffer; false when the text did not fit whole.
bool formatText(CHAR* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

bool isSeparator(CHAR c);

// The program directory as typed (InstallOptions), without one trailing
// separator unless that is its only character.
void trimmedDirectory(CHAR* dir);

// The prefix of every path: the trimmed directory and a backslash, or the
// lone separator itself.
void directoryPrefix(const CHAR* trimmed, CHAR* prefix);

// Whether the trimmed program directory is short enough for the
// procedures' texts; when it is not, says so in the log.
bool directoryFits(HWND hwndLog, const CHAR* dir);

// The prefix of a fully qualified name: the name and a backslash, or the
// drive's root itself.
void fullPrefix(const CHAR* full, CHAR* prefix);

enum FullNaming { FullName, FullNameTooLong, FullNameUnknown };

// The program directory's fully qualified name, taken from its prefix (so
// that "C:\" is the drive's root, as the prefix makes it): the name the
// removal script and the desktop objects give it, which means the same
// folder wherever the script or the installer later runs.
FullNaming fullDirectory(const CHAR* prefix, CHAR* full);

// Logs that a data-file entry is skipped because it leads outside the
// program directory (entryLeavesDirectory).
void logOutsideEntry(HWND hwndLog, PCSZ entry);
