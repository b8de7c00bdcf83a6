// Editing a database: adding, removing and changing one person, each in one
// locked change (changeDatabase).
//
// A person is named whatever the case of the letters (Names.h: Unicode's
// case folding); a name that matches no one gets the close names (the same
// without accents, or begun by what was typed) in the error. When several
// people share a name, the birthday (--born) tells them apart; ovdb itself
// never adds a second person with the same name and birthday (as the
// notifier's list compares names: A-Z read as a-z), so everyone it adds can
// be named.

#include <string>
#include <vector>

#include "Database.h"
#include "Names.h"
#include "AddressBook.h"

namespace ovdb {
namespace {

// The index of a record, other than skip, with the same name and birthday;
// -1 when there is none.
long findSame(const Database& database, const std::string& name, DayNumber birthday, long skip = -1) {
    for (size_t i = 0; i < database.records.size(); ++i) {
        const Record& r = database.records[i];
        if (static_cast<long>(i) != skip && recordBirthday(r) == birthday && sameName(recordName(r), name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string describe(const std::string& name, DayNumber birthday) {
    return escapeText(name) +
           (birthday == 0 ? std::string(", with no birthday") : ", born " + formatBirthDate(birthday));
}

}  // namespace

std::string describePerson(const Record& record) {
    return describe(recordName(record), recordBirthday(record)) + (recordNotify(record) ? ", marked" : "");
}

bool findPerson(const Database& database, const PersonQuery& query, size_t* index, std::string* error) {
    const std::string wanted = foldedName(query.name);
    std::vector<size_t> matches, close;
    for (size_t i = 0; i < database.records.size(); ++i) {
        const Record& r = database.records[i];
        if (query.byBirthday && recordBirthday(r) != query.birthday) continue;
        if (foldedName(recordName(r)) == wanted)
            matches.push_back(i);
        else if (isCloseName(recordName(r), query.name))
            close.push_back(i);
    }
    const std::string who =
        "'" + escapeText(query.name) + "'" + (query.byBirthday ? " born " + formatBirthDate(query.birthday) : "");
    // The people a line of the error names: the date of birth and the name.
    auto list = [&database, error](const std::vector<size_t>& people, size_t most) {
        for (size_t k = 0; k < people.size() && k < most; ++k) {
            const Record& r = database.records[people[k]];
            const DayNumber birthday = recordBirthday(r);
            *error += "\n  " + (birthday == 0 ? std::string("no birthday") : formatBirthDate(birthday)) + "  " +
                      escapeText(recordName(r));
        }
        if (people.size() > most) *error += "\n  ... and " + std::to_string(people.size() - most) + " more";
    };
    if (matches.empty()) {
        *error = "no one named " + who + " is in the file (names are compared whatever their case)";
        if (!close.empty()) {
            *error += close.size() == 1 ? "; the one close name is:" : "; close names are:";
            list(close, 10);
        }
        return false;
    }
    if (matches.size() > 1) {
        *error = std::to_string(matches.size()) + " people are named " + who + "; nothing changed. ";
        *error += query.byBirthday ? "They have the same birthday too, so ovdb cannot tell them apart:"
                                   : "Choose one with --born DATE:";
        list(matches, matches.size());
        return false;
    }
    *index = matches[0];
    return true;
}

bool addPerson(const std::string& path, const std::string& name, const ParsedDate& date, bool notify,
               ChangeResult* result, std::string* error) {
    if (!checkName(name, error)) return false;
    if (date.dayNumber == 0) {
        *error = "no birthday given";
        return false;
    }
    return changeDatabase(
        path,
        [&](Database& database, std::string* problem) {
            if (database.records.size() >= MAX_BIRTHDAYS) {
                *problem = "the database is full: it holds 1024 records";
                return Outcome::Fail;
            }
            const long same = findSame(database, name, date.dayNumber);
            if (same >= 0) {
                *problem = describe(recordName(database.records[same]), date.dayNumber) + ", is already in the file";
                return Outcome::Fail;
            }
            database.records.push_back(makeRecord(name, date.dayNumber, notify));
            result->after = describePerson(database.records.back());
            return Outcome::Write;
        },
        result, error);
}

bool removePerson(const std::string& path, const PersonQuery& query, ChangeResult* result, std::string* error) {
    return changeDatabase(
        path,
        [&](Database& database, std::string* problem) {
            size_t index = 0;
            if (!findPerson(database, query, &index, problem)) return Outcome::Fail;
            result->before = describePerson(database.records[index]);
            database.records.erase(database.records.begin() + static_cast<long>(index));
            return Outcome::Write;
        },
        result, error);
}

bool setPerson(const std::string& path, const PersonQuery& query, const PersonChange& change, ChangeResult* result,
               std::string* error) {
    if (change.setName && !checkName(change.name, error)) return false;
    if (change.setDate && change.date.dayNumber == 0) {
        *error = "no birthday given";
        return false;
    }
    return changeDatabase(
        path,
        [&](Database& database, std::string* problem) {
            size_t index = 0;
            if (!findPerson(database, query, &index, problem)) return Outcome::Fail;
            Record record = database.records[index];
            if (change.setName) setRecordName(record, change.name);
            if (change.setDate) setRecordBirthday(record, change.date.dayNumber);
            if (change.setNotify) setRecordNotify(record, change.notify);
            result->before = describePerson(database.records[index]);
            result->after = describePerson(record);
            if (record == database.records[index]) return Outcome::Leave;
            const DayNumber birthday = recordBirthday(record);
            const long same =
                birthday == 0 ? -1 : findSame(database, recordName(record), birthday, static_cast<long>(index));
            if (same >= 0) {
                *problem = describe(recordName(database.records[same]), birthday) + ", is already in the file";
                return Outcome::Fail;
            }
            database.records[index] = record;
            return Outcome::Write;
        },
        result, error);
}

}  // namespace ovdb
