// The setup dialog: shows the live settings record in its controls, writes
// them back and saves the record on ~Okay, refills the controls with the
// defaults on ~Defaults, and tries the sound file or program at once on Test.

#include "SetupDialog.h"

#include <cstdio>
#include <cstring>

#include "Autostart.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "National.h"
#include "OVNotifySetup.h"
#include "Playback.h"
#include "Program.h"
#include "os2dos.h"
#include "os2mci.h"
#include "os2report.h"

namespace {

// Where a missing settings record is reported: on opening and on ~Okay.
const int lineNoRecordOnOpen = 1126;
const int lineNoRecordOnOkay = 1169;

// The "Playing:" box has one button: its MB2INFO is 100 bytes.
static_assert(sizeof(MB2INFO) == 100, "MB2INFO with one button is 100 bytes");

// The live record the open dialog edits.
NotifySettings* liveSettings = nullptr;

const int checkBoxOptions[][2] = {
    {IDC_MINIMIZE, optMinimize},
    {IDC_HIDE, optHide},
    {IDC_MESSAGEBOX, optMessageBox},
    {IDC_BRINGTOFRONT, optBringToFront},
};

void setCheck(HWND hwnd, ULONG id, bool checked) {
    WinSendDlgItemMsg(hwnd, id, BM_SETCHECK, MPFROMSHORT(checked ? 1 : 0), MPVOID);
}

bool isChecked(HWND hwnd, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

// The national time format to show times in: the live record's.
void timeFormat(LONG* iTime, CHAR* sTime) {
    if (liveSettings != nullptr) {
        *iTime = liveSettings->iTime;
        *sTime = liveSettings->sTime;
    } else {
        *iTime = 1;
        *sTime = ':';
    }
}

void setTimeText(HWND hwnd, LONG minutes) {
    LONG iTime;
    CHAR sTime;
    timeFormat(&iTime, &sTime);
    CHAR text[TIME_TEXT_MAX];
    timeToText(text, minutes / 60, minutes % 60, iTime, sTime);
    WinSetDlgItemText(hwnd, IDE_NOTIFYTIME, text);
}

// Leaving the time field shows its time in the canonical form; an invalid
// entry shows the stored time again. The record is not changed.
void timeFieldLeft(HWND hwnd) {
    CHAR text[TIME_TEXT_MAX];
    LONG minutes = 0;
    if (WinQueryDlgItemText(hwnd, IDE_NOTIFYTIME, NOTIFY_TIME_LIMIT + 1, text) != 0) {
        LONG iTime;
        CHAR sTime;
        timeFormat(&iTime, &sTime);
        LONG fallback = liveSettings != nullptr ? liveSettings->notifyTime : defaultSettings.notifyTime;
        minutes = textToTime(text, iTime, sTime, fallback);
    }
    setTimeText(hwnd, minutes);
}

// Plays the file named in the field and shows "Playing:" until the user
// stops it.
void playTest(HWND hwnd, ULONG fieldId) {
    CHAR file[81];
    if (WinQueryDlgItemText(hwnd, fieldId, sizeof file, file) == 0) return;
    if (playFile(hwnd, file, PF_PLAY, NOTIFY_TITLE, NULLHANDLE) != 0) return;

    CHAR text[100];
    std::snprintf(text, sizeof text, "Playing: %s", file);
    MB2INFO info;
    std::memset(&info, 0, sizeof info);
    info.cb = sizeof info;
    info.hIcon =
        static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_QUERYICON, MPVOID, MPVOID)));
    info.cButtons = 1;
    info.flStyle = MB_MOVEABLE | MB_CUSTOMICON;
    info.hwndNotify = NULLHANDLE;
    std::snprintf(info.mb2d[0].achText, sizeof info.mb2d[0].achText, "%s", "~Stop");
    info.mb2d[0].idButton = 2;
    info.mb2d[0].flStyle = BS_DEFAULT;
    WinMessageBox2(HWND_DESKTOP, hwnd, text, NOTIFY_TITLE, 1, &info);
    playFile(hwnd, nullptr, PF_STOP, nullptr, NULLHANDLE);
}

void testBirthday(HWND hwnd) {
    if (!isChecked(hwnd, IDR_RUN)) {
        playTest(hwnd, IDE_PLAYBIRTHDAY);
        return;
    }
    CHAR command[81];
    if (WinQueryDlgItemText(hwnd, IDE_PLAYBIRTHDAY, sizeof command, command) != 0) runProgram(command);
}

// Warns when a file to play cannot be opened; the name is kept as typed.
void warnIfMissing(HWND hwnd, PCSZ file, ULONG idString) {
    if (file[0] == '\0') return;
    std::FILE* f = os2Fopen(file, "rb");
    if (f != nullptr) {
        std::fclose(f);
        return;
    }
    stringMessageBox(HWND_DESKTOP, hwnd, idString, NOTIFY_TITLE, MB_MOVEABLE | MB_WARNING | MB_OK);
}

// Browse...: the file chosen in the file dialog goes into the field, as an
// OS/2 name. The dialog starts in the folder of the field's file, else among
// the desktop's sounds (or, for a program to run, in the home folder).
void browse(HWND hwnd, ULONG fieldId, ULONG idTitle) {
    CHAR current[81];
    std::string start;
    const bool program = fieldId == IDE_PLAYBIRTHDAY && isChecked(hwnd, IDR_RUN);
    const char* sounds = "*.wav;*.ogg;*.oga;*.flac;*.mp3;*.mid";
    if (WinQueryDlgItemText(hwnd, fieldId, sizeof current, current) != 0) {
        start = current;
        start.erase(start.find_last_of("\\/") + 1);
    } else if (!program) {
        FILESTATUS3 status;
        if (DosQueryPathInfo("Z:\\usr\\share\\sounds", FIL_STANDARD, &status, sizeof status) == NO_ERROR)
            start = "Z:\\usr\\share\\sounds\\";
        else
            start = "C:\\";
    } else {
        start = "C:\\";
    }
    std::string chosen;
    if (!chooseFile(WinQueryWindow(hwnd, QW_OWNER), FDS_OPEN_DIALOG, idTitle, program ? "Programs" : "Sounds",
                    start + (program ? "*" : sounds), &chosen))
        return;
    if (chosen.size() > 80) {
        stringBox(hwnd, MB_OK | MB_WARNING, IDS_NAMETOOLONGFORSETTING, chosen.c_str());
        return;
    }
    WinSetDlgItemText(hwnd, fieldId, chosen.c_str());
}

// Start at login: the autostart entry written for the list the window shows
// (without a file for the user's own list), or removed. A problem is told
// and stops nothing.
void storeStartAtLogin(HWND hwnd) {
    std::string error;
    bool ok;
    if (isChecked(hwnd, IDC_LOGIN)) {
        std::string entry;
        ok = ovdb::writeAutostart(mainWindow.ownList ? std::string() : os2HostPath(mainWindow.path), notifierProgram(),
                            false, &entry, &error);
    } else {
        bool removed = false;
        ok = !ovdb::autostartIsOn() || ovdb::removeAutostart(false, &removed, &error);
    }
    if (!ok) stringBox(hwnd, MB_OK | MB_WARNING, IDS_LOGINFAILED, error.c_str());
}

// ~Okay: the controls into the live record, which is then saved with the
// main window's position. A warning about a file never stops it.
void storeAndSave(HWND hwnd) {
    NotifySettings* r = liveSettings;
    if (r == nullptr) {
        reportAssertion(lineNoRecordOnOkay, REPORT_SOURCE);
        return;  // going on: nothing to store into; the dialog stays open
    }
    CHAR text[TIME_TEXT_MAX];
    WinQueryDlgItemText(hwnd, IDE_NOTIFYTIME, NOTIFY_TIME_LIMIT + 1, text);
    r->notifyTime = textToTime(text, r->iTime, r->sTime, defaultSettings.notifyTime);

    r->options = 0;
    for (const auto& box : checkBoxOptions)
        if (isChecked(hwnd, box[0])) r->options |= box[1];

    WinQueryDlgItemText(hwnd, IDE_PLAYNOTIFY, sizeof r->playNotify, r->playNotify);
    warnIfMissing(hwnd, r->playNotify, IDS_NOTIFYFILEMISSING);

    if (isChecked(hwnd, IDR_RUN)) r->options |= optRunOnBirthday;

    WinQueryDlgItemText(hwnd, IDE_PLAYBIRTHDAY, sizeof r->playBirthday, r->playBirthday);
    if (!(r->options & optRunOnBirthday)) warnIfMissing(hwnd, r->playBirthday, IDS_BIRTHDAYFILEMISSING);

    if (isChecked(hwnd, IDC_HARDWIRED)) r->options |= optHardwiredColours;
    r->desktopNotification = isChecked(hwnd, IDC_DESKTOPNOTIFY) ? 1 : 0;

    r->days = 0;
    for (int k = 0; k < 10; ++k)
        if (isChecked(hwnd, IDC_DAY_FIRST + k)) r->days |= 1u << k;

    saveSettings(WinQueryWindow(hwnd, QW_OWNER), r);
    storeStartAtLogin(hwnd);
    WinDismissDlg(hwnd, 1);
}

// Opening: centred over the owner (the main frame), the text limits, the
// live record kept and shown.
void openDialog(HWND hwnd, MPARAM mp2) {
    centreOverOwner(hwnd);

    WinSendDlgItemMsg(hwnd, IDE_NOTIFYTIME, EM_SETTEXTLIMIT, MPFROMSHORT(NOTIFY_TIME_LIMIT), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_PLAYNOTIFY, EM_SETTEXTLIMIT, MPFROMSHORT(80), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_PLAYBIRTHDAY, EM_SETTEXTLIMIT, MPFROMSHORT(80), MPVOID);

    liveSettings = static_cast<NotifySettings*>(PVOIDFROMMP(mp2));
    if (liveSettings == nullptr) {
        reportAssertion(lineNoRecordOnOpen, REPORT_SOURCE);
        return;  // going on: the controls stay empty
    }
    fillSetupControls(hwnd, liveSettings);
    setCheck(hwnd, IDC_LOGIN, ovdb::autostartIsOn());
}

}  // namespace

void fillSetupControls(HWND hwnd, const NotifySettings* r) {
    setTimeText(hwnd, r->notifyTime);
    for (const auto& box : checkBoxOptions)
        setCheck(hwnd, box[0], (r->options & box[1]) != 0);
    WinSendDlgItemMsg(hwnd, IDE_PLAYNOTIFY, EM_SETTEXTLIMIT, MPFROMSHORT(80), MPVOID);
    WinSetDlgItemText(hwnd, IDE_PLAYNOTIFY, r->playNotify);
    bool run = (r->options & optRunOnBirthday) != 0;
    setCheck(hwnd, IDR_RUN, run);
    setCheck(hwnd, IDR_PLAY, !run);
    WinSetDlgItemText(hwnd, IDE_PLAYBIRTHDAY, r->playBirthday);
    for (int k = 0; k < 10; ++k)
        setCheck(hwnd, IDC_DAY_FIRST + k, (r->days & (1u << k)) != 0);
    setCheck(hwnd, IDC_HARDWIRED, (r->options & optHardwiredColours) != 0);
    setCheck(hwnd, IDC_DESKTOPNOTIFY, r->desktopNotification != 0);
}

MRESULT setupDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            openDialog(hwnd, mp2);
            return MRFROMLONG(0);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDE_NOTIFYTIME && SHORT2FROMMP(mp1) == EN_KILLFOCUS) timeFieldLeft(hwnd);
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDB_TESTNOTIFY:
                    playTest(hwnd, IDE_PLAYNOTIFY);
                    break;
                case IDB_TESTBIRTHDAY:
                    testBirthday(hwnd);
                    break;
                case IDB_BROWSENOTIFY:
                    browse(hwnd, IDE_PLAYNOTIFY, IDS_PLAYTITLE);
                    break;
                case IDB_BROWSEBIRTHDAY:
                    browse(hwnd, IDE_PLAYBIRTHDAY, isChecked(hwnd, IDR_RUN) ? IDS_RUNTITLE : IDS_PLAYTITLE);
                    break;
                case IDB_OKAY:
                    storeAndSave(hwnd);
                    break;
                case IDB_CANCEL:
                    WinDismissDlg(hwnd, 0);
                    break;
                case IDB_DEFAULTS:
                    fillSetupControls(hwnd, &defaultSettings);
                    break;
            }
            return MRFROMLONG(0);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
