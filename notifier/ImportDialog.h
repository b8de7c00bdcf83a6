// The import dialog, dialog 4: the people of a contacts file (vCard or CSV)
// added to the list in one locked change, the same that `ovdb import`
// makes, optionally marked; then what the import did, line by line: the
// counts, what the file's reader passed over, each contact added or skipped
// and why.
#pragma once

#include <string>

#include "os2win.h"

struct ImportDialogData {
    std::string list;    // the list's file: a host path
    std::string source;  // the contacts file: a host path
    std::string shown;   // the contacts file as the dialog names it
    long added = 0;      // how many people the import added
};

// The dialog procedure; the creation parameter is the ImportDialogData.
MRESULT importDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
