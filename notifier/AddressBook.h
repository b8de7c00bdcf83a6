// The address book's writer: the one code in the suite that changes the
// databases the notifier reads. The notifier's window and ovdb both call it:
// reading a database in bounded memory, the locked safe change of its
// records, adding, changing and removing a person, importing the people of
// contacts files, and the user's own list.
//
// The database format is the one the notifier reads (Database.h): an 8-byte
// magic "OV100" with its NUL, a little-endian signed 32-bit count of 0 to
// 1024, then count person records of 908 bytes. Bytes after the last
// counted record belong to whoever wrote them and are kept.
//
// Reading holds the header and at most the 1024 counted records, never the
// bytes after them, and reads only regular files, never waiting on a FIFO:
// a device, a FIFO or a huge file gives an error or a result in bounded
// memory. The list is the notifier's own: its record reading
// (recordToEntry) and its list computation (recomputeBirthdayList).
//
// Every change is one locked step (changeDatabase): lock the file, read it,
// change the records, write a temporary file beside it with the bytes after
// the records copied over, flush it, rename it over the file (the host
// unit's os2host::FileReplacement). Changes made at the same time wait for
// each other and lose nothing; a failure or a crash at any moment leaves the
// old file or the new one.
//
// Files are host paths. Errors are texts for the caller to put after the
// file's name (or to show as they are); names in them are escaped
// (escapeText).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BirthdayList.h"
#include "Database.h"
#include "os2def.h"

namespace ovdb {

// Dates ----------------------------------------------------------------------

// A date as the user gives it: YYYY-MM-DD with a historical year (negative
// before AD 1, no year 0), or MM-DD when the year is unknown.
struct ParsedDate {
    LONG month = 0, day = 0, year = 0;
    DayNumber dayNumber = 0;
};

// Which forms a date may take.
enum class DateForm {
    Any,       // YYYY-MM-DD or MM-DD
    WithYear,  // YYYY-MM-DD only
    NoYear,    // MM-DD only: the year is unknown
};

// The years a date of birth may have: from 4713 BC, where day numbers
// start, to 2999, the last year whose every birthday a calendar file holds
// (libical writes no day after 3000-12-31, and an event ends on the day
// after it starts). Databases from elsewhere may hold later years; their
// calendar gives them as unknown.
inline constexpr LONG firstBirthYear = -4713;
inline constexpr LONG lastBirthYear = 2999;

// Parses and checks a date. The date must exist in the calendar the
// notifier uses (Julian up to 2 September 1752, Gregorian from 14 September
// 1752) and lie between 2 January 4713 BC and 31 December 2999 (day number
// 0 means "no birthday" in the file). A date of unknown year (MM-DD) is
// stored in the year 10004. On failure gives false and the problem in
// *error.
bool parseDate(const std::string& text, ParsedDate* date, std::string* error, DateForm form = DateForm::Any);

// The date of birth as the list shows it: YYYY-MM-DD, years before AD 1 with
// a minus sign, "????" for an unknown year.
std::string formatBirthDate(LONG month, LONG day, LONG year);
std::string formatBirthDate(DayNumber dayNumber);

// Names ----------------------------------------------------------------------

// Checks a name for a record: at most 67 bytes, no control characters, not
// only blanks.
bool checkName(const std::string& name, std::string* error);

// A name that fits a record: a longer one is cut at a character boundary
// (never inside a UTF-8 sequence, nor before an accent or a joiner that
// belongs to the character before) and ends in an ellipsis, 67 bytes in all.
// A name that fits stays as it is.
std::string shortenName(const std::string& name);

// Whether two names are the same name to the notifier's list: equal byte
// for byte with A-Z read as a-z (compareNames).
bool sameName(const std::string& a, const std::string& b);

// A text made safe for a terminal and for one line of a list
// (os2cp437::escapeText): a backslash becomes \\, tab, line feed and
// carriage return \t \n \r, other control characters and bytes that are
// not UTF-8 \xHH, the control characters U+0080 to U+009F \u00HH, the
// bidirectional controls (U+202A to U+202E, U+2066 to U+2069) \u202E and
// the like. Everything else stays as it is.
std::string escapeText(std::string_view text);

// The list -------------------------------------------------------------------

// Reads the database at path, in bounded memory, into the notifier's
// birthday list as of today's date. On failure gives false and the problem
// in *error.
bool readBirthdayList(const std::string& path, std::vector<BirthdayEntry>* list, std::string* error);

// Database files -------------------------------------------------------------------

// One person record, DB_RECORD_SIZE bytes.
using Record = std::string;

// A new record: the name, the birthday and the notify flag, all other bytes
// zero.
Record makeRecord(const std::string& name, DayNumber birthday, bool notify);
// The record's name as the list shows it: up to its NUL, at most 67 bytes.
std::string recordName(const Record& record);
DayNumber recordBirthday(const Record& record);
bool recordNotify(const Record& record);
void setRecordName(Record& record, const std::string& name);  // the whole name field
void setRecordBirthday(Record& record, DayNumber birthday);
void setRecordNotify(Record& record, bool notify);

// A database as a change sees it: the header as it was (its count is set
// from records when the file is written) and the counted records.
struct Database {
    std::string header;
    std::vector<Record> records;
};

// What a change does with the file.
enum class Outcome {
    Write,  // write the changed records
    Leave,  // nothing to write: the file stays as it is
    Fail,   // refuse, with the problem in *error: the file stays as it is
};
using Change = std::function<Outcome(Database& database, std::string* error)>;

// What changeDatabase did.
struct ChangeResult {
    bool written = false;
    unsigned long links = 1;  // the names the old file had: with more than one, the others keep the old file
    // The person that addPerson, removePerson or setPerson meant, as the
    // record was before the change and is after it (describePerson): for
    // the line that says what was done. Empty where there is none.
    std::string before, after;
};

// Changes the database at path in one locked step (see the top of this
// file). A symbolic link is followed and stays a link. The new file keeps
// the old one's permissions and, where allowed, its owner. A file that the
// user may not write (no write permission, even where the folder would allow
// replacing it) is refused. More than one file may be changed at a time;
// changes to one file follow each other. False with the problem in *error
// when the file cannot be read, is no database, the change fails or the new
// file cannot be written; the file is then as it was.
bool changeDatabase(const std::string& path, const Change& change, ChangeResult* result, std::string* error);

// Makes an empty database (count 0). Fails when the file exists.
bool createDatabase(const std::string& path, std::string* error);

// Editing ------------------------------------------------------------------------

// A person for a line of text: the name escaped, ", born DATE" (or ", with
// no birthday"), and ", marked" when the notifier reminds of them.
std::string describePerson(const Record& record);

// Which person a command means: the name as the list compares names, and,
// when byBirthday, the birthday too.
struct PersonQuery {
    std::string name;
    bool byBirthday = false;
    DayNumber birthday = 0;
};

// The index of the one record the query matches. With none, or with several
// (the problem then lists them, one a line), gives false and the problem.
bool findPerson(const Database& database, const PersonQuery& query, size_t* index, std::string* error);

// Appends a person: a new record after the last counted one. Refuses a full
// database and a person already in it (the same name and birthday).
bool addPerson(const std::string& path, const std::string& name, const ParsedDate& date, bool notify,
               ChangeResult* result, std::string* error);

// Removes the one person the query matches.
bool removePerson(const std::string& path, const PersonQuery& query, ChangeResult* result, std::string* error);

// What setPerson changes; what is not set stays.
struct PersonChange {
    bool setName = false;
    std::string name;
    bool setDate = false;
    ParsedDate date;
    bool setNotify = false;
    bool notify = false;
};

// Changes the one person the query matches. Every other byte of the record
// stays. Refuses a change that would make the person the same as another.
bool setPerson(const std::string& path, const PersonQuery& query, const PersonChange& change, ChangeResult* result,
               std::string* error);

// Import -------------------------------------------------------------------------

// What an import did: one line per contact ("FILE:LINE: added NAME, born
// DATE" or "FILE:LINE: skipped NAME: REASON"), at most maxLines of them,
// the notes of each file on what its reader passed over or how it read it
// ("FILE: ignored ..."), and the counts.
struct ImportReport {
    std::vector<std::string> lines;
    std::vector<std::string> notes;
    long added = 0, skipped = 0;
    long linesLeftOut = 0;  // lines beyond maxLines, counted only
};

// Adds the people of the contacts files (vCard or CSV, see Contacts.h) to
// the database in one locked change. Contacts without a birthday or a usable
// name, and people already in the database (or earlier in the import) with
// the same name and birthday, are skipped with the reason; a name too long
// for a record is shortened (shortenName) and the line says so. A source
// that cannot be read, that holds no contacts or none that can be read, or
// an import that would pass the 1024 records a database holds, fails as a
// whole: nothing is added.
// With notify, everyone added is marked: the notifier reminds of them.
bool importContacts(const std::string& path, const std::vector<std::string>& sources, ImportReport* report,
                    ChangeResult* result, std::string* error, size_t maxLines = 1000, bool notify = false);

// The user's own list ------------------------------------------------------------

// The list the notifier and ovdb take when no file is named:
// ${XDG_DATA_HOME:-$HOME/.local/share}/orvendel/birthdays.ov. Empty without
// a home folder.
std::string ownBirthdayList();

// The user's own list, made (an empty database, in a folder made as needed)
// when there is none yet. Its path in *path (empty without a home folder);
// false with the problem when it cannot be made.
bool makeOwnBirthdayList(std::string* path, std::string* error);

}  // namespace ovdb
