// Driving controls as a user does, for tests: synthesized mouse and keyboard
// input through Qt's test library, so that the controls' own notifications
// fire exactly as they do for a user.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "os2pmtest.h"
#include "pm.h"

using namespace os2pm;

namespace {

QWidget* live(HWND hwnd) {
    QWidget* w = widgetOf(hwnd);
    return w && WinIsWindowVisible(hwnd) && w->isEnabled() ? w : nullptr;
}

}  // namespace

bool os2ClickButton(HWND hwnd) {
    auto* b = dynamic_cast<QAbstractButton*>(live(hwnd));
    if (!b) return false;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    return true;
}

bool os2ClickListItem(HWND list, int index) {
    auto* l = dynamic_cast<QListWidget*>(live(list));
    if (!l || index < 0 || index >= l->count()) return false;
    l->scrollToItem(l->item(index));
    QPoint p = l->visualItemRect(l->item(index)).center();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    return true;
}

bool os2DoubleClickListItem(HWND list, int index) {
    auto* l = dynamic_cast<QListWidget*>(live(list));
    if (!l || index < 0 || index >= l->count()) return false;
    l->scrollToItem(l->item(index));
    QPoint p = l->visualItemRect(l->item(index)).center();
    // A user's double click is a click followed by a second press.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    return true;
}

bool os2FocusControl(HWND hwnd) {
    QWidget* w = live(hwnd);
    if (!w) return false;
    QWidget* top = w->window();
    if (!top->isActiveWindow()) {
        top->activateWindow();
        os2RunLoopUntil([top] { return top->isActiveWindow(); }, 1000);
    }
    w->setFocus(Qt::TabFocusReason);
    return w->hasFocus();
}

bool os2TypeText(HWND entry, const char* text) {
    auto* e = dynamic_cast<QLineEdit*>(live(entry));
    if (!e || !text) return false;
    os2FocusControl(entry);
    QTest::keyClicks(e, QString::fromUtf8(text));
    return true;
}

bool os2PressKey(HWND hwnd, int qtKey) {
    QWidget* w = live(hwnd);
    if (!hwnd && !modalStack().empty() && modalStack().back().box) w = modalStack().back().box;
    if (!w) return false;
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, static_cast<Qt::Key>(qtKey));
    return true;
}

bool os2SelectComboItem(HWND combo, int index) {
    auto* c = dynamic_cast<QComboBox*>(live(combo));
    if (!c || index < 0 || index >= c->count()) return false;
    // Open the list, move to the item and take it with Enter, as a user
    // does with the keyboard.
    c->setFocus(Qt::TabFocusReason);
    c->showPopup();
    QAbstractItemView* view = c->view();
    view->setCurrentIndex(c->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    return c->currentIndex() == index;
}

bool os2AnswerMessageBox(ULONG id) {
    auto& s = modalStack();
    if (s.empty() || !s.back().box) return false;
    for (QPushButton* b : s.back().box->findChildren<QPushButton*>()) {
        if (b->property("os2mbid").toULongLong() == id) {
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
            return true;
        }
    }
    return false;
}

bool os2GrabWindow(HWND hwnd, const char* pngPath) {
    QWidget* w = widgetOf(hwnd);
    if (!w || !pngPath) return false;
    return w->grab().save(QString::fromUtf8(pngPath), "PNG");
}
