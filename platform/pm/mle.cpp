// Multi-line entry fields (WC_MLE): text in lines, read-only or editable,
// with its own selection and refresh messages (MLM_).

#include <QPlainTextEdit>
#include <QTextBlock>

#include "controls.h"

namespace os2pm {
namespace {

QWidget* create(HWND, ULONG style, const QString& text, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setReadOnly((style & MLS_READONLY) != 0);
    m->setLineWrapMode((style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy((style & MLS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy((style & MLS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setFrameShape((style & MLS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    // Tab moves focus instead of inserting a tab when MLS_IGNORETAB or MLS_READONLY is set, so a
    // read-only field never traps keyboard users.
    m->setTabChangesFocus((style & MLS_IGNORETAB) != 0 || (style & MLS_READONLY) != 0);
    m->setPlainText(text);
    return m;
}

MRESULT message(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
    *handled = true;
    auto* e = dynamic_cast<QPlainTextEdit*>(w->widget.data());
    // A widget that is not a QPlainTextEdit leaves every message unhandled, for the caller to
    // handle elsewhere.
    if (!e) {
        *handled = false;
        return 0;
    }
    QTextDocument* doc = e->document();
    // Keeps a position within 0..characterCount()-1. characterCount includes the final paragraph
    // separator, so for "abc" the limit is 3, the end of the text: -5 becomes 0 and 10 becomes 3.
    auto clamp = [doc](long p) {
        long max = doc->characterCount() - 1;
        return static_cast<int>(p < 0 ? 0 : (p > max ? max : p));
    };
    switch (msg) {
        case MLM_INSERT: {
            QString t = toQ(static_cast<const char*>(PVOIDFROMMP(mp1)));
            // CR LF becomes a single line break. The count answered is taken after removal, so
            // "a\r\nb" answers 3.
            t.remove(u'\r');
            QTextCursor c = e->textCursor();
            c.insertText(t);
            e->setTextCursor(c);
            return MRFROMLONG(t.size());
        }
        case MLM_SETSEL: {
            QTextCursor c = e->textCursor();
            c.setPosition(clamp(static_cast<long>(LONGFROMMP(mp1))));
            // mp1 is the anchor and mp2 the cursor end. KeepAnchor selects the text between them.
            c.setPosition(clamp(static_cast<long>(LONGFROMMP(mp2))), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
            return MRFROMLONG(TRUE);
        }
        case MLM_QUERYSEL: {
            QTextCursor c = e->textCursor();
            // Answers the cursor position only, whatever mp1 asks for.
            return MRFROMLONG(c.position());
        }
        case MLM_DISABLEREFRESH:
            setWidgetUpdates(e, false);
            return MRFROMLONG(TRUE);
        case MLM_ENABLEREFRESH:
            setWidgetUpdates(e, true);
            return MRFROMLONG(TRUE);
        case MLM_QUERYTEXTLENGTH:
            // Leaves out the final paragraph separator, matching clamp's limit.
            return MRFROMLONG(doc->characterCount() - 1);
        case MLM_SETTEXTLIMIT:
            return MRFROMLONG(TRUE);
        case MLM_SETREADONLY: {
            bool was = e->isReadOnly();
            e->setReadOnly(LONGFROMMP(mp1) != 0);
            // Answers the previous read-only state.
            return MRFROMLONG(was);
        }
        case MLM_DELETE: {
            QTextCursor c = e->textCursor();
            long start = static_cast<long>(LONGFROMMP(mp1));
            c.setPosition(clamp(start));
            // mp2 counts characters from mp1. Both ends are clamped, so deleting 10 from position
            // 2 in "abc" removes only "c".
            c.setPosition(clamp(start + static_cast<long>(LONGFROMMP(mp2))), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            return MRFROMLONG(TRUE);
        }
    }
    *handled = false;
    return 0;
}

void setText(Window* w, const QString& text) {
    // Carriage returns are dropped here too, as in MLM_INSERT.
    static_cast<QPlainTextEdit*>(w->widget.data())->setPlainText(QString(text).remove(u'\r'));
}

QString queryText(Window* w) {
    return static_cast<QPlainTextEdit*>(w->widget.data())->toPlainText();
}

}  // namespace

const ControlKind mleKind = {Kind::Mle, create, nullptr, nullptr, message, setText, queryText};

}  // namespace os2pm
