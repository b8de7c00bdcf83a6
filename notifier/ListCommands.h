// The main window's action bar: the list (open another, import contacts,
// export a calendar, exit), the person chosen in it (add, edit, remove,
// remind me) and help. Every change to the list is one locked change of its
// file, the same that ovdb makes (AddressBook.h); the list is then read
// again at once.
#pragma once

#include "os2win.h"

// WM_INITMENU: the Person menu's items fit the person chosen in the list
// (none: only Add), and "Remind me" is checked when that person is marked.
void initListMenu(HWND hwnd, USHORT idSubmenu, HWND hwndMenu);

// WM_COMMAND from the action bar; other ids do nothing.
void listCommand(HWND hwnd, USHORT id);
