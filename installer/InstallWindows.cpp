// The installer's windows: the main window, where the user picks the
// components, the program directory and whether to install or uninstall;
// the log window, in which the chosen procedure runs; and the entry point
// that loads the main window and runs the message loop (or, asked for its
// usage or version, answers before it touches the window system).

#include "InstallWindows.h"

#include <cstdio>

#include "Install.h"
#include "InstallOptions.h"
#include "Installation.h"
#include "RemovalScript.h"
#include "Uninstallation.h"
#include "os2dos.h"
#include "os2report.h"
#include "ovversion.h"

InstallOptions installOptions;

namespace {

const char sourceName[] = "Install";

const char usageText[] =
    "Usage: Install [DIRECTORY]\n"
    "       Install --help | --version\n"
    "\n"
    "Installs the Orvendel suite from the folder it is started in, which holds\n"
    "Install.dat and the files it lists, or uninstalls it: its window asks for\n"
    "the components, the program directory and \"Install\" or \"Uninstall\".\n"
    "DIRECTORY, an OS/2 name such as C:\\Orvendel (C: is the home folder), is\n"
    "the program directory the window shows at the start; without it,\n"
    "C:\\Orvendel. To uninstall, run the installed copy in its own folder:\n"
    "  cd ~/Orvendel && ./Install 'C:\\Orvendel'\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Its windows go to the X display (DISPLAY) or the Wayland display\n"
    "(WAYLAND_DISPLAY); without either, run it on a virtual display: xvfb-run -a.\n"
    "\n"
    "Exit status: 0 when the window has closed; 1 when the installer could not\n"
    "start (no display, say) or was ended from an assertion report.\n";

// The four component check boxes, switched off together for an
// uninstallation, which ignores them.
const ULONG componentBoxes[] = {IDC_INSTALLPROGRAM, IDC_INSTALLDOCS, IDC_INSTALLNOTIFIER, IDC_CREATEOBJECTS};

// Texts of the removal script's session.
char sessionTitle[] = "Orvendel Uninstall";
char commandProcessor[] = "CMD.EXE";
// "/C" and the removal script's name.
char scriptParameters[40];

LONG queryCheck(HWND hwnd, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0 ? 1 : 0;
}

SHORT querySelection(HWND hwnd, ULONG id) {
    return static_cast<SHORT>(
        SHORT1FROMMR(WinSendDlgItemMsg(hwnd, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
}

void closeFrame(HWND hwndFrame) {
    WinPostMsg(hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

// WM_INITDLG of the main window; the creation parameter is the default
// program directory from the command line, or none.
void initialiseMainWindow(HWND hwnd, MPARAM mp2) {
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_ICON);
    WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SETICON, MPFROMLONG(icon), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_DIRECTORY, EM_SETTEXTLIMIT, MPFROMSHORT(80), MPVOID);
    WinSendDlgItemMsg(hwnd, IDCB_TYPE, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("Install"));
    WinSendDlgItemMsg(hwnd, IDCB_TYPE, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("Uninstall"));
    WinSendDlgItemMsg(hwnd, IDCB_TYPE, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    for (ULONG id : componentBoxes)
        WinSendDlgItemMsg(hwnd, id, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    PCSZ directory = static_cast<PCSZ>(PVOIDFROMMP(mp2));
    WinSetDlgItemText(hwnd, IDE_DIRECTORY, directory != nullptr ? directory : DEFAULT_DIRECTORY);
}

// A new installation type was picked: the button says what it will do, and
// the component check boxes, which only an installation reads, are enabled
// for it alone. Their check marks stay as they are.
void installationTypeSelected(HWND hwnd) {
    BOOL install = querySelection(hwnd, IDCB_TYPE) == 0 ? TRUE : FALSE;
    WinSetDlgItemText(hwnd, IDB_INSTALL, install ? "Install" : "Uninstall");
    for (ULONG id : componentBoxes)
        WinEnableWindow(WinWindowFromID(hwnd, id), install);
}

// The Install (or Uninstall) button: collect the choices and run the
// procedure in the log window, which returns when the user closes it.
void runChosenProcedure(HWND hwnd) {
    InstallOptions& options = installOptions;
    options.installProgram = queryCheck(hwnd, IDC_INSTALLPROGRAM);
    options.installDocumentation = queryCheck(hwnd, IDC_INSTALLDOCS);
    options.installNotifier = queryCheck(hwnd, IDC_INSTALLNOTIFIER);
    options.createObjects = queryCheck(hwnd, IDC_CREATEOBJECTS);
    WinQueryDlgItemText(hwnd, IDE_DIRECTORY, sizeof options.programDirectory, options.programDirectory);
    options.uninstall = querySelection(hwnd, IDCB_TYPE) != 0 ? 1 : 0;
    WinDlgBox(HWND_DESKTOP, WinQueryWindow(hwnd, QW_OWNER), logWindowProc, NULLHANDLE, DLG_LOG, nullptr);
}

// After a confirmed uninstallation: start the removal script, where the
// uninstallation wrote it, in a command session of its own, which the
// installer does not wait for, and end. If the session cannot be started
// the installer stays open.
void startRemovalScript(HWND hwnd) {
    STARTDATA start = {};
    start.Length = 30;
    start.Related = SSF_RELATED_INDEPENDENT;
    start.FgBg = SSF_FGBG_FORE;
    start.TraceOpt = SSF_TRACEOPT_NONE;
    start.PgmTitle = sessionTitle;
    start.PgmName = commandProcessor;
    std::snprintf(scriptParameters, sizeof scriptParameters, "/C%s", removalScriptName);
    start.PgmInputs = reinterpret_cast<PBYTE>(scriptParameters);
    start.TermQ = nullptr;
    start.Environment = nullptr;
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    ULONG session = 0;
    ULONG process = 0;
    if (DosStartSession(&start, &session, &process) == NO_ERROR) closeFrame(WinQueryWindow(hwnd, QW_OWNER));
}

void showMessage(HWND hwndOwner, ULONG idString, ULONG style) {
    stringMessageBox(HWND_DESKTOP, hwndOwner, idString, INSTALL_TITLE, style);
}

// Save Log: every line of the log, in order, to "Install.log" in the
// current directory, replacing an earlier file. A file that cannot be
// written whole is reported like one that cannot be created, never as saved.
void saveLog(HWND hwnd) {
    std::FILE* file = os2Fopen("Install.log", "w");
    if (file == nullptr) {
        showMessage(hwnd, IDS_LOGERROR, MB_OK | MB_ERROR | MB_MOVEABLE);
        return;
    }
    LONG count = static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_LOG, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
    for (LONG index = 0; index < count; ++index) {
        CHAR text[256] = "";
        WinSendDlgItemMsg(hwnd, IDL_LOG, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
        std::fputs(text, file);
        std::fputc('\n', file);
    }
    bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        showMessage(hwnd, IDS_LOGERROR, MB_OK | MB_ERROR | MB_MOVEABLE);
        return;
    }
    showMessage(hwnd, IDS_LOGSAVED, MB_OK | MB_INFORMATION | MB_MOVEABLE);
}

}  // namespace

MRESULT installMainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            initialiseMainWindow(hwnd, mp2);
            return MRFROMLONG(0);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDCB_TYPE && SHORT2FROMMP(mp1) == CBN_LBSELECT) installationTypeSelected(hwnd);
            break;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDB_INSTALL:
                    runChosenProcedure(hwnd);
                    break;
                case IDB_CLOSE:
                    closeFrame(WinQueryWindow(hwnd, QW_OWNER));
                    break;
            }
            return MRFROMLONG(1);
        case WM_ERASEBACKGROUND:
            // The frame fills the client with the window background colour.
            return MRFROMLONG(1);
        case UM_STARTSCRIPT:
            startRemovalScript(hwnd);
            return MRFROMLONG(0);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT logWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // The procedure runs once the dialog has been created and shown.
            WinPostMsg(hwnd, UM_START, MPVOID, MPVOID);
            return MRFROMLONG(0);
        case UM_START:
            if (installOptions.uninstall)
                runUninstallation(hwnd);
            else
                runInstallation(hwnd);
            // A confirmed uninstallation has dismissed the window already;
            // the buttons are enabled all the same.
            WinEnableWindow(WinWindowFromID(hwnd, IDB_LOGCLOSE), TRUE);
            WinEnableWindow(WinWindowFromID(hwnd, IDB_SAVELOG), TRUE);
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDB_LOGCLOSE:
                    WinDismissDlg(hwnd, 0);
                    break;
                case IDB_SAVELOG:
                    saveLog(hwnd);
                    break;
            }
            return MRFROMLONG(0);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

int installerMain(int argc, char** argv) {
    int status = 0;
    if (argc > 1 && ovversion::answerHelpOrVersion(argv[1], sourceName, usageText, &status)) return status;
    setReportSource(sourceName, 859);
    PVOID defaultDirectory = argc > 1 ? argv[1] : nullptr;

    HAB hab = WinInitialize(0);
    HMQ hmq = NULLHANDLE;
    if (hab != NULLHANDLE) {
        hmq = WinCreateMsgQueue(hab, 0);
        if (hmq == NULLHANDLE) {
            reportAssertion(70, sourceName);
            return 1;
        }
    }
    if (!WinRegisterClass(hab, "Install", installMainProc, CS_SIZEREDRAW, 0)) {
        reportAssertion(76, sourceName);
        return 1;
    }
    HWND hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, defaultDirectory);
    if (hwndFrame == NULLHANDLE) {
        reportAssertion(83, sourceName);
        return 1;
    }

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);

    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
