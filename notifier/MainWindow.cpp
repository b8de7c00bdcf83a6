// The notifier's main window.
//
// It loads the settings, reads the database named on the command line, shows
// the birthday list in an owner-drawn list box and runs the notification
// check on a timer. The user toggles a person's mark with a double click,
// switches all notification off and on, and opens the setup dialog.
//
// The list follows its file: when the database file changes (another
// program wrote it), the window reads it again and the engine refills the
// list from it. A file that cannot be read any more leaves the list as it
// was, and the user is told so once, until it can be read again. Marks the
// user toggled stay toggled in the new list, as they do for the whole run.

#include "MainWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Database.h"
#include "Engine.h"
#include "ListCommands.h"
#include "National.h"
#include "OVNotifySetup.h"
#include "SetupDialog.h"
#include "os2dos.h"
#include "os2gpi.h"
#include "os2instance.h"
#include "os2notify.h"
#include "os2report.h"
#include "os2watch.h"

MainWindowState mainWindow;

namespace {

// The marks the user toggled in this run: the person (name and birthday)
// and the mark they chose, to give a list read anew.
std::vector<std::pair<std::pair<std::string, DayNumber>, LONG>> toggledMarks;

// The list's file once the user opened another one (mainWindow.path then
// points here).
std::string openedPath;

std::pair<std::string, DayNumber> personOf(const BirthdayEntry& entry) {
    return {std::string(entry.name, strnlen(entry.name, sizeof entry.name)), entry.dayNumber};
}

// Closes the frame as its system menu's Close does.
void closeFrame(HWND hwndFrame) {
    WinPostMsg(hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

// Inserts one item "x" per entry, in list order, with the entry's address as
// the item handle.
void fillListBox(HWND hwndList, BirthdayEntry* list, LONG count) {
    WinEnableWindowUpdate(hwndList, FALSE);
    for (LONG i = 0; i < count; ++i)
        appendBirthdayItem(hwndList, &list[i]);
    WinShowWindow(hwndList, TRUE);
}

// An empty list says how to fill it, over the list; a list with people
// hides the text.
void showEmptyListText(HWND hwnd) {
    const HWND text = WinWindowFromID(hwnd, IDT_EMPTYLIST);
    if (mainWindow.count == 0 && !WinIsWindowVisible(text)) {
        CHAR words[512];
        WinLoadString(WinQueryAnchorBlock(hwnd), NULLHANDLE, IDS_EMPTYLIST, sizeof words, words);
        WinSetWindowText(text, words);
    }
    WinShowWindow(text, mainWindow.count == 0);
}

// Shows why the program cannot run (no database, or one it cannot read) and
// closes the frame, which ends the message loop.
MRESULT failStart(HWND hwnd, HWND hwndFrame, ULONG idString) {
    stringMessageBox(HWND_DESKTOP, hwnd, idString, NOTIFY_TITLE, MB_MOVEABLE | MB_ERROR | MB_OK);
    closeFrame(hwndFrame);
    return MRFROMLONG(TRUE);
}

MRESULT initialise(HWND hwnd, MPARAM mp2) {
    HPS hps = WinGetPS(hwnd);
    HWND hwndFrame = WinQueryWindow(hwnd, QW_PARENT);
    HWND hwndList = WinWindowFromID(hwnd, IDL_BIRTHDAYS);

    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_ICON);
    WinSendMsg(hwndFrame, WM_SETICON, MPFROMLONG(icon), MPVOID);

    NotifySettings& settings = mainWindow.settings;
    loadSettings(&settings);
    settings.notificationEnabled = 1;

    PCSZ path = static_cast<PCSZ>(PVOIDFROMMP(mp2));
    mainWindow.path = path;
    mainWindow.saidUnreadable = FALSE;
    toggledMarks.clear();
    if (path == nullptr) {
        WinReleasePS(hps);
        return failStart(hwnd, hwndFrame, IDS_NODATABASE);
    }
    if (!readDatabase(path, &mainWindow.list, &mainWindow.count)) {
        WinReleasePS(hps);
        return failStart(hwnd, hwndFrame, IDS_DATABASEUNREADABLE);
    }
    if (mainWindow.list == nullptr) {
        reportAssertion(306, REPORT_SOURCE);
        mainWindow.count = 0;  // going on: an empty list
    }

    for (int i = 0; i < 3; ++i)
        mainWindow.bitmaps[i] = GpiLoadBitmap(hps, NULLHANDLE, IDBMP_CHECK + i, 8, 9);
    WinReleasePS(hps);

    WinSendDlgItemMsg(hwnd, IDC_NOTIFYENABLED, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    fillListBox(hwndList, mainWindow.list, mainWindow.count);
    showEmptyListText(hwnd);
    WinStartFileWatch(hwnd, ID_DATABASEWATCH, path);
    // Another start on this list brings this window to the front.
    WinSetInstanceWindow(hwnd);

    // Only the position is set here: the window keeps the template's size.
    // Minimized or hidden only at login: started by the user, it shows.
    const LONG startOptions = mainWindow.atLogin ? settings.options : 0;
    ULONG flags = SWP_MOVE;
    if (startOptions & optMinimize) flags |= SWP_MINIMIZE | SWP_DEACTIVATE | SWP_ZORDER;
    if (startOptions & optHide) flags |= SWP_HIDE | SWP_DEACTIVATE | SWP_ZORDER;
    WinSetWindowPos(hwndFrame, HWND_BOTTOM, settings.xWindow, settings.yWindow, 0, 0, flags);
    if (!(startOptions & (optMinimize | optHide))) WinSetFocus(HWND_DESKTOP, hwndList);

    WinPostMsg(hwnd, UM_POSTINIT, MPVOID, MPVOID);
    return MRFROMLONG(TRUE);
}

void completeStartup(HWND hwnd) {
    if (mainWindow.atLogin && (mainWindow.settings.options & optHide))
        WinSetWindowPos(WinQueryWindow(hwnd, QW_OWNER), HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDE | SWP_DEACTIVATE);
    if (!WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, ID_CHECKTIMER, CHECK_INTERVAL_MS))
        reportAssertion(340, REPORT_SOURCE);
    checkNotifications(hwnd, mainWindow.list, mainWindow.count, &mainWindow.settings);
}

void togglePerson(HWND hwnd) {
    HWND hwndList = WinWindowFromID(hwnd, IDL_BIRTHDAYS);
    SHORT index =
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    if (index < 0) return;  // no item selected
    auto* entry =
        static_cast<BirthdayEntry*>(PVOIDFROMMR(WinSendMsg(hwndList, LM_QUERYITEMHANDLE, MPFROMSHORT(index), MPVOID)));
    if (entry == nullptr) return;
    entry->notify = entry->notify == 0 ? 1 : 0;
    WinSendMsg(hwndList, LM_SETITEMTEXT, MPFROMSHORT(index), MPFROMP("x"));
    const auto person = personOf(*entry);
    for (auto& toggled : toggledMarks)
        if (toggled.first == person) {
            toggled.second = entry->notify;
            return;
        }
    toggledMarks.emplace_back(person, entry->notify);
}

// Reads the file into a new list, with the marks the user toggled, which
// takes the place of the old one. False when it cannot be read: the list
// stays as it is.
bool readList(HWND hwnd, PCSZ path) {
    BirthdayEntry* list = nullptr;
    LONG count = 0;
    if (!readDatabase(path, &list, &count)) return false;
    for (LONG i = 0; i < count; ++i)
        for (const auto& toggled : toggledMarks)
            if (toggled.first == personOf(list[i])) list[i].notify = toggled.second;
    BirthdayEntry* old = mainWindow.list;
    mainWindow.list = list;
    mainWindow.count = count;
    birthdayListReplaced(hwnd, list, count, &mainWindow.settings);
    std::free(old);
    showEmptyListText(hwnd);
    return true;
}

// The database file changed: the list is read anew and takes the place of
// the old one. A file that cannot be read leaves the list as it is, and the
// user is told so once, until it can be read again.
void reloadDatabase(HWND hwnd) {
    if (readList(hwnd, mainWindow.path)) {
        mainWindow.saidUnreadable = FALSE;
        return;
    }
    if (mainWindow.saidUnreadable) return;
    mainWindow.saidUnreadable = TRUE;
    CHAR format[256];
    WinLoadString(WinQueryAnchorBlock(hwnd), NULLHANDLE, IDS_DATABASELOST, sizeof format, format);
    CHAR text[512];
    std::snprintf(text, sizeof text, format, mainWindow.path);
    tellUser(hwnd, text, &mainWindow.settings);
}

void switchNotification(HWND hwnd) {
    HWND hwndList = WinWindowFromID(hwnd, IDL_BIRTHDAYS);
    ULONG checked = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDC_NOTIFYENABLED, BM_QUERYCHECK, MPVOID, MPVOID));
    // Every item is redrawn at once with the marks of the new state.
    mainWindow.settings.notificationEnabled = checked != 0 ? 1 : 0;
    WinInvalidateRect(hwndList, nullptr, TRUE);
    WinUpdateWindow(hwndList);
    if (mainWindow.settings.notificationEnabled) {
        // Forget the previous checks, then check at once as at start-up.
        checkNotifications(hwnd, nullptr, 0, nullptr);
        checkNotifications(hwnd, mainWindow.list, mainWindow.count, &mainWindow.settings);
    }
}

MRESULT measureItem(HWND hwnd) {
    if (mainWindow.itemHeight == 0) {
        HPS hps = WinGetPS(hwnd);
        FONTMETRICS metrics;
        std::memset(&metrics, 0, sizeof metrics);
        GpiQueryFontMetrics(hps, 116, &metrics);
        mainWindow.itemHeight = metrics.lMaxBaselineExt;
        WinReleasePS(hps);
    }
    return MRFROM2SHORT(mainWindow.itemHeight, 0);
}

MRESULT drawItem(POWNERITEM item) {
    const BirthdayEntry* entry = reinterpret_cast<const BirthdayEntry*>(item->hItem);
    if (entry != nullptr) {
        const NotifySettings& settings = mainWindow.settings;
        LONG foreground, background;
        if (settings.options & optHardwiredColours) {
            background = CLR_BACKGROUND;
            foreground = CLR_NEUTRAL;
        } else {
            background = GpiQueryBackColor(item->hps);
            foreground = GpiQueryColor(item->hps);
        }
        WinFillRect(item->hps, &item->rclItem, background);

        // The mark: a check mark or a cross while notification is on, a dot
        // while it is off; green for a marked person, red for the others.
        HBITMAP bitmap = settings.notificationEnabled ? (entry->notify ? mainWindow.bitmaps[0] : mainWindow.bitmaps[1])
                                                      : mainWindow.bitmaps[2];
        LONG markColour = entry->notify ? CLR_DARKGREEN : CLR_DARKRED;
        POINTL at = {item->rclItem.xLeft + 2, item->rclItem.yBottom + (mainWindow.itemHeight - 9) / 2};
        WinDrawBitmap(item->hps, bitmap, nullptr, &at, markColour, background, DBM_NORMAL);

        LONG width = item->rclItem.xRight - item->rclItem.xLeft;
        RECTL nameRect = {item->rclItem.xLeft + 14, item->rclItem.yBottom + 1, item->rclItem.xLeft + 3 * width / 5 - 8,
                          item->rclItem.yTop};
        WinDrawText(item->hps, -1, entry->name, &nameRect, foreground, background, DT_LEFT | DT_VCENTER);

        CHAR text[DATE_COLUMN_MAX];
        birthdayDateText(text, entry, &settings);
        RECTL dateRect = {item->rclItem.xLeft + 3 * width / 5, item->rclItem.yBottom + 1, item->rclItem.xRight,
                          item->rclItem.yTop};
        WinDrawText(item->hps, -1, text, &dateRect, foreground, background, DT_LEFT | DT_VCENTER);
    }
    item->fsState = FALSE;
    item->fsStateOld = FALSE;
    return MRFROMLONG(TRUE);
}

void cleanUp(HWND hwnd) {
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, ID_CHECKTIMER);
    WinStopFileWatch(hwnd, ID_DATABASEWATCH);
    if (mainWindow.list != nullptr) {
        mainWindow.count = 0;
        std::free(mainWindow.list);
        mainWindow.list = nullptr;
    }
    for (HBITMAP& bitmap : mainWindow.bitmaps) {
        if (bitmap != NULLHANDLE) GpiDeleteBitmap(bitmap);
        bitmap = NULLHANDLE;
    }
}

}  // namespace

BOOL refreshBirthdayList(HWND hwnd, const std::string& selectName, DayNumber selectDay) {
    if (!readList(hwnd, mainWindow.path)) return FALSE;
    mainWindow.saidUnreadable = FALSE;
    if (selectDay == 0) return TRUE;
    const HWND hwndList = WinWindowFromID(hwnd, IDL_BIRTHDAYS);
    for (LONG i = 0; i < mainWindow.count; ++i) {
        if (personOf(mainWindow.list[i]) != std::make_pair(selectName, selectDay)) continue;
        // The list box holds the entries in list order.
        WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
        break;
    }
    return TRUE;
}

BirthdayEntry* selectedEntry(HWND hwnd) {
    const HWND hwndList = WinWindowFromID(hwnd, IDL_BIRTHDAYS);
    const SHORT index =
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    if (index < 0) return nullptr;
    return static_cast<BirthdayEntry*>(PVOIDFROMMR(WinSendMsg(hwndList, LM_QUERYITEMHANDLE, MPFROMSHORT(index), MPVOID)));
}

void forgetToggledMark(const std::string& name, DayNumber dayNumber) {
    const auto person = std::make_pair(name, dayNumber);
    for (auto it = toggledMarks.begin(); it != toggledMarks.end();)
        it = it->first == person ? toggledMarks.erase(it) : it + 1;
}

BOOL switchBirthdayList(HWND hwnd, const std::string& path) {
    const auto previousMarks = toggledMarks;
    toggledMarks.clear();
    if (!readList(hwnd, path.c_str())) {
        toggledMarks = previousMarks;
        return FALSE;
    }
    openedPath = path;
    mainWindow.path = openedPath.c_str();
    mainWindow.saidUnreadable = FALSE;
    WinStartFileWatch(hwnd, ID_DATABASEWATCH, mainWindow.path);
    return TRUE;
}

PSZ birthdayDateText(PSZ buffer, const BirthdayEntry* entry, const NotifySettings* settings) {
    CHAR date[DATE_TEXT_MAX];
    dateToText(date, entry->month, entry->day, entry->year, settings->iDate, settings->sDate);
    LONG days = entry->daysUntil;
    if (days == 0)
        std::snprintf(buffer, DATE_COLUMN_MAX, "%s  (today!)", date);
    else if (days == 1)
        std::snprintf(buffer, DATE_COLUMN_MAX, "%s  (tomorrow)", date);
    else if (days == 7)
        std::snprintf(buffer, DATE_COLUMN_MAX, "%s  (1 week)", date);
    else if (days == 14 || days == 21)
        std::snprintf(buffer, DATE_COLUMN_MAX, "%s  (%d weeks)", date, static_cast<int>(days / 7));
    else
        std::snprintf(buffer, DATE_COLUMN_MAX, "%s  (%d days)", date, static_cast<int>(days));
    return buffer;
}

MRESULT mainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return initialise(hwnd, mp2);
        case UM_POSTINIT:
            completeStartup(hwnd);
            return MRFROMLONG(0);
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) != ID_CHECKTIMER) break;
            checkNotifications(hwnd, mainWindow.list, mainWindow.count, &mainWindow.settings);
            return MRFROMLONG(0);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDL_BIRTHDAYS && SHORT2FROMMP(mp1) == LN_ENTER)
                togglePerson(hwnd);
            else if (SHORT1FROMMP(mp1) == IDC_NOTIFYENABLED)
                switchNotification(hwnd);
            return MRFROMLONG(0);
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDB_SETUP)
                WinDlgBox(HWND_DESKTOP, WinQueryWindow(hwnd, QW_PARENT), setupDialogProc, NULLHANDLE, DLG_SETUP,
                          &mainWindow.settings);
            else
                listCommand(hwnd, SHORT1FROMMP(mp1));
            return MRFROMLONG(TRUE);
        case WM_INITMENU:
            initListMenu(hwnd, SHORT1FROMMP(mp1), HWNDFROMMP(mp2));
            return MRFROMLONG(0);
        case WM_INSTANCESHOW:
            // Another start on this list: this window comes to the front.
            WinSetWindowPos(WinQueryWindow(hwnd, QW_PARENT), HWND_TOP, 0, 0, 0, 0,
                            SWP_SHOW | SWP_RESTORE | SWP_ACTIVATE | SWP_ZORDER);
            return MRFROMLONG(0);
        case WM_MEASUREITEM:
            if (SHORT1FROMMP(mp1) != IDL_BIRTHDAYS) break;
            return measureItem(hwnd);
        case WM_DRAWITEM:
            if (SHORT1FROMMP(mp1) != IDL_BIRTHDAYS) break;
            return drawItem(static_cast<POWNERITEM>(PVOIDFROMMP(mp2)));
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
        case WM_FILECHANGED:
            if (LONGFROMMP(mp1) == ID_DATABASEWATCH && mainWindow.list != nullptr) reloadDatabase(hwnd);
            return MRFROMLONG(0);
        case WM_NOTIFICATION:
            notificationEvent(hwnd, mp1, &mainWindow.settings);
            return MRFROMLONG(0);
        case WM_DESTROY:
            cleanUp(hwnd);
            break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
