// The uninstallation: the files of the "[Files]" list, the data file, the
// "doc" directory, the desktop objects and the profile applications
// removed, and the removal script written for what remains.
#pragma once

#include "os2def.h"

// Runs inside the log window and reports every step as a log line; goes on
// past every error it can. After the user agrees to shut down, the main
// window is told to start the removal script (UM_STARTSCRIPT).
void runUninstallation(HWND hwndLog);
