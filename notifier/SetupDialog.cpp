// The setup dialog: shows the live settings record in its controls, writes
// them back and saves the record on ~Okay, refills the controls with the
// defaults on ~Defaults, and tries the sound file or program at once on Test.

#include "SetupDialog.h"

#include <cstdio>
#include <cstring>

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
    WinDismissDlg(hwnd, 1);
}

// Opening: centred over the owner (the main frame), the text limits, the
// live record kept and shown.
void openDialog(HWND hwnd, MPARAM mp2) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    SWP ownerPos;
    std::memset(&ownerPos, 0, sizeof ownerPos);
    WinQueryWindowPos(owner, &ownerPos);
    RECTL rect = {0, 0, 0, 0};
    WinQueryWindowRect(hwnd, &rect);
    WinSetWindowPos(hwnd, NULLHANDLE, ownerPos.x + (ownerPos.cx - rect.xRight) / 2,
                    ownerPos.y + (ownerPos.cy - rect.yTop) / 2, 0, 0, SWP_MOVE);

    WinSendDlgItemMsg(hwnd, IDE_NOTIFYTIME, EM_SETTEXTLIMIT, MPFROMSHORT(NOTIFY_TIME_LIMIT), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_PLAYNOTIFY, EM_SETTEXTLIMIT, MPFROMSHORT(80), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_PLAYBIRTHDAY, EM_SETTEXTLIMIT, MPFROMSHORT(80), MPVOID);

    liveSettings = static_cast<NotifySettings*>(PVOIDFROMMP(mp2));
    if (liveSettings == nullptr) {
        reportAssertion(lineNoRecordOnOpen, REPORT_SOURCE);
        return;  // going on: the controls stay empty
    }
    fillSetupControls(hwnd, liveSettings);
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
