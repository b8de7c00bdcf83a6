// Files and folders: DosCreateDir, DosCopy, DosDelete, DosDeleteDir,
// os2DeleteCopyLeftovers.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dos_internal.h"

using namespace os2dos;

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the data reached the file system.
    bool closeNow() {
        int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

  private:
    int fd_;
};

// A copy is made under a temporary name beside its target (DosCopy's
// ".dcpy-XXXXXX"): this prefix and mkstemp's six letters and digits.
constexpr const char* kCopyTemporaryPrefix = ".dcpy-";
constexpr size_t kRandomLength = 6;

bool isCopyTemporaryName(const char* name) {
    size_t prefix = std::strlen(kCopyTemporaryPrefix);
    if (std::strncmp(name, kCopyTemporaryPrefix, prefix) != 0 || std::strlen(name) != prefix + kRandomLength) {
        return false;
    }
    for (const char* p = name + prefix; *p != '\0'; ++p) {
        bool alphanumeric = (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
        if (!alphanumeric) return false;
    }
    return true;
}

std::string folderOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

// Copies from in's position to out's position until the end of in. The
// kernel copies without the data passing through this process where it
// can (copy_file_range, then sendfile); read and write do the rest. A kernel
// copy that gives nothing at all may be a file (such as one under /proc)
// that only read can tell, so the next way is tried before the copy counts
// as complete.
APIRET copyData(int in, int out) {
    constexpr size_t kChunk = size_t{1} << 30;
    bool useCopyRange = true;
    bool useSendfile = true;
    bool copiedAny = false;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n;
        if (useCopyRange) {
            n = copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM)) {
                useCopyRange = false;
                continue;
            }
        } else if (useSendfile) {
            n = sendfile(out, in, nullptr, kChunk);
            if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
                useSendfile = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(size_t{1} << 18);
            n = read(in, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return errorFromErrno(errno);
                done += w;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorFromErrno(errno);
        if (n == 0 && !copiedAny && (useCopyRange || useSendfile)) {
            if (useCopyRange) {
                useCopyRange = false;
            } else {
                useSendfile = false;
            }
            continue;
        }
        if (n == 0) return NO_ERROR;
        copiedAny = true;
    }
}

// Moves the finished temporary file to the target name: over an existing
// target when replacing, otherwise only when the name is still free.
int placeFile(const std::string& temp, const std::string& target, bool replace) {
    if (replace) return rename(temp.c_str(), target.c_str());
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without RENAME_NOREPLACE: link fails on an existing name.
    if (link(temp.c_str(), target.c_str()) != 0) return -1;
    unlink(temp.c_str());
    return 0;
}

APIRET appendFile(int in, const struct stat& source, const std::string& target) {
    Fd out(open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, source.st_mode & 0777));
    if (out.get() < 0) return errorFromErrno(errno);
    struct stat st;
    if (fstat(out.get(), &st) != 0) return errorFromErrno(errno);
    // Appending a file to itself would never end.
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) return ERROR_ACCESS_DENIED;
    if (lseek(out.get(), 0, SEEK_END) < 0) return errorFromErrno(errno);
    APIRET rc = copyData(in, out.get());
    if (!out.closeNow() && rc == NO_ERROR) rc = errorFromErrno(errno);
    return rc;
}

}  // namespace

APIRET DosCreateDir(PCSZ pszDirName, PVOID /*peaop2*/) {
    Resolved r = resolve(pszDirName, LastName::Create);
    if (r.error != NO_ERROR) return r.error;
    if (mkdir(r.host.c_str(), 0777) == 0) return NO_ERROR;
    // Only a folder on the way can be missing when making a folder.
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno);
}

APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption) {
    Resolved source = resolve(pszSource, LastName::Find);
    if (source.error != NO_ERROR) return source.error;
    if (!source.exists) return source.notFound();
    Resolved target = resolve(pszTarget, LastName::Create);
    if (target.error != NO_ERROR) return target.error;
    if (target.parts.empty()) return ERROR_ACCESS_DENIED;
    bool targetExists = target.exists;
    if (!targetExists &&
        (target.missingAt + 1 != static_cast<int>(target.parts.size()) || target.missingErrno != ENOENT)) {
        APIRET rc = target.notFound();
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }

    Fd in(open(source.host.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return errorFromErrno(errno);
    struct stat st;
    if (fstat(in.get(), &st) != 0) return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    struct stat targetStat;
    if (targetExists && stat(target.host.c_str(), &targetStat) == 0 && S_ISDIR(targetStat.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
    if (ulOption & DCPY_APPEND) return appendFile(in.get(), st, target.host);
    if (targetExists && !(ulOption & DCPY_EXISTING)) return ERROR_ACCESS_DENIED;

    // The copy is made under a temporary name beside the target and renamed
    // over it when complete: a failed copy leaves the old target whole, and
    // a file copied onto itself is read to the end before it is replaced.
    std::string temp = folderOf(target.host) + "/.dcpy-XXXXXX";
    Fd out(mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) return errorFromErrno(errno);
    APIRET rc = copyData(in.get(), out.get());
    if (rc == NO_ERROR && fchmod(out.get(), st.st_mode & 0777) != 0) rc = errorFromErrno(errno);
    if (rc == NO_ERROR) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out.get(), times);
    }
    if (!out.closeNow() && rc == NO_ERROR) rc = errorFromErrno(errno);
    if (rc == NO_ERROR && placeFile(temp, target.host, (ulOption & DCPY_EXISTING) != 0) != 0) {
        rc = errorFromErrno(errno);
    }
    if (rc != NO_ERROR) unlink(temp.c_str());
    return rc;
}

APIRET DosDelete(PCSZ pszFile) {
    Resolved r = resolve(pszFile, LastName::Find);
    if (r.error != NO_ERROR) return r.error;
    if (!r.exists) return r.notFound();
    if (unlink(r.host.c_str()) == 0) return NO_ERROR;
    return errorFromErrno(errno);
}

APIRET DosDeleteDir(PCSZ pszDir) {
    Resolved r = resolve(pszDir, LastName::Create);
    if (r.error != NO_ERROR) return r.error;
    if (!r.exists) {
        APIRET rc = r.notFound();
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    if (r.parts.empty()) return ERROR_ACCESS_DENIED;
    // As on OS/2, the folder the process stands in cannot be removed.
    char cwd[PATH_MAX];
    char target[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr && realpath(r.host.c_str(), target) != nullptr &&
        std::string(cwd) == target) {
        return ERROR_CURRENT_DIRECTORY;
    }
    if (rmdir(r.host.c_str()) == 0) return NO_ERROR;
    // rmdir may say EEXIST for a folder that is not empty.
    int err = errno == EEXIST ? ENOTEMPTY : errno;
    return errorFromErrno(err);
}

std::vector<std::string> os2DeleteCopyLeftovers(PCSZ pszFolder) {
    std::vector<std::string> deleted;
    Resolved r = resolve(pszFolder, LastName::Create);
    if (r.error != NO_ERROR || !r.exists) return deleted;
    DIR* dir = opendir(r.host.c_str());
    if (dir == nullptr) return deleted;
    while (struct dirent* entry = readdir(dir)) {
        if (!isCopyTemporaryName(entry->d_name)) continue;
        // Only a regular file of the user's own, never a link or a folder
        // that happens to carry the name.
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid()) {
            continue;
        }
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) deleted.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(deleted.begin(), deleted.end());
    return deleted;
}
