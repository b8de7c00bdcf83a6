// The notifier's entry point: registers the main window's class, loads
// dialog 1 with the database path and runs the message loop (runMainWindow,
// os2report.h). Asked for its usage or version instead, it answers on
// standard output and ends before it touches the window system, so that
// works without a display.

#include "Startup.h"

#include "MainWindow.h"
#include "OVNotifySetup.h"
#include "os2report.h"
#include "os2win.h"
#include "ovversion.h"

namespace {

const char usageText[] =
    "Usage: OVNotify FILE\n"
    "       OVNotify --help | --version\n"
    "\n"
    "Shows the upcoming birthdays of the address-book database FILE and reminds\n"
    "you of them; its \"Setup...\" button sets when and how. FILE is a path of\n"
    "this machine, relative or absolute, or an OS/2 name such as\n"
    "C:\\Orvendel\\people.ov; a file named --help is given as ./--help. Further\n"
    "arguments are ignored.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Its window goes to the X display (DISPLAY) or the Wayland display\n"
    "(WAYLAND_DISPLAY); without either, run it on a virtual display: xvfb-run -a.\n"
    "Settings are kept in ${XDG_CONFIG_HOME:-$HOME/.config}/os2/OS2.INI;\n"
    "dates and times follow the locale (LC_ALL, LC_TIME, LANG).\n"
    "\n"
    "Exit status: 0 when the window has closed; 1 when the notifier could not\n"
    "start (no display, say) or was ended from an assertion report.\n";

}  // namespace

int notifierMain(int argc, char** argv) {
    int status = 0;
    if (argc >= 2 && ovversion::answerHelpOrVersion(argv[1], "OVNotify", usageText, &status)) return status;
    setReportSource(REPORT_SOURCE, 1251);

    PVOID path = argc >= 2 ? argv[1] : nullptr;
    return runMainWindow("OVNotify", mainWindowProc, DLG_MAIN, path, REPORT_SOURCE, MAINWINDOWLINES{91, 97, 104});
}
