// The suite's desktop objects: the "Orvendel" folder on the desktop and the
// four program objects in it (the address-book program, the installer, the
// user's guide and the birthday notifier).
#pragma once

#include "InstallData.h"
#include "InstallOptions.h"
#include "os2def.h"

// Makes (or updates in place) the folder and the program objects, reading
// the program names from the "[WPInstall]" section of the installation's
// data file as the earlier steps left it. A program object whose option is
// clear and whose file is not in the program directory is skipped. Every
// step is logged; objects made before a failure stay. prefix is the program
// directory ending in a separator. 1 on success, 0 on failure.
LONG createDesktopObjects(HWND hwndLogWindow, const InstallOptions* options, PCSZ prefix, InstallDataReader* reader);

// Removes the five objects by their ids, the folder last, logging for each
// whether it was removed, resisted removal or was not found. Never fails.
void removeDesktopObjects(HWND hwndLogWindow);
