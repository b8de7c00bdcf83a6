// Driving controls as a user does, for tests: synthesized mouse and keyboard
// input through Qt's test library, so that the controls' own notifications
// fire exactly as they do for a user.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include "os2pmtest.h"
#include "pm.h"

using namespace os2pm;

namespace {

// Gives the widget behind a handle only while it is visible and enabled, else nullptr. Every
// input-driving entry point starts here, so a hidden or disabled control makes the call return
// false instead of getting a click a user could not make.
QWidget* live(HWND hwnd) {
    QWidget* w = widgetOf(hwnd);
    return w && WinIsWindowVisible(hwnd) && w->isEnabled() ? w : nullptr;
}

}  // namespace

bool os2ClickButton(HWND hwnd) {
    auto* b = dynamic_cast<QAbstractButton*>(live(hwnd));
    if (!b) return false;
    // The click lands at the button's centre in its own coordinates, so press and release both
    // fall inside it and the button emits clicked as for a user.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    return true;
}

bool os2ClickListItem(HWND list, int index) {
    auto* l = dynamic_cast<QListWidget*>(live(list));
    if (!l || index < 0 || index >= l->count()) return false;
    // Scrolling first keeps the item's visual rect inside the viewport, where a click can hit it.
    // Item views take mouse input on their viewport, not on the list widget itself.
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
    // setFocus in an inactive window leaves hasFocus false, so the window is activated first.
    // Activation is asynchronous, hence the wait of up to 1000 for the run loop to report it.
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
    // The focusing result is not checked. The keys are addressed to e directly, so typing proceeds
    // either way.
    os2FocusControl(entry);
    QTest::keyClicks(e, QString::fromUtf8(text));
    return true;
}

bool os2PressKey(HWND hwnd, int qtKey) {
    QWidget* w = live(hwnd);
    // With a null handle and a message box open, the topmost modal box replaces whatever live
    // returned, so a test can press a key in a box whose handle it lacks.
    if (!hwnd && !modalStack().empty() && modalStack().back().box) w = modalStack().back().box;
    if (!w) return false;
    // The key goes where a user's would: to the widget holding focus inside w, such as a button of
    // a box, or to w itself when none does.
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
    // Setting the view's current index and pressing Return in the view makes the combo take the
    // item and close its popup. The result reports whether the combo's own current index ended up
    // at index.
    view->setCurrentIndex(c->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    return c->currentIndex() == index;
}

namespace {

// The actions from the bar down to the item with that id: each submenu's
// action, then the item's.
bool menuPath(const QList<QAction*>& actions, ULONG id, std::vector<QAction*>* path) {
    // This is a depth-first search with backtracking: an action is pushed, and popped again when
    // neither it nor its submenu leads to the id. On true, path runs from bar to item, e.g. File,
    // Recent, then item 42; the first match in action order wins.
    for (QAction* a : actions) {
        path->push_back(a);
        if (a->property("os2menuid").toULongLong() == id) return true;
        if (a->menu() && menuPath(a->menu()->actions(), id, path)) return true;
        path->pop_back();
    }
    return false;
}

}  // namespace

bool os2ChooseMenuItem(HWND frame, ULONG id) {
    // FID_MENU names the frame's menu bar child; a frame without a visible, enabled bar returns
    // false.
    auto* bar = dynamic_cast<QMenuBar*>(live(WinWindowFromID(frame, FID_MENU)));
    std::vector<QAction*> path;
    if (!bar || !menuPath(bar->actions(), id, &path)) return false;
    QWidget* top = bar->window();
    if (!top->isActiveWindow()) {
        top->activateWindow();
        os2RunLoopUntil([top] { return top->isActiveWindow(); }, 1000);
    }
    QWidget* in = bar;
    for (QAction* a : path) {
        // A disabled step stops the walk and returns false. Earlier steps have already been
        // clicked, so a submenu may remain open.
        if (!a->isEnabled()) return false;
        // Geometry is taken in the coordinates of the widget showing the action: the bar for the
        // first step, then the submenu opened by the step before.
        const QRect where = in == bar ? bar->actionGeometry(a) : static_cast<QMenu*>(in)->actionGeometry(a);
        if (QMenu* submenu = a->menu()) {
            // A bar's item opens its submenu on a click; a submenu's item
            // when the pointer rests on it.
            if (in == bar)
                QTest::mouseClick(in, Qt::LeftButton, Qt::NoModifier, where.center());
            else
                QTest::mouseMove(in, where.center());
            // Waits up to 10000 for the submenu to appear; if it never shows, the choice fails.
            if (!os2RunLoopUntil([submenu] { return submenu->isVisible(); }, 10000)) return false;
            in = submenu;
        } else {
            // The leaf item is clicked and true returned without checking that the action
            // triggered.
            QTest::mouseClick(in, Qt::LeftButton, Qt::NoModifier, where.center());
        }
    }
    return true;
}

bool os2AnswerMessageBox(ULONG id) {
    auto& s = modalStack();
    // Only the topmost modal box is searched. Its buttons carry their id in the "os2mbid"
    // property, and the first one matching is clicked.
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
    // Uses widgetOf rather than live, so hidden or disabled windows can still be grabbed. The
    // result is false when saving the PNG fails.
    QWidget* w = widgetOf(hwnd);
    if (!w || !pngPath) return false;
    return w->grab().save(QString::fromUtf8(pngPath), "PNG");
}

namespace {

std::string describe(const QWidget* w, const QString& text) {
    // The class name followed by the quoted text, e.g. QPushButton "OK".
    return std::string(w->metaObject()->className()) + " \"" + fromQ(text) + "\"";
}

QString controlText(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return withoutAmpersands(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w)) return withoutAmpersands(l->text());
    return w->accessibleName();
}

// The room a control's text needs beyond its own width and height: the
// style's measure of the control around it.
void checkFit(QWidget* w, std::vector<std::string>* out) {
    // Appends a report when either need exceeds what the control has. A need and have of 0 switch
    // that dimension's check off. Example: QLabel "Name:" needs 40x15, has 30x15.
    auto tooSmall = [&](const QString& text, int needW, int haveW, int needH, int haveH) {
        if (needW > haveW || needH > haveH)
            out->push_back(describe(w, text) + " needs " + std::to_string(needW) + "x" + std::to_string(needH) +
                           ", has " + std::to_string(haveW) + "x" + std::to_string(haveH));
    };
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        // Labels without text or showing a pixmap have nothing to measure.
        if (l->text().isEmpty() || !l->pixmap().isNull()) return;
        QString text = withoutAmpersands(l->text());
        // A wrapping label can grow only downwards, so only its height is checked, at its current
        // width.
        if (l->wordWrap())
            tooSmall(text, 0, 0, l->heightForWidth(l->width()), l->height());
        else
            tooSmall(text, fm.horizontalAdvance(text), l->contentsRect().width(), fm.height(), l->height());
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        tooSmall(withoutAmpersands(b->text()), b->sizeHint().width(), b->width(), fm.height(), b->height());
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        QString text = withoutAmpersands(b->text());
        // The text plus a frame on each side, plus 2. Example: text 50 wide with frame 2 needs 56.
        tooSmall(text, fm.horizontalAdvance(text) + 2 * frame + 2, b->width(), fm.height() + 2 * frame, b->height());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        QString text = withoutAmpersands(g->title());
        // The title needs its own width plus one line height of room.
        tooSmall(text, fm.horizontalAdvance(text) + fm.height(), g->width(), fm.height(), g->height());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // A line edit scrolls its text, so only the height of a line against its inner contents
        // rect matters.
        tooSmall(e->text(), 0, 0, fm.height(), e->contentsRect().height());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        tooSmall(c->currentText(), c->sizeHint().width(), c->width(), fm.height(), c->height());
    } else if (auto* l = qobject_cast<QListWidget*>(w); l && !(find(hwndOfWidget(l))->style & LS_OWNERDRAW)) {
        // Each line of a list whole, beside the item's margins.
        const int margin = l->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, l) + 1;
        // Each item must fit whole in the viewport, beside a focus margin on both sides.
        for (int i = 0; i < l->count(); ++i)
            tooSmall(l->item(i)->text(), fm.horizontalAdvance(l->item(i)->text()) + 2 * margin, l->viewport()->width(),
                     fm.height(), l->viewport()->height());
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w); m && m->lineWrapMode() == QPlainTextEdit::NoWrap) {
        // Only unwrapped editors are checked, line by line, using the document's font and a margin
        // on both sides. Height is not checked.
        const QFontMetrics mfm(m->document()->defaultFont());
        const int margin = 2 * static_cast<int>(m->document()->documentMargin());
        for (const QString& line : m->toPlainText().split(u'\n'))
            tooSmall(line, mfm.horizontalAdvance(line) + margin, m->viewport()->width(), 0, 0);
    }
}

// Group boxes hold other controls, so their overlap with those controls is intended and they are
// left out of the overlap check.
bool holdsOthers(const QWidget* w) {
    return qobject_cast<const QGroupBox*>(w) != nullptr;
}

// Where a control shows something: a static text only where its letters
// are (a large font's label may stand over its neighbours' room while its
// letters stay clear of them), any other control all over.
QRect shownArea(const QWidget* w) {
    auto* l = qobject_cast<const QLabel*>(w);
    // Other controls, empty labels and wrapping labels count as their whole geometry in the
    // parent's coordinates.
    if (!l || l->text().isEmpty() || l->wordWrap()) return w->geometry();
    const QString text = withoutAmpersands(l->text());
    const QFontMetrics fm(l->font());
    // Places the text's line box in the contents rect as the label's alignment does.
    const QRect line = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                           QSize(fm.horizontalAdvance(text), fm.height()), l->contentsRect());
    // tightBoundingRect is relative to the baseline, hence the ascent added to its top.
    // Translating by pos puts the result in the parent's coordinates, where siblings' geometries
    // lie.
    const QRect ink = fm.tightBoundingRect(text);
    return QRect(line.left() + ink.left(), line.top() + fm.ascent() + ink.top(), ink.width(), ink.height())
        .translated(w->pos());
}

}  // namespace

std::vector<std::string> os2TextsThatDoNotFit(HWND frame) {
    // A null frame checks the topmost modal box instead.
    QWidget* top = frame ? widgetOf(frame) : (modalStack().empty() ? nullptr : modalStack().back().box);
    std::vector<std::string> out;
    if (!top) return {"no such window"};
    const QList<QWidget*> all = top->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // isVisibleTo(top) judges visibility relative to top, so a window not yet shown can still
        // be checked.
        if (!w->isVisibleTo(top)) continue;
        checkFit(w, &out);
    }
    // Controls side by side in one parent.
    for (QWidget* w : all) {
        // Only widgets that are the widget of their own handle take part. Children created inside
        // a control, without a handle of their own, are skipped.
        if (!w->isVisibleTo(top) || holdsOthers(w) || !hwndOfWidget(w) || widgetOf(hwndOfWidget(w)) != w) continue;
        for (QWidget* o : all) {
            // Comparing pointers visits each pair once: for siblings A < B < C, the pairs checked
            // are AB, AC and BC.
            if (o <= w || o->parentWidget() != w->parentWidget() || !o->isVisibleTo(top) || holdsOthers(o) ||
                !hwndOfWidget(o) || widgetOf(hwndOfWidget(o)) != o)
                continue;
            if (shownArea(w).intersects(shownArea(o)))
                out.push_back(describe(w, controlText(w)) + " overlaps " + describe(o, controlText(o)));
        }
    }
    // An empty list means every text fits and no controls overlap.
    return out;
}
