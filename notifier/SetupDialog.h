// The setup dialog, dialog 2: edits the live NotifySettings record.
#pragma once

#include "Settings.h"
#include "os2win.h"

// The dialog procedure. WM_INITDLG's second parameter is the address of the
// live settings record, which the dialog changes in place on ~Okay.
MRESULT setupDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sets every control of the dialog from the record; the time text uses the
// national time format of the live record.
void fillSetupControls(HWND hwnd, const NotifySettings* settings);
