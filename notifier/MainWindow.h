// The notifier's main window: the client of dialog 1, class OVNotify.
#pragma once

#include "BirthdayList.h"
#include "Settings.h"
#include "os2win.h"

// The window procedure of class OVNotify.
MRESULT mainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// What the main window keeps for the life of the program. Tests look at it.
struct MainWindowState {
    BirthdayEntry* list;  // the birthday list, owned here
    LONG count;           // its number of entries
    LONG itemHeight;      // height of one list item in pixels, 0 until measured
    HBITMAP bitmaps[3];   // check mark, cross, dot; 0 while not loaded
    NotifySettings settings;
    PCSZ path;            // the database file, as given on the command line
    BOOL saidUnreadable;  // the user was told that the file cannot be read now
};
extern MainWindowState mainWindow;

// Room for the text of the date column: a date text and the longest suffix.
#define DATE_COLUMN_MAX 64

// The text drawn in the date column: the date in the national format of the
// settings, then how far off the birthday is ("  (today!)", "  (tomorrow)",
// "  (1 week)", "  (2 weeks)", "  (3 weeks)" or "  (N days)"). buffer holds
// DATE_COLUMN_MAX bytes; returns buffer.
PSZ birthdayDateText(PSZ buffer, const BirthdayEntry* entry, const NotifySettings* settings);
