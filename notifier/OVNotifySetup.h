// Dialog, control, resource and message ids of the notifier, and the names
// its windows and reports show.
#pragma once

#include "os2win.h"

// Main window, dialog 1
#define DLG_MAIN 1
#define IDL_BIRTHDAYS 1000      // owner-drawn list of upcoming birthdays
#define IDC_NOTIFYENABLED 1001  // "Notification enabled"
#define IDB_SETUP 1002          // "Setup..."

// Setup dialog, dialog 2
#define DLG_SETUP 2
#define IDE_NOTIFYTIME 2001
#define NOTIFY_TIME_LIMIT 16  // characters the time field takes
#define IDC_MINIMIZE 2002
#define IDC_HIDE 2003
#define IDC_MESSAGEBOX 2004
#define IDC_BRINGTOFRONT 2005
#define IDE_PLAYNOTIFY 2006
#define IDR_PLAY 2007
#define IDR_RUN 2008
#define IDE_PLAYBIRTHDAY 2009
#define IDC_DAY_FIRST 2010  // 2010 to 2019: the ten notification days
#define IDB_TESTNOTIFY 2020
#define IDB_TESTBIRTHDAY 2021
#define IDC_HARDWIRED 2022
#define IDC_DESKTOPNOTIFY 2023  // "Desktop notification"
#define IDB_OKAY 2090
#define IDB_CANCEL 2091
#define IDB_DEFAULTS 2092

// Other resources
#define ID_ICON 1
#define IDBMP_CHECK 1000
#define IDBMP_CROSS 1001
#define IDBMP_DOT 1002

// Strings
#define IDS_NOTIFYFILEMISSING 9001
#define IDS_BIRTHDAYFILEMISSING 9002
#define IDS_DATABASEUNREADABLE 9003
#define IDS_NODATABASE 9004
#define IDS_DATABASELOST 9005  // the database cannot be read again; %s is its name
#define IDS_NOTIFY_FIRST 9010  // 9010 to 9019: the notification texts
// Reminders of days missed while the notifier did not run: how far the
// birthday really is.
#define IDS_MISSED_DAYS 9020       // %d days until, %s the name
#define IDS_MISSED_YESTERDAY 9021  // %s the name
#define IDS_MISSED_DAYSAGO 9022    // %s the name, %d days ago
#define IDS_NOSOUND 9023           // why there was no sound; %s the reason
#define IDS_SHOWLIST 9024          // the desktop notification's action

// Private messages
#define UM_POSTINIT (WM_USER + 100)

// The watch on the database file (WM_FILECHANGED)
#define ID_DATABASEWATCH 1

// Timer
#define ID_CHECKTIMER 1
#define CHECK_INTERVAL_MS 51982

// The title of the main window (dialog 1) and of the notifications.
#define NOTIFY_TITLE "Orvendel Birthday Notification"

// The program name in its assertion reports.
#define REPORT_SOURCE "OVNotify"
