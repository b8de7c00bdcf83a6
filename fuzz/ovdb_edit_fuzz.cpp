// ovdb's rewrite of a database file by its changes (ovdb_edit.cpp and
// ovdb_import.cpp over the locked change of ovdb_file.cpp): add, set,
// import and remove.
//
// The input is a database file. A change either fails and leaves the file
// as it was, byte for byte, or succeeds; a person added (or imported), then
// marked and unmarked, then removed gives back the original bytes: every
// other record, the header and the bytes after the last record are kept.
// No temporary file is left beside the database.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "ovdb.h"

namespace {

std::string folder, database, contacts;

const char ADDED[] = "Zz Fuzz Added";
const char IMPORTED[] = "Zz Fuzz Imported";

// A change, then the file: as before when the change failed.
bool changed(bool ok, const std::string& before) {
    if (!ok) FUZZ_CHECK(ovtest::readFile(database) == before);
    return ok;
}

// Marks and unmarks the person, then removes them: the file is then as it
// was before the person came.
void markUnmarkRemove(const char* name, DayNumber born, const std::string& original) {
    ovdb::PersonQuery query;
    query.name = name;
    query.byBirthday = true;
    query.birthday = born;
    ovdb::ChangeResult result;
    std::string error;
    ovdb::PersonChange mark;
    mark.setNotify = true;
    mark.notify = true;
    if (!ovdb::setPerson(database, query, mark, &result, &error)) fuzz::fail("set --notify: %s", error.c_str());
    mark.notify = false;
    if (!ovdb::setPerson(database, query, mark, &result, &error)) fuzz::fail("set --no-notify: %s", error.c_str());
    if (!ovdb::removePerson(database, query, &result, &error)) fuzz::fail("remove: %s", error.c_str());
    if (ovtest::readFile(database) != original) fuzz::fail("add, set and remove changed other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = fuzz::makeSandboxHome("ovdb_edit") + "/db";
    database = folder + "/people.ov";
    contacts = folder + "/../contacts.vcf";
    ovtest::writeFile(contacts, std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + IMPORTED +
                                    "\r\nBDAY:2001-02-03\r\nEND:VCARD\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string original = fuzz::bytes(data, size);
    ovtest::writeFile(database, original);
    ovdb::ParsedDate born;
    std::string error;
    FUZZ_CHECK(ovdb::parseDate("2001-02-03", &born, &error));

    ovdb::ChangeResult result;
    if (changed(ovdb::addPerson(database, ADDED, born, false, &result, &error), original)) {
        markUnmarkRemove(ADDED, born.dayNumber, original);
    }
    ovdb::ImportReport report;
    if (changed(ovdb::importContacts(database, {contacts}, &report, &result, &error), original) && report.added == 1) {
        markUnmarkRemove(IMPORTED, born.dayNumber, original);
    }
    FUZZ_CHECK(ovtest::listFolder(folder) == std::vector<std::string>{"people.ov"});
    return 0;
}
