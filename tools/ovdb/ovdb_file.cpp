// Database files on disk: reading in bounded memory, changes in one locked
// step, and files written whole or not at all.
//
// A change locks the database file itself (flock on the open file), not a
// lock file beside it, so nothing is ever left beside the user's database.
// Since a change renames a new file over the name, a writer that waited for
// the lock checks that the file it holds is still the one the name points
// to; if another writer replaced it meanwhile, it locks the new file and
// reads that one. Readers take no lock: they see the old file or the new one.

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Database.h"
#include "os2dos.h"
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
        if (S_ISDIR(st.st_mode)) {
            *error = "cannot read: " + errnoText(EISDIR);
        } else {
            *error = st.st_mode == 0 ? "cannot read: " + errnoText(err)
                                     : std::string("not a database: not a regular file (a device, FIFO or socket)");
        }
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
bool readHeader(FileReader& reader, std::string* header, LONG* count, std::string* error) {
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
bool readRecord(FileReader& reader, LONG number, LONG count, char* record, std::string* error) {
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

bool writeAll(int fd, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the pieces one after the other, many in one call.
bool writePieces(int fd, std::vector<iovec> pieces) {
    size_t first = 0;
    while (first < pieces.size()) {
        const int count = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, pieces.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Past what was written; a piece written in part goes on from there.
        size_t done = static_cast<size_t>(n);
        while (first < pieces.size() && done >= pieces[first].iov_len) {
            done -= pieces[first].iov_len;
            ++first;
        }
        if (done > 0) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + done;
            pieces[first].iov_len -= done;
        }
    }
    return true;
}

// Copies everything from offset on in the file from into to, in pieces.
// False with the problem in *error.
bool copyRest(int from, off_t offset, int to, std::string* error) {
    // The kernel copies within the file system without passing the bytes
    // through this process; elsewhere they go through a buffer.
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
        *error = (errno == EIO ? "cannot read or write: " : "cannot write: ") + errnoText(errno);
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[BUFFER_SIZE]);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.get(), BUFFER_SIZE, offset);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = "cannot read: " + errnoText(errno);
            return false;
        }
        if (!writeAll(to, buffer.get(), static_cast<size_t>(n))) {
            *error = "cannot write: " + errnoText(errno);
            return false;
        }
        offset += n;
    }
}

// The folder a file is in and its name within it.
void splitPath(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// Flushes a folder's entries, so that a rename in it survives a crash.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the new content of the file at target: a temporary file beside it
// is filled by write, flushed and then renamed over target (or, for a new
// file, linked to its name, so that a file that appeared meanwhile is never
// replaced). old is the file being replaced, or null for a new file: the new
// one keeps its permissions and, where allowed, its owner.
bool replaceFile(const std::string& target, const struct stat* old, bool create,
                 const std::function<bool(int fd, std::string* error)>& write, std::string* error) {
    std::string folder, name;
    splitPath(target, &folder, &name);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot create a temporary file in " + folder + ": " + errnoText(errno);
        return false;
    }
    FileDescriptor file(fd);
    auto fail = [&](const std::string& what) {
        ::unlink(temporary.c_str());
        *error = what;
        return false;
    };
    if (old != nullptr) {
        ::fchmod(fd, old->st_mode & 07777);
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not the owner: the file becomes the writer's, as any edit would.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    std::string problem;
    if (!write(fd, &problem)) return fail(problem);
    if (::fsync(fd) != 0) return fail("cannot write: " + errnoText(errno));
    const int closed = ::close(fd);
    file.reset();
    if (closed != 0) return fail("cannot write: " + errnoText(errno));

    if (!create) {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return fail("cannot replace the file: " + errnoText(errno));
    } else if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
    } else {
        // File systems without links get a rename after a last look.
        const int err = errno;
        const bool noLinks = err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK;
        if (err == EEXIST || (noLinks && ::access(target.c_str(), F_OK) == 0)) return fail("the file already exists");
        if (!noLinks) return fail("cannot create: " + errnoText(err));
        if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("cannot create: " + errnoText(errno));
    }
    syncFolder(folder);
    return true;
}

// Where a change writes: the file a symbolic link points to, so that the
// link stays a link.
bool resolveTarget(const std::string& path, std::string* target, std::string* error) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        *error = "cannot open: " + errnoText(errno);
        return false;
    }
    *target = resolved;
    return true;
}

// Whether the user may write the file. Root may write any file, yet a file
// without any write permission is read-only to ovdb all the same.
bool writable(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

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
    std::string target;
    if (!resolveTarget(path, &target, error)) return false;

    // Lock the file that the name points to once the lock is held.
    FileDescriptor file;
    struct stat locked {};
    for (;;) {
        file.reset(openDatabaseFile(target, error));
        if (file.get() < 0) return false;
        while (::flock(file.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                *error = "cannot lock: " + errnoText(errno);
                return false;
            }
        }
        struct stat named {};
        if (::fstat(file.get(), &locked) != 0) {
            *error = "cannot read: " + errnoText(errno);
            return false;
        }
        if (::stat(target.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            break;
    }
    if (!writable(target, locked)) {
        *error = "the file is read-only; nothing changed (chmod u+w makes it writable)";
        return false;
    }

    FileReader reader(file.get());
    Database database;
    LONG count = 0;
    if (!readHeader(reader, &database.header, &count, error)) return false;
    database.records.resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        Record& record = database.records[static_cast<size_t>(i)];
        record.resize(DB_RECORD_SIZE);
        if (!readRecord(reader, i, count, record.data(), error)) return false;
    }
    const off_t rest = DB_HEADER_SIZE + static_cast<off_t>(count) * DB_RECORD_SIZE;

    const Outcome outcome = change(database, error);
    if (outcome == Outcome::Fail) return false;
    if (outcome == Outcome::Leave) return true;
    if (database.records.size() > MAX_BIRTHDAYS) {
        *error = "the database would hold " + std::to_string(database.records.size()) + " records; at most 1024 fit";
        return false;
    }
    putLittleEndian32(database.header.data() + DB_MAGIC_SIZE, static_cast<ULONG>(database.records.size()));
    const bool written = replaceFile(
        target, &locked, false,
        [&](int fd, std::string* problem) {
            std::vector<iovec> pieces;
            pieces.push_back({database.header.data(), database.header.size()});
            for (Record& record : database.records)
                pieces.push_back({record.data(), DB_RECORD_SIZE});
            if (!writePieces(fd, pieces)) {
                *problem = "cannot write: " + errnoText(errno);
                return false;
            }
            return copyRest(file.get(), rest, fd, problem);
        },
        error);
    if (!written) return false;
    result->written = true;
    result->links = locked.st_nlink;
    return true;
}

bool createDatabase(const std::string& path, std::string* error) {
    std::string bytes(DB_HEADER_SIZE, '\0');
    bytes.replace(0, sizeof DB_MAGIC - 1, DB_MAGIC);
    return writeFileAtomically(path, bytes, WriteMode::Create, error);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, WriteMode mode, std::string* error) {
    // A replaced file is written where a symbolic link points.
    std::string target = path;
    struct stat old {};
    bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && mode != WriteMode::Create) {
        if (!resolveTarget(path, &target, error)) return false;
        exists = ::stat(target.c_str(), &old) == 0;
    }
    if (mode == WriteMode::Create && (exists || errno != ENOENT)) {
        *error = exists ? std::string("the file already exists") : "cannot create: " + errnoText(errno);
        return false;
    }
    if (mode == WriteMode::Replace && !exists) {
        *error = "cannot open: " + errnoText(errno);
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        *error = "cannot replace: not a regular file";
        return false;
    }
    return replaceFile(
        target, exists ? &old : nullptr, mode == WriteMode::Create,
        [&](int fd, std::string* problem) {
            if (writeAll(fd, bytes.data(), bytes.size())) return true;
            *problem = "cannot write: " + errnoText(errno);
            return false;
        },
        error);
}

bool os2NameOf(const std::string& hostPath, std::string* name, std::string* error) {
    *name = os2NameOfHostPath(hostPath);
    if (name->empty()) *error = "no drive maps to a folder that holds the file";
    return !name->empty();
}

}  // namespace ovdb
