// ovdb's work on database files: dates, checks, listing and atomic writes.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Database.h"
#include "os2dos.h"
#include "ovdb.h"

namespace ovdb {
namespace {

const LONG FIRST_YEAR = -4713;
const LONG LAST_YEAR = UNKNOWN_BIRTH_YEAR;

std::string errnoText(int err) {
    return std::strerror(err);
}

// Reads the four bytes at offset, least significant first; offset + 4 must lie within bytes.
// Example: the bytes 01 02 00 00 give 0x201 = 513.
ULONG getLittleEndian32(const std::string& bytes, size_t offset) {
    ULONG v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

// The inverse of getLittleEndian32: 513 becomes 01 02 00 00. The string must already hold offset +
// 4 bytes, since it is overwritten and not grown.
void putLittleEndian32(std::string& bytes, size_t offset, ULONG value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Digits only, at least one and at most maxDigits; the value in *value.
bool parseNumber(const std::string& text, size_t maxDigits, LONG* value) {
    // The digit limit keeps the value small: five digits give at most 99999. "012" with maxDigits
    // 2 fails on its length before any digit is read.
    if (text.empty() || text.size() > maxDigits) return false;
    LONG v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// The folder a file is in and its name within it.
void splitPath(const std::string& path, std::string* folder, std::string* name) {
    // Examples: "/db.ov" gives "/" and "db.ov", "db.ov" gives "." and "db.ov", and "a/b.ov" gives
    // "a" and "b.ov".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// write may take fewer bytes than asked, so the loop resumes at done. EINTR retries; any other
// error returns false and leaves errno for the caller to report.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Flushes a folder's entries, so that a rename in it survives a crash.
void syncFolder(const std::string& folder) {
    // A folder that cannot be opened is skipped, and fsync's result is not checked; the rename has
    // already taken effect by then.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// Traces: "1990-03-15" has hyphens at 4 and 7, giving year 1990. "03-15" has no second hyphen, so
// the year stays LAST_YEAR. "-0044-03-15" drops the sign, reads 44 and negates it to -44. "-03-15"
// fails, because a sign needs a year.
bool parseDate(const std::string& text, ParsedDate* date, std::string* error) {
    // YYYY-MM-DD, -YYYY-MM-DD or MM-DD.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string body = negative ? text.substr(1) : text;
    const size_t first = body.find('-');
    const size_t second = first == std::string::npos ? std::string::npos : body.find('-', first + 1);
    LONG year = LAST_YEAR, month = 0, day = 0;
    bool parsed;
    if (second == std::string::npos) {
        parsed = !negative && first != std::string::npos && parseNumber(body.substr(0, first), 2, &month) &&
                 parseNumber(body.substr(first + 1), 2, &day);
    } else {
        // A third hyphen fails the parse, so "1990-03-15-1" is rejected rather than read with a
        // day of "15-1".
        parsed = body.find('-', second + 1) == std::string::npos && parseNumber(body.substr(0, first), 5, &year) &&
                 parseNumber(body.substr(first + 1, second - first - 1), 2, &month) &&
                 parseNumber(body.substr(second + 1), 2, &day);
        if (negative) year = -year;
    }
    if (!parsed) {
        *error = "date '" + text + "' is not YYYY-MM-DD or MM-DD";
        return false;
    }
    // Only "0000-…" or "-0000-…" can reach here, since an MM-DD date keeps LAST_YEAR.
    if (year == 0) {
        *error = "date '" + text + "' does not exist: there is no year 0 (1 BC is year -1)";
        return false;
    }
    if (year < FIRST_YEAR || year > LAST_YEAR) {
        *error = "date '" + text + "' is out of range: years go from -4713 to 10004";
        return false;
    }
    if (month < 1 || month > 12) {
        *error = "date '" + text + "' does not exist: months go from 1 to 12";
        return false;
    }
    // A date exists when its day number converts back to it: this rejects
    // day 0, days past the end of the month, 29 February of common years
    // and 3 to 13 September 1752.
    const DayNumber n = dateToDayNumber(month, day, year);
    LONG m, d, y;
    dayNumberToDate(n, &m, &d, &y);
    if (m != month || d != day || y != year) {
        *error = "date '" + text + "' does not exist";
        return false;
    }
    // This runs after the round trip, so a real date whose day number happens to be 0 is refused
    // for storage, not as a date that does not exist.
    if (n == 0) {
        *error = "date '" + text + "' cannot be stored: its day number 0 means no birthday";
        return false;
    }
    date->month = month;
    date->day = day;
    date->year = year;
    date->dayNumber = n;
    return true;
}

std::string formatBirthDate(LONG month, LONG day, LONG year) {
    char text[32];
    if (year == LAST_YEAR) {
        std::snprintf(text, sizeof text, "?\?\?\?-%02d-%02d", static_cast<int>(month), static_cast<int>(day));
    } else {
        std::snprintf(text, sizeof text, "%s%04d-%02d-%02d", year < 0 ? "-" : "", static_cast<int>(std::abs(year)),
                      static_cast<int>(month), static_cast<int>(day));
    }
    return text;
}

std::string formatDaysUntil(LONG daysUntil) {
    if (daysUntil == 0) return "today";
    if (daysUntil == 1) return "tomorrow";
    return "in " + std::to_string(daysUntil) + " days";
}

std::string formatList(const BirthdayEntry* list, LONG count, bool tsv) {
    std::string out;
    if (tsv) {
        for (LONG i = 0; i < count; ++i) {
            const BirthdayEntry& e = list[i];
            out += std::to_string(e.daysUntil) + '\t' + std::to_string(e.year) + '\t' + std::to_string(e.month) + '\t' +
                   std::to_string(e.day) + '\t' + (e.notify != 0 ? "1" : "0") + '\t' +
                   std::string(e.name, strnlen(e.name, sizeof(e.name))) + '\n';
        }
        return out;
    }
    // The first pass finds the widest texts and the second pads each to them. Example: with
    // "today" and "in 12 days" the width is 10, so "today" gets five blanks.
    size_t whenWidth = 0, dateWidth = 0;
    for (LONG i = 0; i < count; ++i) {
        whenWidth = std::max(whenWidth, formatDaysUntil(list[i].daysUntil).size());
        dateWidth = std::max(dateWidth, formatBirthDate(list[i].month, list[i].day, list[i].year).size());
    }
    for (LONG i = 0; i < count; ++i) {
        const BirthdayEntry& e = list[i];
        std::string when = formatDaysUntil(e.daysUntil);
        std::string date = formatBirthDate(e.month, e.day, e.year);
        when.resize(whenWidth, ' ');
        date.resize(dateWidth, ' ');
        out += when + "  " + date + "  " + std::string(e.name, strnlen(e.name, sizeof(e.name))) + '\n';
    }
    return out;
}

// Reads the whole file, then checks the magic, the header, the count and the records, in that
// order. Bytes past the counted records are accepted and kept in file->bytes.
bool loadDatabase(const std::string& path, DatabaseFile* file, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open: " + errnoText(errno);
        return false;
    }
    std::string bytes;
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.append(buffer, n);
    }
    const bool readFailed = std::ferror(f) != 0;
    // errno is saved before fclose, which may change it.
    const int readErrno = errno;
    std::fclose(f);
    if (readFailed) {
        *error = "cannot read: " + errnoText(readErrno);
        return false;
    }
    if (bytes.size() < DB_MAGIC_SIZE) {
        *error = "not a database: the file ends within the 8-byte magic";
        return false;
    }
    if (bytes.compare(0, sizeof DB_MAGIC, DB_MAGIC, sizeof DB_MAGIC) != 0) {
        *error = "not a database: the file does not start with the magic \"" DB_MAGIC "\"";
        return false;
    }
    if (bytes.size() < DB_HEADER_SIZE) {
        *error = "malformed database: the file ends within the record count";
        return false;
    }
    // The count is read as signed, so a value with its top bit set becomes negative and fails the
    // range check.
    const LONG count = static_cast<LONG>(getLittleEndian32(bytes, DB_MAGIC_SIZE));
    if (count < 0 || count > MAX_BIRTHDAYS) {
        *error = "malformed database: record count " + std::to_string(count) + " is outside 0 to 1024";
        return false;
    }
    // Only whole records count. With a count of 3 and two and a half records after the header,
    // complete is 2 and the error names record 3 of 3.
    const size_t complete = (bytes.size() - DB_HEADER_SIZE) / DB_RECORD_SIZE;
    if (complete < static_cast<size_t>(count)) {
        *error = "malformed database: the file ends within record " + std::to_string(complete + 1) + " of " +
                 std::to_string(count);
        return false;
    }
    file->bytes = std::move(bytes);
    file->count = count;
    return true;
}

// Picks the drive whose host folder is the longest prefix of the absolute path. Example: C: at
// /home/u/os2 and D: at /home/u/os2/data make /home/u/os2/data/b.ov "D:\b.ov". Roots that are not
// absolute are skipped. On a tie, the earlier letter wins, because a later drive must be strictly
// longer.
bool os2NameOf(const std::string& hostPath, std::string* name, std::string* error) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec).lexically_normal();
    if (ec) {
        *error = "cannot name the file: " + ec.message();
        return false;
    }
    const std::string host = absolute.string();
    // The drive whose folder holds the file most closely.
    char bestDrive = 0;
    size_t bestLength = 0;
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        const char driveRoot[] = {drive, ':', '\\', '\0'};
        const std::string root = os2HostPath(driveRoot);
        if (root.empty() || root[0] != '/') continue;
        // Comparing with root + "/" keeps the root /home/u/os2 from matching /home/u/os2x/b.ov.
        const bool holds = root == "/" || host == root || host.compare(0, root.size() + 1, root + "/") == 0;
        if (holds && (bestDrive == 0 || root.size() > bestLength)) {
            bestDrive = drive;
            // A drive at "/" counts as length 0, so the path's leading slash stays in rest and
            // becomes the backslash after the colon.
            bestLength = root == "/" ? 0 : root.size();
        }
    }
    if (bestDrive == 0) {
        *error = "no drive maps to a folder that holds the file";
        return false;
    }
    std::string rest = host.substr(bestLength);
    for (char& c : rest) {
        if (c == '/') c = '\\';
    }
    *name = std::string(1, bestDrive) + ":" + (rest.empty() || rest[0] != '\\' ? "\\" : "") + rest;
    return true;
}

// The file is read again through its OS/2 name, and the device and inode comparison makes sure
// that name reaches the same file that was checked.
bool listDatabase(const std::string& path, bool tsv, std::string* out, std::string* error) {
    // The checks name the problem; the notifier's reader only fails.
    DatabaseFile file;
    if (!loadDatabase(path, &file, error)) return false;
    std::string name;
    if (!os2NameOf(path, &name, error)) return false;
    struct stat given;
    struct stat named;
    const std::string mapped = os2HostPath(name.c_str());
    if (::stat(path.c_str(), &given) != 0 || ::stat(mapped.c_str(), &named) != 0 || given.st_dev != named.st_dev ||
        given.st_ino != named.st_ino) {
        *error = "the notifier's file names cannot reach this file (as " + name + ")";
        return false;
    }
    BirthdayEntry* list = nullptr;
    LONG count = 0;
    // readDatabase reports only success (1) or not, which is why loadDatabase runs first to name
    // the problem; the list it returns is released with std::free.
    if (readDatabase(name.c_str(), &list, &count) != 1) {
        *error = "cannot read the database";
        return false;
    }
    *out = formatList(list, count, tsv);
    std::free(list);
    return true;
}

// A header holding the magic and a zero count. Passing false means an existing file is never
// overwritten.
bool createDatabase(const std::string& path, std::string* error) {
    std::string bytes(DB_HEADER_SIZE, '\0');
    bytes.replace(0, sizeof DB_MAGIC - 1, DB_MAGIC);
    return writeFileAtomically(path, bytes, false, error);
}

bool checkName(const std::string& name, std::string* error) {
    // One byte of the name field is kept for the zero byte after the name. The length is counted
    // in bytes, so multibyte UTF-8 names fit fewer characters.
    if (name.size() > DB_NAME_SIZE - 1) {
        *error = "name is " + std::to_string(name.size()) + " bytes long; at most 67 fit";
        return false;
    }
    // Tabs and line ends would break the lines of the list.
    for (unsigned char c : name) {
        // Below 0x20 covers tab, newline and carriage return, and 0x7F is DEL. Bytes from 0x80 up
        // are allowed.
        if (c < 0x20 || c == 0x7F) {
            *error = "name contains a control character";
            return false;
        }
    }
    return true;
}

bool addPerson(const std::string& path, const std::string& name, const ParsedDate& date, bool notify,
               std::string* error) {
    if (!checkName(name, error)) return false;
    // Day number 0 means no birthday in the file, so it is refused here as parseDate refuses it.
    if (date.dayNumber == 0) {
        *error = "no birthday given";
        return false;
    }
    DatabaseFile file;
    if (!loadDatabase(path, &file, error)) return false;
    if (file.count >= MAX_BIRTHDAYS) {
        *error = "the database is full: it holds 1024 records";
        return false;
    }

    // The record starts zero-filled, so the name is zero-padded and any other fields stay 0.
    std::string record(DB_RECORD_SIZE, '\0');
    record.replace(DB_NAME_OFFSET, name.size(), name);
    putLittleEndian32(record, DB_BIRTHDAY_OFFSET, date.dayNumber);
    putLittleEndian32(record, DB_NOTIFY_OFFSET, notify ? 1 : 0);

    // The new record goes right after the last counted one, ahead of any trailing bytes, which
    // stay after it. Example: with count 2 it lands at DB_HEADER_SIZE + 2 * DB_RECORD_SIZE, and
    // the count becomes 3.
    const size_t end = DB_HEADER_SIZE + static_cast<size_t>(file.count) * DB_RECORD_SIZE;
    std::string bytes = file.bytes;
    bytes.insert(end, record);
    putLittleEndian32(bytes, DB_MAGIC_SIZE, static_cast<ULONG>(file.count + 1));
    return writeFileAtomically(path, bytes, true, error);
}

// Writes a temporary file beside the target, flushes it, then renames it over the target (replace)
// or links it in (create), then flushes the folder. replace demands an existing file; otherwise
// the file must not exist.
bool writeFileAtomically(const std::string& path, const std::string& bytes, bool replace, std::string* error) {
    // Write where a symbolic link points, so the link stays a link.
    std::string target = path;
    char resolved[PATH_MAX];
    // When realpath fails, target stays path; stat then fails too, and replace reports "cannot
    // open".
    if (replace && ::realpath(path.c_str(), resolved) != nullptr) target = resolved;

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // errno here is still stat's, because exists is false whenever it is read.
    if (!replace && (exists || errno != ENOENT)) {
        *error = exists ? std::string("the file already exists") : "cannot create: " + errnoText(errno);
        return false;
    }
    if (replace && !exists) {
        *error = "cannot open: " + errnoText(errno);
        return false;
    }

    std::string folder, name;
    splitPath(target, &folder, &name);
    // The temporary file sits in the target's own folder, so rename and link stay within one file
    // system; mkostemp replaces the six X's.
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot create a temporary file in " + folder + ": " + errnoText(errno);
        return false;
    }
    // Every failure after the temporary file exists goes through fail, so the temporary file is
    // removed before returning false.
    auto fail = [&](const std::string& what, int err) {
        ::unlink(temporary.c_str());
        *error = what + ": " + errnoText(err);
        return false;
    };
    // The new file keeps the old one's permissions and, where allowed, its
    // owner; a new file gets the usual ones.
    if (exists) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not the owner: the file becomes the writer's, as any edit would.
        }
    } else {
        // umask can only be read by setting it, so it is set to 0 and restored at once. With 022,
        // the new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (!writeAll(fd, bytes)) {
        const int err = errno;
        ::close(fd);
        return fail("cannot write", err);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot write", err);
    }
    if (::close(fd) != 0) return fail("cannot write", errno);

    if (replace) {
        // rename swaps in the new file in one step, so a reader sees either the old bytes or the
        // new ones.
        if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("cannot replace the file", errno);
    } else {
        // A link fails rather than replace a file that appeared meanwhile.
        // File systems without links get a rename after a last look.
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
        } else {
            const int err = errno;
            // These errors are taken to mean the file system cannot link. EEXIST is not among them
            // and is reported as an existing file.
            const bool noLinks = err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK;
            if (err == EEXIST || (noLinks && ::access(target.c_str(), F_OK) == 0)) {
                ::unlink(temporary.c_str());
                *error = "the file already exists";
                return false;
            }
            if (!noLinks) return fail("cannot create", err);
            if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("cannot create", errno);
        }
    }
    // This runs after both a replace and a create, so the new name is flushed too.
    syncFolder(folder);
    return true;
}

}  // namespace ovdb
