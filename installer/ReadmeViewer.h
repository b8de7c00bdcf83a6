// The readme viewer, dialog 3: the file "Readme.txt" in a read-only field,
// which the installation offers at its end.
#pragma once

#include "os2win.h"

// Dialog procedure of the readme viewer; the creation parameter is the name
// of the file to show.
MRESULT readmeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
