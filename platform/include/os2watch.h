// File-change watch of the platform layer: a window is told, by a posted
// message, when a file it shows changes, so that it can read it again.
//
// A change is anything that can make the file read differently: it was
// written and closed, replaced (a new file renamed over it, as safe writers
// do), created, removed or renamed away, or its permissions changed. A
// symbolic link is followed: a change of the file it points to counts, and
// so does the link's own. Changes that come together (a writer's several
// steps) are told once, when they have settled, and at the latest about a
// second after the first of them.
#pragma once

#include "os2def.h"

// Posted to the watching window; mp1 = the watch's id, mp2 = 0.
#define WM_FILECHANGED 0x0e01

// Starts watching the file (an OS/2 name, see os2HostPath; it need not
// exist yet, its folder should) for the window, under an id of the
// caller's; a watch of the same window and id is replaced. FALSE when
// there is no such window or the name maps to no host path.
BOOL WinStartFileWatch(HWND hwnd, ULONG idWatch, PCSZ pszFile);

// Ends the watch; FALSE when there is none of that window and id.
BOOL WinStopFileWatch(HWND hwnd, ULONG idWatch);
