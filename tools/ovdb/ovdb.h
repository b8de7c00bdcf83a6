// ovdb: makes, extends and lists address-book database files.
//
// The database format is the one the notifier reads (notifier/Database.h):
// an 8-byte magic "OV100" with its NUL, a little-endian signed 32-bit count
// of 0 to 1024, then count person records of 908 bytes. Listing goes through
// the notifier's own reader and birthday list; writing is done here, always
// into a temporary file in the same folder that then replaces the old file.
#pragma once

#include <string>

#include "BirthdayList.h"
#include "os2def.h"

namespace ovdb {

// A date as the user gives it: YYYY-MM-DD with a historical year (negative
// before AD 1, no year 0), or MM-DD when the year is unknown.
struct ParsedDate {
    LONG month = 0, day = 0, year = 0;
    DayNumber dayNumber = 0;
};

// Parses and checks a date. The date must exist in the calendar the
// notifier uses (Julian up to 2 September 1752, Gregorian from 14 September
// 1752) and lie between 2 January 4713 BC and 31 December 10004 (day number
// 0 means "no birthday" in the file). On failure gives false and the
// problem in *error.
bool parseDate(const std::string& text, ParsedDate* date, std::string* error);

// The date of birth as the list shows it: YYYY-MM-DD, years before AD 1 with
// a minus sign, "????" for an unknown year.
std::string formatBirthDate(LONG month, LONG day, LONG year);

// How far off a birthday is: "today", "tomorrow", "in N days".
std::string formatDaysUntil(LONG daysUntil);

// The list as text: one aligned line per entry (when, date of birth, name),
// or with tsv one line of six tab-separated fields (daysUntil, year, month,
// day, notify as 1 or 0, name).
std::string formatList(const BirthdayEntry* list, LONG count, bool tsv);

// What a database file holds, as far as ovdb checks it.
struct DatabaseFile {
    std::string bytes;  // the whole file
    LONG count = 0;
};

// Reads a database file whole and checks it as the notifier's reader does:
// magic, count 0 to 1024, and every counted record complete. On failure
// gives false and the problem in *error.
bool loadDatabase(const std::string& path, DatabaseFile* file, std::string* error);

// The OS/2 name under which the platform's file helper finds a host file:
// the drive whose folder holds it most closely, then its path below that
// folder with backslashes. On failure gives false and the problem.
bool os2NameOf(const std::string& hostPath, std::string* name, std::string* error);

// Reads the database with the notifier's reader and formats its birthday
// list as of today's date. On failure gives false and the problem.
bool listDatabase(const std::string& path, bool tsv, std::string* out, std::string* error);

// Makes an empty database (count 0). Fails when the file exists.
bool createDatabase(const std::string& path, std::string* error);

// Checks a name for a record: at most 67 bytes, no control characters.
bool checkName(const std::string& name, std::string* error);

// Appends a person: a record with the name, the birthday and the notify
// flag, all other bytes zero, after the last counted record; the count goes
// up by one. Every other byte of the file stays as it is; bytes after the
// last counted record follow the new record.
bool addPerson(const std::string& path, const std::string& name, const ParsedDate& date, bool notify,
               std::string* error);

// Replaces or (with replace false) creates the file at path with bytes, as
// one step: a temporary file in the same folder is written, flushed to disk
// and renamed over it. On failure the old file is untouched and no
// temporary file is left.
bool writeFileAtomically(const std::string& path, const std::string& bytes, bool replace, std::string* error);

}  // namespace ovdb
