// The fixture of ovdb's tests: a folder for database files in a temporary
// home, outside the home folder itself (so outside drive C:).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "BirthdayList.h"
#include "Contacts.h"
#include "ovtest.h"
#include "ovtest_database.h"

namespace ovdbtest {

using ovtest::Bytes;
using ovtest::databaseHeader;
using ovtest::databaseRecord;
using ovtest::le32;
using ovtest::readFile;
using ovtest::writeFile;

class DatabaseFolder : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        dir = root + "/files";
        std::filesystem::create_directories(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The names in the folder.
    std::vector<std::string> files() const { return ovtest::listFolder(dir); }

    // db.ov in the folder, holding the bytes (no file when they are empty),
    // for a case that must leave it as it was.
    std::string prepareFile(const Bytes& bytes) const {
        const std::string file = path("db.ov");
        std::filesystem::remove(file);
        if (!bytes.empty()) ovtest::writeFile(file, bytes);
        return file;
    }
    // The file holds what prepareFile put there (or is still missing), and
    // no temporary file is left beside it.
    void expectUnchanged(const std::string& file, const Bytes& bytes, const std::string& what) const {
        if (bytes.empty()) {
            EXPECT_FALSE(std::filesystem::exists(file)) << what;
        } else {
            EXPECT_EQ(ovtest::readFile(file), bytes) << what;
        }
        EXPECT_LE(files().size(), 1u) << what << ": a temporary file was left";
    }

    std::string dir;
};

// A contacts file of tests/fixtures.
inline std::string fixture(const std::string& name) {
    return std::string(OVDB_FIXTURES) + "/" + name;
}

// A contact in one line: its line, its name, and its birthday as the list
// shows it, "-" for none, or "! " and why it cannot be taken.
inline std::string describe(const ovdb::Contact& c) {
    std::string text = std::to_string(c.line) + " " + c.name + " ";
    if (!c.problem.empty()) return text + "! " + c.problem;
    return text + (c.hasBirthday() ? ovdb::formatBirthDate(c.birthday.dayNumber) : "-");
}

// What a reader (readVCards or readCsv) finds in text: the contacts, one
// described a line, then its notes ("note: ..."), or "error: " and the
// error.
template <typename Reader>
std::string readAll(Reader reader, const std::string& text) {
    ovdb::ByteSource in(text.data(), text.size());
    std::string out, error;
    ovdb::ReadNotes notes;
    const bool ok = reader(
        in,
        [&](const ovdb::Contact& c) {
            out += describe(c) + "\n";
            return true;
        },
        &error, &notes);
    for (const std::string& note : notes)
        out += "note: " + note + "\n";
    return ok ? out : out + "error: " + error + "\n";
}

// readContactsFile of a file, described as readAll does.
inline std::string readFileContacts(const std::string& path) {
    std::string out, error;
    ovdb::ReadNotes notes;
    const bool ok = ovdb::readContactsFile(
        path,
        [&](const ovdb::Contact& c) {
            out += describe(c) + "\n";
            return true;
        },
        &error, &notes);
    for (const std::string& note : notes)
        out += "note: " + note + "\n";
    return ok ? out : out + "error: " + error + "\n";
}

// A database of MAX_BIRTHDAYS people: no one fits in any more.
inline Bytes fullDatabase() {
    Bytes full = ovtest::databaseHeader(MAX_BIRTHDAYS);
    for (int i = 0; i < MAX_BIRTHDAYS; ++i)
        full += ovtest::databaseRecord("P" + std::to_string(i), 2440588, 0, '\0');
    return full;
}

}  // namespace ovdbtest
