// WinClaimInstance: a lock file and a local socket per program and
// document in the user's runtime folder.
//
// The lock (flock on "<program>-<digest>.lock") says who has the document;
// it goes with the process, however that ends, and its file with a release. The owner listens on the
// socket "<program>-<digest>" beside it, read from the window thread's
// event loop (QSocketNotifier), and answers each request with "ok"; a
// request "show" also posts WM_INSTANCESHOW to the claim's window. A start
// that finds the lock held asks over the socket and ends once it is
// answered. Until the owner listens (it is starting) or while its lock
// stays after its socket went (it is ending), the start tries again, and
// takes the lock as soon as it is free.
//
// The runtime folder is the user's own (XDG_RUNTIME_DIR, mode 0700). Where
// there is none, the files go into a folder of the user's own in /tmp,
// which must belong to the user and be closed to others. The socket takes
// requests only from processes of the same user (SO_PEERCRED).

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "os2dos.h"
#include "os2host.h"
#include "os2instance.h"
#include "os2win.h"

namespace {

// How long a start waits for a running process to answer, in all.
constexpr auto kAnswerWait = std::chrono::seconds(30);
// How long one request waits for its answer, and an owner for a request.
constexpr int kRequestMs = 5000;
constexpr int kReadRequestMs = 2000;

struct Claim {
    std::string lockPath, socketPath;
    int lockFd = -1, listenFd = -1;
    bool owner = false;  // holds the lock
    std::unique_ptr<QSocketNotifier> notifier;
    HWND window = 0;
    int pendingShows = 0;

    ~Claim() {
        notifier.reset();
        if (listenFd >= 0) {
            ::close(listenFd);
            ::unlink(socketPath.c_str());
        }
        // The lock file goes while it is held, so that nothing is left in the
        // runtime folder; a start that opened it before then finds, once it
        // has the lock, that it is no longer the file of that name, and
        // opens the name again (lockedIsCurrent).
        if (lockFd >= 0 && owner) ::unlink(lockPath.c_str());
        if (lockFd >= 0) ::close(lockFd);  // the lock goes with it
    }
};

std::unique_ptr<Claim>& current() {
    static std::unique_ptr<Claim> claim;
    return claim;
}

// The folder of the claims: the user's runtime folder, or, where the
// session has none (the host unit then gives the shared /tmp), a folder of
// the user's own in /tmp. Empty when there is none that is safe to use.
std::string claimFolder() {
    const std::string runtime = os2host::runtimeFolder();
    if (runtime != "/tmp") return runtime;
    const std::string folder = "/tmp/orvendel-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

// The real path of the document, or its absolute path when it does not
// exist (yet).
std::string realPathOf(PCSZ document) {
    const std::string host = os2HostPath(document);
    if (host.empty()) return {};
    if (char* real = ::realpath(host.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    std::error_code ec;
    return std::filesystem::absolute(host, ec).lexically_normal().string();
}

// A program's name as part of a file name.
std::string fileNamePart(PCSZ program) {
    std::string out;
    for (const char* p = program; p && *p; ++p)
        out += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '_') ? *p : '_';
    return out.empty() ? "program" : out;
}

bool socketAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Waits until fd can be read (or written) or ms have passed.
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// Asks the owner over the socket; true when it answered "ok".
bool ask(const std::string& socketPath, bool show) {
    sockaddr_un address;
    if (!socketAddress(socketPath, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char* request = show ? "show\n" : "hello\n";
        if (::send(fd, request, std::strlen(request), MSG_NOSIGNAL) == static_cast<ssize_t>(std::strlen(request)) &&
            waitFor(fd, POLLIN, kRequestMs)) {
            char reply[8] = {};
            const ssize_t n = ::recv(fd, reply, sizeof reply - 1, 0);
            answered = n >= 3 && std::strncmp(reply, "ok\n", 3) == 0;
        }
    }
    ::close(fd);
    return answered;
}

void showWindow(Claim* claim) {
    if (claim->window != 0 && WinPostMsg(claim->window, WM_INSTANCESHOW, MPVOID, MPVOID)) return;
    ++claim->pendingShows;
}

// A request on the owner's socket: from the same user only, one line.
void answer(Claim* claim) {
    const int fd = ::accept4(claim->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid() &&
        waitFor(fd, POLLIN, kReadRequestMs)) {
        char request[16] = {};
        const ssize_t n = ::recv(fd, request, sizeof request - 1, 0);
        if (n > 0) {
            if (std::strncmp(request, "show\n", 5) == 0) showWindow(claim);
            ::send(fd, "ok\n", 3, MSG_NOSIGNAL);
        }
    }
    ::close(fd);
}

// Whether the locked file is still the one the lock's name gives: one that
// its owner removed on ending is not.
bool lockedIsCurrent(const Claim* claim) {
    struct stat held {}, named{};
    return ::fstat(claim->lockFd, &held) == 0 && ::lstat(claim->lockPath.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Listens on the socket, whose file a process that ended may have left.
bool listenOn(Claim* claim) {
    sockaddr_un address;
    if (!socketAddress(claim->socketPath, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    ::unlink(claim->socketPath.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    claim->listenFd = fd;
    claim->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Claim* raw = claim;
    QObject::connect(claim->notifier.get(), &QSocketNotifier::activated, claim->notifier.get(),
                     [raw] { answer(raw); });
    return true;
}

}  // namespace

ULONG WinClaimInstance(PCSZ pszProgram, PCSZ pszDocument, BOOL fShow) {
    const std::string folder = claimFolder();
    const std::string real = realPathOf(pszDocument);
    if (folder.empty() || real.empty()) {
        // Nowhere to keep a claim: the program runs on its own.
        std::fprintf(stderr, "%s: no private runtime folder; other starts on the same file are not noticed\n",
                     fileNamePart(pszProgram).c_str());
        current().reset();
        return INSTANCE_OWNED;
    }
    const std::string base = folder + "/" + fileNamePart(pszProgram) + "-" + os2host::nameDigest(real);
    if (current() && current()->lockPath == base + ".lock") return INSTANCE_OWNED;

    auto claim = std::make_unique<Claim>();
    claim->lockPath = base + ".lock";
    claim->socketPath = base;
    claim->lockFd = ::open(claim->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim->lockFd < 0) {
        std::fprintf(stderr, "%s: cannot make %s: %s; other starts on the same file are not noticed\n",
                     fileNamePart(pszProgram).c_str(), claim->lockPath.c_str(), std::strerror(errno));
        current().reset();
        return INSTANCE_OWNED;
    }
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        if (::flock(claim->lockFd, LOCK_EX | LOCK_NB) == 0) {
            if (!lockedIsCurrent(claim.get())) {
                // Its owner ended and removed it: the name again.
                ::close(claim->lockFd);
                claim->lockFd =
                    ::open(claim->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
                if (claim->lockFd < 0) return INSTANCE_ERROR;
                continue;
            }
            claim->owner = true;
            if (!listenOn(claim.get()))
                std::fprintf(stderr, "%s: cannot listen on %s: %s; other starts on the same file wait for this one\n",
                             fileNamePart(pszProgram).c_str(), claim->socketPath.c_str(), std::strerror(errno));
            current() = std::move(claim);
            return INSTANCE_OWNED;
        }
        if (ask(claim->socketPath, fShow != FALSE)) return INSTANCE_RUNNING;
        if (std::chrono::steady_clock::now() >= deadline) return INSTANCE_ERROR;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

BOOL WinSetInstanceWindow(HWND hwnd) {
    Claim* claim = current().get();
    if (!claim) return FALSE;
    claim->window = hwnd;
    for (; claim->pendingShows > 0; --claim->pendingShows)
        if (!WinPostMsg(hwnd, WM_INSTANCESHOW, MPVOID, MPVOID)) break;
    return TRUE;
}

BOOL WinReleaseInstance(void) {
    if (!current()) return FALSE;
    current().reset();
    return TRUE;
}
