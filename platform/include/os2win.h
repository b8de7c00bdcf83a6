// Window-system services of the platform layer, shown through Qt 6 Widgets.
//
// Messages, styles and flags whose values the programs combine (SWP_, MB_,
// FCF_ and the private messages) have the values those combinations need;
// every other value here is the layer's own choice.
#pragma once

#include "os2def.h"

// Special windows -----------------------------------------------------------
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// Dialog results of the standard buttons; WinDefDlgProc dismisses a dialog
// with DID_CANCEL on WM_CLOSE and on Escape (sent as WM_COMMAND DID_CANCEL).
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xffff

// Frame ids
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_CLIENT 0x8008

// Window messages ------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000d
#define WM_SETFOCUS 0x000f
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002a
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003b
#define WM_MEASUREITEM 0x0041
#define WM_DRAWITEM 0x0042
#define WM_ERASEBACKGROUND 0x004f
#define WM_SETICON 0x0050
#define WM_QUERYICON 0x0051
#define WM_CHAR 0x007a
#define WM_USER 0x1000

// System commands (WM_SYSCOMMAND, first parameter)
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008
#define SC_HIDE 0x8009

// Command sources (WM_COMMAND, low 16 bits of the second parameter)
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// Class and window styles ---------------------------------------------------
#define CS_SIZEREDRAW 0x00000004L

#define WS_VISIBLE 0x80000000L
#define WS_DISABLED 0x40000000L
#define WS_CLIPCHILDREN 0x20000000L
#define WS_CLIPSIBLINGS 0x10000000L
#define WS_SAVEBITS 0x04000000L
#define WS_GROUP 0x00010000L
#define WS_TABSTOP 0x00020000L

// Frame styles and frame-creation flags
#define FS_BORDER 0x00000100L
#define FS_DLGBORDER 0x00000080L
#define FS_NOBYTEALIGN 0x00000002L

#define FCF_TITLEBAR 0x00000001L
#define FCF_SYSMENU 0x00000002L
#define FCF_MENU 0x00000004L
#define FCF_SIZEBORDER 0x00000008L
#define FCF_MINBUTTON 0x00000010L
#define FCF_MAXBUTTON 0x00000020L
#define FCF_MINMAX (FCF_MINBUTTON | FCF_MAXBUTTON)
#define FCF_VERTSCROLL 0x00000040L
#define FCF_HORZSCROLL 0x00000080L
#define FCF_DLGBORDER 0x00000100L
#define FCF_BORDER 0x00000200L
#define FCF_TASKLIST 0x00000800L
#define FCF_NOBYTEALIGN 0x00001000L
#define FCF_ICON 0x00004000L
#define FCF_HIDEBUTTON 0x01000000L
#define FCF_AUTOICON 0x40000000L

// Presentation parameters (dialog templates of the resource scripts)
#define PP_FOREGROUNDCOLOR 1L
#define PP_BACKGROUNDCOLOR 3L
#define PP_DISABLEDFOREGROUNDCOLOR 5L
#define PP_DISABLEDBACKGROUNDCOLOR 6L
#define PP_FONTNAMESIZE 15L

// Static control styles
#define SS_TEXT 0x0001L
#define SS_GROUPBOX 0x0002L
#define SS_ICON 0x0003L
#define SS_BITMAP 0x0004L

// Text drawing and alignment flags (also static text styles)
#define DT_LEFT 0x00000000L
#define DT_QUERYEXTENT 0x00000002L
#define DT_UNDERSCORE 0x00000010L
#define DT_STRIKEOUT 0x00000020L
#define DT_TEXTATTRS 0x00000040L
#define DT_EXTERNALLEADING 0x00000080L
#define DT_CENTER 0x00000100L
#define DT_RIGHT 0x00000200L
#define DT_TOP 0x00000000L
#define DT_VCENTER 0x00000400L
#define DT_BOTTOM 0x00000800L
#define DT_HALFTONE 0x00001000L
#define DT_MNEMONIC 0x00002000L
#define DT_WORDBREAK 0x00004000L
#define DT_ERASERECT 0x00008000L

// Button styles
#define BS_PUSHBUTTON 0L
#define BS_CHECKBOX 1L
#define BS_AUTOCHECKBOX 2L
#define BS_RADIOBUTTON 3L
#define BS_AUTORADIOBUTTON 4L
#define BS_3STATE 5L
#define BS_AUTO3STATE 6L
#define BS_USERBUTTON 7L
#define BS_AUTOSIZE 0x0200L
#define BS_DEFAULT 0x0400L
#define BS_NOPOINTERFOCUS 0x0800L

// Entry field styles
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_AUTOSCROLL 0x00000004L
#define ES_MARGIN 0x00000008L
#define ES_AUTOTAB 0x00000010L
#define ES_READONLY 0x00000020L
#define ES_UNREADABLE 0x00000080L

// List box styles
#define LS_MULTIPLESEL 0x00000001L
#define LS_OWNERDRAW 0x00000002L
#define LS_NOADJUSTPOS 0x00000004L
#define LS_HORZSCROLL 0x00000008L

// Combo box styles
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0004L

// Multi-line entry field styles
#define MLS_WORDWRAP 0x00000001L
#define MLS_BORDER 0x00000002L
#define MLS_VSCROLL 0x00000004L
#define MLS_HSCROLL 0x00000008L
#define MLS_READONLY 0x00000010L
#define MLS_IGNORETAB 0x00000020L

// Control messages ----------------------------------------------------------
// Buttons
#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126
// Button notifications (WM_CONTROL high word)
#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define BN_PAINT 3

// Entry fields
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
// Entry field notifications
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EN_SCROLL 0x0008
#define EN_MEMERROR 0x0010
#define EN_OVERFLOW 0x0020

// List boxes (combo boxes take the same item messages)
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_SETITEMHANDLE 0x0169
#define LM_QUERYITEMHANDLE 0x016a
#define LM_SEARCHSTRING 0x016b
#define LM_SETITEMHEIGHT 0x016c
#define LM_QUERYTOPINDEX 0x016d
#define LM_DELETEALL 0x016e

#define LIT_CURSOR (-4)
#define LIT_ERROR (-3)
#define LIT_MEMERROR (-2)
#define LIT_NONE (-1)
#define LIT_FIRST (-1)
#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)

// List box notifications
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_SCROLL 4
#define LN_ENTER 5

// Combo box notifications
#define CBN_EFCHANGE 1
#define CBN_EFSCROLL 2
#define CBN_MEMERROR 3
#define CBN_LBSELECT 4
#define CBN_LBSCROLL 5
#define CBN_SHOWLIST 6
#define CBN_ENTER 7

// Multi-line entry fields
#define MLM_SETTEXTLIMIT 0x01b0
#define MLM_QUERYTEXTLENGTH 0x01b1
#define MLM_SETSEL 0x01b2
#define MLM_QUERYSEL 0x01b3
#define MLM_INSERT 0x01b4
#define MLM_DISABLEREFRESH 0x01b5
#define MLM_ENABLEREFRESH 0x01b6
#define MLM_SETREADONLY 0x01b7
#define MLM_DELETE 0x01b8

// Owner drawing --------------------------------------------------------------
typedef struct _OWNERITEM {
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsStateOld;
    RECTL rclItem;
    LONG idItem;
    ULONG_PTR hItem;
} OWNERITEM, *POWNERITEM;

// Messages and the queue -----------------------------------------------------
typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// Classes, windows and dialogs ----------------------------------------------
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
// Creates a dialog from the program's dialog template idDlg. A template whose
// frame holds a client of a registered class (FID_CLIENT) delivers WM_INITDLG
// with pCreateParams as its second parameter to that client.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
// Runs a dialog modally in the layer's own loop; gives WinDismissDlg's value.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
// Runs an already loaded dialog modally; gives WinDismissDlg's value.
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
BOOL WinDestroyWindow(HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_FRAMEOWNER 7

HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HAB WinQueryAnchorBlock(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinIsWindowEnabled(HWND hwnd);

// Position and state ---------------------------------------------------------
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_EXTSTATECHANGE 0x0200
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000
#define SWP_FOCUSACTIVATE 0x2000
#define SWP_FOCUSDEACTIVATE 0x4000

// A window's position in PM desktop coordinates (origin at the lower left).
typedef struct _SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
// FALSE suspends drawing of the window until WinShowWindow(hwnd, TRUE) or
// WinEnableWindowUpdate(hwnd, TRUE).
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);

// Texts and resources --------------------------------------------------------
// Texts given to the window system are UTF-8 when they are valid UTF-8,
// otherwise code page 437; texts given back (window and item texts) are
// UTF-8.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
// Copies at most cchBufferMax - 1 characters and a terminator; gives the
// length copied, 0 for an empty field.
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
// Loads string id from the string table; gives the loaded length, 0 when
// the string is missing (the buffer then holds an empty text).
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);

// Timers ---------------------------------------------------------------------
// Starts (or restarts) timer idTimer for the window; WM_TIMER carries the id
// in its first parameter. Gives the id, 0 on failure.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// Message boxes --------------------------------------------------------------
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0030
#define MB_INFORMATION MB_ICONASTERISK
#define MB_ICONHAND 0x0040
#define MB_ERROR MB_ICONHAND
#define MB_QUERY MB_ICONQUESTION
#define MB_CUSTOMICON 0x0080
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000
#define MB_NONMODAL 0x8000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xffff

// One custom button of WinMessageBox2: its text (with ~ before the mnemonic
// letter), its id and its style (BS_DEFAULT marks the default button).
typedef struct _MB2D {
    CHAR achText[71];
    ULONG idButton;
    LONG flStyle;
} MB2D, *PMB2D;

// The description of a message box with custom buttons and icon. The record
// is followed by cButtons - 1 further MB2D entries; cb is its whole size
// (100 bytes for one button, 180 for two).
typedef struct _MB2INFO {
    ULONG cb;
    HPOINTER hIcon;
    ULONG cButtons;
    ULONG flStyle;
    HWND hwndNotify;
    MB2D mb2d[1];
} MB2INFO, *PMB2INFO;

// Modal, in the layer's own loop: the thread's other windows keep receiving
// their messages (timers included) while the box is up; the owner is
// disabled meanwhile. Gives the MBID_ of the pressed button, MBID_ERROR on
// failure (also when the thread has no message queue: the text then goes to
// standard error). Closing the box (close button, Escape) answers
// MBID_CANCEL when it has Cancel, else MBID_NO for Yes/No, MBID_ABORT for
// Abort/Retry/Ignore, else its one button.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);
// Gives the id of the pressed button, MBID_ERROR on failure. Closing the box
// (close button, Escape) answers with the last button's id.
ULONG WinMessageBox2(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, PMB2INFO pmb2info);

// Drawing in windows ----------------------------------------------------------
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
#define DBM_NORMAL 0x0000
#define DBM_INVERT 0x0001
#define DBM_HALFTONE 0x0002
#define DBM_STRETCH 0x0004
#define DBM_IMAGEATTRS 0x0008
// Draws the bitmap (the part prclSrc of it, or all of it when null) with its
// lower-left corner at the point; set pixels of a monochrome bitmap in the
// foreground colour, the others in the background colour.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore, LONG clrBack, ULONG fl);
// Draws cchText characters (-1: the whole terminated text) in the rectangle.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd);

// Menus ----------------------------------------------------------------------
// A frame's action bar (FCF_MENU, or WinLoadMenu) is made from a MENU
// resource of the program (see the resource compiler): items that choose a
// command, separators, and submenus holding more items. It is the frame's
// child FID_MENU, shown along the top of the frame (which grows by its
// height, so the client keeps the size its template gives it), in the
// desktop's colours and menu font; a text's ~ marks its mnemonic, and F10
// or Alt opens the bar from the keyboard. Choosing an item posts WM_COMMAND
// with the item's id and CMDSRC_MENU to the frame's client (a dialog's
// frame without a client gets it itself); opening a submenu first sends
// WM_INITMENU, with the submenu's id and the menu's handle, so the program
// can check and enable its items before they show. Items are found by id
// in the whole menu, submenus included.
#define FID_MENU 0x8005
#define WM_INITMENU 0x0031

// Item styles (resource scripts) and attributes
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000

// Menu messages. MM_SETITEMATTR: mp1 MPFROM2SHORT(id, include submenus),
// mp2 MPFROM2SHORT(attribute mask, new attributes); TRUE when the item
// exists. MM_QUERYITEMATTR: mp1 likewise, mp2 MPFROMSHORT(mask); the
// item's attributes within the mask. MM_SETITEMTEXT: mp1 MPFROMSHORT(id),
// mp2 the text (~ before the mnemonic). MM_QUERYITEMTEXT: mp1
// MPFROM2SHORT(id, buffer size), mp2 the buffer; the length copied (UTF-8).
// MM_QUERYITEMCOUNT: the number of items of the bar itself.
#define MM_QUERYITEMCOUNT 0x0184
#define MM_QUERYITEMTEXT 0x018b
#define MM_SETITEMTEXT 0x018e
#define MM_SETITEMATTR 0x0192
#define MM_QUERYITEMATTR 0x0193

// Loads menu resource idMenu as the frame's action bar, replacing one it
// had; the menu's handle (id FID_MENU), 0 when there is no such resource.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);

// Functions rather than macros, so that a call whose answer is not wanted
// is a plain statement.
inline BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck) {
    return (BOOL)LONGFROMMR(WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                                       MPFROM2SHORT(MIA_CHECKED, fCheck ? MIA_CHECKED : 0)));
}
inline BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable) {
    return (BOOL)LONGFROMMR(WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                                       MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED)));
}
#define WinIsMenuItemChecked(hwndMenu, id)                                                        \
    ((BOOL)(LONGFROMMR(WinSendMsg((hwndMenu), MM_QUERYITEMATTR, MPFROM2SHORT((id), TRUE),          \
                                  MPFROMSHORT(MIA_CHECKED))) != 0))
#define WinIsMenuItemEnabled(hwndMenu, id)                                                        \
    ((BOOL)(LONGFROMMR(WinSendMsg((hwndMenu), MM_QUERYITEMATTR, MPFROM2SHORT((id), TRUE),          \
                                  MPFROMSHORT(MIA_DISABLED))) == 0))
