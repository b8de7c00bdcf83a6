// Desktop object services of the platform layer.
//
// Objects live on the Linux desktop: a WPFolder is a folder on the user's
// desktop, a WPProgram a desktop entry. Object ids ("<...>") are recorded in
// the user profile so that objects can be found and removed by id.
#pragma once

#include <string>
#include <vector>

#include "os2def.h"

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

// Creates (or with CO_UPDATEIFEXISTS updates) an object; its handle, or 0.
// Classes: "WPFolder" and "WPProgram". The location is an object id in
// angle brackets ("<WP_DESKTOP>", a folder's id) or an OS/2 folder name as
// WinQueryObjectPath gives it. An update keeps the object where it stands;
// keys the new setup string leaves out keep their values.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags);

// Writes the full OS/2 name of the object (such as C:\Desktop\Orvendel)
// into pszPathName; FALSE on failure or when it does not fit.
BOOL WinQueryObjectPath(HOBJECT hobject, PSZ pszPathName, ULONG ulSize);

// The handle of the object with that id, or 0.
HOBJECT WinQueryObject(PCSZ pszObjectID);

// Deletes the object: exactly the files and folders it made. A folder that
// still holds anything else is kept whole, and the call gives FALSE.
// TRUE when deleted.
BOOL WinDestroyObject(HOBJECT hobject);

// Desktop entries of the suite's own tools --------------------------------

// The value of a desktop entry's Exec key that runs argv (a host program and
// its arguments) with every argument intact, whatever it holds: each one
// quoted where it needs, '%' doubled, the whole escaped as an entry value.
std::string os2DesktopExec(const std::vector<std::string>& argv);
// A text written as a desktop entry's string value (backslashes, line ends,
// tabs and a leading blank escaped).
std::string os2DesktopValue(const std::string& text);
