// Replacing a file the one safe way (see os2host.h): a temporary file made
// with O_EXCL beside the target, flushed, renamed over it, the folder
// flushed; stale temporaries removed; a stream that commits on fclose.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "host_internal.h"
#include "os2cp437.h"
#include "os2host.h"

namespace os2host {

namespace {

constexpr const char* kTemporaryMark = ".ovtmp-";
constexpr std::size_t kRandomLength = 6;  // mkstemp's XXXXXX
// A name part longer than this is cut, so that the temporary's name fits
// the file system's 255 bytes.
constexpr std::size_t kNameKept = 200;
// Unheld temporaries younger than this may be a writer's that has not yet
// taken its lock.
constexpr time_t kUnheldAge = 10;
constexpr time_t kDay = 24 * 60 * 60;
constexpr std::size_t kBufferSize = 64 * 1024;
// Symbolic links followed in a row before the name counts as a loop.
constexpr int kMaxLinks = 40;

std::string errnoText(int err) {
    return std::strerror(err);
}

bool failWith(std::string* error, const std::string& text, int err) {
    if (error != nullptr) *error = text;
    errno = err;
    return false;
}

void splitPath(const std::string& path, std::string* folder, std::string* name) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

bool isRandomPart(const char* text) {
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return text[kRandomLength] == '\0';
}

// ".<name>.ovtmp-XXXXXX": a temporary file of this unit.
bool isTemporaryName(const char* name) {
    std::size_t n = std::strlen(name);
    std::size_t mark = std::strlen(kTemporaryMark);
    if (name[0] != '.' || n < 1 + mark + kRandomLength) return false;
    const char* tail = name + n - kRandomLength - mark;
    return std::strncmp(tail, kTemporaryMark, mark) == 0 && isRandomPart(tail + mark);
}

// The earlier namings: ".dcpy-XXXXXX" of file copies, ".<name>.XXXXXX" of
// the writes of the file name. A random part of lower-case letters alone
// (".db.ov.backup") is taken for a word of the user's.
bool isEarlierTemporaryName(const char* name, const std::string& target) {
    if (std::strncmp(name, ".dcpy-", 6) == 0 && isRandomPart(name + 6)) return true;
    if (target.empty() || name[0] != '.') return false;
    std::size_t n = std::strlen(name);
    if (n != 1 + target.size() + 1 + kRandomLength || std::strncmp(name + 1, target.c_str(), target.size()) != 0 ||
        name[1 + target.size()] != '.') {
        return false;
    }
    const char* random = name + 2 + target.size();
    bool word = true;
    for (std::size_t i = 0; i < kRandomLength; ++i)
        word = word && random[i] >= 'a' && random[i] <= 'z';
    return !word && isRandomPart(random);
}

// Removes the entry when it is a stale temporary file of the user's: a
// regular file older than a day, or (lockTells) one that nobody holds a
// lock on and that is old enough to be past its writer's start. With
// anyAge, one that nobody holds goes whatever its age.
bool removeIfStale(int dirFd, const char* name, bool lockTells, bool anyAge) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool stale = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        time_t age = std::time(nullptr) - st.st_mtime;
        bool unheld = !lockTells || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        stale = anyAge ? unheld : age > kDay || (lockTells && age >= kUnheldAge && unheld);
    }
    // Only the file that was looked at goes, not one that took its name.
    struct stat named {};
    bool removed = stale && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
                   named.st_ino == st.st_ino && ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

std::vector<std::string> removeStale(const std::string& folder, const std::string& target, bool anyAge) {
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return removed;
    while (struct dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        bool ours = isTemporaryName(entry->d_name);
        if ((ours || isEarlierTemporaryName(entry->d_name, target)) &&
            removeIfStale(::dirfd(dir), entry->d_name, ours, anyAge)) {
            removed.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(removed.begin(), removed.end());
    return removed;
}

// The first write of this process into a folder looks for stale
// temporaries there; later ones do not.
void removeStaleOnce(const std::string& folder, const std::string& target) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!done.insert(folder + '\0' + target).second) return;
    }
    removeStale(folder, target, false);
}

// The process's umask, read without changing it (which would race with
// other threads creating files).
mode_t currentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Where a chain of symbolic links at path ends: the path of the last name,
// which need not exist. False on a loop or an unreadable link.
bool followLinks(const std::string& path, std::string* target, std::string* error) {
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = current;
            return true;
        }
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) return failWith(error, "cannot read the symbolic link " + os2cp437::escapeText(current) + ": " + errnoText(errno), errno);
        std::string link(buffer, static_cast<std::size_t>(n));
        if (link[0] != '/') {
            std::string folder, name;
            splitPath(current, &folder, &name);
            link = folder + "/" + link;
        }
        current = link;
    }
    return failWith(error, "cannot open: " + errnoText(ELOOP), ELOOP);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string notRegularText(unsigned mode) {
    if (S_ISDIR(mode)) return "not a regular file (a folder)";
    if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    return "not a regular file";
}

int notRegularErrno(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EACCES;
}

struct FileReplacement::State {
    ReplaceOptions options;
    std::string target, folder, name;
    bool exists = false;
    struct stat old {};  // what stands at the target (lstat), when it exists
    int oldFd = -1;      // the locked old file
    std::unique_ptr<char[]> buffer;
    std::size_t pos = 0, end = 0;
    int tempFd = -1;
    std::string temporary;
    bool committed = false;

    ~State() {
        if (!committed) discard();
        if (oldFd >= 0) ::close(oldFd);
    }

    void discard() {
        if (tempFd >= 0) {
            ::close(tempFd);
            ::unlink(temporary.c_str());
            tempFd = -1;
        }
    }

    bool makeTemporary(std::string* error) {
        if (tempFd >= 0) return true;
        removeStaleOnce(folder, name);
        temporary = folder + "/." + name.substr(0, kNameKept) + kTemporaryMark + "XXXXXX";
        tempFd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (tempFd < 0) {
            return failWith(error, "cannot create a temporary file in " + os2cp437::escapeText(folder) + ": " + errnoText(errno), errno);
        }
        // Held while it is written: whoever looks for stale temporaries
        // leaves it alone.
        ::flock(tempFd, LOCK_EX | LOCK_NB);
        if (exists && S_ISREG(old.st_mode) && options.keepMode) {
            ::fchmod(tempFd, old.st_mode & 07777);
            if (::fchown(tempFd, old.st_uid, old.st_gid) != 0) {
                // Not the owner: the file becomes the writer's, as any edit would.
            }
        } else {
            mode_t mode = options.newMode != 0 ? options.newMode : 0666 & ~currentUmask();
            ::fchmod(tempFd, mode);
        }
        return true;
    }
};

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() = default;

bool FileReplacement::open(const std::string& path, const ReplaceOptions& options, std::string* error) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.options = options;
    if (path.empty()) return failWith(error, "no file name", ENOENT);
    if (options.links == Links::Follow) {
        if (!followLinks(path, &s.target, error)) return false;
    } else {
        s.target = path;
    }
    splitPath(s.target, &s.folder, &s.name);

    for (;;) {
        s.exists = ::lstat(s.target.c_str(), &s.old) == 0;
        if (!s.exists && errno != ENOENT) {
            return failWith(error, "cannot open: " + errnoText(errno), errno);
        }
        if (s.exists && options.createOnly) return failWith(error, "the file already exists", EEXIST);
        if (s.exists && !S_ISREG(s.old.st_mode) && !(S_ISLNK(s.old.st_mode) && options.links == Links::Replace)) {
            return failWith(error, notRegularText(s.old.st_mode), notRegularErrno(s.old.st_mode));
        }
        if (!options.lock) break;
        if (!s.exists) return failWith(error, "cannot open: " + errnoText(ENOENT), ENOENT);
        if (s.oldFd >= 0) ::close(s.oldFd);
        s.oldFd = ::open(s.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (s.oldFd < 0) return failWith(error, "cannot open: " + errnoText(errno), errno);
        if (::fstat(s.oldFd, &s.old) != 0) {
            return failWith(error, "cannot read: " + errnoText(errno), errno);
        }
        if (!S_ISREG(s.old.st_mode)) {
            return failWith(error, notRegularText(s.old.st_mode), notRegularErrno(s.old.st_mode));
        }
        ::fcntl(s.oldFd, F_SETFL, ::fcntl(s.oldFd, F_GETFL) & ~O_NONBLOCK);
        while (::flock(s.oldFd, LOCK_EX) != 0) {
            if (errno != EINTR) return failWith(error, "cannot lock: " + errnoText(errno), errno);
        }
        // Another writer may have put a new file in place while this one
        // waited: then that file is the one to lock.
        struct stat named {};
        if (::fstat(s.oldFd, &s.old) == 0 && ::stat(s.target.c_str(), &named) == 0 && named.st_dev == s.old.st_dev &&
            named.st_ino == s.old.st_ino) {
            break;
        }
    }
    if (options.refuseReadOnly && s.exists && S_ISREG(s.old.st_mode) &&
        ((s.old.st_mode & 0222) == 0 || ::access(s.target.c_str(), W_OK) != 0)) {
        return failWith(error, "the file is read-only", EACCES);
    }
    return true;
}

const std::string& FileReplacement::target() const {
    return state_->target;
}

bool FileReplacement::exists() const {
    return state_ && state_->exists;
}

unsigned long FileReplacement::oldLinks() const {
    return state_ && state_->exists && S_ISREG(state_->old.st_mode) ? state_->old.st_nlink : 0;
}

long FileReplacement::readOld(void* out, std::size_t size, std::string* error) {
    State& s = *state_;
    if (s.oldFd < 0) {
        failWith(error, "the old file is not open", EBADF);
        return -1;
    }
    if (!s.buffer) s.buffer.reset(new char[kBufferSize]);
    char* to = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
        if (s.pos == s.end) {
            // A large read goes straight to its place.
            bool direct = size - done >= kBufferSize;
            ssize_t got = ::read(s.oldFd, direct ? to + done : s.buffer.get(), direct ? size - done : kBufferSize);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                failWith(error, "cannot read: " + errnoText(errno), errno);
                return -1;
            }
            if (got == 0) break;
            if (direct) {
                done += static_cast<std::size_t>(got);
                continue;
            }
            s.pos = 0;
            s.end = static_cast<std::size_t>(got);
        }
        std::size_t take = std::min(size - done, s.end - s.pos);
        std::memcpy(to + done, s.buffer.get() + s.pos, take);
        s.pos += take;
        done += take;
    }
    return static_cast<long>(done);
}

bool FileReplacement::copyOld(std::uint64_t offset, std::string* error) {
    State& s = *state_;
    if (s.oldFd < 0) return failWith(error, "the old file is not open", EBADF);
    if (!s.makeTemporary(error)) return false;
    return copyDescriptor(s.oldFd, offset, s.tempFd, error);
}

bool FileReplacement::write(const void* bytes, std::size_t size, std::string* error) {
    State& s = *state_;
    if (!s.makeTemporary(error)) return false;
    if (!writeAll(s.tempFd, static_cast<const char*>(bytes), size)) {
        return failWith(error, "cannot write: " + errnoText(errno), errno);
    }
    return true;
}

int FileReplacement::descriptor(std::string* error) {
    return state_->makeTemporary(error) ? state_->tempFd : -1;
}

bool FileReplacement::commit(std::string* error) {
    State& s = *state_;
    if (!s.makeTemporary(error)) return false;
    auto fail = [&](const std::string& what, int err) {
        s.discard();
        return failWith(error, what + ": " + errnoText(err), err);
    };
    if (::fsync(s.tempFd) != 0) return fail("cannot write", errno);
    if (!s.options.createOnly) {
        if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) return fail("cannot replace the file", errno);
    } else if (::renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, s.target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            s.discard();
            return failWith(error, "the file already exists", EEXIST);
        }
        if (errno != EINVAL && errno != ENOSYS) return fail("cannot create", errno);
        // A file system without RENAME_NOREPLACE: a link fails on an
        // existing name.
        if (::link(s.temporary.c_str(), s.target.c_str()) != 0) {
            if (errno == EEXIST) {
                s.discard();
                return failWith(error, "the file already exists", EEXIST);
            }
            return fail("cannot create", errno);
        }
        ::unlink(s.temporary.c_str());
    }
    s.committed = true;
    syncFolder(s.folder);
    // The lock on the temporary goes with its descriptor, once it has its
    // new name.
    ::close(s.tempFd);
    s.tempFd = -1;
    if (s.oldFd >= 0) {
        ::close(s.oldFd);
        s.oldFd = -1;
    }
    return true;
}

void FileReplacement::abort() {
    if (state_) state_->discard();
}

bool replaceFile(const std::string& path, const std::string& content, const ReplaceOptions& options,
                 std::string* error) {
    FileReplacement replacement;
    return replacement.open(path, options, error) && replacement.write(content.data(), content.size(), error) &&
           replacement.commit(error);
}

std::vector<std::string> removeStaleTemporaries(const std::string& folder, bool anyAge) {
    return removeStale(folder, std::string(), anyAge);
}

bool copyDescriptor(int in, std::uint64_t from, int out, std::string* error) {
    // The kernel copies without the bytes passing through this process
    // where it can (copy_file_range, then sendfile); a buffer does the rest.
    // A kernel copy that gives nothing at all may be of a file (such as one
    // under /proc) that only read can tell, so the next way is tried before
    // the copy counts as complete.
    off_t offset = static_cast<off_t>(from);
    bool useCopyRange = true;
    bool useSendfile = true;
    bool copiedAny = false;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        ssize_t n;
        if (useCopyRange) {
            n = ::copy_file_range(in, &offset, out, nullptr, std::size_t{1} << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM)) {
                useCopyRange = false;
                continue;
            }
        } else if (useSendfile) {
            n = ::sendfile(out, in, &offset, std::size_t{1} << 30);
            if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
                useSendfile = false;
                continue;
            }
        } else {
            if (!buffer) buffer.reset(new char[kBufferSize]);
            n = ::pread(in, buffer.get(), kBufferSize, offset);
            if (n > 0) {
                if (!writeAll(out, buffer.get(), static_cast<std::size_t>(n))) {
                    return failWith(error, "cannot write: " + errnoText(errno), errno);
                }
                offset += n;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            return failWith(error, (errno == EIO ? "cannot read or write: " : "cannot write: ") + errnoText(errno),
                            errno);
        }
        if (n == 0 && !copiedAny && (useCopyRange || useSendfile)) {
            if (useCopyRange) {
                useCopyRange = false;
            } else {
                useSendfile = false;
            }
            continue;
        }
        if (n == 0) return true;
        copiedAny = true;
    }
}

}  // namespace os2host
