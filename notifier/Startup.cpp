// The notifier's entry point: registers the main window's class, claims the
// list (one notifier per list), loads dialog 1 with the database path (the
// file named, or the user's own list) and runs the message loop
// (runMainWindow, os2report.h). Asked for its usage or version instead, it
// answers on standard output and ends before it touches the window system,
// so that works without a display.

#include "Startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "AddressBook.h"
#include "MainWindow.h"
#include "OVNotifySetup.h"
#include "os2instance.h"
#include "os2report.h"
#include "os2win.h"
#include "ovversion.h"

namespace {

const char usageText[] =
    "Usage: OVNotify [--login] [FILE]\n"
    "       OVNotify --help | --version\n"
    "\n"
    "Shows the upcoming birthdays of your birthday list, or of the address-book\n"
    "database FILE, and reminds you of them; its \"Setup...\" button sets when and\n"
    "how, its menus add, change and remove people, import them from contacts\n"
    "files and export a calendar. Without FILE it shows your own list,\n"
    "${XDG_DATA_HOME:-$HOME/.local/share}/orvendel/birthdays.ov, which it makes,\n"
    "empty, the first time. FILE is a path of this machine, relative or\n"
    "absolute, or an OS/2 name such as C:\\Orvendel\\people.ov; a file named\n"
    "--help or --login is given as ./--help. Further arguments are ignored.\n"
    "\n"
    "One notifier shows a list: started again on the same list, it brings the\n"
    "running notifier's window to the front and ends.\n"
    "\n"
    "  --login     started at login (the autostart entry that \"Start at login\"\n"
    "              and 'ovdb autostart' write says so): the window starts\n"
    "              minimized or hidden as the setup's Startup options say, and\n"
    "              a notifier already running on the list is left as it is.\n"
    "              Started without it, the window shows.\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Its window goes to the X display (DISPLAY) or the Wayland display\n"
    "(WAYLAND_DISPLAY); without either, run it on a virtual display: xvfb-run -a.\n"
    "Settings are kept in ${XDG_CONFIG_HOME:-$HOME/.config}/os2/OS2.INI;\n"
    "dates and times follow the locale (LC_ALL, LC_TIME, LANG).\n"
    "\n"
    "Exit status: 0 when the window has closed, or another notifier shows the\n"
    "list; 1 when the notifier could not start (no display, say, or a notifier\n"
    "of the list that does not answer) or was ended from an assertion report.\n";

// The user's own list, made empty when there is none yet. Where it cannot
// be made, its name all the same: the window then says it cannot open it.
std::string ownList() {
    std::string path, error;
    if (!ovdb::makeOwnBirthdayList(&path, &error)) std::fprintf(stderr, "OVNotify: %s\n", error.c_str());
    return path;
}

}  // namespace

int notifierMain(int argc, char** argv) {
    int status = 0;
    if (argc >= 2 && ovversion::answerHelpOrVersion(argv[1], "OVNotify", usageText, &status)) return status;
    setReportSource(REPORT_SOURCE, 1251);

    // --login first, then the file; without one, the user's own list.
    int next = 1;
    const bool atLogin = argc > next && std::strcmp(argv[next], "--login") == 0;
    if (atLogin) ++next;
    const bool ownListShown = argc <= next;
    std::string path;
    MAINWINDOWSTEPS steps;
    steps.beforeFrame = [&](PVOID* createParams, int* status) {
        path = ownListShown ? ownList() : std::string(argv[next]);
        // One notifier per list: a start on a list that one shows already
        // hands over to it (brought to the front when the user started this
        // one).
        switch (WinClaimInstance(NOTIFY_PROGRAM, path.c_str(), !atLogin)) {
            case INSTANCE_RUNNING:
                *status = 0;
                return false;
            case INSTANCE_ERROR:
                std::fprintf(stderr, "OVNotify: a notifier shows %s already but does not answer\n", path.c_str());
                *status = 1;
                return false;
        }
        mainWindow.atLogin = atLogin;
        mainWindow.ownList = ownListShown;
        *createParams = const_cast<char*>(path.c_str());
        return true;
    };
    steps.afterFrame = [] { WinReleaseInstance(); };
    return runMainWindow("OVNotify", mainWindowProc, DLG_MAIN, nullptr, REPORT_SOURCE, MAINWINDOWLINES{91, 97, 104},
                         steps);
}
