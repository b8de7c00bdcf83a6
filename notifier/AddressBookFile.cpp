// Database files on disk: reading in bounded memory, and changes in one
// locked step written whole or not at all.
//
// A change goes through the host unit's locked replacement
// (os2host::FileReplacement with lock): it locks the database file itself
// (flock on the open file), not a lock file beside it, so nothing is ever
// left beside the user's database; a writer that waited for the lock while
// another replaced the file locks and reads the new one. The change itself
// calls nothing of the host but the host unit. Readers take no lock: they
// see the old file or the new one.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AddressBook.h"
#include "Database.h"
#include "os2host.h"

namespace ovdb {
namespace {

// Reads go through a stream buffer of this size.
const size_t bufferSize = 64 * 1024;

std::string errnoText(int err) {
    return std::strerror(err);
}

ULONG getLittleEndian32(const char* bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}

void putLittleEndian32(char* bytes, ULONG value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A database file opened for reading, through a buffer of its own. Only a
// regular file is a database: a FIFO would block or be read once, a device
// may never end; the open never waits (os2host::openFile).
class FileReader {
  public:
    FileReader(const std::string& path, std::string* error) : buffer_(new char[bufferSize]) {
        file_ = os2host::openFile(path, "rb", error);
        if (file_ == nullptr) return;
        std::setvbuf(file_, buffer_.get(), _IOFBF, bufferSize);
    }
    ~FileReader() {
        if (file_ != nullptr) std::fclose(file_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    bool opened() const { return file_ != nullptr; }
    // Reads n bytes into out; fewer only at the end of the file. -1 on a
    // read error (errno tells).
    long read(char* out, size_t n) {
        const size_t got = std::fread(out, 1, n, file_);
        if (got < n && std::ferror(file_)) return -1;
        return static_cast<long>(got);
    }

  private:
    std::unique_ptr<char[]> buffer_;
    std::FILE* file_ = nullptr;
};

// Reads and checks the header as the notifier's reader does: the magic,
// then a count of 0 to 1024.
// The reader is a FileReader or the locked file of a change: read(out, n)
// gives n bytes, fewer only at the end, or -1 with errno.
template <typename Reader>
bool readHeader(Reader& reader, std::string* header, LONG* count, std::string* error) {
    char bytes[DB_HEADER_SIZE];
    const long got = reader.read(bytes, DB_HEADER_SIZE);
    if (got < 0) {
        *error = "cannot read: " + errnoText(errno);
        return false;
    }
    if (got < DB_MAGIC_SIZE) {
        *error = "not a database: the file ends within the 8-byte magic";
        return false;
    }
    if (std::memcmp(bytes, DB_MAGIC, sizeof DB_MAGIC) != 0) {
        *error = "not a database: the file does not start with the magic \"" DB_MAGIC "\"";
        return false;
    }
    if (got < DB_HEADER_SIZE) {
        *error = "malformed database: the file ends within the record count";
        return false;
    }
    *count = static_cast<LONG>(getLittleEndian32(bytes + DB_MAGIC_SIZE));
    if (*count < 0 || *count > MAX_BIRTHDAYS) {
        *error = "malformed database: record count " + std::to_string(*count) + " is outside 0 to 1024";
        return false;
    }
    header->assign(bytes, DB_HEADER_SIZE);
    return true;
}

// Reads record number (0-based) of count into record.
template <typename Reader>
bool readRecord(Reader& reader, LONG number, LONG count, char* record, std::string* error) {
    const long got = reader.read(record, DB_RECORD_SIZE);
    if (got < 0) {
        *error = "cannot read: " + errnoText(errno);
        return false;
    }
    if (got < DB_RECORD_SIZE) {
        *error = "malformed database: the file ends within record " + std::to_string(number + 1) + " of " +
                 std::to_string(count);
        return false;
    }
    return true;
}

// The old file of a change, read as the list's reader reads a file.
class ChangeReader {
  public:
    explicit ChangeReader(os2host::FileReplacement& file) : file_(file) {}
    long read(char* out, size_t n) {
        std::string problem;
        return file_.readOld(out, n, &problem);
    }

  private:
    os2host::FileReplacement& file_;
};

}  // namespace

Record makeRecord(const std::string& name, DayNumber birthday, bool notify) {
    Record record(DB_RECORD_SIZE, '\0');
    setRecordName(record, name);
    setRecordBirthday(record, birthday);
    setRecordNotify(record, notify);
    return record;
}

std::string recordName(const Record& record) {
    return std::string(record.data() + DB_NAME_OFFSET, strnlen(record.data() + DB_NAME_OFFSET, DB_NAME_SIZE - 1));
}

DayNumber recordBirthday(const Record& record) {
    return getLittleEndian32(record.data() + DB_BIRTHDAY_OFFSET);
}

bool recordNotify(const Record& record) {
    return getLittleEndian32(record.data() + DB_NOTIFY_OFFSET) != 0;
}

void setRecordName(Record& record, const std::string& name) {
    record.replace(DB_NAME_OFFSET, DB_NAME_SIZE, DB_NAME_SIZE, '\0');
    record.replace(DB_NAME_OFFSET, std::min<size_t>(name.size(), DB_NAME_SIZE - 1), name, 0, DB_NAME_SIZE - 1);
}

void setRecordBirthday(Record& record, DayNumber birthday) {
    putLittleEndian32(record.data() + DB_BIRTHDAY_OFFSET, birthday);
}

void setRecordNotify(Record& record, bool notify) {
    putLittleEndian32(record.data() + DB_NOTIFY_OFFSET, notify ? 1 : 0);
}

bool readBirthdayList(const std::string& path, std::vector<BirthdayEntry>* list, std::string* error) {
    FileReader reader(path, error);
    if (!reader.opened()) return false;
    std::string header;
    LONG count = 0;
    if (!readHeader(reader, &header, &count, error)) return false;
    // Record by record, as the notifier's reader takes them.
    std::vector<BirthdayEntry> entries(static_cast<size_t>(count));
    LONG kept = 0;
    char record[DB_RECORD_SIZE];
    for (LONG i = 0; i < count; ++i) {
        if (!readRecord(reader, i, count, record, error)) return false;
        if (recordToEntry(reinterpret_cast<const unsigned char*>(record), &entries[kept]) != 0) ++kept;
    }
    entries.resize(static_cast<size_t>(kept));
    if (kept > 0) recomputeBirthdayList(entries.data(), kept);
    *list = std::move(entries);
    return true;
}

bool changeDatabase(const std::string& path, const Change& change, ChangeResult* result, std::string* error) {
    *result = ChangeResult();
    // The database follows its symbolic link; the file the user may not
    // write is refused, even where its folder would allow replacing it.
    os2host::ReplaceOptions options;
    options.links = os2host::Links::Follow;
    options.lock = true;
    options.refuseReadOnly = true;
    os2host::FileReplacement file;
    if (!file.open(path, options, error)) {
        if (*error == "the file is read-only") *error += "; nothing changed (chmod u+w makes it writable)";
        return false;
    }

    ChangeReader reader(file);
    Database database;
    LONG count = 0;
    if (!readHeader(reader, &database.header, &count, error)) return false;
    database.records.resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        Record& record = database.records[static_cast<size_t>(i)];
        record.resize(DB_RECORD_SIZE);
        if (!readRecord(reader, i, count, record.data(), error)) return false;
    }
    const uint64_t rest = DB_HEADER_SIZE + static_cast<uint64_t>(count) * DB_RECORD_SIZE;

    const Outcome outcome = change(database, error);
    if (outcome == Outcome::Fail) return false;
    if (outcome == Outcome::Leave) return true;
    if (database.records.size() > MAX_BIRTHDAYS) {
        *error = "the database would hold " + std::to_string(database.records.size()) + " records; at most 1024 fit";
        return false;
    }
    putLittleEndian32(database.header.data() + DB_MAGIC_SIZE, static_cast<ULONG>(database.records.size()));
    // The header and the records in one write, then the bytes after the
    // last record as they were.
    std::string bytes = database.header;
    bytes.reserve(bytes.size() + database.records.size() * DB_RECORD_SIZE);
    for (const Record& record : database.records)
        bytes += record;
    if (!file.write(bytes.data(), bytes.size(), error) || !file.copyOld(rest, error) || !file.commit(error)) {
        return false;
    }
    result->written = true;
    result->links = file.oldLinks();
    return true;
}

bool createDatabase(const std::string& path, std::string* error) {
    std::string bytes(DB_HEADER_SIZE, '\0');
    bytes.replace(0, sizeof DB_MAGIC - 1, DB_MAGIC);
    os2host::ReplaceOptions options;
    options.createOnly = true;
    return os2host::replaceFile(path, bytes, options, error);
}

std::string ownBirthdayList() {
    const std::string data = os2host::dataHome();
    return data.empty() ? std::string() : data + "/orvendel/birthdays.ov";
}

bool makeOwnBirthdayList(std::string* path, std::string* error) {
    *path = ownBirthdayList();
    if (path->empty()) {
        *error = "there is no home folder (HOME) to keep your birthday list in";
        return false;
    }
    const std::string folder = path->substr(0, path->rfind('/'));
    std::string problem;
    if (!os2host::makeFolders(folder, 0755, &problem)) {
        *error = escapeText(folder) + ": " + problem;
        return false;
    }
    // Made when there is none: another start may make it at the same time.
    if (createDatabase(*path, &problem) || problem == "the file already exists") return true;
    *error = escapeText(*path) + ": " + problem;
    return false;
}

}  // namespace ovdb
