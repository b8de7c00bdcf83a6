// The notification engine: daily roll-over of the birthday list and the
// notification pass over the main window's list box.

#include "Engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Playback.h"
#include "Program.h"
#include "os2dos.h"
#include "os2mci.h"
#include "os2report.h"
#include "os2win.h"

const NotifyDay notifyDayTable[NOTIFY_DAY_ROWS] = {
    {0x001, 21},  // "3 weeks until %s's birthday!"
    {0x002, 14},  // "2 weeks until %s's birthday!"
    {0x004, 7},   // "1 week until %s's birthday!"
    {0x008, 6},   // "6 days until %s's birthday!"
    {0x010, 5},   // "5 days until %s's birthday!"
    {0x020, 4},   // "4 days until %s's birthday!"
    {0x040, 3},   // "3 days until %s's birthday!"
    {0x080, 2},   // "2 days until %s's birthday!"
    {0x100, 1},   // "Tomorrow is %s's birthday!!"
    {0x200, 0},   // "Today is %s's birthday!!!"
};

BOOL checkBusy = FALSE;
LONG lastCheckDay = 0;
DayNumber lastDayNumber = 0;
LONG lastCheckMinutes = -1;
BOOL notifySoundPlayed = FALSE;
BOOL birthdaySoundPlayed = FALSE;

namespace {

// Show, activate and restore the frame: 0x1088.
const ULONG bringToFrontFlags = SWP_SHOW | SWP_ACTIVATE | SWP_RESTORE;

// The message box record with its two buttons, and its buttons' ids.
const ULONG notifyBoxInfoSize = 180;
const ULONG idCoolButton = 1;
const ULONG idStopButton = 2;
const ULONG idNotifyBox = 1;

// Sizes of the template buffer and of the formatted text.
const LONG templateSize = 64;
const size_t textSize = 160;

// The beep when there is neither a sound nor a message box.
const ULONG beepFrequency = 440;
const ULONG beepDuration = 250;

// The largest daysUntil that a pass looks at; the first item beyond it ends
// the pass, since the list box is ascending by daysUntil.
const LONG passHorizon = 21;

// Recomputes and re-sorts the list and rebuilds the list box from it, since
// the items refer to the entries by address.
void refillList(HWND listBox, BirthdayEntry* list, LONG count) {
    WinEnableWindowUpdate(listBox, FALSE);
    WinSendMsg(listBox, LM_DELETEALL, MPVOID, MPVOID);
    recomputeBirthdayList(list, count);
    for (LONG i = 0; i < count; ++i)
        appendBirthdayItem(listBox, &list[i]);
    WinShowWindow(listBox, TRUE);
}

// The days from yesterday's birthday to the next one, a year on: 366 when a
// 29 February lies between them. yesterdayYear is the year of yesterday's
// date: today's year, except on 1 January after a 31 December birthday. A
// birthday from 1 March on meets the 29 February of the year after; one up
// to 28 February that of its own year. Born on 29 February, the birthday was
// either 29 February of a leap year, and the next is 1 March of the common
// year after it, 366 days on; or 1 March of a common year, and the next
// (29 February or 1 March) is 365 days on.
LONG yearLength(const BirthdayEntry& entry, LONG yesterdayYear) {
    const LONG key = entry.month * 100 + entry.day;
    if (key > 229) return isGregorianLeapYear(yesterdayYear + 1) ? 366 : 365;
    return isGregorianLeapYear(yesterdayYear) ? 366 : 365;
}

// Brings the list from yesterday to today without a recompute: every entry
// comes one day nearer, and those whose birthday was yesterday go a year
// ahead. The list box was ascending with exactly those entries at its top,
// so moving as many top items to the end keeps it ascending.
void rollByOneDay(HWND listBox, BirthdayEntry* list, LONG count, const DATETIME& today) {
    const LONG yesterdayYear = (today.month == 1 && today.day == 1) ? today.year - 1 : today.year;
    WinEnableWindowUpdate(listBox, FALSE);
    for (LONG i = 0; i < count; ++i) {
        BirthdayEntry& entry = list[i];
        entry.daysUntil -= 1;
        if (entry.daysUntil >= 0) continue;
        if (entry.daysUntil < -1) reportAssertion(438, REPORT_SOURCE);
        entry.daysUntil += yearLength(entry, yesterdayYear);

        const MRESULT handle = WinSendMsg(listBox, LM_QUERYITEMHANDLE, MPFROMLONG(0), MPVOID);
        WinSendMsg(listBox, LM_DELETEITEM, MPFROMLONG(0), MPVOID);
        appendBirthdayItem(listBox, static_cast<const BirthdayEntry*>(PVOIDFROMMR(handle)));
    }
    WinShowWindow(listBox, TRUE);
}

// Starts what the notification plays or runs, or beeps when there is
// neither and no message box either. Gives true when a sound was started,
// which the box's "~Stop" may then stop.
bool startSoundOrProgram(HWND hwnd, LONG row, const NotifySettings* settings, bool withBox) {
    if (row != NOTIFY_BIRTHDAY_ROW) {
        if (settings->playNotify[0] != '\0' && !notifySoundPlayed) {
            notifySoundPlayed = TRUE;
            playFile(hwnd, settings->playNotify, PF_PLAY, NOTIFY_TITLE, NULLHANDLE);
            return true;
        }
    } else if (settings->playBirthday[0] != '\0' && !birthdaySoundPlayed) {
        // A program starts for every person; a sound only for the first.
        if (settings->options & optRunOnBirthday) {
            runProgram(settings->playBirthday);
            return false;
        }
        birthdaySoundPlayed = TRUE;
        playFile(hwnd, settings->playBirthday, PF_PLAY, NOTIFY_TITLE, NULLHANDLE);
        return true;
    }
    if (!withBox) DosBeep(beepFrequency, beepDuration);
    return false;
}

// Shows the notification's message box, after starting its sound or
// program. "~Stop" stops a sound that this notification started.
void showNotifyBox(HWND hwnd, const BirthdayEntry* entry, LONG row, const NotifySettings* settings) {
    PMB2INFO info = static_cast<PMB2INFO>(std::malloc(notifyBoxInfoSize));
    if (info == nullptr) {
        reportAssertion(484, REPORT_SOURCE);
        return;
    }
    std::memset(info, 0, notifyBoxInfoSize);
    const HWND frame = WinQueryWindow(hwnd, QW_OWNER);
    info->cb = notifyBoxInfoSize;
    info->hIcon = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)));
    info->cButtons = 2;
    info->flStyle = MB_MOVEABLE | MB_CUSTOMICON;
    info->hwndNotify = NULLHANDLE;
    PMB2D buttons = info->mb2d;
    std::strcpy(buttons[0].achText, "~Cool!");
    buttons[0].idButton = idCoolButton;
    buttons[0].flStyle = BS_DEFAULT;
    std::strcpy(buttons[1].achText, "~Stop");
    buttons[1].idButton = idStopButton;
    buttons[1].flStyle = 0;

    CHAR messageTemplate[templateSize];
    WinLoadString(WinQueryAnchorBlock(hwnd), NULLHANDLE, IDS_NOTIFY_FIRST + row, templateSize, messageTemplate);
    // The template is our own string table's, with one %s for the name;
    // the name (up to 67 characters) is cut at the buffer's end.
    CHAR text[textSize];
    std::snprintf(text, sizeof(text), messageTemplate, entry->name);

    const bool soundStarted = startSoundOrProgram(hwnd, row, settings, true);
    const ULONG result = WinMessageBox2(HWND_DESKTOP, hwnd, text, NOTIFY_TITLE, idNotifyBox, info);
    if (soundStarted && result == idStopButton) playFile(hwnd, nullptr, PF_STOP, nullptr, NULLHANDLE);
    std::free(info);
}

void raiseNotification(HWND hwnd, const BirthdayEntry* entry, LONG row, const NotifySettings* settings) {
    if (settings->options & optBringToFront)
        WinSetWindowPos(WinQueryWindow(hwnd, QW_OWNER), HWND_TOP, 0, 0, 0, 0, bringToFrontFlags);
    if (settings->options & optMessageBox)
        showNotifyBox(hwnd, entry, row, settings);
    else
        startSoundOrProgram(hwnd, row, settings, false);
}

// Walks the list box from the top and announces every marked person on an
// enabled day, up to the first item more than three weeks away.
void runNotificationPass(HWND hwnd, HWND listBox, LONG count, const NotifySettings* settings) {
    notifySoundPlayed = FALSE;
    birthdaySoundPlayed = FALSE;
    for (LONG i = 0; i < count; ++i) {
        const BirthdayEntry* entry = static_cast<const BirthdayEntry*>(
            PVOIDFROMMR(WinSendMsg(listBox, LM_QUERYITEMHANDLE, MPFROMLONG(i), MPVOID)));
        if (entry == nullptr) {
            // Nothing to announce without an entry: go on with the next item.
            reportAssertion(463, REPORT_SOURCE);
            continue;
        }
        if (entry->daysUntil > passHorizon) break;
        if (!entry->notify) continue;
        for (LONG row = 0; row < NOTIFY_DAY_ROWS; ++row) {
            if (notifyDayTable[row].daysBefore == entry->daysUntil && (settings->days & notifyDayTable[row].dayBit)) {
                raiseNotification(hwnd, entry, row, settings);
                break;
            }
        }
    }
}

}  // namespace

void checkNotifications(HWND hwnd, BirthdayEntry* list, LONG count, NotifySettings* settings) {
    if (checkBusy) return;
    if (list == nullptr) {
        lastDayNumber = 0;
        lastCheckDay = 0;
        lastCheckMinutes = -2;
        return;
    }
    checkBusy = TRUE;
    DATETIME dt{};
    DosGetDateTime(&dt);
    const LONG now = dt.hours * 60 + dt.minutes;

    const bool newDay = dt.day != lastCheckDay;
    const bool timeReached = lastCheckMinutes < settings->notifyTime && now >= settings->notifyTime;
    if (newDay || timeReached) {
        const HWND listBox = WinWindowFromID(hwnd, IDL_BIRTHDAYS);
        lastCheckDay = dt.day;
        const DayNumber today = dateToDayNumber(dt.month, dt.day, dt.year);
        const LONG step = static_cast<LONG>(today - lastDayNumber);
        if (step == 1) {
            rollByOneDay(listBox, list, count, dt);
            lastDayNumber = today;
        } else if (step != 0) {
            refillList(listBox, list, count);
            lastDayNumber = today;
        }
        if (settings->notificationEnabled && (now >= settings->notifyTime || lastCheckMinutes == -2))
            runNotificationPass(hwnd, listBox, count, settings);
    }
    lastCheckMinutes = now;
    checkBusy = FALSE;
}

void appendBirthdayItem(HWND listBox, const BirthdayEntry* entry) {
    const LONG index = LONGFROMMR(WinSendMsg(listBox, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP("x")));
    WinSendMsg(listBox, LM_SETITEMHANDLE, MPFROMLONG(index), MPFROMP(entry));
}

void restoreEngineStartState() {
    checkBusy = FALSE;
    lastCheckDay = 0;
    lastDayNumber = 0;
    lastCheckMinutes = -1;
    notifySoundPlayed = FALSE;
    birthdaySoundPlayed = FALSE;
}
