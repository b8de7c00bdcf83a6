// Entry fields (WC_ENTRYFIELD): one line of text that notifies EN_CHANGE,
// EN_SETFOCUS and EN_KILLFOCUS, and remembers whether it changed
// (EM_QUERYCHANGED).

#include <QFocusEvent>
#include <QLineEdit>

#include "controls.h"

namespace os2pm {
namespace {

// The changed flag is set by the textChanged connection made in create and is read and cleared by
// EM_QUERYCHANGED.
class EntryField : public QLineEdit {
  public:
    explicit EntryField(HWND hwnd, QWidget* parent) : QLineEdit(parent), hwnd_(hwnd) {}
    bool changed = false;

  protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        notify(hwnd_, EN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        notify(hwnd_, EN_KILLFOCUS);
    }

  private:
    HWND hwnd_;
};

QWidget* create(HWND hwnd, ULONG style, const QString& text, QWidget* parent) {
    auto* e = new EntryField(hwnd, parent);
    // The limit stays 32 characters until EM_SETTEXTLIMIT, and QLineEdit cuts longer template text
    // down to it.
    e->setMaxLength(32);
    e->setText(text);
    e->setFrame((style & ES_MARGIN) != 0);
    e->setReadOnly((style & ES_READONLY) != 0);
    if (style & ES_UNREADABLE) e->setEchoMode(QLineEdit::Password);
    if (style & ES_CENTER)
        e->setAlignment(Qt::AlignCenter);
    else if (style & ES_RIGHT)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This is connected after the template text is set, so that text neither marks the field
    // changed nor sends EN_CHANGE; later setText calls do both, since textChanged also fires for
    // text set by the program.
    QObject::connect(e, &QLineEdit::textChanged, [hwnd, e] {
        e->changed = true;
        notify(hwnd, EN_CHANGE);
    });
    return e;
}

// The margin of an entry field lies outside its text area.
void fit(QRect* geometry, QWidget* widget, ULONG style) {
    if (style & ES_MARGIN) geometry->adjust(-3, -3, 3, 3);
    // With ES_MARGIN the frame lies 3 pixels outside the text area on every side, so a 16-pixel
    // font asks for 22 pixels (18 without margin), centred vertically.
    growTo(geometry, QFontMetrics(widget->font()).height() + ((style & ES_MARGIN) ? 6 : 2), Qt::AlignVCenter);
}

MRESULT message(Window* w, ULONG msg, MPARAM mp1, MPARAM, bool* handled) {
    *handled = true;
    auto* e = static_cast<EntryField*>(w->widget.data());
    switch (msg) {
        case EM_SETTEXTLIMIT:
            e->setMaxLength(static_cast<int>(SHORT1FROMMP(mp1)));
            return MRFROMLONG(TRUE);
        case EM_QUERYCHANGED: {
            // Reading clears the flag, so a second query with no edit in between returns FALSE.
            bool c = e->changed;
            e->changed = false;
            return MRFROMLONG(c ? TRUE : FALSE);
        }
        case EM_SETSEL: {
            // A selection from 2 to 5 selects 3 characters starting at 2.
            int start = SHORT1FROMMP(mp1), end = SHORT2FROMMP(mp1);
            e->setSelection(start, end - start);
            return MRFROMLONG(TRUE);
        }
        case EM_QUERYSEL: {
            // With no selection both ends are the cursor position; a 3-character selection at 4
            // gives (4, 7).
            int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            int end = e->hasSelectedText() ? start + static_cast<int>(e->selectedText().size()) : start;
            return MRFROM2SHORT(start, end);
        }
    }
    *handled = false;
    return 0;
}

void setText(Window* w, const QString& text) {
    static_cast<QLineEdit*>(w->widget.data())->setText(text);
}

QString queryText(Window* w) {
    return static_cast<QLineEdit*>(w->widget.data())->text();
}

}  // namespace

const ControlKind entryFieldKind = {Kind::Entry, create, fit, nullptr, message, setText, queryText};

}  // namespace os2pm
