// Buttons (WC_BUTTON): push buttons, which post WM_COMMAND; check boxes
// (two- and three-state) and radio buttons, which notify BN_CLICKED. The
// automatic kinds check themselves; an automatic radio button clears the
// others of its group (the controls from one WS_GROUP to the next).

#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "controls.h"

namespace os2pm {
namespace {

ULONG buttonStyle(ULONG style) {
    return style & 0x0f;
}

// Check boxes and radio buttons leave Enter to the dialog, which presses its
// default push button, as on PM: some desktops (GNOME's theme) have Enter
// press the focused button of any kind, which would toggle the box instead.
template <class Button>
class Checkable : public Button {
  public:
    using Button::Button;

  protected:
    static bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }
    void keyPressEvent(QKeyEvent* e) override {
        if (isEnter(e))
            e->ignore();
        else
            Button::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (isEnter(e))
            e->ignore();
        else
            Button::keyReleaseEvent(e);
    }
};

QWidget* createPushButton(HWND hwnd, ULONG style, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(mnemonicText(text), parent);
    b->setAutoDefault(false);
    if (style & BS_DEFAULT) b->setDefault(true);
    QObject::connect(b, &QPushButton::clicked, [hwnd] {
        Window* x = find(hwnd);
        if (x) WinPostMsg(x->owner, WM_COMMAND, MPFROMSHORT(x->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    });
    return b;
}

QWidget* createCheckBox(HWND hwnd, ULONG style, const QString& text, QWidget* parent) {
    QCheckBox* c = new Checkable<QCheckBox>(mnemonicText(text), parent);
    bool tri = buttonStyle(style) == BS_3STATE || buttonStyle(style) == BS_AUTO3STATE;
    c->setTristate(tri);
    bool autoCheck = buttonStyle(style) == BS_AUTOCHECKBOX || buttonStyle(style) == BS_AUTO3STATE;
    QObject::connect(c, &QCheckBox::clicked, [hwnd, c, autoCheck](bool checked) {
        if (!autoCheck) {
            QSignalBlocker block(c);
            c->setChecked(!checked);
        }
        notify(hwnd, BN_CLICKED);
    });
    return c;
}

QWidget* createRadioButton(HWND hwnd, ULONG style, const QString& text, QWidget* parent) {
    // The window system groups radio buttons itself (WS_GROUP), not Qt; to
    // screen readers they are radio buttons all the same. The role is set
    // before the button has a parent or a text: screen readers' first look
    // at it comes with those.
    QRadioButton* rb = new Checkable<QRadioButton>();
    setAccessibleRole(rb, QAccessible::RadioButton);
    rb->setAutoExclusive(false);
    rb->setParent(parent);
    rb->setText(mnemonicText(text));
    bool autoRadio = buttonStyle(style) == BS_AUTORADIOBUTTON;
    QObject::connect(rb, &QRadioButton::clicked, [hwnd, rb, autoRadio](bool) {
        Window* x = find(hwnd);
        if (!x) return;
        if (autoRadio) {
            // An automatic radio button checks itself and clears the
            // others of its group.
            rb->setChecked(true);
            for (HWND sib : childrenOf(x->parent)) {
                Window* s = find(sib);
                if (s && sib != hwnd && s->kind == Kind::Radio && s->group == x->group)
                    if (auto* o = dynamic_cast<QRadioButton*>(s->widget.data())) o->setChecked(false);
            }
        } else {
            rb->setChecked(!rb->isChecked());
        }
        notify(hwnd, BN_CLICKED);
    });
    return rb;
}

void fitAutoSize(QRect* geometry, QWidget* widget, ULONG style) {
    if (style & BS_AUTOSIZE) geometry->setWidth(std::max(geometry->width(), widget->sizeHint().width()));
}

// Check boxes and radio buttons are at least as high as their text; their
// mark is drawn centred in the room the template gives them, which at small
// desktop fonts may be a pixel less than the style's mark: growing them to
// it would overlap the next row of the dialog.
void fitCheckable(QRect* geometry, QWidget* widget, ULONG style) {
    growTo(geometry, QFontMetrics(widget->font()).height(), Qt::AlignVCenter);
    fitAutoSize(geometry, widget, style);
}

MRESULT buttonMessage(Window* w, ULONG msg, MPARAM mp1, MPARAM, bool* handled) {
    *handled = true;
    auto* b = static_cast<QAbstractButton*>(w->widget.data());
    switch (msg) {
        case BM_QUERYCHECK:
            if (auto* c = dynamic_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked)
                return MRFROMLONG(2);
            return MRFROMLONG(b->isChecked() ? 1 : 0);
        case BM_SETCHECK: {
            ULONG old = b->isChecked() ? 1 : 0;
            QSignalBlocker block(b);
            if (auto* c = dynamic_cast<QCheckBox*>(b); c && c->isTristate() && LONGFROMMP(mp1) == 2)
                c->setCheckState(Qt::PartiallyChecked);
            else
                b->setChecked(LONGFROMMP(mp1) != 0);
            return MRFROMLONG(old);
        }
        case BM_CLICK:
            b->click();
            return 0;
        case BM_QUERYHILITE:
            return MRFROMLONG(b->isDown() ? TRUE : FALSE);
        case BM_SETHILITE:
            b->setDown(LONGFROMMP(mp1) != 0);
            return MRFROMLONG(TRUE);
        case BM_SETDEFAULT:
            if (auto* p = dynamic_cast<QPushButton*>(b)) p->setDefault(LONGFROMMP(mp1) != 0);
            return MRFROMLONG(TRUE);
    }
    *handled = false;
    return 0;
}

void setText(Window* w, const QString& text) {
    static_cast<QAbstractButton*>(w->widget.data())->setText(mnemonicText(text));
}

QString queryText(Window* w) {
    return fromMnemonic(static_cast<QAbstractButton*>(w->widget.data())->text());
}

}  // namespace

const ControlKind pushButtonKind = {Kind::Button,  createPushButton, fitAutoSize, nullptr,
                                    buttonMessage, setText,          queryText};
const ControlKind checkBoxKind = {Kind::CheckBox, createCheckBox, fitCheckable, nullptr,
                                  buttonMessage,  setText,        queryText};
const ControlKind radioButtonKind = {Kind::Radio,   createRadioButton, fitCheckable, nullptr,
                                     buttonMessage, setText,           queryText};

}  // namespace os2pm
