// Reading the address-book database: files that are accepted, files that
// are refused, records without a birthday, names that fill their field.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Database.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "ovtest_database.h"

namespace {

using ovtest::Bytes;
using ovtest::databaseHeader;

// A person record; the bytes the notifier does not use are filled with a
// pattern, as the address book's own data would fill them.
Bytes record(const Bytes& name, DayNumber birthday, ULONG notify = 0) {
    // A repeating non-zero fill, so none of the bytes the reader should pass over is zero;
    // databaseRecord places the name, birthday and notify value on top of it.
    Bytes pattern(DB_RECORD_SIZE, '\0');
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(0x40 + i % 31);
    return ovtest::databaseRecord(name, birthday, notify, pattern);
}

// The file names go through the platform's drive mapping, which the profile
// can change: the test has a home and profile of its own.
class DatabaseTest : public ovtest::HomeTest {
  protected:
    // Fixes the clock at noon on 15 June 2023, so the expected day counts below are fixed: 0 for
    // 15 June, 1 for 16 June, and 259 for 29 February 2024 (15 days left of June, then July
    // through January and the 29 days of February).
    void SetUp() override {
        HomeTest::SetUp();
        os2SetClock(2023, 6, 15, 12, 0);
    }
    // Undoes SetUp in reverse order: the clock first, then the home.
    void TearDown() override {
        os2ClearClock();
        HomeTest::TearDown();
    }
    // Each call writes a new file, db0.ov, db1.ov and so on, so the cases of one test never
    // overwrite each other's files.
    std::string write(const Bytes& bytes) {
        const std::string path = home + "/db" + std::to_string(files++) + ".ov";
        ovtest::writeFile(path, bytes);
        return path;
    }
    // The OS/2 name of a host file: Z: is the host's root folder.
    static std::string os2Name(const std::string& hostPath) { return "Z:" + hostPath; }
    // Reads the file; the entries, or nothing when the reader fails.
    bool read(const std::string& path, std::vector<BirthdayEntry>* entries) {
        // Both start at values the reader can't leave by chance, so the checks on failure show
        // that readDatabase itself resets them to null and 0.
        BirthdayEntry* list = reinterpret_cast<BirthdayEntry*>(1);
        LONG count = -7;
        const int result = readDatabase(os2Name(path).c_str(), &list, &count);
        // Only 1 and 0 are allowed; any other result fails the test here.
        if (result != 1) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(count, 0);
            return false;
        }
        EXPECT_NE(list, nullptr);
        // The caller owns the list: it is copied out, then released with free.
        entries->assign(list, list + count);
        std::free(list);
        return true;
    }
    int files = 0;
};

// The header is an 8-byte magic and a 4-byte count. The first six bytes must match exactly, in
// case too. A negative count, a count of 1025 even with all its records present, and a file
// shorter than its count are refused. A short file is refused even when none of its records has a
// birthday.
TEST_F(DatabaseTest, MalformedFilesAreRefused) {
    const DayNumber birthday = dateToDayNumber(3, 7, 1965);
    struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", ""},
        {"seven bytes of magic", Bytes("OV100\0\0", 7)},
        {"magic without count", Bytes("OV100\0\0\0", 8)},
        {"three bytes of count", Bytes("OV100\0\0\0\0\0\0", 11)},
        {"magic followed by a digit", databaseHeader(0, Bytes("OV1000\0\0", 8))},
        {"magic followed by a space", databaseHeader(0, Bytes("OV100 \0\0", 8))},
        {"magic in lower case", databaseHeader(0, Bytes("ov100\0\0\0", 8))},
        {"first four characters of the magic", databaseHeader(0, Bytes("OV10\0\0\0\0", 8))},
        {"count -1", databaseHeader(-1)},
        {"count 1025", databaseHeader(1025) + Bytes(1025 * DB_RECORD_SIZE, '\0')},
        {"count far too large", databaseHeader(0x7FFFFFFF)},
        {"fewer records than count", databaseHeader(3) + record("A", birthday) + record("B", birthday)},
        {"last record one byte short", databaseHeader(1) + record("A", birthday).substr(0, DB_RECORD_SIZE - 1)},
        {"records without birthday, then the file ends", databaseHeader(3) + record("A", 0) + record("B", 0)},
    };
    for (const auto& c : cases) {
        std::vector<BirthdayEntry> entries;
        EXPECT_FALSE(read(write(c.bytes), &entries)) << c.what;
    }
    std::vector<BirthdayEntry> entries;
    // Paths that don't name a readable file fail the same way as malformed ones.
    EXPECT_FALSE(read(home + "/missing.ov", &entries)) << "missing file";
    EXPECT_FALSE(read(home + "/missing/db.ov", &entries)) << "missing folder";
    EXPECT_FALSE(read(home, &entries)) << "a folder";
}

// A record whose birthday is 0 is dropped and leaves no gap. The rest come back sorted: One, Three
// and Five share a birthday, so they come in name order. Bytes past the counted records are not
// read.
TEST_F(DatabaseTest, AcceptedFiles) {
    const DayNumber birthday = dateToDayNumber(3, 7, 1965);
    struct {
        const char* what;
        Bytes bytes;
        std::vector<std::string> names;  // in list order
    } cases[] = {
        {"count 0", databaseHeader(0), {}},
        {"any two bytes after the magic's NUL",
         databaseHeader(1, Bytes("OV100\0\xFFx", 8)) + record("A", birthday),
         {"A"}},
        {"no record has a birthday", databaseHeader(2) + record("A", 0) + record("B", 0), {}},
        {"records without birthday take no place",
         databaseHeader(5) + record("One", birthday) + record("Two", 0) + record("Three", birthday) +
             record("Four", 0) + record("Five", birthday),
         {"Five", "One", "Three"}},
        {"bytes after the last counted record",
         databaseHeader(1) + record("Kept", birthday) + record("Ignored", birthday) + "tail",
         {"Kept"}},
        {"records after count 0 are ignored", databaseHeader(0) + record("Ignored", birthday), {}},
    };
    for (const auto& c : cases) {
        std::vector<BirthdayEntry> entries;
        ASSERT_TRUE(read(write(c.bytes), &entries)) << c.what;
        std::vector<std::string> names;
        for (const BirthdayEntry& e : entries)
            names.push_back(e.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// Sorted on 15 June 2023: Today (0 days), the 67 m's (1), then Leap and the N's at 259 each,
// ordered by name. A name that fills DB_NAME_SIZE with no NUL comes out as its first 67 bytes;
// notify is passed through unchanged.
TEST_F(DatabaseTest, EntriesTakeTheirFieldsFromTheRecords) {
    const Bytes longName(DB_NAME_SIZE, 'N');  // no NUL within the field
    const Bytes bytes = databaseHeader(4) + record("Today", dateToDayNumber(6, 15, 1980), 1) +
                        record(longName, dateToDayNumber(2, 29, 10004), 0x100) +
                        record(Bytes(67, 'm'), dateToDayNumber(6, 16, -44), 0) + record("Leap", 2342042, 0);
    std::vector<BirthdayEntry> entries;
    ASSERT_TRUE(read(write(bytes), &entries));
    ASSERT_EQ(entries.size(), 4u);

    EXPECT_STREQ(entries[0].name, "Today");
    EXPECT_EQ(entries[0].notify, 1);
    EXPECT_EQ(entries[0].daysUntil, 0);
    EXPECT_EQ(entries[0].dayNumber, dateToDayNumber(6, 15, 1980));
    EXPECT_EQ((std::vector<int>{entries[0].month, entries[0].day, entries[0].year}), (std::vector<int>{6, 15, 1980}));

    EXPECT_EQ(std::string(entries[1].name), Bytes(67, 'm'));
    EXPECT_EQ((std::vector<int>{entries[1].month, entries[1].day, entries[1].year}), (std::vector<int>{6, 16, -44}));
    EXPECT_EQ(entries[1].daysUntil, 1);

    EXPECT_STREQ(entries[2].name, "Leap");  // born on the Julian 29 February 1700; next 29 February 2024
    EXPECT_EQ((std::vector<int>{entries[2].month, entries[2].day, entries[2].year}), (std::vector<int>{2, 29, 1700}));
    EXPECT_EQ(entries[2].daysUntil, 259);

    EXPECT_EQ(std::string(entries[3].name), Bytes(67, 'N'));  // the first 67 bytes
    EXPECT_EQ(entries[3].notify, 0x100);
    EXPECT_EQ(entries[3].year, 10004);
    EXPECT_EQ(entries[3].daysUntil, 259);
}

// The name is rewritten with backslashes and in upper case, and readDatabase still finds the file,
// so neither the case nor the kind of separator in the name matters.
TEST_F(DatabaseTest, FileIsFoundByItsOs2Name) {
    const std::string path = write(databaseHeader(1) + record("Found", dateToDayNumber(3, 7, 1965)));
    std::string name = os2Name(path);
    for (char& c : name) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    BirthdayEntry* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(readDatabase(name.c_str(), &list, &count), 1) << name;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].name, "Found");
    std::free(list);
}

// A full file: the names come in scrambled order and half of them start in lower case, while the
// dates vary across months, days and years. Checking each neighbouring pair with compareEntries
// shows the whole list is in order.
TEST_F(DatabaseTest, FullDatabaseIsReadAndSorted) {
    Bytes bytes = databaseHeader(MAX_BIRTHDAYS);
    for (int i = 0; i < MAX_BIRTHDAYS; ++i) {
        const std::string name = (i % 2 ? "person " : "Person ") + std::to_string(i * 7919 % MAX_BIRTHDAYS);
        bytes += record(name, dateToDayNumber(1 + i % 12, 1 + i % 28, 1900 + i % 120), i % 3 == 0);
    }
    std::vector<BirthdayEntry> entries;
    ASSERT_TRUE(read(write(bytes), &entries));
    ASSERT_EQ(entries.size(), static_cast<size_t>(MAX_BIRTHDAYS));
    for (size_t i = 1; i < entries.size(); ++i) {
        ASSERT_LE(compareEntries(&entries[i - 1], &entries[i]), 0) << "at " << i;
        ASSERT_GE(entries[i].daysUntil, 0);
    }
}

}  // namespace
