// The notifier's settings: one record for the whole run, loaded from the
// user profile at start and saved by the setup dialog.
//
// Profile application "OVNotify" holds the user's choices under the keys
// "notifyTime", "options", "xWindow", "yWindow", "playNotify",
// "playBirthday", "days" and "desktopNotification". The national date and
// time formats come from the system's "PM_National" application ("iDate",
// "sDate", "iTime", "sTime") and are only read.
#pragma once

#include "os2def.h"

struct NotifySettings {
    ULONG days;                 // bit mask of the ten notification days (bits 0-9)
    LONG iDate;                 // date order: 0 month-day-year, 1 day-month-year, 2 year-month-day
    CHAR sDate;                 // date separator
    LONG iTime;                 // 1 for the 24-hour clock, else 12-hour with AM and PM
    CHAR sTime;                 // time separator
    LONG notifyTime;            // earliest time of day for notifications, minutes after midnight
    LONG options;               // the opt bits below
    LONG xWindow;               // lower-left corner of the main frame window, desktop pixels
    LONG yWindow;               //
    CHAR playNotify[81];        // file played for the advance notifications; empty for none
    CHAR playBirthday[81];      // file played or program run on the birthday; empty for none
    ULONG desktopNotification;  // non-zero: each reminder also goes to the desktop's notifications
    ULONG notificationEnabled;  // 1 while notification is switched on; never stored
};

enum {
    optMinimize = 1,          // start with the main window minimized
    optHide = 2,              // start with the main window hidden
    optBringToFront = 4,      // on a notification, bring the main window to the front
    optMessageBox = 8,        // on a notification, show a message box
    optRunOnBirthday = 16,    // on the birthday, run playBirthday instead of playing it
    optHardwiredColours = 32  // draw the list with fixed colours
};

// What the setup dialog's Defaults button shows: days 1023, notifyTime 420,
// options 5, no files, desktop notification on; the other fields are zero
// and unused.
extern const NotifySettings defaultSettings;

// The time separator when "PM_National" has none.
#define DEFAULT_TIME_SEPARATOR ':'

// Fills every field but notificationEnabled from the user profile; missing
// keys give their defaults (a profile from before "desktopNotification"
// existed gets desktop notification on). Nothing is validated. Returns 1.
int loadSettings(NotifySettings* settings);

// Takes the frame window's current position into xWindow and yWindow, then
// writes the eight "OVNotify" keys. Returns 1; a profile that cannot be
// written loses the change silently.
int saveSettings(HWND hwndFrame, NotifySettings* settings);
