// SIGTERM and SIGINT close the program in order, as its system menu would:
// the handler only writes a byte into a pipe; the loop reads it and posts
// WM_SYSCOMMAND with SC_CLOSE to the first top-level frame (WM_QUIT when
// there is none), so the program's own clean-up runs and it ends normally.

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "pm.h"

namespace os2pm {
namespace {

int pipeFds[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
struct sigaction oldTerm, oldInt;

void onSignal(int) {
    int saved = errno;
    char c = 1;
    if (pipeFds[1] >= 0) (void)!write(pipeFds[1], &c, 1);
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

}  // namespace

void installSignalHandlers() {
    if (notifier) return;
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { onPipe(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &oldTerm);
    sigaction(SIGINT, &sa, &oldInt);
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
}

}  // namespace os2pm
