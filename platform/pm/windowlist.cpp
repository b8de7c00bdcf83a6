// The window list: where a user finds a program's frame again.
//
// A top-level frame made with FCF_TASKLIST has an entry in the window list,
// which stays there while the program has the frame hidden, so that the user
// can choose it and have the frame back. On a Linux desktop the taskbar
// lists shown windows only; a hidden frame with an entry is therefore shown
// to the desktop in one of two ways, chosen when it is hidden:
//
// - where the desktop has a system tray (a StatusNotifierItem host on the
//   session bus, or an XEmbed tray on X11: Qt picks), by an icon there, with
//   the frame's icon and its title as the tooltip. A click on it shows,
//   restores and activates the frame; its menu offers "Show" and "Close".
//   The icon goes away when the frame is shown again or destroyed. A tray
//   that restarts while the frame is hidden gets the icon back; while no
//   tray runs, the frame waits for one (or for the program to show it).
// - without a tray, the frame stays mapped but minimized (iconic), so that
//   the taskbar lists it. Choosing it there (which activates it) is
//   choosing it in the window list. A tray that appears later changes
//   nothing until the frame is hidden again.
//
// Either way the program sees its frame as hidden (WinIsWindowVisible gives
// FALSE for it and its children, WinQueryWindowPos reports SWP_HIDE and the
// state it hid the frame in). Choosing the entry does what choosing it in
// the window list does: WinSetWindowPos with SWP_SHOW, SWP_ACTIVATE and
// SWP_ZORDER to the top, and SWP_RESTORE when the frame was minimized.
//
// Frames without FCF_TASKLIST, and dialogs dismissed with WinDismissDlg,
// are simply hidden.

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

#include "pm.h"

namespace os2pm {
namespace {

QIcon entryIcon(const Window* w) {
    QIcon icon = w->icon ? pointerIcon(w->icon) : QIcon();
    if (icon.isNull() && w->widget) icon = w->widget->windowIcon();
    // A tray shows no entry without a picture.
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    return icon;
}

// The user chose the entry: the frame comes back as the window list brings
// it back. Called from the event loop, never from inside the tray icon's own
// signal (showing the frame deletes the icon).
void chooseEntry(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !w->listedHidden) return;
    ULONG fl = SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER;
    if (w->hiddenState & Qt::WindowMinimized) fl |= SWP_RESTORE;
    WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, fl);
}

void chooseLater(HWND hwnd) {
    QMetaObject::invokeMethod(
        qApp, [hwnd] { chooseEntry(hwnd); }, Qt::QueuedConnection);
}

void closeLater(HWND hwnd) {
    QMetaObject::invokeMethod(
        qApp,
        [hwnd] {
            // As the frame's own close button: a frame disabled by a modal
            // window above it is not closed from outside.
            Window* w = find(hwnd);
            if (w && w->sysMenu && w->widget && w->widget->isEnabled())
                WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        },
        Qt::QueuedConnection);
}

void addTrayIcon(Window* w) {
    QWidget* q = w->widget;
    HWND hwnd = w->hwnd;
    auto* tray = new QSystemTrayIcon(entryIcon(w), q);
    tray->setToolTip(q->windowTitle());
    auto* menu = new QMenu(q);
    QObject::connect(menu->addAction(QStringLiteral("Show")), &QAction::triggered, tray, [hwnd] { chooseLater(hwnd); });
    QAction* close = menu->addAction(QStringLiteral("Close"));
    close->setEnabled(w->sysMenu);
    QObject::connect(close, &QAction::triggered, tray, [hwnd] { closeLater(hwnd); });
    tray->setContextMenu(menu);
    QObject::connect(tray, &QSystemTrayIcon::activated, tray, [hwnd](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick ||
            reason == QSystemTrayIcon::MiddleClick)
            chooseLater(hwnd);
    });
    w->trayIcon = tray;
    w->trayMenu = menu;
    tray->show();
}

void removeTrayIcon(Window* w) {
    if (w->trayIcon) {
        w->trayIcon->hide();
        w->trayIcon->deleteLater();
    }
    if (w->trayMenu) {
        w->trayMenu->hide();
        w->trayMenu->deleteLater();
    }
    w->trayIcon = nullptr;
    w->trayMenu = nullptr;
}

}  // namespace

bool hasWindowListEntry(const Window* w) {
    return w && w->kind == Kind::Frame && !w->parent && (w->frameFlags & FCF_TASKLIST) && !w->dismissed;
}

void hideToWindowList(Window* w) {
    QWidget* q = w->widget;
    if (!q || w->listedHidden) return;
    w->hiddenState = q->windowState();
    w->listedHidden = true;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        addTrayIcon(w);
        q->hide();
    } else {
        // Iconic from the start when it was never shown: the window manager
        // maps it minimized.
        q->setWindowState(w->hiddenState | Qt::WindowMinimized);
        q->show();
    }
}

namespace {

void applyListedMove(Window* w) {
    if (w->movedWhileListed && w->widget) w->widget->setGeometry(QRect(w->listedPos, w->widget->size()));
    w->movedWhileListed = false;
}

}  // namespace

bool waitsInTaskbar(const Window* w) {
    return w->listedHidden && !w->trayIcon;
}

void leaveWindowList(Window* w) {
    if (!w->listedHidden) return;
    w->listedHidden = false;
    removeTrayIcon(w);
    applyListedMove(w);
    if (w->widget && w->widget->windowState() != w->hiddenState) w->widget->setWindowState(w->hiddenState);
}

void dropWindowListEntry(Window* w) {
    if (!w->listedHidden) return;
    w->listedHidden = false;
    removeTrayIcon(w);
    // Hidden first: a frame minimized in the taskbar must not come up on
    // its way out.
    if (w->widget) {
        w->widget->hide();
        applyListedMove(w);
        w->widget->setWindowState(w->hiddenState);
    }
}

void windowListEntryChanged(Window* w) {
    if (!w->trayIcon) return;
    w->trayIcon->setIcon(entryIcon(w));
    if (w->widget) w->trayIcon->setToolTip(w->widget->windowTitle());
}

void frameActivated(Window* w) {
    // Chosen in the taskbar while hidden: the user chose the entry. (The
    // window's state is no sign of it: while a window manager takes on a
    // window mapped iconic, the window may be reported normal for a moment.)
    if (w->listedHidden && !w->trayIcon && w->widget && !w->widget->isMinimized()) chooseLater(w->hwnd);
}

}  // namespace os2pm
