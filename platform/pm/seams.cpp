// Test seams that need nothing but the window system itself: running the
// loop for a while and finding windows. (The message box responder is in
// msgbox.cpp; driving controls is in pmtest.cpp, library os2_pmtest.)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "os2pmtest.h"
#include "pm.h"

using namespace os2pm;

bool os2RunLoopUntil(const std::function<bool()>& cond, int timeoutMs) {
    if (!ensureApp()) return cond();
    QElapsedTimer clock;
    clock.start();
    // A timer wakes the loop when the time is up, so a wait never blocks
    // longer than asked.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [] {});
    deadline.start(timeoutMs);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(10);
    while (!cond()) {
        if (clock.elapsed() >= timeoutMs) break;
        if (!pumpOnce(true)) {
            WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
            break;
        }
    }
    return cond();
}

void os2RunLoopFor(int ms) {
    os2RunLoopUntil([] { return false; }, ms);
}

bool os2QuitPosted() {
    return anyPosted(WM_QUIT);
}

HWND os2ActiveModalDialog() {
    auto& s = modalStack();
    return s.empty() ? 0 : s.back().dialog;
}

bool os2ActiveMessageBox() {
    auto& s = modalStack();
    return !s.empty() && s.back().box != nullptr;
}

std::vector<HWND> os2TopLevelFrames() {
    return topLevelFrames();
}

std::string os2WindowClass(HWND hwnd) {
    Window* w = find(hwnd);
    return w ? w->cls : std::string();
}
