// ovdb: keeps the address-book database files that the notifier reads:
// makes, lists and edits them, imports birthdays from contacts files,
// exports them to calendars and has the notifier start at login.
//
// Every change goes through the address book's writer in the notifier's
// data library (AddressBook.h), which the notifier's window calls too; the
// autostart entry is the one the notifier's setup writes (Autostart.h).
// What is ovdb's own is here: the list as text, the calendar export.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "AddressBook.h"
#include "Autostart.h"
#include "BirthdayList.h"
#include "os2def.h"

namespace ovdb {

// How far off a birthday is: "today", "tomorrow", "in N days".
std::string formatDaysUntil(LONG daysUntil);

// The list ---------------------------------------------------------------------

// The list as text: one aligned line per entry (when, date of birth, "*" for
// the marked or a blank, name),
// or with tsv one line of six tab-separated fields (daysUntil, year, month,
// day, notify as 1 or 0, name). Names are escaped (escapeText) in both.
std::string formatList(const BirthdayEntry* list, LONG count, bool tsv);

// readBirthdayList, formatted with formatList.
bool listDatabase(const std::string& path, bool tsv, std::string* out, std::string* error);

// Export -------------------------------------------------------------------------

// The calendar of a birthday list: an iCalendar (RFC 5545) text with one
// yearly all-day event per person, named after the person, written and
// checked with libical. now is the time stamp of the events. See
// ovdb_export.cpp for the dates and for what stands in for a name or a year
// that a calendar cannot hold. A person whose event libical still does not
// read back is left out, with a line in *skipped (when not null).
bool calendarText(const std::vector<BirthdayEntry>& list, time_t now, std::string* text, std::string* error,
                  std::vector<std::string>* skipped = nullptr);

// Writes the calendar of the database at path into the file out (created or
// replaced in one step); the people left out are lines in *skipped.
bool exportCalendar(const std::string& path, const std::string& out, std::string* error,
                    std::vector<std::string>* skipped = nullptr);

// Start at login -----------------------------------------------------------------

// The notifier program that stands beside this program (in its folder).
std::string notifierBesideThisProgram();

}  // namespace ovdb
