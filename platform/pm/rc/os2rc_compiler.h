// The resource compiler's work, apart from its command line (rc/os2rc.cpp):
// resource scripts in, the C++ source that holds the resources out.
//
// Script format (UTF-8 text; one statement per line; keywords upper case;
// "#" or "//" starts a comment outside strings):
//
//   INCLUDE "OVNotifySetup.h"      takes every "#define NAME number" line of a
//                                  C header (others are ignored), relative
//                                  to the script
//   DEFINE NAME value              a symbol of the script's own
//
//   STRINGTABLE                    a string table: id and text per line
//       9001 "The specified notification playback file does not exist."
//   END
//
//   POINTER 1 "ovnotify.png"       an icon: a PNG or XPM image file,
//                                  relative to the script
//
//   BITMAP 1000 8 9                a monochrome bitmap: id, width, height,
//       MEANING "reminder on"      what it means where it is drawn (screen
//       MEANING CLR_RED "late"     readers tell it), in any colour or in
//       "......XX"                 one; then one row per line, top row
//       ...                        first, X for a set pixel, . for a clear one
//   END
//
//   MENU 1                         a menu (the action bar of frame 1 when
//       SUBMENU "~List" 100        the frame has FCF_MENU): items with a
//           MENUITEM "~Open..." 101    text, an id (1 to 65535, unique in
//           MENUITEM SEPARATOR         the menu) and optional attributes
//           MENUITEM "~Remind me" 115 MIA_CHECKED   (MIA_CHECKED,
//       END                        MIA_DISABLED); SUBMENU opens a submenu
//   END                            of the items up to its END
//
//   DIALOG 2 "Orvendel Notify Setup" 0 0 208 128 WS_VISIBLE | FS_DLGBORDER
//       FCF FCF_TITLEBAR | FCF_SYSMENU           frame-creation flags
//       PRESPARAM PP_BACKGROUNDCOLOR 204 204 204 the frame's presentation
//       PRESPARAM PP_FONTNAMESIZE "8.Helv"       parameters, inherited by all
//       CLIENT "OVNotify" 0 0 192 96 WS_VISIBLE  optional client window of a
//                                                registered class (FID_CLIENT)
//       CONTROL WC_BUTTON 2090 "~Okay" 4 3 40 12 WS_VISIBLE | WS_TABSTOP | BS_DEFAULT
//           PRESPARAM PP_FONTNAMESIZE "10.Helv"  parameters of the control above
//   END
//
// DIALOG gives the id, the frame's title, x, y, cx, cy and style. Positions
// and sizes are dialog units with the origin at the lower left of the parent
// (the screen for the frame, the frame or its client for controls). Control
// classes: WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_COMBOBOX,
// WC_MLE, or a registered class name in quotes. Controls are created in
// script order, which is the tab order. With a CLIENT the controls are the
// client's children. PRESPARAM takes PP_BACKGROUNDCOLOR,
// PP_DISABLEDBACKGROUNDCOLOR, PP_FOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLOR
// (red green blue, or one 0xRRGGBB number) and PP_FONTNAMESIZE (a text);
// before CLIENT and CONTROL lines it belongs to the frame, after CLIENT to
// the client, after a CONTROL to that control.
//
// Numbers are decimal or 0x hexadecimal, negative with "-". A value may be a
// sum of terms joined with "|" or "+"; a term is a number or a symbol: the
// window-system constants (WS_, FS_, FCF_, SS_, DT_, BS_, ES_, LS_, CBS_,
// MLS_, PP_, FID_, DID_), INCLUDEd or DEFINEd names.
//
// Texts are in double quotes with the escapes \n \t \" \\ and \xNN (a raw
// byte). They are stored in code page 437, as the programs expect them; a
// character that code page 437 lacks is an error.

//
// A value that overflows 64 bits, and an id, position or size outside the
// range of the fields it fills (see os2resdata.h: pointer and bitmap ids,
// styles and frame flags are ULONG; control ids and positions LONG; sizes
// 0 to the largest LONG; a dialog id, also its frame's window id, 0 to the
// largest LONG), is a mistake of its line. Scripts and the
// files they name are read only when they are regular files of at most
// maxFileSize bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace os2rc {

// The largest script, header or image file the compiler reads: far above
// any icon or header of a program, far below what would swamp the C++
// compiler (the generated source spells out every byte of an image).
constexpr std::size_t maxFileSize = 1024 * 1024;

struct Output {
    std::string code;                       // the generated C++ source
    std::vector<std::string> dependencies;  // the scripts and every file they named
};

// Compiles the scripts in order into one source; symbols of one script
// stay defined for the next. On the first mistake gives false and
// "file:line: error: what" in *error.
bool compile(const std::vector<std::string>& scripts, Output* out, std::string* error);

}  // namespace os2rc
