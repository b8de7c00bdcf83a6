// Dialog, control, resource and message ids of the installer.
#pragma once

#include "os2win.h"

// Main window, dialog 1
#define DLG_MAIN 1
#define IDT_TITLE 1000
#define IDC_INSTALLPROGRAM 1101
#define IDC_INSTALLDOCS 1102
#define IDC_INSTALLNOTIFIER 1103
#define IDC_CREATEOBJECTS 1108
#define IDE_DIRECTORY 1201
#define IDCB_TYPE 1301
#define IDB_INSTALL 1001
#define IDB_CLOSE 1002

// Log window, dialog 2
#define DLG_LOG 2
#define IDL_LOG 2001
#define IDB_LOGCLOSE 2002
#define IDB_SAVELOG 2003

// Readme viewer, dialog 3
#define DLG_README 3
#define IDM_README 3001
#define IDB_README_CLOSE 3002

// Other resources
#define ID_ICON 1

// Strings
#define IDS_LOGERROR 1001
#define IDS_LOGSAVED 1002
#define IDS_CONFIRMINSTALL 1003
#define IDS_CONFIRMUNINSTALL 1004
#define IDS_VIEWREADME 1005
#define IDS_SHUTDOWN 1006
#define IDS_RUNSCRIPT 1007
#define IDS_RUNSCRIPTHOME 1008  // 1007 for the script in the root of drive C:

// Private messages
#define UM_START (WM_USER + 100)
#define UM_STARTSCRIPT (WM_USER + 101)

#define INSTALL_TITLE "Orvendel Installation"
#define DEFAULT_DIRECTORY "C:\\Orvendel"
