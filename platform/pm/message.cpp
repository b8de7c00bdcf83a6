// Anchor block, message queue and the message loop.
//
// The loop is PM's: posted messages wait in the layer's own queue, WinGetMsg
// takes them off in order and lets Qt handle its events (input, painting,
// timers) while the queue is empty. Every modal loop of the layer (dialogs
// and message boxes) runs the same loop, so the thread's other windows keep
// getting their messages, timer messages included. Qt's own nested loops
// (QDialog::exec and the like) are never used: during them this queue would
// stand still.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QThread>
#include <deque>
#include <mutex>

#include "pm.h"

namespace os2pm {
namespace {

// Posted messages. Other threads may post (the sound system's callbacks do),
// so every access holds the lock; everything else runs on the window thread.
std::deque<QMSG> queue;
std::recursive_mutex queueLock;
using Guard = std::lock_guard<std::recursive_mutex>;
bool queueCreated = false;
int messagesSinceQt = 0;
bool appCreatedHere = false;

}  // namespace

bool ensureApp() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app) return qobject_cast<QApplication*>(app) != nullptr;
    createApplication();
    appCreatedHere = true;
    // The user's style (Qt's Fusion where the desktop names none): the
    // controls fit their widgets to what the style needs.
    installAccessibility();
    QApplication::setFont(systemFont());
    QApplication::setQuitOnLastWindowClosed(false);
    return true;
}

bool hasQueue() {
    return queueCreated;
}

bool onWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void wakeLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (auto* d = QAbstractEventDispatcher::instance(app->thread())) d->wakeUp();
}

namespace {

bool takeFront(QMSG* m) {
    Guard g(queueLock);
    if (queue.empty()) return false;
    *m = queue.front();
    queue.pop_front();
    return true;
}

bool queueEmpty() {
    Guard g(queueLock);
    return queue.empty();
}

}  // namespace

bool pumpOnce(bool block) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!queueEmpty()) {
        // A chain of self-posting messages must not starve painting and
        // input: give Qt a turn now and then.
        if (++messagesSinceQt >= 16) {
            messagesSinceQt = 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QMSG m;
        if (!takeFront(&m)) return true;
        if (m.msg == WM_QUIT) return false;
        WinDispatchMsg(1, &m);
        return true;
    }
    messagesSinceQt = 0;
    QCoreApplication::processEvents(block ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    return true;
}

bool runModalLoop(const std::function<bool()>& done) {
    while (!done()) {
        if (!pumpOnce(true)) {
            // WM_QUIT ends every modal loop; the outer loop sees it again.
            WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
            return false;
        }
    }
    return true;
}

void removePosted(HWND hwnd, ULONG msg, ULONG mp1Filter, bool anyMp1) {
    Guard g(queueLock);
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->hwnd == hwnd && (msg == 0 || it->msg == msg) && (anyMp1 || LONGFROMMP(it->mp1) == mp1Filter))
            it = queue.erase(it);
        else
            ++it;
    }
}

bool isPosted(HWND hwnd, ULONG msg, ULONG mp1) {
    Guard g(queueLock);
    for (const QMSG& m : queue)
        if (m.hwnd == hwnd && m.msg == msg && LONGFROMMP(m.mp1) == mp1) return true;
    return false;
}

bool anyPosted(ULONG msg) {
    Guard g(queueLock);
    for (const QMSG& m : queue)
        if (m.msg == msg) return true;
    return false;
}

std::vector<ModalEntry>& modalStack() {
    static std::vector<ModalEntry> stack;
    return stack;
}

OwnerDisabler::OwnerDisabler(HWND owner) {
    HWND frame = frameOf(owner);
    QWidget* w = widgetOf(frame);
    if (!w) return;
    window_ = w->window();
    wasEnabled_ = !window_->testAttribute(Qt::WA_ForceDisabled);
    if (wasEnabled_) window_->setEnabled(false);
}

OwnerDisabler::OwnerDisabler(QWidget* ownerWindow) : window_(ownerWindow) {
    if (!window_) return;
    wasEnabled_ = !window_->testAttribute(Qt::WA_ForceDisabled);
    if (wasEnabled_) window_->setEnabled(false);
}

OwnerDisabler::~OwnerDisabler() {
    if (window_ && wasEnabled_) {
        window_->setEnabled(true);
        if (window_->isVisible() && !window_->isMinimized()) window_->activateWindow();
    }
}

}  // namespace os2pm

using namespace os2pm;

HAB WinInitialize(ULONG) {
    return ensureApp() ? 1 : 0;
}

BOOL WinTerminate(HAB) {
    // The QApplication lives until the process ends: Qt does not support
    // creating a second one reliably after the first is gone.
    for (HWND f : topLevelFrames())
        WinDestroyWindow(f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    if (!hab || !ensureApp()) return 0;
    Guard g(queueLock);
    queue.clear();
    queueCreated = true;
    installSignalHandlers();
    return 1;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    if (!hmq) return FALSE;
    removeSignalHandlers();
    Guard g(queueLock);
    queue.clear();
    queueCreated = false;
    return TRUE;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    if (!pqmsg) return FALSE;
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool got = false;
        {
            Guard g(queueLock);
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                bool matches =
                    (!hwndFilter || it->hwnd == hwndFilter || it->msg == WM_QUIT) &&
                    ((first == 0 && last == 0) || (it->msg >= first && it->msg <= last) || it->msg == WM_QUIT);
                if (!matches) continue;
                *pqmsg = *it;
                queue.erase(it);
                got = true;
                break;
            }
        }
        if (got) {
            if (++messagesSinceQt >= 16) {
                messagesSinceQt = 0;
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            if (pqmsg->msg != WM_QUIT) return TRUE;
            messageLoopEnded();
            return FALSE;
        }
        messagesSinceQt = 0;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!pqmsg) return 0;
    Window* w = find(pqmsg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The window table belongs to the window thread: a post from another
    // thread is checked when it is dispatched.
    if (hwnd && onWindowThread() && !find(hwnd)) return FALSE;
    QMSG m{};
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    {
        Guard g(queueLock);
        queue.push_back(m);
    }
    wakeLoop();
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = find(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, msg, mp1, mp2);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}
