// Ids of the window-system tests' resources.
#pragma once

#define DLG_MAIN 100
#define DLG_SHOWCASE 200
#define DLG_PLAIN 300
#define DLG_MENU 400  // the main window again, with an action bar

// Its menu
#define IDM_FILE 401
#define IDM_OPEN 402
#define IDM_EXIT 403
#define IDM_VIEW 410
#define IDM_LARGE 411
#define IDM_MORE 412
#define IDM_DEEP 413
#define IDM_LOCKED 414

#define ID_LIST 1000
#define ID_CHECK 1001
#define ID_SETUP 1002

#define ID_ENTRY 2001
#define ID_CHECK2 2002
#define ID_RADIO_A 2007
#define ID_RADIO_B 2008
#define ID_RADIO_C 2010
#define ID_RADIO_D 2011
#define ID_LOG 2020
#define ID_COMBO 2030
#define ID_MLE 2040
#define ID_OK 2090
#define ID_CANCEL 2091
#define ID_TITLE 2100

#define ID_PLAIN_ENTRY 3001
#define ID_PLAIN_OK 3090
#define ID_PLAIN_OTHER 3091

#define IDS_HELLO 9001
#define IDS_LONG 9002
#define IDS_CP437 9003
