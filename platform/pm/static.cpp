// Static controls (WC_STATIC): static text, and the group box (SS_GROUPBOX)
// whose mnemonic moves the focus to the control after it.

#include <QEvent>
#include <QGroupBox>
#include <QLabel>

#include "controls.h"

namespace os2pm {
namespace {

class GroupBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;
    HWND mnemonicTarget = 0;

  protected:
    bool event(QEvent* e) override {
        // The mnemonic of a group box moves the focus to the first control
        // that follows it in the template.
        if (e->type() == QEvent::Shortcut) {
            if (QWidget* t = widgetOf(mnemonicTarget)) t->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return QGroupBox::event(e);
    }
};

Qt::Alignment textAlignment(ULONG style) {
    Qt::Alignment a;
    if (style & DT_CENTER)
        a |= Qt::AlignHCenter;
    else if (style & DT_RIGHT)
        a |= Qt::AlignRight;
    else
        a |= Qt::AlignLeft;
    if (style & DT_VCENTER)
        a |= Qt::AlignVCenter;
    else if (style & DT_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

QString withoutMnemonic(const QString& s) {
    QString out = s;
    out.remove(u'~');
    return out;
}

// --- Static text ----------------------------------------------------------

QWidget* createText(HWND, ULONG style, const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(textAlignment(style));
    label->setWordWrap((style & DT_WORDBREAK) != 0);
    label->setText(text);
    return label;
}

void fitText(QRect* geometry, QWidget* widget, ULONG style) {
    growTo(geometry, QFontMetrics(widget->font()).height(), textAlignment(style));
}

// A DT_MNEMONIC text marks its mnemonic for the control after it; without
// one to take the focus it shows the text without the mark.
void finishText(Window* c, HWND next) {
    if (!(c->style & DT_MNEMONIC)) return;
    auto* label = static_cast<QLabel*>(c->widget.data());
    QString text = label->text();
    if (next && text.contains(u'~')) {
        label->setTextFormat(Qt::PlainText);
        label->setText(mnemonicText(text));
        label->setBuddy(widgetOf(next));
    } else {
        label->setText(withoutMnemonic(text));
    }
}

void setText(Window* w, const QString& text) {
    auto* l = static_cast<QLabel*>(w->widget.data());
    // A label with a buddy (its mnemonic's target, or the field it labels)
    // reads '&' as a mnemonic mark.
    if (l->buddy())
        l->setText((w->style & DT_MNEMONIC) ? mnemonicText(text) : QString(text).replace(u'&', QStringLiteral("&&")));
    else
        l->setText((w->style & DT_MNEMONIC) ? withoutMnemonic(text) : text);
    nameByLabel(w->hwnd);
}

QString queryText(Window* w) {
    auto* l = static_cast<QLabel*>(w->widget.data());
    return l->buddy() ? fromMnemonic(l->text()) : l->text();
}

// --- Group box --------------------------------------------------------------

QWidget* createGroupBox(HWND, ULONG, const QString& text, QWidget* parent) {
    return new GroupBox(mnemonicText(text), parent);
}

void finishGroupBox(Window* c, HWND next) {
    static_cast<GroupBox*>(c->widget.data())->mnemonicTarget = next;
}

void setTitle(Window* w, const QString& text) {
    static_cast<QGroupBox*>(w->widget.data())->setTitle(mnemonicText(text));
}

QString queryTitle(Window* w) {
    return fromMnemonic(static_cast<QGroupBox*>(w->widget.data())->title());
}

}  // namespace

const ControlKind staticTextKind = {Kind::Static, createText, fitText, finishText, nullptr, setText, queryText};
const ControlKind groupBoxKind = {Kind::GroupBox, createGroupBox, nullptr,   finishGroupBox,
                                  nullptr,        setTitle,       queryTitle};

}  // namespace os2pm
