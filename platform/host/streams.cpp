// Files opened as streams: without waiting on a FIFO or a device, and "w"
// as a replacement that fclose puts in place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_internal.h"
#include "os2host.h"

namespace os2host {

namespace {

// The stream's side of a replacement.
struct ReplacementCookie {
    // The stream owns this cookie; cookieClose deletes it, and with it the replacement, whose
    // destructor discards a temporary that was never committed.
    FileReplacement replacement;
    // The temporary's descriptor: reads and seeks act on it directly, while writes go through the
    // replacement onto the same file offset, so "w+" reads back what it wrote after a rewind.
    int fd = -1;
    bool failed = false;  // a write failed: the stream never commits
};

ssize_t cookieRead(void* cookie, char* buffer, size_t size) {
    auto* c = static_cast<ReplacementCookie*>(cookie);
    for (;;) {
        ssize_t n = ::read(c->fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

ssize_t cookieWrite(void* cookie, const char* buffer, size_t size) {
    auto* c = static_cast<ReplacementCookie*>(cookie);
    // Each write either takes the whole buffer or fails. A failure marks the cookie so that
    // closing discards the temporary instead of committing a partial file.
    if (!c->replacement.write(buffer, size, nullptr)) {
        c->failed = true;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int cookieSeek(void* cookie, off64_t* offset, int whence) {
    auto* c = static_cast<ReplacementCookie*>(cookie);
    off64_t at = ::lseek64(c->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int cookieClose(void* cookie) {
    auto* c = static_cast<ReplacementCookie*>(cookie);
    bool committed = false;
    // With a failed write nothing is committed, and fclose reports EIO.
    int err = EIO;
    if (!c->failed) {
        committed = c->replacement.commit(nullptr);
        // errno is taken before the delete, because the destructor's close and unlink may change
        // it.
        err = errno;
    }
    delete c;
    if (committed) return 0;
    errno = err;
    return -1;
}

// The host's fopen mode without the letters it does not know ("t").
std::string hostMode(const char* mode) {
    std::string out;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p != 't') out += *p;
    }
    return out;
}

void say(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

}  // namespace

std::FILE* openReplacement(const std::string& path, const ReplaceOptions& options, const char* mode,
                           std::string* error) {
    auto* cookie = new ReplacementCookie;
    std::string problem;
    if (!cookie->replacement.open(path, options, &problem) ||
        (cookie->fd = cookie->replacement.descriptor(&problem)) < 0) {
        // errno is saved first, since deleting the cookie may change it.
        int err = errno;
        delete cookie;
        say(error, problem);
        errno = err;
        return nullptr;
    }
    cookie_io_functions_t functions{cookieRead, cookieWrite, cookieSeek, cookieClose};
    // Only '+' matters here: "wb", "wt" and "w" all give a write-only stream, and any mode with
    // '+' gives "w+".
    std::string streamMode = std::strchr(mode, '+') != nullptr ? "w+" : "w";
    std::FILE* stream = ::fopencookie(cookie, streamMode.c_str(), functions);
    if (stream == nullptr) {
        int err = errno;
        // Deleting the cookie discards the temporary that descriptor() already created.
        delete cookie;
        say(error, std::strerror(err));
        errno = err;
    }
    return stream;
}

std::FILE* openFile(const std::string& path, const char* mode, std::string* error) {
    // A null mode or one not starting with r, w or a is refused with EINVAL before anything is
    // opened.
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        say(error, "no such open mode");
        errno = EINVAL;
        return nullptr;
    }
    if (mode[0] == 'w') return openReplacement(path, ReplaceOptions{}, mode, error);
    bool update = std::strchr(mode, '+') != nullptr;
    // O_NONBLOCK keeps a FIFO or device from blocking the open; blocking mode is restored once the
    // target is known to be a regular file.
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (mode[0] == 'r') {
        // Plain "r" follows symbolic links, but "r+" and every "a" mode refuse them (ELOOP), so
        // writes never go through a link.
        flags |= update ? O_RDWR | O_NOFOLLOW : O_RDONLY;
    } else {
        flags |= (update ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    struct stat st {};
    // Opening a FIFO for writing without blocking fails with ENXIO when it has no reader; stat
    // then reports it as not a regular file.
    if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A FIFO without a reader refuses a writer that will not wait.
        say(error, notRegularText(st.st_mode));
        errno = notRegularErrno(st.st_mode);
        return nullptr;
    }
    if (fd < 0) {
        int err = errno;
        say(error, err == ELOOP ? std::string("a symbolic link, which is never written through")
                                : "cannot open: " + std::string(std::strerror(err)));
        errno = err;
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st starts zeroed, so a mode of 0 means fstat failed and errno explains why; otherwise a
        // folder gives EISDIR and anything else EACCES, as with /dev/zero.
        int err = st.st_mode == 0 ? errno : notRegularErrno(st.st_mode);
        say(error, st.st_mode == 0 ? "cannot open: " + std::string(std::strerror(err)) : notRegularText(st.st_mode));
        ::close(fd);
        errno = err;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor is blocking again here, so stream I/O on a regular file behaves normally;
    // fdopen gets the mode without 't'.
    std::FILE* stream = ::fdopen(fd, hostMode(mode).c_str());
    if (stream == nullptr) {
        int err = errno;
        say(error, "cannot open: " + std::string(std::strerror(err)));
        ::close(fd);
        errno = err;
    }
    return stream;
}

}  // namespace os2host
