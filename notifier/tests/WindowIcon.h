// The icon a window of the X display shows (_NET_WM_ICON). Kept apart:
// Xlib's macros clash with Qt's and GoogleTest's names.
#pragma once

// The width of the window's first icon image; 0 when it has none.
long windowIconWidth(unsigned long window);
