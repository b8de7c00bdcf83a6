// Desktop object services of the platform layer.
//
// Objects live on the Linux desktop: a WPFolder is a folder on the user's
// desktop, a WPProgram a desktop entry. Object ids ("<...>") are recorded in
// the user profile so that objects can be found and removed by id.
#pragma once

#include "os2def.h"

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

// Creates (or with CO_UPDATEIFEXISTS updates) an object; its handle, or 0.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags);

// Writes the full path of the object into pszPathName; FALSE on failure.
BOOL WinQueryObjectPath(HOBJECT hobject, PSZ pszPathName, ULONG ulSize);

// The handle of the object with that id, or 0.
HOBJECT WinQueryObject(PCSZ pszObjectID);

// Deletes the object; TRUE when deleted.
BOOL WinDestroyObject(HOBJECT hobject);
