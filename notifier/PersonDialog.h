// The person dialog, dialog 3: a person added to the list, or one of the
// list changed, with their name, birthday (the year may be unknown) and
// mark. ~Okay saves the person into the list's file (one locked change,
// the same that ovdb makes); what keeps it from being saved (no name, a name
// too long, a date that does not exist, a full list, a file that cannot be
// written) is said in the dialog, which stays open and changes nothing.
#pragma once

#include <string>

#include "Calendar.h"
#include "os2win.h"

// What the dialog is opened with (the creation parameter), and what it
// saved.
struct PersonDialogData {
    std::string file;  // the list's file: a host path
    bool adding = true;
    // The person changed, as the list shows them (when not adding).
    std::string name;
    DayNumber dayNumber = 0;
    bool notify = true;  // also the mark a new person starts with
    // After ~Okay: the person as saved.
    std::string savedName;
    DayNumber savedDayNumber = 0;
};

// The dialog procedure; WinDlgBox gives 1 when the person was saved.
MRESULT personDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
