// The compiled form of a program's resources.
//
// The resource compiler (os2rc) turns a program's resource scripts into a C++
// source file that defines one Os2ResourceSet and registers it with the
// window system when the program starts (static initialisation). Texts are
// stored as code page 437 bytes, as the programs expect them.
#pragma once

#include <cstddef>

#include "os2def.h"

struct Os2ResParam {
    ULONG type;        // PP_BACKGROUNDCOLOR, PP_DISABLEDBACKGROUNDCOLOR, PP_FONTNAMESIZE, ...
    ULONG rgb;         // 0xRRGGBB for colours
    const char* text;  // font name and size ("8.Helv") for PP_FONTNAMESIZE
};

// One window of a dialog template. Positions and sizes are dialog units,
// x and y of the lower-left corner from the lower-left corner of the parent.
struct Os2ResWindow {
    const char* cls;  // "WC_FRAME", "WC_STATIC", ... or a registered class name
    LONG id;
    const char* text;
    LONG x, y, cx, cy;
    ULONG style;
    const Os2ResParam* params;
    int paramCount;
};

// A dialog template: the frame, an optional client window (id FID_CLIENT)
// and the controls, in tab order. The controls are children of the client
// when there is one, otherwise of the frame.
struct Os2ResDialog {
    ULONG id;
    Os2ResWindow frame;
    ULONG frameFlags;            // FCF_ flags
    const Os2ResWindow* client;  // null when the frame holds the controls
    const Os2ResWindow* controls;
    int controlCount;
};

struct Os2ResString {
    ULONG id;
    const char* text;
};

// An image file (PNG, XPM, ...) as it was read from disk.
struct Os2ResPointer {
    ULONG id;
    const unsigned char* data;
    std::size_t size;
};

// What a bitmap means where a program draws it, for screen readers: in the
// one foreground colour, or in any colour that has no meaning of its own.
struct Os2ResMeaning {
    int anyColour;
    LONG colour;  // a colour index (CLR_DARKGREEN) or an RGB colour
    const char* text;
};

// A monochrome bitmap: height rows of width characters, top row first,
// 'X' for a set pixel and '.' for a clear one.
struct Os2ResBitmap {
    ULONG id;
    int width;
    int height;
    const char* rows;
    const Os2ResMeaning* meanings;  // null when it has none
    int meaningCount;
};

// One item of a menu, in the order the menu shows them: a submenu item
// (MIS_SUBMENU) is followed by its own items, one level deeper.
struct Os2ResMenuItem {
    int level;        // 0 for the action bar's own items
    ULONG id;
    const char* text;  // with ~ before the mnemonic; null for a separator
    ULONG style;       // MIS_TEXT, MIS_SUBMENU or MIS_SEPARATOR
    ULONG attribute;   // MIA_CHECKED, MIA_DISABLED
};

struct Os2ResMenu {
    ULONG id;
    const Os2ResMenuItem* items;
    int itemCount;
};

struct Os2ResourceSet {
    const Os2ResDialog* dialogs;
    int dialogCount;
    const Os2ResString* strings;
    int stringCount;
    const Os2ResPointer* pointers;
    int pointerCount;
    const Os2ResBitmap* bitmaps;
    int bitmapCount;
    const Os2ResMenu* menus;
    int menuCount;
};

// Adds a set to the resources that the program's own module (NULLHANDLE)
// finds. Called by the generated source at static initialisation.
void os2RegisterResources(const Os2ResourceSet* set);
