// The installer's choices for one run, filled by the main window when the
// Install button is pressed and read by the installation and
// uninstallation procedures.
#pragma once

#include "os2def.h"

struct InstallOptions {
    LONG installProgram;         // check box 1101: the "[Orvendel]" list
    LONG installDocumentation;   // check box 1102: the "[Doc]" list
    LONG installNotifier;        // check box 1103: the "[OVNotify]" list
    LONG createObjects;          // check box 1108: the desktop objects
    CHAR programDirectory[256];  // entry field 1201 as typed (at most 80 characters)
    LONG uninstall;              // combo box 1301 selects anything but "Install"
};

// The choices of the current run, filled by the main window.
extern InstallOptions installOptions;
