// Menus: a frame's action bar, made from a menu resource, over a QMenuBar
// with a QMenu for each submenu.
//
// The bar is the frame's child window FID_MENU. It stands along the top of
// the frame, which grows by its height, so that the client and the controls
// keep the room their template gives them. It takes the desktop's colours
// and menu font, not the frame's presentation parameters: menus look alike
// in every program of the desktop. Qt's own mnemonics (Alt and the letter
// after ~) open its submenus; F10 opens the first one.
//
// The program owns the items' check marks: choosing a checked item posts
// WM_COMMAND and leaves the mark as it was until the program changes it
// (MM_SETITEMATTR), as PM does. An item that was ever checked is a check
// item to screen readers.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <vector>

#include "controls.h"
#include "pm.h"

namespace os2pm {
namespace {

struct MenuState {
    HWND frame = 0;
    // Every item with an id, submenu items (their QMenu's action) too.
    std::map<ULONG, QPointer<QAction>> items;
    std::map<ULONG, ULONG> attributes;  // as the program last set them
};

std::map<HWND, MenuState>& menus() {
    static std::map<HWND, MenuState> m;
    return m;
}

// Where the frame's commands go: its client, or a dialog's own procedure.
HWND commandTarget(HWND frame) {
    Window* f = find(frame);
    if (!f) return 0;
    return f->client && !f->isDialog ? f->client : frame;
}

MenuState* stateOf(HWND menu) {
    auto it = menus().find(menu);
    return it == menus().end() || !find(menu) ? nullptr : &it->second;
}

QAction* itemOf(MenuState* state, ULONG id) {
    if (!state) return nullptr;
    auto it = state->items.find(id);
    return it == state->items.end() ? nullptr : it->second.data();
}

void applyAttributes(QAction* action, ULONG attributes) {
    action->setEnabled(!(attributes & MIA_DISABLED));
    if (attributes & MIA_CHECKED) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked((attributes & MIA_CHECKED) != 0);
}

MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MenuState* state = stateOf(hwnd);
    if (!state) return 0;
    switch (msg) {
        case MM_SETITEMATTR: {
            const ULONG id = SHORT1FROMMP(mp1);
            QAction* action = itemOf(state, id);
            if (!action) return MRFROMLONG(FALSE);
            const ULONG mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
            ULONG& attributes = state->attributes[id];
            attributes = (attributes & ~mask) | (data & mask);
            applyAttributes(action, attributes);
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMATTR: {
            const ULONG id = SHORT1FROMMP(mp1);
            if (!itemOf(state, id)) return 0;
            return MRFROMLONG(state->attributes[id] & SHORT1FROMMP(mp2));
        }
        case MM_SETITEMTEXT: {
            QAction* action = itemOf(state, SHORT1FROMMP(mp1));
            if (!action || !mp2) return MRFROMLONG(FALSE);
            action->setText(mnemonicText(toQ(static_cast<const char*>(PVOIDFROMMP(mp2)))));
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMTEXT: {
            QAction* action = itemOf(state, SHORT1FROMMP(mp1));
            auto* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
            if (!action) return MRFROMLONG(copyOut(std::string(), SHORT2FROMMP(mp1), buffer));
            return MRFROMLONG(copyOut(fromQ(fromMnemonic(action->text())), SHORT2FROMMP(mp1), buffer));
        }
        case MM_QUERYITEMCOUNT: {
            auto* bar = qobject_cast<QMenuBar*>(widgetOf(hwnd));
            return MRFROMLONG(bar ? bar->actions().size() : 0);
        }
        case WM_DESTROY:
            menus().erase(hwnd);
            return 0;
    }
    return 0;
}

}  // namespace

int attachMenu(Window* frame, ULONG id) {
    const Os2ResMenu* resource = findMenu(id);
    if (!frame || !frame->widget || !resource) return 0;
    const HWND frameHwnd = frame->hwnd;
    Window* m = create(Kind::Other, "WC_MENU");
    const HWND menuHwnd = m->hwnd;
    m->proc = menuProc;
    m->id = FID_MENU;
    m->parent = frameHwnd;
    m->owner = frameHwnd;
    m->style = WS_VISIBLE;

    QWidget* frameWidget = find(frameHwnd)->widget;
    auto* bar = new QMenuBar(frameWidget);
    bar->setProperty("os2hwnd", static_cast<qulonglong>(menuHwnd));
    // The window's own bar, also on desktops that could show a global menu.
    bar->setNativeMenuBar(false);
    bar->setPalette(QApplication::palette(bar));
    bar->setFont(QApplication::font(bar));
    m->widget = bar;

    MenuState& state = menus()[menuHwnd];
    state.frame = frameHwnd;
    // The menu that receives each level's items: the bar, then submenus.
    std::vector<QWidget*> open{bar};
    for (int i = 0; i < resource->itemCount; ++i) {
        const Os2ResMenuItem& item = resource->items[i];
        if (item.level < 0 || item.level >= static_cast<int>(open.size())) continue;
        open.resize(static_cast<std::size_t>(item.level) + 1);
        QWidget* into = open.back();
        auto addTo = [into](QAction* action) { into->addAction(action); };
        if (item.style & MIS_SEPARATOR) {
            auto* separator = new QAction(into);
            separator->setSeparator(true);
            addTo(separator);
            continue;
        }
        const QString text = mnemonicText(toQ(item.text));
        QAction* action;
        if (item.style & MIS_SUBMENU) {
            auto* submenu = new QMenu(text, into);
            const ULONG submenuId = item.id;
            QObject::connect(submenu, &QMenu::aboutToShow, submenu, [menuHwnd, submenuId] {
                MenuState* s = stateOf(menuHwnd);
                if (s) WinSendMsg(commandTarget(s->frame), WM_INITMENU, MPFROMSHORT(submenuId), MPFROMHWND(menuHwnd));
            });
            action = submenu->menuAction();
            addTo(action);
            open.push_back(submenu);
        } else {
            action = new QAction(text, into);
            const ULONG itemId = item.id;
            QObject::connect(action, &QAction::triggered, action, [menuHwnd, itemId] {
                MenuState* s = stateOf(menuHwnd);
                if (!s) return;
                // The mark stays as the program set it.
                if (QAction* a = itemOf(s, itemId)) applyAttributes(a, s->attributes[itemId]);
                WinPostMsg(commandTarget(s->frame), WM_COMMAND, MPFROMSHORT(itemId),
                           MPFROM2SHORT(CMDSRC_MENU, FALSE));
            });
            addTo(action);
        }
        action->setProperty("os2menuid", static_cast<qulonglong>(item.id));
        state.items[item.id] = action;
        state.attributes[item.id] = item.attribute;
        applyAttributes(action, item.attribute);
    }

    const int width = frameWidget->width();
    const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
    bar->setGeometry(0, 0, width, height);
    bar->show();
    return height;
}

bool openMenuFromKeyboard(HWND frame) {
    auto* bar = qobject_cast<QMenuBar*>(widgetOf(WinWindowFromID(frame, FID_MENU)));
    if (!bar || !bar->isEnabled()) return false;
    for (QAction* action : bar->actions()) {
        if (action->isEnabled() && action->isVisible() && !action->isSeparator()) {
            bar->setActiveAction(action);
            return true;
        }
    }
    return false;
}

}  // namespace os2pm

using namespace os2pm;

HWND WinLoadMenu(HWND hwndFrame, HMODULE, ULONG idMenu) {
    Window* f = find(hwndFrame);
    if (!f || f->kind != Kind::Frame || !f->widget || !findMenu(idMenu)) return 0;
    QWidget* frameWidget = f->widget;
    int oldHeight = 0;
    if (HWND old = WinWindowFromID(hwndFrame, FID_MENU)) {
        if (QWidget* w = widgetOf(old)) oldHeight = w->height();
        WinDestroyWindow(old);
    }
    const QList<QWidget*> before = frameWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const int height = attachMenu(find(hwndFrame), idMenu);
    // Everything the frame held moves down below the bar, which the frame
    // makes room for.
    const int grow = height - oldHeight;
    for (QWidget* child : before)
        if (child && !child->isWindow()) child->move(child->x(), child->y() + grow);
    const QSize size(frameWidget->width(), frameWidget->height() + grow);
    if (frameWidget->minimumSize() == frameWidget->maximumSize()) frameWidget->setFixedSize(size);
    frameWidget->resize(size);
    return WinWindowFromID(hwndFrame, FID_MENU);
}
