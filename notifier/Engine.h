// The notification engine: the notifier's clock-driven core.
//
// The main window calls checkNotifications on every timer tick, once right
// after start-up, and (after a reset) when notification is switched on. On a
// new day the engine brings the birthday list and the main window's list box
// up to date; once the configured time of day has been reached it walks the
// list box from the top and announces each marked person on the enabled days.
//
// A reminder goes to the desktop's notifications when the settings ask for
// it, and to a message box when they ask for one or when the desktop has no
// notification server; a reminder whose sound could not play says why,
// once. The day of the last notification pass is kept in the user profile
// ("OVNotify" / "lastPassDay", YYYY-MM-DD): the first pass after days on
// which none ran (the computer was off) also reminds of what those days, up
// to three weeks back, would have announced, saying how far each birthday
// really is. A first run, with no day kept, reminds of nothing missed.
#pragma once

#include "BirthdayList.h"
#include "Calendar.h"
#include "OVNotifySetup.h"
#include "Settings.h"
#include "os2def.h"

// One row of the notification days: the bit of NotifySettings::days that
// enables it and how many days before the birthday it falls. Row r uses the
// message template IDS_NOTIFY_FIRST + r of the string table.
struct NotifyDay {
    ULONG dayBit;
    LONG daysBefore;
};

#define NOTIFY_DAY_ROWS 10
// The row of the birthday itself; rows before it are advance notifications.
#define NOTIFY_BIRTHDAY_ROW 9

extern const NotifyDay notifyDayTable[NOTIFY_DAY_ROWS];

// Engine state; it lives for the whole process.
extern BOOL checkBusy;            // set while a check runs: nested calls return at once
extern LONG lastCheckDay;         // day of the month of the last check that did the daily work
extern DayNumber lastDayNumber;   // the day the list's daysUntil values were last brought to
extern LONG lastCheckMinutes;     // time of day of the previous check; -2 forces the next pass
extern BOOL notifySoundPlayed;    // the advance sound has started in this pass
extern BOOL birthdaySoundPlayed;  // the birthday sound has started in this pass

// The daily check. hwnd is the main client window: its child IDL_BIRTHDAYS
// is the list box whose items carry the addresses of the list's entries,
// and its owner is the frame window. count is the number of entries and of
// items.
//
// The reset form, checkNotifications(hwnd, nullptr, 0, nullptr), forgets the
// previous checks so that the next check refills the list box and runs a
// notification pass whatever the time of day.
//
// While a check runs (a notification's message box runs a nested message
// loop), a further call only brings the list to a new day when one has
// begun (a roll, or a refill for any other step), so the list moves on past
// midnight while a box is open; it runs no pass, and the reset form does
// nothing. The notifications of the open pass are not changed by that.
void checkNotifications(HWND hwnd, BirthdayEntry* list, LONG count, NotifySettings* settings);

// The main window read its database again into a new list: the list box is
// refilled from it at once, as a new day does, and when today's pass has
// run already, the people it did not announce who are due today (added to
// the file, or marked since) are announced now; nobody is announced twice
// in a day this way. The old list is no longer looked at once this returns.
void birthdayListReplaced(HWND hwnd, BirthdayEntry* list, LONG count, NotifySettings* settings);

// What became of a desktop notification (WM_NOTIFICATION, mp1): the user
// chose it, and the main window comes to the front; the server did not take
// it, and its text is shown in a message box.
void notificationEvent(HWND hwnd, MPARAM mp1, const NotifySettings* settings);

// Tells the user something that is no reminder (a database that cannot be
// read any more), the way reminders are told: on the desktop when the
// settings ask for that and a server takes it, else in a message box.
void tellUser(HWND hwnd, PCSZ text, const NotifySettings* settings);

// Appends an item for the entry to the birthday list box: the text "x" (the
// owner draws the items) and the entry's address as the item handle. The
// main window fills the list box with it, the engine refills and rolls it.
void appendBirthdayItem(HWND listBox, const BirthdayEntry* entry);

// Returns the engine state to its values at program start: not busy, no day
// checked yet, no previous check time (-1), the day of the last pass not yet
// read from the profile, nobody announced today. For tests, which run many
// "program starts" in one process.
void restoreEngineStartState();
