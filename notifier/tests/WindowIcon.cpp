/*
 * Opens its own connection to the X display and reads two 32-bit values of the window's
 * _NET_WM_ICON property, returning the first as the width, or 0 when the display, property or
 * format is missing.
 */
#include "WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

long windowIconWidth(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long width = 0;
    // Images of width, height and pixels, one after the other.
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 2)
        width = reinterpret_cast<long*>(data)[0];
    // Data is freed whenever Xlib set it, also when the checks above rejected it.
    if (data) XFree(data);
    XCloseDisplay(d);
    return width;
}
