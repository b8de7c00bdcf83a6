// Asks a window of the X display to close, as a window manager's close
// button does (WM_DELETE_WINDOW). Kept apart: Xlib's macros clash with Qt's
// and GoogleTest's names.
#pragma once

bool askToClose(unsigned long window);
