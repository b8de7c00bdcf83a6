// The installation: the selected lists of "Install.dat" copied into the
// program directory, the desktop objects, the profile entry and the readme.
#pragma once

#include "os2def.h"

// Runs inside the log window and reports every step as a log line; stops at
// the first error.
void runInstallation(HWND hwndLog);
