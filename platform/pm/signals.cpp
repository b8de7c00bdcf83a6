// SIGTERM and SIGINT end the program in every state.
//
// First in order, as its system menu would: the handler only writes a byte
// into a pipe; the loop reads it and posts WM_SYSCOMMAND with SC_CLOSE to
// the first top-level frame (WM_QUIT when there is none), so the program's
// own clean-up runs and it ends normally.
//
// A program that is not in its message loop (copying a large file,
// waiting for a lock, a window procedure that does not return) never reads
// the pipe, and one that answers the close with a question does not end.
// So the signal also wakes a watchdog thread: when the message loop has not
// ended (WinGetMsg giving WM_QUIT) within kGraceSeconds, it ends the
// process with the signal's default action, as if there were no handler. A
// second signal before the loop has ended does that at once.

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "pm.h"

namespace os2pm {
namespace {

constexpr int kGraceSeconds = 5;

int pipeFds[2] = {-1, -1};
int watchdogFds[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
struct sigaction oldTerm, oldInt;
// The signal whose orderly close is under way, or 0.
volatile sig_atomic_t pending = 0;
// Counts the ends of the message loop, so the watchdog sees one.
std::atomic<unsigned> loopEnds{0};

void endAsIfUnhandled(int sig) {
    std::signal(sig, SIG_DFL);
    ::kill(::getpid(), sig);
}

void onSignal(int sig) {
    int saved = errno;
    if (pending != 0) endAsIfUnhandled(sig);
    pending = sig;
    char c = static_cast<char>(sig);
    if (pipeFds[1] >= 0) (void)!write(pipeFds[1], &c, 1);
    if (watchdogFds[1] >= 0) (void)!write(watchdogFds[1], &c, 1);
    errno = saved;
}

void onPipe() {
    char buf[64];
    while (read(pipeFds[0], buf, sizeof buf) > 0) {
    }
    std::vector<HWND> frames = topLevelFrames();
    if (!frames.empty())
        WinPostMsg(frames.front(), WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    else
        WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
}

// Waits for signals on its pipe (until the pipe is closed) and ends the
// process when the loop has not ended within the grace time after one.
void watchdog(int fd) {
    for (;;) {
        char sig = 0;
        ssize_t n = read(fd, &sig, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) break;
        unsigned ends = loopEnds.load();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGraceSeconds);
        while (loopEnds.load() == ends && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (loopEnds.load() == ends) endAsIfUnhandled(sig);
    }
    close(fd);
}

}  // namespace

void installSignalHandlers() {
    if (notifier) return;
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    if (pipe2(watchdogFds, O_CLOEXEC) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    // The write end never blocks the handler; the thread's end waits.
    fcntl(watchdogFds[1], F_SETFL, fcntl(watchdogFds[1], F_GETFL) | O_NONBLOCK);
    std::thread(watchdog, watchdogFds[0]).detach();
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { onPipe(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &oldTerm);
    sigaction(SIGINT, &sa, &oldInt);
}

void messageLoopEnded() {
    pending = 0;
    ++loopEnds;
}

void removeSignalHandlers() {
    if (!notifier) return;
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    delete notifier;
    notifier = nullptr;
    close(pipeFds[0]);
    close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
    // The watchdog ends when its pipe is closed (after a countdown under
    // way).
    close(watchdogFds[1]);
    watchdogFds[0] = watchdogFds[1] = -1;
}

}  // namespace os2pm
