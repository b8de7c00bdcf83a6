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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Database.h"
#include "os2dos.h"
#include "os2host.h"
#include "ovdb.h"

namespace ovdb {
namespace {

// Reads and copies go through a buffer of this size.
const size_t BUFFER_SIZE = 64 * 1024;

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

// Closes a file descriptor when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// Opens a database file for reading. Only a regular file is a database: a
// FIFO would block or be read once, a device may never end. The open does
// not wait for a FIFO's writer.
int openDatabaseFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "cannot open: " + errnoText(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        *error = st.st_mode == 0 ? "cannot read: " + errnoText(err) : os2host::notRegularText(st.st_mode);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads a file from its start through a buffer that it reuses.
class FileReader {
  public:
    explicit FileReader(int fd) : fd_(fd), buffer_(new char[BUFFER_SIZE]) {}
    // Reads n bytes into out; fewer only at the end of the file. -1 on a
    // read error (errno tells).
    ssize_t read(char* out, size_t n) {
        size_t done = 0;
        while (done < n) {
            if (pos_ == end_) {
                // A large read goes straight to its place.
                if (n - done >= BUFFER_SIZE) {
                    const ssize_t got = ::read(fd_, out + done, n - done);
                    if (got < 0 && errno == EINTR) continue;
                    if (got < 0) return -1;
                    if (got == 0) break;
                    done += static_cast<size_t>(got);
                    continue;
                }
                const ssize_t got = ::read(fd_, buffer_.get(), BUFFER_SIZE);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return -1;
                if (got == 0) break;
                pos_ = 0;
                end_ = static_cast<size_t>(got);
            }
            const size_t take = std::min(n - done, end_ - pos_);
            std::memcpy(out + done, buffer_.get() + pos_, take);
            pos_ += take;
            done += take;
        }
        return static_cast<ssize_t>(done);
    }

  private:
    int fd_;
    std::unique_ptr<char[]> buffer_;
    size_t pos_ = 0, end_ = 0;
};

// Reads and checks the header as the notifier's reader does: the magic,
// then a count of 0 to 1024.
// The reader is a FileReader or the locked file of a change: read(out, n)
// gives n bytes, fewer only at the end, or -1 with errno.
template <typename Reader>
bool readHeader(Reader& reader, std::string* header, LONG* count, std::string* error) {
    char bytes[DB_HEADER_SIZE];
    const ssize_t got = reader.read(bytes, DB_HEADER_SIZE);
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
    const ssize_t got = reader.read(record, DB_RECORD_SIZE);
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
    FileDescriptor file(openDatabaseFile(path, error));
    if (file.get() < 0) return false;
    FileReader reader(file.get());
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

bool listDatabase(const std::string& path, bool tsv, std::string* out, std::string* error) {
    std::vector<BirthdayEntry> list;
    if (!readBirthdayList(path, &list, error)) return false;
    *out = formatList(list.data(), static_cast<LONG>(list.size()), tsv);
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

bool os2NameOf(const std::string& hostPath, std::string* name, std::string* error) {
    *name = os2NameOfHostPath(hostPath);
    if (name->empty()) *error = "no drive maps to a folder that holds the file";
    return !name->empty();
}

}  // namespace ovdb
