// Files and folders: DosCreateDir, DosCopy, DosDelete, DosDeleteDir,
// os2DeleteCopyLeftovers.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "dos_internal.h"
#include "os2host.h"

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

// Opens a file to read without waiting (a FIFO without a writer would
// block): only a regular file is copied. A folder, FIFO, device or socket
// gives ERROR_ACCESS_DENIED, as a folder does on OS/2.
APIRET openSource(const std::string& host, int* fd, struct stat* st) {
    *fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (*fd < 0) return errorFromErrno(errno);
    if (fstat(*fd, st) != 0) return errorFromErrno(errno);
    if (!S_ISREG(st->st_mode)) return ERROR_ACCESS_DENIED;
    fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
    return NO_ERROR;
}

// Appends in place: never through a symbolic link, never to what is not a
// regular file.
APIRET appendFile(int in, const struct stat& source, const std::string& target) {
    Fd out(open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                source.st_mode & 0777));
    if (out.get() < 0) return errorFromErrno(errno);
    struct stat st;
    if (fstat(out.get(), &st) != 0) return errorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    // Appending a file to itself would never end.
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) return ERROR_ACCESS_DENIED;
    if (lseek(out.get(), 0, SEEK_END) < 0) return errorFromErrno(errno);
    APIRET rc = os2host::copyDescriptor(in, 0, out.get(), nullptr) ? NO_ERROR : errorFromErrno(errno);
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

    int inFd = -1;
    struct stat st;
    APIRET opened = openSource(source.host, &inFd, &st);
    Fd in(inFd);
    if (opened != NO_ERROR) return opened;
    struct stat targetStat;
    if (targetExists && stat(target.host.c_str(), &targetStat) == 0 && S_ISDIR(targetStat.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
    if (ulOption & DCPY_APPEND) return appendFile(in.get(), st, target.host);
    if (targetExists && !(ulOption & DCPY_EXISTING)) return ERROR_ACCESS_DENIED;

    // The copy is made under a temporary name beside the target and renamed
    // over it when complete (os2host::FileReplacement): a failed or killed
    // copy leaves the old target whole, a file copied onto itself is read to
    // the end before it is replaced, and a symbolic link at the target's
    // name is replaced, never written through.
    os2host::FileReplacement copy;
    os2host::ReplaceOptions options;
    options.createOnly = (ulOption & DCPY_EXISTING) == 0;
    options.keepMode = false;
    options.newMode = st.st_mode & 0777;
    int out = -1;
    if (!copy.open(target.host, options, nullptr) || (out = copy.descriptor(nullptr)) < 0) return errorFromErrno(errno);
    if (!os2host::copyDescriptor(in.get(), 0, out, nullptr)) return errorFromErrno(errno);
    if (fchmod(out, st.st_mode & 0777) != 0) return errorFromErrno(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (!copy.commit(nullptr)) return errorFromErrno(errno);
    return NO_ERROR;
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
    // What a killed writer left of the suite's temporary files does not
    // keep the folder (a program directory, say) from going.
    os2host::removeStaleTemporaries(r.host);
    if (rmdir(r.host.c_str()) == 0) return NO_ERROR;
    // rmdir may say EEXIST for a folder that is not empty.
    int err = errno == EEXIST ? ENOTEMPTY : errno;
    return errorFromErrno(err);
}

std::vector<std::string> os2DeleteCopyLeftovers(PCSZ pszFolder) {
    Resolved r = resolve(pszFolder, LastName::Create);
    if (r.error != NO_ERROR || !r.exists) return {};
    return os2host::removeStaleTemporaries(r.host, true);
}
