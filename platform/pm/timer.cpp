// Timers: one precise Qt timer per window and timer id. A tick posts
// WM_TIMER with the id in the first parameter, unless one for the same timer
// is still waiting in the queue (ticks do not pile up while the window is
// busy, as on PM).

#include <QTimer>
#include <map>
#include <memory>
#include <utility>

#include "pm.h"

namespace os2pm {
namespace {

std::map<std::pair<HWND, ULONG>, std::unique_ptr<QTimer>>& timers() {
    static std::map<std::pair<HWND, ULONG>, std::unique_ptr<QTimer>> t;
    return t;
}

}  // namespace

void stopTimersOf(HWND hwnd) {
    auto& t = timers();
    for (auto it = t.begin(); it != t.end();) {
        if (it->first.first == hwnd)
            it = t.erase(it);
        else
            ++it;
    }
    removePosted(hwnd, WM_TIMER, 0, true);
}

}  // namespace os2pm

using namespace os2pm;

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    if (!find(hwnd) || idTimer == 0 || !ensureApp()) return 0;
    auto& slot = timers()[{hwnd, idTimer}];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setTimerType(Qt::PreciseTimer);
        QObject::connect(slot.get(), &QTimer::timeout, [hwnd, idTimer] {
            if (!find(hwnd) || isPosted(hwnd, WM_TIMER, idTimer)) return;
            WinPostMsg(hwnd, WM_TIMER, MPFROMLONG(idTimer), MPVOID);
        });
    }
    slot->start(static_cast<int>(dtTimeout > 0x7fffffffu ? 0x7fffffff : dtTimeout));
    return idTimer;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    auto& t = timers();
    auto it = t.find({hwnd, idTimer});
    if (it == t.end()) return FALSE;
    t.erase(it);
    removePosted(hwnd, WM_TIMER, idTimer, false);
    return TRUE;
}
