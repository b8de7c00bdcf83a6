// The standard file dialog of the platform layer: WinFileDlg over the
// desktop's own file chooser (Qt's, which goes through the desktop portal
// where there is one, and otherwise shows its own dialog).
//
// The dialog is modal in the layer's own loop, as message boxes are: the
// owner is disabled while it is up and the thread's other windows keep
// receiving their messages, timers included. The chosen file comes back as
// an OS/2 name that the drive mapping resolves to it (os2HostPath), such as
// C:\Music\bell.ogg for a file in the home folder.
#pragma once

#include "os2def.h"

// The longest OS/2 name a FILEDLG holds, the terminator included.
#define CCHMAXPATH 1024

// Dialog styles (fl)
#define FDS_CENTER 0x00000001L        // centred over its owner (always so here)
#define FDS_OPEN_DIALOG 0x00000100L   // choose a file that exists
#define FDS_SAVEAS_DIALOG 0x00000200L // name a file to write; an existing one is replaced only when the user agrees

// Results in lSRC
#define FDS_SUCCESSFUL 0
#define FDS_ERR_PATH_TOO_LONG 3  // the chosen file's name does not fit szFullFile
#define FDS_ERR_INVALID_PATHFILE 5

// What the dialog asks for and what the user chose.
// - szFullFile, on the way in: where the dialog starts and which files it
//   shows: an OS/2 name of a folder with a file name or a pattern, such as
//   "C:\Music\*.wav;*.ogg" (patterns separated by ";") or
//   "C:\birthdays.ics"; a bare pattern or name starts in the current
//   folder. On the way out: the chosen file's OS/2 name.
// - pszIType: what the pattern's files are ("Sounds"), shown with it; the
//   dialog always offers all files too.
// - pszTitle, pszOKButton: the dialog's title and the text of its OK
//   button (with ~ before the mnemonic); null for the chooser's own.
// - lReturn: DID_OK when the user chose a file, DID_CANCEL when not.
typedef struct _FILEDLG {
    ULONG cbSize;  // sizeof(FILEDLG)
    ULONG fl;
    ULONG_PTR ulUser;
    LONG lReturn;
    LONG lSRC;
    PSZ pszTitle;
    PSZ pszOKButton;
    PSZ pszIType;
    CHAR szFullFile[CCHMAXPATH];
} FILEDLG, *PFILEDLG;

// Runs the file dialog modally for the owner. Gives a non-zero value when
// the dialog ran (lReturn tells whether a file was chosen), 0 when it could
// not (no window system, cbSize wrong, neither style or both; lSRC tells).
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
