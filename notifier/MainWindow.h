// The notifier's main window: the client of dialog 1, class OVNotify.
#pragma once

#include <string>

#include "BirthdayList.h"
#include "Settings.h"
#include "os2win.h"

// The window procedure of class OVNotify.
MRESULT mainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// What the main window keeps for the life of the program. Tests look at it.
struct MainWindowState {
    BOOL atLogin;  // started at login (--login): the setup's Minimize and Hide apply
    BOOL ownList;  // the list is the user's own (started without a file), not one named
    BirthdayEntry* list;  // the birthday list, owned here
    LONG count;           // its number of entries
    LONG itemHeight;      // height of one list item in pixels, 0 until measured
    HBITMAP bitmaps[3];   // check mark, cross, dot; 0 while not loaded
    NotifySettings settings;
    PCSZ path;            // the database file: as given on the command line, or the one opened since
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

// The list and its window after a change the window itself made: the file
// is read again at once (as when it changes from outside), the empty list's
// text shown or hidden, and the person (name and birthday) selected when
// given. False when the file cannot be read.
BOOL refreshBirthdayList(HWND hwnd, const std::string& selectName = std::string(), DayNumber selectDay = 0);

// The entry of the person selected in the list, null for none.
BirthdayEntry* selectedEntry(HWND hwnd);

// Forgets the mark the user toggled for the person in this run: the file's
// mark counts again (the window wrote the person's mark).
void forgetToggledMark(const std::string& name, DayNumber dayNumber);

// Makes the file the window's list: its entries replace the list, the
// window follows the file from now on. False, changing nothing, when it
// cannot be read.
BOOL switchBirthdayList(HWND hwnd, const std::string& path);
