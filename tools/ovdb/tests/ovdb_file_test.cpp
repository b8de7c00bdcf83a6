// Database files on disk: what a change keeps (the bytes after the records,
// permissions, links), what it refuses (read-only files, files that are not
// regular), and changes that wait for each other's lock.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

class OvdbFile : public DatabaseFolder {
  protected:
    // Adds a record through a change of its own.
    bool change(const std::string& file, const ovdb::Change& what, std::string* error,
                ovdb::ChangeResult* result = nullptr) {
        ovdb::ChangeResult ignored;
        return ovdb::changeDatabase(file, what, result != nullptr ? result : &ignored, error);
    }
    static ovdb::Change append(const std::string& name) {
        return [name](ovdb::Database& db, std::string*) {
            db.records.push_back(ovdb::makeRecord(name, 2440588, false));
            return ovdb::Outcome::Write;
        };
    }
    static struct stat statOf(const std::string& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        return st;
    }
};

// Bytes of every value, more of them than one read takes.
Bytes noise(size_t size) {
    Bytes bytes(size, '\0');
    unsigned seed = 1;
    for (char& b : bytes) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Whatever follows the counted records comes through every change byte for
// byte, after the records as they now are.
TEST_F(OvdbFile, BytesAfterTheRecordsAreKept) {
    const std::string file = path("db.ov");
    const Bytes tail = noise(300 * 1024 + 7);
    const Bytes ann = databaseRecord("Ann", 2440588, 1, '\xAA');
    const Bytes bo = databaseRecord("Bo", 2451545, 0, '\x55');
    writeFile(file, databaseHeader(2, Bytes("OV100\0\x07\x09", 8)) + ann + bo + tail);
    std::string error;
    ovdb::ChangeResult result;

    ovdb::ParsedDate date;
    ASSERT_TRUE(ovdb::parseDate("1988-02-29", &date, &error));
    ASSERT_TRUE(ovdb::addPerson(file, "Cy", date, true, &result, &error)) << error;
    const Bytes cy = ovdb::makeRecord("Cy", date.dayNumber, true);
    EXPECT_EQ(readFile(file), Bytes("OV100\0\x07\x09", 8) + le32(3) + ann + bo + cy + tail);

    ovdb::PersonQuery query;
    query.name = "ann";
    ASSERT_TRUE(ovdb::removePerson(file, query, &result, &error)) << error;
    EXPECT_EQ(readFile(file), Bytes("OV100\0\x07\x09", 8) + le32(2) + bo + cy + tail);
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
}

// A change that fails or finds nothing to do leaves the very file that was
// there; one that writes puts a new file in its place.
TEST_F(OvdbFile, OnlyAChangeThatWritesReplacesTheFile) {
    const std::string file = path("db.ov");
    const Bytes before = ovtest::database({databaseRecord("Ann", 2440588)});
    writeFile(file, before);
    const ino_t inode = statOf(file).st_ino;
    std::string error;
    EXPECT_FALSE(change(
        file,
        [](ovdb::Database& db, std::string* problem) {
            db.records.clear();
            *problem = "refused";
            return ovdb::Outcome::Fail;
        },
        &error));
    EXPECT_EQ(error, "refused");
    EXPECT_TRUE(change(
        file, [](ovdb::Database&, std::string*) { return ovdb::Outcome::Leave; }, &error));
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(readFile(file), before);

    EXPECT_FALSE(change(
        file,
        [](ovdb::Database& db, std::string*) {
            db.records.assign(MAX_BIRTHDAYS + 1, ovdb::makeRecord("X", 1, false));
            return ovdb::Outcome::Write;
        },
        &error));
    EXPECT_NE(error.find("at most 1024"), std::string::npos) << error;
    EXPECT_EQ(readFile(file), before);

    ASSERT_TRUE(change(file, append("Bo"), &error)) << error;
    EXPECT_NE(statOf(file).st_ino, inode);
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
}

// The new file keeps the old one's mode; a symbolic link stays a link to
// the changed file; a hard link keeps the old file, and the change says so.
// A file without write permission is refused, even where the folder would
// let it be replaced.
TEST_F(OvdbFile, ModesLinksAndReadOnlyFiles) {
    const std::string file = path("db.ov");
    const Bytes before = ovtest::database({});
    writeFile(file, before, 0640);
    std::string error;
    ovdb::ChangeResult result;

    std::filesystem::create_symlink("db.ov", path("link.ov"));
    ASSERT_TRUE(change(path("link.ov"), append("Ann"), &error, &result)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ov")));
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(file).st_nlink, 1u);
    EXPECT_EQ(result.links, 1u);
    const Bytes withAnn = readFile(file);
    EXPECT_EQ(withAnn.size(), before.size() + DB_RECORD_SIZE);

    ASSERT_EQ(::link(file.c_str(), path("hard.ov").c_str()), 0);
    ASSERT_TRUE(change(file, append("Bo"), &error, &result)) << error;
    EXPECT_EQ(result.links, 2u);
    EXPECT_EQ(readFile(path("hard.ov")), withAnn);
    EXPECT_EQ(readFile(file).size(), withAnn.size() + DB_RECORD_SIZE);

    const Bytes withBo = readFile(file);
    for (mode_t mode : {0444, 0400}) {
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        EXPECT_FALSE(change(file, append("Cy"), &error)) << mode;
        EXPECT_EQ(error, "the file is read-only; nothing changed (chmod u+w makes it writable)");
        EXPECT_EQ(readFile(file), withBo);
    }
}

// Only regular files are databases: a FIFO without a writer, a device and a
// folder each give an error at once, and nothing waits or reads on.
TEST_F(OvdbFile, FilesThatAreNotRegular) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const struct {
        std::string file;
        const char* problem;
    } cases[] = {
        {path("fifo"), "not a regular file (a FIFO)"},
        {"/dev/zero", "not a regular file (a device)"},
        {"/dev/null", "not a regular file (a device)"},
        {dir, "not a regular file (a folder)"},
    };
    for (const auto& c : cases) {
        std::vector<BirthdayEntry> list;
        std::string error;
        EXPECT_FALSE(ovdb::readBirthdayList(c.file, &list, &error)) << c.file;
        EXPECT_EQ(error, c.problem) << c.file;
        EXPECT_FALSE(change(c.file, append("Ann"), &error)) << c.file;
        EXPECT_EQ(error, c.problem) << c.file;
    }
}

// A file of a gigabyte whose first bytes are a database is listed from its
// header and records alone (ovdb_test.cpp measures the memory it takes).
TEST_F(OvdbFile, AHugeFileIsListedFromItsRecords) {
    const std::string file = path("huge.ov");
    writeFile(file, ovtest::database({databaseRecord("Ann", 2440588), databaseRecord("Bo", 0)}));
    std::filesystem::resize_file(file, 1ull << 30);  // sparse: no disk space taken
    std::vector<BirthdayEntry> list;
    std::string error;
    ASSERT_TRUE(ovdb::readBirthdayList(file, &list, &error)) << error;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].name, "Ann");
}

// A change that waits for another's lock reads the file that the other one
// wrote: both additions are kept.
TEST_F(OvdbFile, AChangeWaitsForTheLockAndReadsTheNewFile) {
    const std::string file = path("db.ov");
    writeFile(file, ovtest::database({}));
    std::promise<void> secondStarted;
    auto first = std::async(std::launch::async, [&] {
        std::string error;
        const bool ok = change(
            file,
            [&](ovdb::Database& db, std::string*) {
                // Hold the lock while the second change opens the file and waits.
                auto started = std::async(std::launch::async, [&] { secondStarted.set_value(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                db.records.push_back(ovdb::makeRecord("First", 2440588, false));
                return ovdb::Outcome::Write;
            },
            &error);
        return ok ? std::string() : error;
    });
    secondStarted.get_future().wait();
    std::string error;
    ASSERT_TRUE(change(file, append("Second"), &error)) << error;
    EXPECT_EQ(first.get(), "");
    std::vector<BirthdayEntry> list;
    ASSERT_TRUE(ovdb::readBirthdayList(file, &list, &error)) << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].name, "First");
    EXPECT_STREQ(list[1].name, "Second");
}

}  // namespace
