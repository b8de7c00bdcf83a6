// What the notifier's dialogs share: placing a dialog over its owner, and
// texts made from the string table.
#pragma once

#include <string>

#include "os2filedlg.h"
#include "os2win.h"

// Centres the dialog over its owner window (the main frame).
void centreOverOwner(HWND hwndDialog);

// The string-table entry with the values filled in (printf's format);
// empty when there is no such entry.
std::string stringText(ULONG idString, ...);

// Shows the string-table entry with the values filled in, in a message box
// of the notifier's title owned by the window; the pressed button's id.
ULONG stringBox(HWND hwndOwner, ULONG flStyle, ULONG idString, ...);

// Runs the file dialog for the owner: fl FDS_OPEN_DIALOG or
// FDS_SAVEAS_DIALOG, the title from the string table, the files of the
// type shown (start: an OS/2 folder and pattern or file name, "C:\*.vcf").
// True with the chosen file's OS/2 name in *chosen.
bool chooseFile(HWND hwndOwner, ULONG fl, ULONG idTitle, PCSZ type, const std::string& start, std::string* chosen);

// The OS/2 name of a program of the suite (ovdb): beside this program, or
// in the folder above it (the beep-only build's); empty when there is none.
std::string suiteProgram(PCSZ name);

// The OS/2 name of a document of the suite (the user's guide) where an
// installation keeps it: the program folder's doc folder, the
// documentation folder of the prefix the program is installed in, or the
// distribution folder beside the build's programs; empty when none is.
std::string suiteDocument(PCSZ name);

// Opens the document (an OS/2 name) with the desktop's program for it: a
// web page in the web browser. False when that cannot be started.
bool openDocument(const std::string& name);

// The host path of this program's own file (for the autostart entry).
std::string notifierProgram();
