// Dialog, control, resource and message ids of the notifier, and the names
// its windows and reports show.
#pragma once

#include "os2win.h"

// Main window, dialog 1
#define DLG_MAIN 1
#define IDL_BIRTHDAYS 1000      // owner-drawn list of upcoming birthdays
#define IDC_NOTIFYENABLED 1001  // "Notification enabled"
#define IDB_SETUP 1002          // "Setup..."
#define IDT_EMPTYLIST 1003      // what an empty list says, over the list

// The main window's action bar (menu 1)
#define IDM_LIST 100
#define IDM_OPEN 101
#define IDM_IMPORT 102
#define IDM_EXPORT 103
#define IDM_EXIT 104
#define IDM_PERSON 110
#define IDM_ADD 111
#define IDM_EDIT 112
#define IDM_REMOVE 113
#define IDM_REMIND 114
#define IDM_HELP 120
#define IDM_GUIDE 121
#define IDM_ABOUT 122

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
#define IDC_LOGIN 2024          // "Start at login"
#define IDB_BROWSENOTIFY 2025   // "Browse..." for the play file
#define IDB_BROWSEBIRTHDAY 2026 // "Browse..." for the birthday's file
#define IDB_OKAY 2090
#define IDB_CANCEL 2091
#define IDB_DEFAULTS 2092

// Person dialog, dialog 3: a person added or changed
#define DLG_PERSON 3
#define IDE_NAME 3001
#define IDE_DAY 3002
#define IDC_MONTH 3003  // drop-down list of the months
#define IDE_YEAR 3004
#define IDC_NOYEAR 3005  // "Year unknown"
#define IDC_PERSONREMIND 3006
#define IDT_PERSONPROBLEM 3007  // why the person cannot be saved
#define IDB_PERSONOKAY 3090
#define IDB_PERSONCANCEL 3091

// Import dialog, dialog 4: a contacts file imported, and what it did
#define DLG_IMPORT 4
#define IDE_IMPORTFILE 4001
#define IDC_IMPORTREMIND 4002  // "Remind me of everyone added"
#define IDE_IMPORTREPORT 4003  // what the import did
#define IDB_IMPORTGO 4090
#define IDB_IMPORTCLOSE 4091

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
// The list as the user keeps it in the window (9030 to 9059).
#define IDS_EMPTYLIST 9030         // what an empty list says
#define IDS_NONAME 9031            // the person dialog's problems
#define IDS_NAMETOOLONG 9032       // %d the bytes of the name
#define IDS_NODAY 9033
#define IDS_NOMONTH 9034
#define IDS_NOYEAR 9035
#define IDS_NOSUCHDATE 9036        // %s the date as typed
#define IDS_NOTSAVED 9037          // %s why
#define IDS_ADDTITLE 9038
#define IDS_EDITTITLE 9039
#define IDS_REMOVEASK 9040         // %s the person
#define IDS_IMPORTNOTHING 9041
#define IDS_IMPORTFAILED 9042      // %s why
#define IDS_EXPORTDONE 9043        // %d people, %s the file
#define IDS_EXPORTFAILED 9044      // %s the file
#define IDS_OPENFAILED 9045        // %s the file
#define IDS_LOGINFAILED 9046       // %s why
#define IDS_ABOUT 9047             // %s the version
#define IDS_NOGUIDE 9048
#define IDS_OPENTITLE 9049         // the file dialogs' titles
#define IDS_IMPORTTITLE 9050
#define IDS_EXPORTTITLE 9051
#define IDS_PLAYTITLE 9052
#define IDS_RUNTITLE 9053
#define IDS_NAMETOOLONGFORSETTING 9054  // %s the file
#define IDS_MONTH_FIRST 9060       // 9060 to 9071: January to December

// Private messages
#define UM_POSTINIT (WM_USER + 100)
#define UM_IMPORT (WM_USER + 101)  // the import dialog runs its import

// The watch on the database file (WM_FILECHANGED)
#define ID_DATABASEWATCH 1

// Timer
#define ID_CHECKTIMER 1
#define CHECK_INTERVAL_MS 51982

// The title of the main window (dialog 1) and of the notifications.
#define NOTIFY_TITLE "Orvendel Birthday Notification"

// The program name in its assertion reports.
#define REPORT_SOURCE "OVNotify"

// The program's name where it claims its list (one notifier per list).
#define NOTIFY_PROGRAM "OVNotify"
