// Controls: real Qt widgets behind the PM control classes.
//
// The control messages (BM_, EM_, LM_, MLM_) become widget calls; user input
// becomes the notifications the owner expects: WM_CONTROL with
// MPFROM2SHORT(id, code) and the control's handle, sent; WM_COMMAND with the
// id from push buttons, posted (as PM's push buttons post it).
//
// Owner-drawn list boxes ask their owner for the item height once
// (WM_MEASUREITEM, the result's low 16 bits) and send WM_DRAWITEM with an
// OWNERITEM for every item they paint. The item rectangle is in the list's
// PM coordinates (origin at the lower left of its item area). When the owner
// returns TRUE with fsState equal to fsStateOld the list adds no highlighting
// of its own; with TRUE and fsState set but fsStateOld clear it inverts the
// item to show the selection; with FALSE it draws the item text itself.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <cmath>

#include "pm.h"

namespace os2pm {
namespace {

constexpr int kHandleRole = Qt::UserRole + 1;

void notify(HWND hwnd, USHORT code) {
    Window* w = find(hwnd);
    if (!w) return;
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), MPFROMHWND(hwnd));
}

void tag(QWidget* w, HWND hwnd) {
    w->setProperty("os2hwnd", static_cast<qulonglong>(hwnd));
}

// --- Static text and group box ------------------------------------------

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

// --- Entry field ----------------------------------------------------------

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

// --- List box -------------------------------------------------------------

class ListBox;

class OwnerDrawDelegate : public QStyledItemDelegate {
  public:
    explicit OwnerDrawDelegate(ListBox* list);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    ListBox* list_;
};

class ListBox : public QListWidget {
  public:
    ListBox(HWND hwnd, QWidget* parent) : QListWidget(parent), hwnd_(hwnd) {}
    HWND hwnd() const { return hwnd_; }

    int itemHeight() {
        Window* w = os2pm::find(hwnd_);
        if (!w) return fontMetrics().height();
        if (w->itemHeight == 0) {
            MRESULT r = WinSendMsg(w->owner, WM_MEASUREITEM, MPFROMSHORT(w->id), MPFROMSHORT(0));
            int h = static_cast<int>(LONGFROMMR(r) & 0xffff);
            w = os2pm::find(hwnd_);
            if (!w) return fontMetrics().height();
            w->itemHeight = h > 0 ? h : fontMetrics().height();
        }
        return w->itemHeight;
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            notify(hwnd_, LN_ENTER);
            e->accept();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        QModelIndex i = indexAt(e->position().toPoint());
        if (!i.isValid()) return;
        if (currentRow() != i.row()) setCurrentRow(i.row());
        notify(hwnd_, LN_ENTER);
    }
    void focusInEvent(QFocusEvent* e) override {
        QListWidget::focusInEvent(e);
        notify(hwnd_, LN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QListWidget::focusOutEvent(e);
        notify(hwnd_, LN_KILLFOCUS);
    }

  private:
    HWND hwnd_;
};

OwnerDrawDelegate::OwnerDrawDelegate(ListBox* list) : QStyledItemDelegate(list), list_(list) {}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : list_->viewport()->width(), list_->itemHeight());
}

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Window* w = find(list_->hwnd());
    if (!w) return;
    int vh = list_->viewport()->height();
    QRect r = option.rect;
    bool selected = (option.state & QStyle::State_Selected) != 0;
    HPS hps = createPS(w->hwnd, painter, vh);
    OWNERITEM oi{};
    oi.hwnd = w->hwnd;
    oi.hps = hps;
    oi.fsState = selected ? TRUE : FALSE;
    oi.fsStateOld = FALSE;
    oi.rclItem = RECTL{r.left(), vh - (r.top() + r.height()), r.left() + r.width(), vh - r.top()};
    oi.idItem = index.row();
    oi.hItem = static_cast<ULONG_PTR>(index.data(kHandleRole).toULongLong());
    painter->save();
    MRESULT drawn = WinSendMsg(w->owner, WM_DRAWITEM, MPFROMSHORT(w->id), MPFROMP(&oi));
    painter->restore();
    releasePS(hps);
    if (!drawn) {
        QStyledItemDelegate::paint(painter, option, index);
    } else if (oi.fsState && !oi.fsStateOld) {
        painter->save();
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter->fillRect(r, Qt::white);
        painter->restore();
    }
}

// --- Combo box ------------------------------------------------------------

class ComboBox : public QComboBox {
  public:
    ComboBox(HWND hwnd, QWidget* parent) : QComboBox(parent), hwnd_(hwnd) {}

  private:
    HWND hwnd_;
};

// --- Multi-line entry field -----------------------------------------------

class Mle : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;
};

// --- Item messages shared by list and combo boxes -------------------------

QAbstractItemModel* itemModel(Window* w) {
    if (auto* l = dynamic_cast<QListWidget*>(w->widget.data())) return l->model();
    if (auto* c = dynamic_cast<QComboBox*>(w->widget.data())) return c->model();
    return nullptr;
}

QString itemText(QAbstractItemModel* m, int row) {
    return m->data(m->index(row, 0), Qt::DisplayRole).toString();
}

MRESULT itemMessage(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
    *handled = true;
    QAbstractItemModel* m = itemModel(w);
    auto* list = dynamic_cast<ListBox*>(w->widget.data());
    auto* combo = dynamic_cast<ComboBox*>(w->widget.data());
    if (!m) {
        *handled = false;
        return 0;
    }
    int count = m->rowCount();
    auto index = static_cast<SHORT>(SHORT1FROMMP(mp1));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            return MRFROMLONG(count);
        case LM_INSERTITEM: {
            QString text = toQ(static_cast<const char*>(PVOIDFROMMP(mp2)));
            int at;
            if (index == LIT_END) {
                at = count;
            } else if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
                at = 0;
                while (at < count) {
                    int c = QString::compare(itemText(m, at), text, Qt::CaseInsensitive);
                    if (index == LIT_SORTASCENDING ? c > 0 : c < 0) break;
                    ++at;
                }
            } else if (index >= 0) {
                at = index > count ? count : index;
            } else {
                return MRFROMLONG(static_cast<ULONG>(LIT_ERROR));
            }
            if (!m->insertRow(at)) return MRFROMLONG(static_cast<ULONG>(LIT_MEMERROR));
            m->setData(m->index(at, 0), text, Qt::DisplayRole);
            return MRFROMLONG(at);
        }
        case LM_DELETEITEM:
            if (!valid(index)) return MRFROMLONG(count);
            m->removeRow(index);
            return MRFROMLONG(m->rowCount());
        case LM_DELETEALL:
            if (list)
                list->clear();
            else if (combo)
                combo->clear();
            return MRFROMLONG(TRUE);
        case LM_SETITEMTEXT: {
            if (!valid(index)) return MRFROMLONG(FALSE);
            QModelIndex i = m->index(index, 0);
            m->setData(i, toQ(static_cast<const char*>(PVOIDFROMMP(mp2))), Qt::DisplayRole);
            // An unchanged text is still a request to redraw the item.
            if (list) list->viewport()->update(list->visualRect(i));
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYITEMTEXTLENGTH:
            if (!valid(index)) return MRFROMLONG(static_cast<ULONG>(LIT_ERROR));
            return MRFROMLONG(fromQ(itemText(m, index)).size());
        case LM_QUERYITEMTEXT: {
            auto max = static_cast<LONG>(SHORT2FROMMP(mp1));
            auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
            if (!valid(index)) {
                if (buf && max > 0) buf[0] = '\0';
                return 0;
            }
            return MRFROMLONG(copyOut(fromQ(itemText(m, index)), max, buf));
        }
        case LM_SETITEMHANDLE:
            if (!valid(index)) return MRFROMLONG(FALSE);
            m->setData(m->index(index, 0), QVariant::fromValue<qulonglong>(reinterpret_cast<ULONG_PTR>(mp2)),
                       kHandleRole);
            return MRFROMLONG(TRUE);
        case LM_QUERYITEMHANDLE:
            if (!valid(index)) return 0;
            return reinterpret_cast<MRESULT>(
                static_cast<ULONG_PTR>(m->data(m->index(index, 0), kHandleRole).toULongLong()));
        case LM_SELECTITEM: {
            bool select = LONGFROMMP(mp2) != 0;
            if (combo) {
                if (index == LIT_NONE || !select)
                    combo->setCurrentIndex(-1);
                else if (valid(index))
                    combo->setCurrentIndex(index);
                else
                    return MRFROMLONG(FALSE);
                return MRFROMLONG(TRUE);
            }
            if (index == LIT_NONE) {
                list->clearSelection();
                return MRFROMLONG(TRUE);
            }
            if (!valid(index)) return MRFROMLONG(FALSE);
            if (select && list->selectionMode() == QAbstractItemView::SingleSelection)
                list->setCurrentRow(index);
            else
                list->item(index)->setSelected(select);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYSELECTION: {
            if (combo) {
                int c = combo->currentIndex();
                return MRFROMLONG(static_cast<ULONG>(c < 0 ? LIT_NONE : c));
            }
            int start = index == LIT_FIRST ? 0 : index + 1;
            for (int i = start < 0 ? 0 : start; i < count; ++i)
                if (list->item(i)->isSelected()) return MRFROMLONG(i);
            return MRFROMLONG(static_cast<ULONG>(LIT_NONE));
        }
        case LM_SETTOPINDEX:
            if (!list || !valid(index)) return MRFROMLONG(FALSE);
            list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
            return MRFROMLONG(TRUE);
        case LM_QUERYTOPINDEX: {
            if (!list) return MRFROMLONG(static_cast<ULONG>(LIT_NONE));
            QModelIndex i = list->indexAt(QPoint(1, 1));
            return MRFROMLONG(static_cast<ULONG>(i.isValid() ? i.row() : LIT_NONE));
        }
        case LM_SEARCHSTRING: {
            QString text = toQ(static_cast<const char*>(PVOIDFROMMP(mp2)));
            for (int i = 0; i < count; ++i)
                if (itemText(m, i).compare(text, Qt::CaseInsensitive) == 0) return MRFROMLONG(i);
            return MRFROMLONG(static_cast<ULONG>(LIT_NONE));
        }
        case LM_SETITEMHEIGHT:
            if (!list) return MRFROMLONG(FALSE);
            w->itemHeight = static_cast<int>(LONGFROMMP(mp1));
            list->doItemsLayout();
            return MRFROMLONG(TRUE);
    }
    *handled = false;
    return 0;
}

MRESULT mleMessage(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
    *handled = true;
    auto* e = dynamic_cast<Mle*>(w->widget.data());
    if (!e) {
        *handled = false;
        return 0;
    }
    QTextDocument* doc = e->document();
    auto clamp = [doc](long p) {
        long max = doc->characterCount() - 1;
        return static_cast<int>(p < 0 ? 0 : (p > max ? max : p));
    };
    switch (msg) {
        case MLM_INSERT: {
            QString t = toQ(static_cast<const char*>(PVOIDFROMMP(mp1)));
            t.remove(u'\r');
            QTextCursor c = e->textCursor();
            c.insertText(t);
            e->setTextCursor(c);
            return MRFROMLONG(t.size());
        }
        case MLM_SETSEL: {
            QTextCursor c = e->textCursor();
            c.setPosition(clamp(static_cast<long>(LONGFROMMP(mp1))));
            c.setPosition(clamp(static_cast<long>(LONGFROMMP(mp2))), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
            return MRFROMLONG(TRUE);
        }
        case MLM_QUERYSEL: {
            QTextCursor c = e->textCursor();
            return MRFROMLONG(c.position());
        }
        case MLM_DISABLEREFRESH:
            setWidgetUpdates(e, false);
            return MRFROMLONG(TRUE);
        case MLM_ENABLEREFRESH:
            setWidgetUpdates(e, true);
            return MRFROMLONG(TRUE);
        case MLM_QUERYTEXTLENGTH:
            return MRFROMLONG(doc->characterCount() - 1);
        case MLM_SETTEXTLIMIT:
            return MRFROMLONG(TRUE);
        case MLM_SETREADONLY: {
            bool was = e->isReadOnly();
            e->setReadOnly(LONGFROMMP(mp1) != 0);
            return MRFROMLONG(was);
        }
        case MLM_DELETE: {
            QTextCursor c = e->textCursor();
            long start = static_cast<long>(LONGFROMMP(mp1));
            c.setPosition(clamp(start));
            c.setPosition(clamp(start + static_cast<long>(LONGFROMMP(mp2))), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            return MRFROMLONG(TRUE);
        }
    }
    *handled = false;
    return 0;
}

int px(double units, double scale) {
    return static_cast<int>(std::lround(units * scale));
}

}  // namespace

void applyParams(QWidget* w, const Os2ResParam* params, int count) {
    if (!w || !params || count <= 0) return;
    QPalette pal = w->palette();
    bool palChanged = false;
    for (int i = 0; i < count; ++i) {
        const Os2ResParam& p = params[i];
        QColor c(static_cast<int>((p.rgb >> 16) & 0xff), static_cast<int>((p.rgb >> 8) & 0xff),
                 static_cast<int>(p.rgb & 0xff));
        switch (p.type) {
            case PP_BACKGROUNDCOLOR:
                for (auto g : {QPalette::Active, QPalette::Inactive}) {
                    pal.setColor(g, QPalette::Window, c);
                    pal.setColor(g, QPalette::Button, c);
                }
                palChanged = true;
                break;
            case PP_DISABLEDBACKGROUNDCOLOR:
                pal.setColor(QPalette::Disabled, QPalette::Window, c);
                pal.setColor(QPalette::Disabled, QPalette::Button, c);
                palChanged = true;
                break;
            case PP_FOREGROUNDCOLOR:
                for (auto g : {QPalette::Active, QPalette::Inactive}) {
                    pal.setColor(g, QPalette::WindowText, c);
                    pal.setColor(g, QPalette::ButtonText, c);
                }
                palChanged = true;
                break;
            case PP_DISABLEDFOREGROUNDCOLOR:
                pal.setColor(QPalette::Disabled, QPalette::WindowText, c);
                pal.setColor(QPalette::Disabled, QPalette::ButtonText, c);
                palChanged = true;
                break;
            case PP_FONTNAMESIZE:
                w->setFont(fontFromName(p.text));
                break;
        }
    }
    if (palChanged) w->setPalette(pal);
}

HWND createControl(const Os2ResWindow& t, HWND parent, QWidget* parentWidget, double duX, double duY, int parentH,
                   const QFont&, int* group) {
    std::string cls = t.cls ? t.cls : "";
    ULONG style = t.style;
    ULONG kindBits = style & 0xffff;
    Kind kind;
    if (cls == "WC_STATIC")
        kind = (kindBits & 0x7f) == SS_GROUPBOX ? Kind::GroupBox : Kind::Static;
    else if (cls == "WC_BUTTON") {
        switch (kindBits & 0x0f) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                kind = Kind::CheckBox;
                break;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                kind = Kind::Radio;
                break;
            default:
                kind = Kind::Button;
        }
    } else if (cls == "WC_ENTRYFIELD")
        kind = Kind::Entry;
    else if (cls == "WC_LISTBOX")
        kind = Kind::ListBox;
    else if (cls == "WC_COMBOBOX")
        kind = Kind::Combo;
    else if (cls == "WC_MLE")
        kind = Kind::Mle;
    else
        kind = Kind::Other;

    const ClassInfo* ci = nullptr;
    if (kind == Kind::Other) {
        ci = findClass(cls);
        if (!ci) return 0;
    }

    Window* w = create(kind, cls);
    HWND hwnd = w->hwnd;
    w->proc = ci ? ci->proc : controlProc;
    w->id = static_cast<ULONG>(t.id);
    w->parent = parent;
    w->owner = parent;
    w->style = style;
    if (style & WS_GROUP) ++*group;
    w->group = *group;

    QString text = toQ(t.text ? t.text : "");
    int l = px(t.x, duX), b = px(t.y, duY), r = px(t.x + t.cx, duX), tp = px(t.y + t.cy, duY);
    QRect geo = pmToQt(RECTL{l, b, r, tp}, parentH);

    QWidget* widget = nullptr;
    switch (kind) {
        case Kind::Static: {
            auto* label = new QLabel(parentWidget);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(textAlignment(style));
            label->setWordWrap((style & DT_WORDBREAK) != 0);
            label->setText(text);
            widget = label;
            break;
        }
        case Kind::GroupBox: {
            auto* g = new GroupBox(mnemonicText(text), parentWidget);
            widget = g;
            break;
        }
        case Kind::Button: {
            auto* b = new QPushButton(mnemonicText(text), parentWidget);
            b->setAutoDefault(false);
            if (style & BS_DEFAULT) b->setDefault(true);
            QObject::connect(b, &QPushButton::clicked, [hwnd] {
                Window* x = find(hwnd);
                if (x) WinPostMsg(x->owner, WM_COMMAND, MPFROMSHORT(x->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            });
            widget = b;
            break;
        }
        case Kind::CheckBox: {
            auto* c = new QCheckBox(mnemonicText(text), parentWidget);
            bool tri = (kindBits & 0x0f) == BS_3STATE || (kindBits & 0x0f) == BS_AUTO3STATE;
            c->setTristate(tri);
            bool autoCheck = (kindBits & 0x0f) == BS_AUTOCHECKBOX || (kindBits & 0x0f) == BS_AUTO3STATE;
            QObject::connect(c, &QCheckBox::clicked, [hwnd, c, autoCheck](bool checked) {
                if (!autoCheck) {
                    QSignalBlocker block(c);
                    c->setChecked(!checked);
                }
                notify(hwnd, BN_CLICKED);
            });
            widget = c;
            break;
        }
        case Kind::Radio: {
            auto* rb = new QRadioButton(mnemonicText(text), parentWidget);
            rb->setAutoExclusive(false);
            bool autoRadio = (kindBits & 0x0f) == BS_AUTORADIOBUTTON;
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
            widget = rb;
            break;
        }
        case Kind::Entry: {
            auto* e = new EntryField(hwnd, parentWidget);
            e->setMaxLength(32);
            e->setText(text);
            e->setFrame((style & ES_MARGIN) != 0);
            e->setReadOnly((style & ES_READONLY) != 0);
            if (style & ES_UNREADABLE) e->setEchoMode(QLineEdit::Password);
            if (style & ES_CENTER)
                e->setAlignment(Qt::AlignCenter);
            else if (style & ES_RIGHT)
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QObject::connect(e, &QLineEdit::textChanged, [hwnd, e] {
                e->changed = true;
                notify(hwnd, EN_CHANGE);
            });
            widget = e;
            break;
        }
        case Kind::ListBox: {
            auto* lb = new ListBox(hwnd, parentWidget);
            lb->setSelectionMode((style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                          : QAbstractItemView::SingleSelection);
            lb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            lb->setHorizontalScrollBarPolicy((style & LS_HORZSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            lb->setEditTriggers(QAbstractItemView::NoEditTriggers);
            if (style & LS_OWNERDRAW) {
                lb->setItemDelegate(new OwnerDrawDelegate(lb));
                lb->setUniformItemSizes(true);
            }
            QObject::connect(lb, &QListWidget::itemSelectionChanged, [hwnd] { notify(hwnd, LN_SELECT); });
            widget = lb;
            break;
        }
        case Kind::Combo: {
            auto* cb = new ComboBox(hwnd, parentWidget);
            cb->setEditable(false);
            QObject::connect(cb, qOverload<int>(&QComboBox::activated), [hwnd](int) { notify(hwnd, CBN_LBSELECT); });
            widget = cb;
            break;
        }
        case Kind::Mle: {
            auto* m = new Mle(parentWidget);
            m->setReadOnly((style & MLS_READONLY) != 0);
            m->setLineWrapMode((style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            m->setVerticalScrollBarPolicy((style & MLS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            m->setHorizontalScrollBarPolicy((style & MLS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            m->setFrameShape((style & MLS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
            m->setTabChangesFocus((style & MLS_IGNORETAB) != 0 || (style & MLS_READONLY) != 0);
            m->setPlainText(text);
            widget = m;
            break;
        }
        case Kind::Other:
        default: {
            widget = new QWidget(parentWidget);
            break;
        }
    }
    w->widget = widget;
    tag(widget, hwnd);
    applyParams(widget, t.params, t.paramCount);

    // Focus: tab stops take the focus by keyboard and mouse, the other
    // input controls by mouse only.
    if (kind == Kind::Static || kind == Kind::GroupBox)
        widget->setFocusPolicy(Qt::NoFocus);
    else if (kind != Kind::Other)
        widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);

    // Geometry adjustments where a Qt widget needs more room than PM's.
    QFontMetrics fm(widget->font());
    auto growTo = [&geo](int height, Qt::Alignment anchor) {
        if (geo.height() >= height) return;
        int extra = height - geo.height();
        if (anchor & Qt::AlignBottom)
            geo.adjust(0, -extra, 0, 0);
        else if (anchor & Qt::AlignTop)
            geo.adjust(0, 0, 0, extra);
        else
            geo.adjust(0, -extra / 2, 0, extra - extra / 2);
    };
    switch (kind) {
        case Kind::Static:
            growTo(fm.height(), textAlignment(style));
            break;
        case Kind::Entry:
            // The margin of an entry field lies outside its text area.
            if (style & ES_MARGIN) geo.adjust(-3, -3, 3, 3);
            growTo(fm.height() + ((style & ES_MARGIN) ? 6 : 2), Qt::AlignVCenter);
            break;
        case Kind::CheckBox:
        case Kind::Radio:
            growTo(std::max(fm.height(), 14), Qt::AlignVCenter);
            if (style & BS_AUTOSIZE) geo.setWidth(std::max(geo.width(), widget->sizeHint().width()));
            break;
        case Kind::Button:
            if (style & BS_AUTOSIZE) geo.setWidth(std::max(geo.width(), widget->sizeHint().width()));
            break;
        case Kind::Combo:
            // The template's height includes the drop-down list; the box
            // itself takes the top of it.
            geo.setHeight(std::min(geo.height(), widget->sizeHint().height()));
            break;
        default:
            break;
    }
    widget->setGeometry(geo);
    widget->setVisible((style & WS_VISIBLE) != 0);
    if (style & WS_DISABLED) widget->setEnabled(false);

    if (ci) WinSendMsg(hwnd, WM_CREATE, MPVOID, MPVOID);
    return hwnd;
}

void finishDialogControls(HWND frame, const std::vector<HWND>& controls) {
    Window* f = find(frame);
    auto nextFocusable = [&](std::size_t from) -> HWND {
        for (std::size_t j = from + 1; j < controls.size(); ++j) {
            Window* c = find(controls[j]);
            if (c && c->kind != Kind::Static && c->kind != Kind::GroupBox) return controls[j];
        }
        return 0;
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Window* c = find(controls[i]);
        if (!c) continue;
        if (c->kind == Kind::Button && (c->style & BS_DEFAULT) && f) f->defaultButton = c->hwnd;
        if (c->kind == Kind::Static && (c->style & DT_MNEMONIC)) {
            auto* label = static_cast<QLabel*>(c->widget.data());
            HWND target = nextFocusable(i);
            QString text = label->text();
            if (target && text.contains(u'~')) {
                label->setTextFormat(Qt::PlainText);
                label->setText(mnemonicText(text));
                label->setBuddy(widgetOf(target));
            } else {
                label->setText(withoutMnemonic(text));
            }
        }
        if (c->kind == Kind::GroupBox) static_cast<GroupBox*>(c->widget.data())->mnemonicTarget = nextFocusable(i);
    }
}

bool setControlText(Window* w, const QString& text) {
    QWidget* q = w->widget;
    switch (w->kind) {
        case Kind::Static: {
            auto* l = static_cast<QLabel*>(q);
            if ((w->style & DT_MNEMONIC) && l->buddy())
                l->setText(mnemonicText(text));
            else
                l->setText((w->style & DT_MNEMONIC) ? withoutMnemonic(text) : text);
            return true;
        }
        case Kind::GroupBox:
            static_cast<QGroupBox*>(q)->setTitle(mnemonicText(text));
            return true;
        case Kind::Button:
        case Kind::CheckBox:
        case Kind::Radio:
            static_cast<QAbstractButton*>(q)->setText(mnemonicText(text));
            return true;
        case Kind::Entry:
            static_cast<QLineEdit*>(q)->setText(text);
            return true;
        case Kind::Mle:
            static_cast<QPlainTextEdit*>(q)->setPlainText(QString(text).remove(u'\r'));
            return true;
        case Kind::Combo:
            static_cast<QComboBox*>(q)->setCurrentText(text);
            return true;
        default:
            q->setWindowTitle(text);
            return true;
    }
}

namespace {
QString fromMnemonic(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            if (s[i + 1] == u'&') {
                out += u'&';
                ++i;
            } else {
                out += u'~';
            }
        } else {
            out += s[i];
        }
    }
    return out;
}
}  // namespace

bool queryControlText(Window* w, QString* text) {
    QWidget* q = w->widget;
    switch (w->kind) {
        case Kind::Static: {
            auto* l = static_cast<QLabel*>(q);
            *text = l->buddy() ? fromMnemonic(l->text()) : l->text();
            return true;
        }
        case Kind::GroupBox:
            *text = fromMnemonic(static_cast<QGroupBox*>(q)->title());
            return true;
        case Kind::Button:
        case Kind::CheckBox:
        case Kind::Radio:
            *text = fromMnemonic(static_cast<QAbstractButton*>(q)->text());
            return true;
        case Kind::Entry:
            *text = static_cast<QLineEdit*>(q)->text();
            return true;
        case Kind::Mle:
            *text = static_cast<QPlainTextEdit*>(q)->toPlainText();
            return true;
        case Kind::Combo:
            *text = static_cast<QComboBox*>(q)->currentText();
            return true;
        default:
            *text = q->windowTitle();
            return true;
    }
}

MRESULT controlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return 0;
    QWidget* q = w->widget;
    bool handled = false;
    switch (w->kind) {
        case Kind::CheckBox:
        case Kind::Radio:
        case Kind::Button: {
            auto* b = static_cast<QAbstractButton*>(q);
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
            break;
        }
        case Kind::Entry: {
            auto* e = static_cast<EntryField*>(q);
            switch (msg) {
                case EM_SETTEXTLIMIT:
                    e->setMaxLength(static_cast<int>(SHORT1FROMMP(mp1)));
                    return MRFROMLONG(TRUE);
                case EM_QUERYCHANGED: {
                    bool c = e->changed;
                    e->changed = false;
                    return MRFROMLONG(c ? TRUE : FALSE);
                }
                case EM_SETSEL: {
                    int start = SHORT1FROMMP(mp1), end = SHORT2FROMMP(mp1);
                    e->setSelection(start, end - start);
                    return MRFROMLONG(TRUE);
                }
                case EM_QUERYSEL: {
                    int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
                    int end = e->hasSelectedText() ? start + static_cast<int>(e->selectedText().size()) : start;
                    return MRFROM2SHORT(start, end);
                }
            }
            break;
        }
        case Kind::ListBox:
        case Kind::Combo: {
            MRESULT r = itemMessage(w, msg, mp1, mp2, &handled);
            if (handled) return r;
            break;
        }
        case Kind::Mle: {
            MRESULT r = mleMessage(w, msg, mp1, mp2, &handled);
            if (handled) return r;
            break;
        }
        default:
            break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace os2pm
