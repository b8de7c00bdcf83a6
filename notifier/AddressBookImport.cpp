// Importing the birthdays of contacts files into a database, in one locked
// change: every source is read while the database is locked, so that what
// is "already in the file" stays true until the new file is in place.

#include <string>
#include <unordered_map>
#include <vector>

#include "Database.h"
#include "Contacts.h"
#include "AddressBook.h"

namespace ovdb {
namespace {

// A key that two people share when they have the same birthday and the same
// name as the list compares names (A-Z read as a-z). Names here end at the
// first NUL and hold at most 67 bytes, as compareNames reads them.
std::string personKey(const std::string& name, DayNumber birthday) {
    // Only the bytes before a NUL count, so "Ann\0x" and "Ann" give the same key.
    std::string key = name.substr(0, name.find('\0'));
    for (char& c : key) {
        // Only ASCII capitals are folded; every other byte, such as those of a UTF-8 sequence,
        // stays as it is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The NUL keeps name and day apart: without it, "ab" on day 12 and "ab1" on day 2 would both
    // give "ab12". The name part never holds a NUL, so the split is unambiguous.
    return key + '\0' + std::to_string(birthday);
}

}  // namespace

// All reading happens inside the change callback, so every source is read while the database is
// locked. A Fail from the callback makes changeDatabase return before writing anything.
bool importContacts(const std::string& path, const std::vector<std::string>& sources, ImportReport* report,
                    ChangeResult* result, std::string* error, size_t maxLines, bool notify) {
    return changeDatabase(
        path,
        [&](Database& database, std::string* problem) {
            *report = ImportReport();
            // Used only in the "full" message, to say how many records the file held.
            const size_t before = database.records.size();
            // Who is in the file (true) or was imported above (false).
            std::unordered_map<std::string, bool> present;
            for (const Record& r : database.records) {
                // Records with day number 0 hold no birthday, so they never make a contact count
                // as already present.
                if (recordBirthday(r) != 0) present.emplace(personKey(recordName(r), recordBirthday(r)), true);
            }
            bool full = false;  // more people to add than fit: the import fails
            auto note = [&](const std::string& line) {
                // Past maxLines a line is only counted, which keeps the report bounded; with
                // maxLines 0 every line is counted and none kept.
                if (report->lines.size() < maxLines) {
                    report->lines.push_back(line);
                } else {
                    ++report->linesLeftOut;
                }
            };
            for (const std::string& source : sources) {
                std::string readError;
                ReadNotes notes;
                long contacts = 0, unreadable = 0;
                std::string firstProblem;
                const bool read = readContactsFile(
                    source,
                    [&](const Contact& contact) {
                        ++contacts;
                        const std::string where = escapeText(source) + ":" + std::to_string(contact.line) + ": ";
                        const std::string who =
                            contact.name.empty() ? std::string("a contact without a name") : escapeText(contact.name);
                        const std::string name = shortenName(contact.name);
                        std::string why;
                        if (!contact.problem.empty()) {
                            why = contact.problem;
                            // Only the first unreadable contact's problem is kept, for the message
                            // given when none of the contacts can be read.
                            if (unreadable++ == 0)
                                firstProblem = "line " + std::to_string(contact.line) + ": " + contact.problem;
                        } else if (!contact.hasBirthday()) {
                            why = "no birthday";
                        } else if (contact.name.empty()) {
                            why = "no name";
                        } else if (checkName(name, &why)) {
                            // A new person goes in as false, meaning imported in this run; an
                            // existing entry's value tells which of the two messages applies. The
                            // key uses the shortened name, so two long names that shorten alike
                            // count as one person.
                            const auto known = present.emplace(personKey(name, contact.birthday.dayNumber), false);
                            if (!known.second)
                                why = known.first->second ? "already in the database" : "already imported above";
                        }
                        if (!why.empty()) {
                            ++report->skipped;
                            note(where + "skipped " + who + ": " + escapeText(why));
                            // True goes on to the next contact; only the false below stops reading
                            // this source.
                            return true;
                        }
                        // Checked only for a new person, so skipped and duplicate contacts still
                        // pass when the list is full. For example, with 1020 records and five new
                        // people, the fifth sets full.
                        if (database.records.size() >= MAX_BIRTHDAYS) {
                            full = true;
                            return false;
                        }
                        ++report->added;
                        database.records.push_back(makeRecord(name, contact.birthday.dayNumber, notify));
                        std::string line = where + "added " + escapeText(name) + ", born " +
                                           formatBirthDate(contact.birthday.dayNumber) + (notify ? ", marked" : "");
                        if (name != contact.name)
                            line += " (the name shortened: it has " + std::to_string(contact.name.size()) +
                                    " bytes, a record holds " + std::to_string(DB_NAME_SIZE - 1) + ")";
                        note(line);
                        return true;
                    },
                    &readError, &notes);
                // Skipped when full, because reading stopped early and the counts are incomplete.
                if (read && !full && contacts == 0) readError = "it holds no contacts";
                // A source fails only when every one of its contacts is unreadable; with a mix,
                // the unreadable contacts are just skipped.
                if (read && !full && contacts > 0 && unreadable == contacts) {
                    readError = (contacts == 1 ? std::string("its one contact cannot be read")
                                               : "none of its " + std::to_string(contacts) + " contacts can be read") +
                                " (" + firstProblem + ")";
                }
                if (!readError.empty()) {
                    *problem = escapeText(source) + ": " + escapeText(readError) + "; nothing was imported";
                    // This discards the contacts added from earlier sources too, since nothing is
                    // written.
                    return Outcome::Fail;
                }
                if (full) {
                    *problem = "the import would bring the database past the 1024 records it can hold (it holds " +
                               std::to_string(before) + ", and the contacts have more than " +
                               std::to_string(MAX_BIRTHDAYS - before) + " new people); nothing was imported";
                    return Outcome::Fail;
                }
                // A source's reader notes are kept only once that source has been read without
                // failing.
                for (const std::string& line : notes)
                    report->notes.push_back(escapeText(source) + ": " + escapeText(line));
            }
            // With nothing added, Leave makes changeDatabase return true without writing, even
            // when skipped lines were reported.
            return report->added > 0 ? Outcome::Write : Outcome::Leave;
        },
        result, error);
}

}  // namespace ovdb
