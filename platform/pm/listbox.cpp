// List boxes (WC_LISTBOX), with owner drawing (LS_OWNERDRAW), and the item
// messages (LM_) that combo boxes share.
//
// Owner-drawn list boxes ask their owner for the item height once
// (WM_MEASUREITEM, the result's low 16 bits) and send WM_DRAWITEM with an
// OWNERITEM for every item they paint. The item rectangle is in the list's
// PM coordinates (origin at the lower left of its item area). When the owner
// returns TRUE with fsState equal to fsStateOld the list adds no highlighting
// of its own; with TRUE and fsState set but fsStateOld clear it inverts the
// item to show the selection; with FALSE it draws the item text itself.
// Either way the list draws PM's cursor frame, a dotted rectangle, around
// the item with the cursor while it has the focus, so that a keyboard user
// sees which item Enter acts on.
//
// To screen readers an owner-drawn item is named by the texts its owner
// draws for it, in order, and described by the meanings of the bitmaps it
// draws (os2resdata.h): the list draws the item for them when they ask.

#include <QAbstractItemModel>
#include <QAccessible>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "controls.h"

namespace os2pm {
namespace {

constexpr int kHandleRole = Qt::UserRole + 1;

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

    // Has the owner draw the item in the rectangle (the painter's area
    // height tall); false when it leaves the drawing to the list. What the
    // owner drew is told in texts and meanings where they are given.
    bool drawItem(QPainter* painter, int areaHeight, const QRect& r, int row, bool selected, bool* inverted,
                  QStringList* texts = nullptr, QStringList* meanings = nullptr) {
        Window* w = os2pm::find(hwnd_);
        QListWidgetItem* it = item(row);
        if (!w || !it) return false;
        HPS hps = createPS(w->hwnd, painter, areaHeight);
        if (PS* ps = findPS(hps)) {
            ps->drawnTexts = texts;
            ps->drawnMeanings = meanings;
        }
        OWNERITEM oi{};
        oi.hwnd = w->hwnd;
        oi.hps = hps;
        oi.fsState = selected ? TRUE : FALSE;
        oi.fsStateOld = FALSE;
        oi.rclItem = RECTL{r.left(), areaHeight - (r.top() + r.height()), r.left() + r.width(), areaHeight - r.top()};
        oi.idItem = row;
        oi.hItem = static_cast<ULONG_PTR>(it->data(kHandleRole).toULongLong());
        painter->save();
        MRESULT drawn = WinSendMsg(w->owner, WM_DRAWITEM, MPFROMSHORT(w->id), MPFROMP(&oi));
        painter->restore();
        releasePS(hps);
        if (inverted) *inverted = drawn && oi.fsState && !oi.fsStateOld;
        return drawn != 0;
    }

    // What the owner draws for the item: its texts, or its bitmaps' meanings.
    QString drawnText(int row, bool meanings) {
        QSize size(std::max(viewport()->width(), 1), std::max(itemHeight(), 1));
        QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        QStringList texts, marks;
        if (!drawItem(&painter, size.height(), QRect(QPoint(0, 0), size), row, false, nullptr, &texts, &marks))
            return meanings ? QString() : item(row)->text();
        return meanings ? marks.join(QStringLiteral(", ")) : texts.join(u' ').simplified();
    }

    // Tells screen readers that the item's name may have changed.
    void itemChanged(int row) {
        if (!QAccessible::isActive()) return;
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }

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

// An owner-drawn item: its name and description are what its owner draws.
class OwnerDrawnItem : public QListWidgetItem {
  public:
    QVariant data(int role) const override {
        if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) {
            auto* list = static_cast<ListBox*>(listWidget());
            if (list) return list->drawnText(list->row(this), role == Qt::AccessibleDescriptionRole);
        }
        return QListWidgetItem::data(role);
    }
};

OwnerDrawDelegate::OwnerDrawDelegate(ListBox* list) : QStyledItemDelegate(list), list_(list) {}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : list_->viewport()->width(), list_->itemHeight());
}

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    bool inverted = false;
    if (!list_->drawItem(painter, list_->viewport()->height(), r, index.row(),
                         (option.state & QStyle::State_Selected) != 0, &inverted)) {
        QStyledItemDelegate::paint(painter, option, index);
    } else if (inverted) {
        painter->save();
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter->fillRect(r, Qt::white);
        painter->restore();
    }
    if (index == list_->currentIndex() && list_->hasFocus()) {
        // The cursor frame, in the list's text colour.
        const QPalette& pal = list_->palette();
        QPen pen(readableOn(pal.color(QPalette::Text), pal.color(QPalette::Base), pictureContrast), 1);
        pen.setDashPattern({1, 1});
        painter->save();
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

QAbstractItemModel* itemModel(Window* w) {
    if (auto* l = dynamic_cast<QListWidget*>(w->widget.data())) return l->model();
    if (auto* c = dynamic_cast<QComboBox*>(w->widget.data())) return c->model();
    return nullptr;
}

QString itemText(QAbstractItemModel* m, int row) {
    return m->data(m->index(row, 0), Qt::DisplayRole).toString();
}

QWidget* create(HWND hwnd, ULONG style, const QString&, QWidget* parent) {
    auto* lb = new ListBox(hwnd, parent);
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
    return lb;
}

}  // namespace

MRESULT itemMessage(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
    *handled = true;
    QAbstractItemModel* m = itemModel(w);
    auto* list = dynamic_cast<ListBox*>(w->widget.data());
    auto* combo = dynamic_cast<QComboBox*>(w->widget.data());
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
            QString text = shownText(toQ(static_cast<const char*>(PVOIDFROMMP(mp2))));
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
            if (list && (w->style & LS_OWNERDRAW)) {
                auto* item = new OwnerDrawnItem;
                item->setText(text);
                list->insertItem(at, item);
                return MRFROMLONG(at);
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
            m->setData(i, shownText(toQ(static_cast<const char*>(PVOIDFROMMP(mp2)))), Qt::DisplayRole);
            // An unchanged text is still a request to redraw the item.
            if (list) {
                list->viewport()->update(list->visualRect(i));
                list->itemChanged(index);
            }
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
            QString text = shownText(toQ(static_cast<const char*>(PVOIDFROMMP(mp2))));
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

const ControlKind listBoxKind = {Kind::ListBox, create, nullptr, nullptr, itemMessage, nullptr, nullptr};

}  // namespace os2pm
