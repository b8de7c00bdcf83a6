// The notification engine: daily roll-over of the birthday list and the
// notification pass over the main window's list box.

#include "Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Playback.h"
#include "Program.h"
#include "os2dos.h"
#include "os2mci.h"
#include "os2notify.h"
#include "os2prf.h"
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

// Refills after any step but one day; rolls for one. Either way the list is
// then today's.
void bringListTo(HWND listBox, BirthdayEntry* list, LONG count, const DATETIME& dt, DayNumber today) {
    const LONG step = static_cast<LONG>(today - lastDayNumber);
    if (step == 1) {
        rollByOneDay(listBox, list, count, dt);
        lastDayNumber = today;
    } else if (step != 0) {
        refillList(listBox, list, count);
        lastDayNumber = today;
    }
}

DayNumber todayOf(DATETIME* dt) {
    DosGetDateTime(dt);
    return dateToDayNumber(dt->month, dt->day, dt->year);
}

// --- What one reminder says and does ------------------------------------------

// One reminder of a pass. The entry is a copy: while a reminder's box is
// open the list may roll into a new day or be read anew.
struct Reminder {
    BirthdayEntry entry{};
    std::string text;       // "Tomorrow is Ada's birthday!!"
    bool birthday = false;  // plays or runs the birthday's file
    bool report = false;    // a list box item without an entry: the assertion report
};

std::string loadString(HWND hwnd, ULONG id, LONG size = templateSize) {
    std::vector<CHAR> buffer(static_cast<size_t>(size), '\0');
    WinLoadString(WinQueryAnchorBlock(hwnd), NULLHANDLE, id, size, buffer.data());
    return buffer.data();
}

// The template of the string table with the name for its %s: our own
// templates hold one %s (and one %d where a number is given, in the order
// the caller passes them). The name (up to 67 characters) is cut at the
// buffer's end.
std::string formatName(HWND hwnd, ULONG id, const CHAR* name) {
    CHAR text[textSize];
    std::snprintf(text, sizeof text, loadString(hwnd, id).c_str(), name);
    return text;
}

// The text of a reminder of today's pass, from the row's template.
std::string rowText(HWND hwnd, LONG row, const BirthdayEntry& entry) {
    return formatName(hwnd, IDS_NOTIFY_FIRST + row, entry.name);
}

// The text of a missed day's reminder: how far the birthday really is,
// days from today (negative when it has passed). The row texts serve where
// one says exactly that.
std::string missedText(HWND hwnd, const BirthdayEntry& entry, LONG days) {
    CHAR text[textSize];
    if (days >= 0) {
        for (LONG row = 0; row < NOTIFY_DAY_ROWS; ++row)
            if (notifyDayTable[row].daysBefore == days) return rowText(hwnd, row, entry);
        std::snprintf(text, sizeof text, loadString(hwnd, IDS_MISSED_DAYS).c_str(), static_cast<int>(days), entry.name);
        return text;
    }
    if (days == -1) return formatName(hwnd, IDS_MISSED_YESTERDAY, entry.name);
    std::snprintf(text, sizeof text, loadString(hwnd, IDS_MISSED_DAYSAGO).c_str(), entry.name, static_cast<int>(-days));
    return text;
}

// The row of notifyDayTable that announces a birthday this many days ahead
// with the settings' days, or -1.
LONG enabledRow(LONG daysBefore, ULONG days) {
    for (LONG row = 0; row < NOTIFY_DAY_ROWS; ++row)
        if (notifyDayTable[row].daysBefore == daysBefore && (days & notifyDayTable[row].dayBit)) return row;
    return -1;
}

// --- The day of the last pass, kept in the profile ----------------------------------

const char* const profileApp = "OVNotify";
const char* const lastPassKey = "lastPassDay";

bool passDayRead = false;
DayNumber lastPassDay = 0;  // 0: none kept

// YYYY-MM-DD of a real date, else 0.
DayNumber parseDay(const char* text) {
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (std::sscanf(text, "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3) return 0;
    if (year < 1900 || month < 1 || month > 12 || day < 1) return 0;
    const DayNumber n = dateToDayNumber(month, day, year);
    LONG m, d, y;
    dayNumberToDate(n, &m, &d, &y);
    return (m == month && d == day && y == year) ? n : 0;
}

DayNumber keptPassDay() {
    if (!passDayRead) {
        CHAR text[32];
        PrfQueryProfileString(HINI_USERPROFILE, profileApp, lastPassKey, "", text, sizeof text);
        lastPassDay = parseDay(text);
        passDayRead = true;
    }
    return lastPassDay;
}

void keepPassDay(DayNumber today) {
    if (keptPassDay() == today) return;
    LONG m, d, y;
    dayNumberToDate(today, &m, &d, &y);
    CHAR text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    PrfWriteProfileString(HINI_USERPROFILE, profileApp, lastPassKey, text);
    lastPassDay = today;
}

// --- Who was announced today ------------------------------------------------------------

// A person as the list knows them: the name and the birthday.
using Person = std::pair<std::string, DayNumber>;
DayNumber announcedDay = 0;
std::set<Person> announcedToday;
// A refill after a new read waits for the open pass.
bool announcePending = false;

Person personOf(const BirthdayEntry& entry) {
    return {std::string(entry.name, strnlen(entry.name, sizeof entry.name)), entry.dayNumber};
}

// --- Sound, desktop notification, box -----------------------------------------------------

// What the sound step of a reminder did.
struct SoundStart {
    bool started = false;  // a sound file started: "~Stop" may stop it
    bool tried = false;    // a sound was to be heard (a file or a beep)
};

// The problem with the sound that was said last; said again only once it
// changed, or after sounds were heard again.
std::string saidSoundProblem;

// Starts what the notification plays or runs, or beeps when there is
// neither and no message box either.
SoundStart startSoundOrProgram(HWND hwnd, bool birthday, const NotifySettings* settings, bool withBox) {
    SoundStart sound;
    if (!birthday) {
        if (settings->playNotify[0] != '\0' && !notifySoundPlayed) {
            notifySoundPlayed = TRUE;
            playFile(hwnd, settings->playNotify, PF_PLAY, NOTIFY_TITLE, NULLHANDLE);
            sound.started = sound.tried = true;
            return sound;
        }
    } else if (settings->playBirthday[0] != '\0' && !birthdaySoundPlayed) {
        // A program starts for every person; a sound only for the first.
        if (settings->options & optRunOnBirthday) {
            runProgram(settings->playBirthday);
            return sound;
        }
        birthdaySoundPlayed = TRUE;
        playFile(hwnd, settings->playBirthday, PF_PLAY, NOTIFY_TITLE, NULLHANDLE);
        sound.started = sound.tried = true;
        return sound;
    }
    if (!withBox) {
        DosBeep(beepFrequency, beepDuration);
        sound.tried = true;
    }
    return sound;
}

// Why the sound just tried could not be heard, as the reminder says it
// ("No sound: ..."): empty when it was heard, or when that was said already.
std::string soundNote(HWND hwnd, bool* failed) {
    CHAR why[200];
    *failed = mciQuerySoundProblem(why, sizeof why) != 0;
    if (!*failed) {
        saidSoundProblem.clear();
        return std::string();
    }
    if (saidSoundProblem == why) return std::string();
    saidSoundProblem = why;
    CHAR text[sizeof why + 64];
    std::snprintf(text, sizeof text, loadString(hwnd, IDS_NOSOUND).c_str(), why);
    return text;
}

HWND frameOf(HWND hwnd) {
    return WinQueryWindow(hwnd, QW_OWNER);
}

HPOINTER frameIcon(HWND hwnd) {
    return static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(frameOf(hwnd), WM_QUERYICON, MPVOID, MPVOID)));
}

// Shows the notification's message box. "~Stop" stops a sound that this
// notification started.
void showNotifyBox(HWND hwnd, const std::string& text, bool soundStarted) {
    PMB2INFO info = static_cast<PMB2INFO>(std::malloc(notifyBoxInfoSize));
    if (info == nullptr) {
        reportAssertion(484, REPORT_SOURCE);
        return;
    }
    std::memset(info, 0, notifyBoxInfoSize);
    info->cb = notifyBoxInfoSize;
    info->hIcon = frameIcon(hwnd);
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
    const ULONG result = WinMessageBox2(HWND_DESKTOP, hwnd, text.c_str(), NOTIFY_TITLE, idNotifyBox, info);
    if (soundStarted && result == idStopButton) playFile(hwnd, nullptr, PF_STOP, nullptr, NULLHANDLE);
    std::free(info);
}

// Desktop notifications on their way: their text and whether they started a
// sound, for the box that shows them when the server does not take them.
struct Sent {
    std::string text;
    bool soundStarted;
};
std::map<USHORT, Sent> sentNotifications;
USHORT lastNotificationId = 0;
// So many are kept at most; the oldest go first.
const std::size_t sentKept = 256;

// Hands the text to the desktop's notifications; false when the desktop has
// no server (or the request is refused).
bool sendNotification(HWND hwnd, PCSZ summary, const std::string& text, bool soundStarted) {
    const std::string action = loadString(hwnd, IDS_SHOWLIST);
    NOTIFYINFO info{};
    info.cb = sizeof info;
    info.hwndNotify = hwnd;
    info.usId = ++lastNotificationId;
    info.pszAppName = NOTIFY_TITLE;
    info.pszSummary = summary;
    info.pszBody = text.c_str();
    info.hIcon = frameIcon(hwnd);
    info.pszAction = action.c_str();
    info.lTimeout = NTF_TIMEOUT_NEVER;
    if (WinShowNotification(&info) != 0) return false;
    if (sentNotifications.size() >= sentKept) sentNotifications.erase(sentNotifications.begin());
    sentNotifications[info.usId] = Sent{text, soundStarted};
    return true;
}

void bringToFront(HWND hwnd) {
    WinSetWindowPos(frameOf(hwnd), HWND_TOP, 0, 0, 0, 0, bringToFrontFlags);
}

// Raises one reminder: the frame to the front, the sound, program or beep,
// then the desktop notification and the message box as the settings ask.
// Without a notification server the box stands in for the notification,
// and so it does for a sound that was to be the whole reminder and could
// not be heard: the reminder reaches the user whatever fails.
void raiseNotification(HWND hwnd, const Reminder& reminder, const NotifySettings* settings) {
    if (settings->options & optBringToFront) bringToFront(hwnd);
    const bool withBox = (settings->options & optMessageBox) != 0;
    const SoundStart sound = startSoundOrProgram(hwnd, reminder.birthday, settings, withBox);
    bool soundFailed = false;
    std::string text = reminder.text;
    if (sound.tried) {
        const std::string note = soundNote(hwnd, &soundFailed);
        if (!note.empty()) text += "\n\n" + note;
    }
    bool told = withBox;
    if (settings->desktopNotification) told = sendNotification(hwnd, reminder.entry.name, text, sound.started) || told;
    if (withBox || (!told && (settings->desktopNotification || soundFailed))) showNotifyBox(hwnd, text, sound.started);
}

// --- The pass --------------------------------------------------------------------------------

// Reminders of the days after the last pass and before today, on which no
// pass ran, up to three weeks back: every marked person for whom one of
// those days was an enabled notification day, once, with how far the
// birthday really is. Not those whom today's pass announces anyway.
std::vector<Reminder> missedReminders(HWND hwnd, HWND listBox, LONG count, const NotifySettings* settings,
                                      DayNumber today) {
    std::vector<Reminder> missed;
    const DayNumber last = keptPassDay();
    if (last == 0 || last + 1 >= today) return missed;
    const DayNumber first = std::max<DayNumber>(last + 1, today > passHorizon ? today - passHorizon : 0);
    std::vector<std::pair<DayNumber, Reminder>> found;
    for (LONG i = 0; i < count; ++i) {
        const BirthdayEntry* entry = static_cast<const BirthdayEntry*>(
            PVOIDFROMMR(WinSendMsg(listBox, LM_QUERYITEMHANDLE, MPFROMLONG(i), MPVOID)));
        if (entry == nullptr || !entry->notify) continue;
        if (entry->daysUntil <= passHorizon && enabledRow(entry->daysUntil, settings->days) >= 0) continue;
        for (DayNumber day = first; day < today; ++day) {
            const DayNumber birthday = nextBirthday(entry->month, entry->day, day);
            if (enabledRow(static_cast<LONG>(birthday - day), settings->days) < 0) continue;
            Reminder reminder;
            reminder.entry = *entry;
            const LONG days = static_cast<LONG>(birthday) - static_cast<LONG>(today);
            reminder.text = missedText(hwnd, *entry, days);
            reminder.birthday = days == 0;
            found.emplace_back(birthday, reminder);
            break;
        }
    }
    // The earliest birthday first.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [birthday, reminder] : found)
        missed.push_back(std::move(reminder));
    return missed;
}

// Today's reminders: the list box from the top, up to the first item more
// than three weeks away.
std::vector<Reminder> todaysReminders(HWND hwnd, HWND listBox, LONG count, const NotifySettings* settings) {
    std::vector<Reminder> reminders;
    for (LONG i = 0; i < count; ++i) {
        const BirthdayEntry* entry = static_cast<const BirthdayEntry*>(
            PVOIDFROMMR(WinSendMsg(listBox, LM_QUERYITEMHANDLE, MPFROMLONG(i), MPVOID)));
        if (entry == nullptr) {
            // Nothing to announce without an entry: reported in its turn,
            // and the pass goes on with the next item.
            Reminder report;
            report.report = true;
            reminders.push_back(report);
            continue;
        }
        if (entry->daysUntil > passHorizon) break;
        if (!entry->notify) continue;
        const LONG row = enabledRow(entry->daysUntil, settings->days);
        if (row < 0) continue;
        Reminder reminder;
        reminder.entry = *entry;
        reminder.text = rowText(hwnd, row, *entry);
        reminder.birthday = row == NOTIFY_BIRTHDAY_ROW;
        reminders.push_back(reminder);
    }
    return reminders;
}

// Walks the list box and announces every marked person on an enabled day;
// the first pass after days without one also announces what they missed.
// With onlyNew, only those not announced today yet, and nothing missed.
void runNotificationPass(HWND hwnd, HWND listBox, LONG count, const NotifySettings* settings, DayNumber today,
                         bool onlyNew) {
    notifySoundPlayed = FALSE;
    birthdaySoundPlayed = FALSE;
    if (announcedDay != today) {
        announcedToday.clear();
        announcedDay = today;
    }
    std::vector<Reminder> reminders;
    if (!onlyNew) reminders = missedReminders(hwnd, listBox, count, settings, today);
    for (Reminder& reminder : todaysReminders(hwnd, listBox, count, settings))
        reminders.push_back(std::move(reminder));
    keepPassDay(today);

    for (const Reminder& reminder : reminders) {
        if (reminder.report) {
            reportAssertion(463, REPORT_SOURCE);
            continue;
        }
        const bool isNew = announcedToday.insert(personOf(reminder.entry)).second;
        if (onlyNew && !isNew) continue;
        raiseNotification(hwnd, reminder, settings);
    }
}

// The pass for the people a new read of the list brought, once today's
// pass has run.
void announceNewPeople(HWND hwnd, BirthdayEntry* list, LONG count, const NotifySettings* settings) {
    announcePending = false;
    DATETIME dt{};
    const DayNumber today = todayOf(&dt);
    // Only after this run's pass of today: before it, that pass announces
    // everyone anyway.
    if (!settings->notificationEnabled || announcedDay != today || list == nullptr) return;
    runNotificationPass(hwnd, WinWindowFromID(hwnd, IDL_BIRTHDAYS), count, settings, today, true);
}

// The list that checkNotifications and a new read were given last.
BirthdayEntry* currentList = nullptr;
LONG currentCount = 0;

}  // namespace

void checkNotifications(HWND hwnd, BirthdayEntry* list, LONG count, NotifySettings* settings) {
    if (checkBusy) {
        // A box of the open pass is up: the list still moves on to a new day.
        if (list != nullptr && lastDayNumber != 0) {
            DATETIME dt{};
            const DayNumber today = todayOf(&dt);
            bringListTo(WinWindowFromID(hwnd, IDL_BIRTHDAYS), list, count, dt, today);
        }
        return;
    }
    if (list == nullptr) {
        lastDayNumber = 0;
        lastCheckDay = 0;
        lastCheckMinutes = -2;
        return;
    }
    checkBusy = TRUE;
    currentList = list;
    currentCount = count;
    DATETIME dt{};
    const DayNumber today = todayOf(&dt);
    const LONG now = dt.hours * 60 + dt.minutes;

    const bool newDay = dt.day != lastCheckDay;
    const bool timeReached = lastCheckMinutes < settings->notifyTime && now >= settings->notifyTime;
    if (newDay || timeReached) {
        const HWND listBox = WinWindowFromID(hwnd, IDL_BIRTHDAYS);
        lastCheckDay = dt.day;
        bringListTo(listBox, list, count, dt, today);
        if (settings->notificationEnabled && (now >= settings->notifyTime || lastCheckMinutes == -2))
            runNotificationPass(hwnd, listBox, count, settings, today, false);
    }
    // A new read while the pass's boxes were up: its people now.
    while (announcePending)
        announceNewPeople(hwnd, currentList, currentCount, settings);
    lastCheckMinutes = now;
    checkBusy = FALSE;
}

void birthdayListReplaced(HWND hwnd, BirthdayEntry* list, LONG count, NotifySettings* settings) {
    DATETIME dt{};
    const DayNumber today = todayOf(&dt);
    // The list box must not hold the old list's addresses a moment longer.
    refillList(WinWindowFromID(hwnd, IDL_BIRTHDAYS), list, count);
    lastDayNumber = today;
    currentList = list;
    currentCount = count;
    if (checkBusy) {
        announcePending = true;
        return;
    }
    checkBusy = TRUE;
    announceNewPeople(hwnd, list, count, settings);
    while (announcePending)
        announceNewPeople(hwnd, currentList, currentCount, settings);
    checkBusy = FALSE;
}

void notificationEvent(HWND hwnd, MPARAM mp1, const NotifySettings*) {
    const USHORT id = SHORT1FROMMP(mp1);
    switch (SHORT2FROMMP(mp1)) {
        case NN_ACTION:
            bringToFront(hwnd);
            break;
        case NN_CLOSED:
            sentNotifications.erase(id);
            break;
        case NN_FAILED: {
            auto it = sentNotifications.find(id);
            if (it == sentNotifications.end()) break;
            const Sent sent = it->second;
            sentNotifications.erase(it);
            // As a pass's box: checks meanwhile only move the list on.
            const BOOL wasBusy = checkBusy;
            checkBusy = TRUE;
            showNotifyBox(hwnd, sent.text, sent.soundStarted);
            checkBusy = wasBusy;
            break;
        }
    }
}

void tellUser(HWND hwnd, PCSZ text, const NotifySettings* settings) {
    if (settings->desktopNotification && sendNotification(hwnd, NOTIFY_TITLE, text, false)) return;
    WinMessageBox(HWND_DESKTOP, hwnd, text, NOTIFY_TITLE, 0, MB_MOVEABLE | MB_WARNING | MB_OK);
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
    passDayRead = false;
    lastPassDay = 0;
    announcedDay = 0;
    announcedToday.clear();
    announcePending = false;
    saidSoundProblem.clear();
    sentNotifications.clear();
    currentList = nullptr;
    currentCount = 0;
}
