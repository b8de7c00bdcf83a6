// Windows: the table of window records, classes, parentage, position and
// state, texts, and the default window procedure.
//
// Positions are PM desktop coordinates: the origin is the lower-left corner
// of the screen (of the parent for child windows), y grows upwards. A frame's
// position and size are those of its outer frame, window-manager decoration
// included.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <map>
#include <memory>

#include "pm.h"

namespace os2pm {
namespace {

// Every window record lives here, keyed by handle, and the table owns it; a destroyed window's
// record stays in the table with its destroyed flag set, so find() returns null for it while the
// handle still maps to an entry.
std::map<HWND, std::unique_ptr<Window>>& table() {
    static std::map<HWND, std::unique_ptr<Window>> t;
    return t;
}
// create() hands out this value and then increments it, so handles are given in rising order;
// since the table is an ordered map, its iteration order is also creation order.
HWND nextHandle = 0x100;

// Registered classes by exact, case-sensitive name; registering a name again overwrites its entry.
std::map<std::string, ClassInfo>& classes() {
    static std::map<std::string, ClassInfo> c;
    return c;
}

}  // namespace

// Unknown and destroyed handles both give null, so every API entry that starts with find() treats
// a destroyed window as no window at all.
Window* find(HWND hwnd) {
    auto& t = table();
    auto it = t.find(hwnd);
    if (it == t.end() || it->second->destroyed) return nullptr;
    return it->second.get();
}

// The table takes ownership; the returned pointer stays valid as long as the table entry does, and
// the caller fills in the remaining fields.
Window* create(Kind kind, const std::string& cls) {
    auto w = std::make_unique<Window>();
    w->hwnd = nextHandle++;
    w->kind = kind;
    w->cls = cls;
    Window* p = w.get();
    table()[p->hwnd] = std::move(w);
    return p;
}

// The widget is held through a QPointer, so this is null once the widget has been deleted, even
// while the record is alive.
QWidget* widgetOf(HWND hwnd) {
    Window* w = find(hwnd);
    return w ? w->widget.data() : nullptr;
}

// Walks up the widget parents until one carries the "os2hwnd" property naming a live window, so an
// inner widget such as a scroll area's viewport maps to the window that contains it; 0 if none
// does.
HWND hwndOfWidget(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property("os2hwnd");
        if (v.isValid()) {
            auto h = static_cast<HWND>(v.toULongLong());
            if (find(h)) return h;
        }
    }
    return 0;
}

// Scans the whole table, so the children come back in ascending handle order, which is creation
// order; passing 0 returns every live window with no parent.
std::vector<HWND> childrenOf(HWND hwnd) {
    std::vector<HWND> out;
    for (auto& [h, w] : table())
        if (!w->destroyed && w->parent == hwnd) out.push_back(h);
    return out;
}

std::vector<HWND> topLevelFrames() {
    std::vector<HWND> out;
    for (auto& [h, w] : table())
        if (!w->destroyed && w->kind == Kind::Frame && w->parent == 0) out.push_back(h);
    return out;
}

// Follows parent links to the topmost live ancestor, stopping early if a parent record is gone; a
// window without a parent returns itself, whatever its kind.
HWND frameOf(HWND hwnd) {
    Window* w = find(hwnd);
    while (w && w->parent) {
        Window* p = find(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : 0;
}

// The pointer refers to the map node, which stays in place when the same name is registered again,
// but its contents then change.
const ClassInfo* findClass(const std::string& name) {
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : &it->second;
}

int screenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// The height that the window's PM y coordinates are measured from: the screen for a window without
// a parent, otherwise the parent's widget, or 0 if the parent has none.
int parentHeight(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !w->parent) return screenHeight();
    QWidget* p = widgetOf(w->parent);
    return p ? p->height() : 0;
}

// Flips a PM rectangle into Qt's top-down coordinates within a box of the given height; for
// example, with height 100, xLeft 10, yBottom 20, xRight 50, yTop 60 gives QRect(10, 40, 40, 40).
QRect pmToQt(const RECTL& r, int height) {
    return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

// A scroll area paints through its viewport, which is a separate widget, so the viewport is
// switched as well; on enabling, both are updated so anything skipped while updates were off is
// repainted.
void setWidgetUpdates(QWidget* w, bool enable) {
    if (!w) return;
    w->setUpdatesEnabled(enable);
    if (auto* sa = dynamic_cast<QAbstractScrollArea*>(w)) sa->viewport()->setUpdatesEnabled(enable);
    if (enable) {
        w->update();
        if (auto* sa = dynamic_cast<QAbstractScrollArea*>(w)) sa->viewport()->update();
    }
}

void raiseWindow(QWidget* w) {
    // The offscreen platform has no stacking order (and says so on every
    // call).
    static const bool stacking = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (w && stacking) w->raise();
}

namespace {

// Sends WM_DESTROY depth-first, parent before children, while every window is still live, so a
// procedure handling it can still find and query its children.
void sendDestroy(HWND hwnd) {
    WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);
    for (HWND c : childrenOf(hwnd))
        sendDestroy(c);
}

// Children are marked first, then the window itself: its window-list entry, its timers and its
// queued messages are removed before its flags make find() fail for it.
void markDestroyed(HWND hwnd) {
    for (HWND c : childrenOf(hwnd))
        markDestroyed(c);
    Window* w = find(hwnd);
    if (!w) return;
    dropWindowListEntry(w);
    stopTimersOf(hwnd);
    removePosted(hwnd, 0, 0, true);
    w->destroyed = true;
    w->dismissed = true;
}

}  // namespace

// Default handling for frames. Close commands go to the client's WM_CLOSE unless the frame is a
// dialog or has no client; minimize, restore and hide go through WinSetWindowPos and
// WinShowWindow. Every unhandled message returns 0.
MRESULT frameDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = find(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_SYSCOMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    if (w->client && !w->isDialog)
                        WinSendMsg(w->client, WM_CLOSE, MPVOID, MPVOID);
                    else
                        WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
                    return 0;
                case SC_MINIMIZE:
                    WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
                    return 0;
                case SC_RESTORE:
                    WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE);
                    return 0;
                case SC_HIDE:
                    WinShowWindow(hwnd, FALSE);
                    return 0;
            }
            return 0;
        case WM_CLOSE:
            // With a client, the client's procedure decides what closing means; otherwise the
            // frame posts WM_QUIT to itself.
            if (w->client && !w->isDialog) return WinSendMsg(w->client, WM_CLOSE, mp1, mp2);
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return 0;
        case WM_SETICON: {
            w->icon = static_cast<HPOINTER>(LONGFROMMP(mp1));
            if (w->widget) w->widget->setWindowIcon(pointerIcon(w->icon));
            windowListEntryChanged(w);
            return MRFROMLONG(TRUE);
        }
        case WM_QUERYICON:
            return MRFROMLONG(w->icon);
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
    }
    return 0;
}

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return frameDefault(hwnd, msg, mp1, mp2);
}

}  // namespace os2pm

using namespace os2pm;

// A null or empty name, or a missing procedure, is rejected; only the procedure and the style are
// kept.
BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG) {
    if (!pszClassName || !*pszClassName || !pfnWndProc) return FALSE;
    classes()[pszClassName] = ClassInfo{pfnWndProc, flStyle};
    return TRUE;
}

// The order matters: WM_DESTROY goes out while the windows are still findable, and the records are
// marked before the widget goes. The widget is detached so the parent's own deletion does not take
// it, and deleteLater defers the deletion to the event loop rather than freeing it while a call on
// it may still be running.
BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    sendDestroy(hwnd);
    QPointer<QWidget> widget = w->widget;
    markDestroyed(hwnd);
    if (widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    return TRUE;
}

// Frames get frameDefault; for other windows, WM_CLOSE posts WM_QUIT, and system commands and icon
// messages pass to the parent when that parent is a frame.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = find(hwnd);
    if (!w) return 0;
    if (w->kind == Kind::Frame) return frameDefault(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return 0;
        case WM_SYSCOMMAND: {
            // A client's system commands are its frame's.
            Window* p = find(w->parent);
            if (p && p->kind == Kind::Frame) return WinSendMsg(p->hwnd, msg, mp1, mp2);
            return 0;
        }
        case WM_SETICON:
        case WM_QUERYICON: {
            Window* p = find(w->parent);
            if (p && p->kind == Kind::Frame) return WinSendMsg(p->hwnd, msg, mp1, mp2);
            return 0;
        }
    }
    return 0;
}

// On the desktop, only top-level frames are searched, by full id. Below a parent, a child matches
// on the full id or on its low 16 bits, so 0x10005 finds a child with id 5 or 0x10005; the first
// match in creation order wins.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    if (hwndParent == HWND_DESKTOP) {
        for (HWND f : topLevelFrames())
            if (find(f)->id == id) return f;
        return 0;
    }
    if (!find(hwndParent)) return 0;
    for (HWND c : childrenOf(hwndParent))
        if (find(c)->id == (id & 0xffff) || find(c)->id == id) return c;
    return 0;
}

// QW_FRAMEOWNER gives the plain owner, like QW_OWNER. Z-order follows creation order: QW_TOP is
// the first-created child, QW_BOTTOM the last, and QW_NEXT/QW_PREV step through siblings, giving 0
// past either end. Windows without a parent count as siblings of each other.
HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    Window* w = find(hwnd);
    if (!w) return 0;
    switch (cmd) {
        case QW_PARENT:
            return w->parent ? w->parent : HWND_DESKTOP;
        case QW_OWNER:
            return w->owner;
        case QW_FRAMEOWNER:
            return w->owner;
        case QW_TOP:
        case QW_BOTTOM: {
            std::vector<HWND> c = childrenOf(hwnd);
            if (c.empty()) return 0;
            return cmd == QW_TOP ? c.front() : c.back();
        }
        case QW_NEXT:
        case QW_PREV: {
            std::vector<HWND> c = childrenOf(w->parent);
            for (std::size_t i = 0; i < c.size(); ++i) {
                if (c[i] != hwnd) continue;
                if (cmd == QW_NEXT) return i + 1 < c.size() ? c[i + 1] : 0;
                return i > 0 ? c[i - 1] : 0;
            }
            return 0;
        }
    }
    return 0;
}

// Any live window or the desktop reports anchor block 1, anything else 0.
HAB WinQueryAnchorBlock(HWND hwnd) {
    return (hwnd == HWND_DESKTOP || find(hwnd)) ? 1 : 0;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    return find(hwnd) != nullptr;
}

// While a frame is being created it reports the visibility requested through WinShowWindow rather
// than its widget's state.
BOOL WinIsWindowVisible(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    if (w->kind == Kind::Frame && w->creating) return w->wantVisible;
    // A hidden frame that the taskbar lists minimized is hidden, and so is
    // everything in it.
    Window* frame = find(frameOf(hwnd));
    if (frame && frame->listedHidden) return FALSE;
    return w->widget->isVisible() ? TRUE : FALSE;
}

// WA_ForceDisabled is set only on a widget disabled itself, so a control that is disabled only
// because its parent is disabled still reports enabled.
BOOL WinIsWindowEnabled(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    return w->widget->testAttribute(Qt::WA_ForceDisabled) ? FALSE : TRUE;
}

// For a top-level frame, x and y come from the inner geometry and cx and cy from the outer frame;
// y is flipped, so on a 1080-pixel screen an inner area at y 100 with height 500 gives y 480. A
// frame moved while it waited in the taskbar reports the stored position.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Window* w = find(hwnd);
    if (!w || !w->widget || !pswp) return FALSE;
    QWidget* q = w->widget;
    *pswp = SWP{};
    pswp->hwnd = hwnd;
    if (w->kind == Kind::Frame && !w->parent) {
        // The position is that of the window's own area, which is where
        // WinSetWindowPos puts it: a window manager's title bar, known only
        // once the window is shown, never shifts a position read back and
        // stored (the notifier saves it and restores it at the next start).
        QRect g = q->geometry();
        QRect fg = q->frameGeometry();
        if (w->movedWhileListed) g.moveTopLeft(w->listedPos);
        pswp->x = g.x();
        pswp->y = screenHeight() - (g.y() + g.height());
        pswp->cx = fg.width();
        pswp->cy = fg.height();
        Qt::WindowStates st = w->listedHidden ? w->hiddenState : q->windowState();
        if (st & Qt::WindowMinimized) pswp->fl |= SWP_MINIMIZE;
        if (st & Qt::WindowMaximized) pswp->fl |= SWP_MAXIMIZE;
    } else {
        QRect g = q->geometry();
        pswp->x = g.x();
        pswp->y = parentHeight(hwnd) - (g.y() + g.height());
        pswp->cx = g.width();
        pswp->cy = g.height();
    }
    pswp->fl |= WinIsWindowVisible(hwnd) ? SWP_SHOW : SWP_HIDE;
    return TRUE;
}

// The origin is always 0,0; top-level frames report their outer size, matching cx and cy from
// WinQueryWindowPos.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    Window* w = find(hwnd);
    if (!w || !w->widget || !prcl) return FALSE;
    QSize s = (w->kind == Kind::Frame && !w->parent) ? w->widget->frameGeometry().size() : w->widget->size();
    prcl->xLeft = 0;
    prcl->yBottom = 0;
    prcl->xRight = s.width();
    prcl->yTop = s.height();
    return TRUE;
}

// Size is applied before move, so the y conversion in the move step uses the new height.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    QWidget* q = w->widget;
    bool topLevel = w->kind == Kind::Frame && !w->parent;
    if (fl & SWP_SIZE) {
        // cx and cy are outer sizes: for an 800x600 area in an 820x630 frame, a request of
        // 1020x830 becomes 1000x800. A result with zero or negative size is ignored, and a
        // fixed-size window gets new fixed limits, because resize alone would be clamped to the
        // old ones.
        if (topLevel) {
            QRect fg = q->frameGeometry();
            QSize inner(cx - (fg.width() - q->width()), cy - (fg.height() - q->height()));
            if (inner.width() > 0 && inner.height() > 0) {
                if (q->minimumSize() == q->maximumSize()) q->setFixedSize(inner);
                q->resize(inner);
            }
        } else {
            // Keeps the bottom edge where it is, as PM does: with parent height 400, y 100 and
            // height 50, the bottom is 250; a new height of 80 puts the top at 400 - 250 - 80 =
            // 70.
            QRect g = q->geometry();
            int ph = parentHeight(hwnd);
            int bottom = ph - (g.y() + g.height());
            q->setGeometry(g.x(), ph - bottom - cy, cx, cy);
        }
    }
    if (fl & SWP_MOVE) {
        // A frame waiting in the taskbar only records where it should be.
        if (topLevel && waitsInTaskbar(w)) {
            w->movedWhileListed = true;
            w->listedPos = QPoint(x, screenHeight() - y - q->height());
        } else if (topLevel) {
            q->setGeometry(QRect(x, screenHeight() - y - q->height(), q->width(), q->height()));
        } else {
            q->move(x, parentHeight(hwnd) - y - q->height());
        }
    }
    if (topLevel) {
        // A hidden frame with a window-list entry keeps its state for when
        // it is shown again.
        Qt::WindowStates now = w->listedHidden ? w->hiddenState : q->windowState();
        Qt::WindowStates st = now;
        // The flags are applied in this order, so a maximize given with a minimize wins, and a
        // restore clears both.
        if (fl & SWP_MINIMIZE) st = (st & ~Qt::WindowMaximized) | Qt::WindowMinimized;
        if (fl & SWP_MAXIMIZE) st = (st & ~Qt::WindowMinimized) | Qt::WindowMaximized;
        if (fl & SWP_RESTORE) st &= ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (st != now) {
            if (w->listedHidden)
                w->hiddenState = st;
            else
                q->setWindowState(st);
        }
    }
    // Hide comes before show, so a call with both flags ends with the window shown.
    if (fl & SWP_HIDE) WinShowWindow(hwnd, FALSE);
    if (fl & SWP_SHOW) WinShowWindow(hwnd, TRUE);
    if (fl & SWP_ZORDER) {
        if (hwndInsertBehind == HWND_TOP)
            raiseWindow(q);
        else if (hwndInsertBehind == HWND_BOTTOM)
            q->lower();
    }
    // Activation happens only if the window is visible after the show step.
    if ((fl & SWP_ACTIVATE) && WinIsWindowVisible(hwnd)) {
        raiseWindow(q);
        q->activateWindow();
    }
    // SWP_DEACTIVATE: a Linux desktop lets no program take the activation
    // away from its own window; the window keeps what the desktop gave it.
    return TRUE;
}

// Updates are switched back on before showing so the window paints at once. A frame only records
// the request while it is being created, and when hidden with a window-list entry it goes to
// hideToWindowList instead of a plain hide.
BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    QWidget* q = w->widget;
    if (fShow) setWidgetUpdates(q, true);
    if (w->kind == Kind::Frame) {
        w->wantVisible = fShow != FALSE;
        if (w->creating) return TRUE;
        if (fShow)
            showFrame(w);
        else if (hasWindowListEntry(w))
            hideToWindowList(w);
        else
            q->hide();
        return TRUE;
    }
    q->setVisible(fShow != FALSE);
    return TRUE;
}

// A frame is activated, and only when visible; any other window takes the keyboard focus.
BOOL WinSetFocus(HWND, HWND hwndSetFocus) {
    Window* w = find(hwndSetFocus);
    if (!w || !w->widget) return FALSE;
    if (w->kind == Kind::Frame) {
        if (WinIsWindowVisible(hwndSetFocus)) w->widget->activateWindow();
        return TRUE;
    }
    w->widget->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

// Maps Qt's focus widget to its nearest window; 0 if no widget has the focus or none belongs to a
// live window.
HWND WinQueryFocus(HWND) {
    return hwndOfWidget(QApplication::focusWidget());
}

// In Qt, disabling a widget also disables its children.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    w->widget->setEnabled(fEnable != FALSE);
    return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    setWidgetUpdates(w->widget, fEnable != FALSE);
    return TRUE;
}

// For scroll areas, the rectangle is taken in the viewport's coordinates and flipped using the
// viewport's height.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    QWidget* target = w->widget;
    if (auto* sa = dynamic_cast<QAbstractScrollArea*>(target)) target = sa->viewport();
    if (prcl)
        target->update(pmToQt(*prcl, target->height()));
    else
        target->update();
    return TRUE;
}

// Paints at once rather than scheduling, and only if the target is visible.
BOOL WinUpdateWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    QWidget* target = w->widget;
    if (auto* sa = dynamic_cast<QAbstractScrollArea*>(target)) target = sa->viewport();
    if (target->isVisible()) target->repaint();
    return TRUE;
}

// A null text counts as empty. A frame title goes through shownText, so WinQueryWindowText returns
// U+FFFD where a control character was set.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return FALSE;
    QString t = toQ(pszText ? pszText : "");
    if (w->kind == Kind::Frame) {
        w->widget->setWindowTitle(shownText(t));
        windowListEntryChanged(w);
        return TRUE;
    }
    return setControlText(w, t) ? TRUE : FALSE;
}

// An unknown window gives an empty text, so the buffer receives an empty string and 0 is returned;
// longer texts are cut at a UTF-8 character boundary.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer) {
    Window* w = find(hwnd);
    QString t;
    if (w && w->widget) {
        if (w->kind == Kind::Frame)
            t = w->widget->windowTitle();
        else
            queryControlText(w, &t);
    }
    return copyOut(fromQ(t), cchBufferMax, pchBuffer);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

// A missing item also empties the buffer and returns 0, like an empty text.
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    if (!h) {
        if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(h, cchBufferMax, pchBuffer));
}
