// Controls: making them from dialog templates through the table of control
// kinds (controls.h), and the control window procedure, which hands each
// message to the control's kind.

#include <QLabel>
#include <QPushButton>
#include <climits>

#include "controls.h"

namespace os2pm {

namespace {

// The control kinds, found by window class and then by style, in this order.
struct ControlClass {
    // Compared with the template's class name as a std::string, so a null class (made "" in
    // createControl) matches no entry.
    const char* cls;
    // A guarded entry must come before the unguarded entry of the same class, because the first
    // match is taken.
    bool (*matches)(ULONG style);  // null: any style
    const ControlKind* kind;
};

bool isGroupBox(ULONG style) {
    return (style & 0x7f) == SS_GROUPBOX;
}

bool isCheckBox(ULONG style) {
    ULONG kind = style & 0x0f;
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool isRadioButton(ULONG style) {
    ULONG kind = style & 0x0f;
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Order matters. A WC_BUTTON whose low four style bits are BS_AUTORADIOBUTTON passes isCheckBox's
// test as false and isRadioButton's as true, so it becomes a radio button. Only styles that
// neither guard accepts reach the push-button entry.
const ControlClass controlClasses[] = {
    {"WC_STATIC", isGroupBox, &groupBoxKind},
    {"WC_STATIC", nullptr, &staticTextKind},
    {"WC_BUTTON", isCheckBox, &checkBoxKind},
    {"WC_BUTTON", isRadioButton, &radioButtonKind},
    {"WC_BUTTON", nullptr, &pushButtonKind},
    {"WC_ENTRYFIELD", nullptr, &entryFieldKind},
    {"WC_LISTBOX", nullptr, &listBoxKind},
    {"WC_COMBOBOX", nullptr, &comboBoxKind},
    {"WC_MLE", nullptr, &mleKind},
};

// Returns nullptr for a class not in the table. createControl then looks the class up among the
// registered classes.
const ControlKind* kindFor(const std::string& cls, ULONG style) {
    for (const ControlClass& c : controlClasses)
        if (cls == c.cls && (!c.matches || c.matches(style))) return c.kind;
    return nullptr;
}

// Maps a live window back to its kind through its Kind, not its class; the first entry with an
// equal Kind wins.
const ControlKind* kindOf(const Window* w) {
    for (const ControlClass& c : controlClasses)
        if (c.kind->kind == w->kind) return c.kind;
    return nullptr;
}

}  // namespace

// Sent synchronously to the owner, with the id and code in mp1 and the control's handle in mp2. It
// does nothing if the handle no longer names a window.
void notify(HWND hwnd, USHORT code) {
    Window* w = find(hwnd);
    if (!w) return;
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), MPFROMHWND(hwnd));
}

// Never shrinks. For example, with a height of 10, a wanted height of 15 and a centred anchor,
// extra is 5: the top moves up 2 and the bottom moves down 3.
void growTo(QRect* geometry, int height, Qt::Alignment anchor) {
    if (geometry->height() >= height) return;
    int extra = height - geometry->height();
    if (anchor & Qt::AlignBottom)
        geometry->adjust(0, -extra, 0, 0);
    else if (anchor & Qt::AlignTop)
        geometry->adjust(0, 0, 0, extra);
    else
        geometry->adjust(0, -extra / 2, 0, extra - extra / 2);
}

// Turns Qt's mnemonic text back into PM's: "&Save && Exit" becomes "~Save & Exit". A lone '&' at
// the end is kept as it is.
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

// Edits a copy of the palette and sets it once, only if a colour parameter was seen, so a widget
// without one keeps the palette it inherits.
void applyParams(QWidget* w, const Os2ResParam* params, int count) {
    if (!w || !params || count <= 0) return;
    QPalette pal = w->palette();
    bool palChanged = false;
    for (int i = 0; i < count; ++i) {
        const Os2ResParam& p = params[i];
        // The rgb value is read as 0xRRGGBB, so 0x00C0C0C0 gives (192, 192, 192).
        QColor c(static_cast<int>((p.rgb >> 16) & 0xff), static_cast<int>((p.rgb >> 8) & 0xff),
                 static_cast<int>(p.rgb & 0xff));
        switch (p.type) {
            case PP_BACKGROUNDCOLOR:
            case PP_DISABLEDBACKGROUNDCOLOR:
                setBackgroundParam(&pal, c, p.type == PP_DISABLEDBACKGROUNDCOLOR);
                palChanged = true;
                break;
            case PP_FOREGROUNDCOLOR:
            case PP_DISABLEDFOREGROUNDCOLOR:
                setForegroundParam(&pal, c, p.type == PP_DISABLEDFOREGROUNDCOLOR);
                palChanged = true;
                break;
            case PP_FONTNAMESIZE:
                w->setFont(fontFromName(p.text));
                break;
        }
    }
    if (palChanged) w->setPalette(pal);
}

// Returns 0 when the class is neither built in nor registered. *group is shared across one
// dialog's calls: each WS_GROUP control starts the next number, which the controls after it share.
// Starting from 0, WS_GROUP on the first and third controls gives the groups 1, 1, 2.
HWND createControl(const Os2ResWindow& t, HWND parent, QWidget* parentWidget, double duX, double duY, int parentH,
                   const QFont&, int* group) {
    std::string cls = t.cls ? t.cls : "";
    ULONG style = t.style;
    // A control of a registered class is a plain window of that class.
    const ControlKind* kind = kindFor(cls, style);
    const ClassInfo* ci = nullptr;
    if (!kind) {
        ci = findClass(cls);
        if (!ci) return 0;
    }

    Window* w = create(kind ? kind->kind : Kind::Other, cls);
    HWND hwnd = w->hwnd;
    w->proc = ci ? ci->proc : controlProc;
    w->id = static_cast<ULONG>(t.id);
    w->parent = parent;
    w->owner = parent;
    w->style = style;
    if (style & WS_GROUP) ++*group;
    w->group = *group;

    QString text = toQ(t.text ? t.text : "");
    int l = dialogPixels(t.x, duX), b = dialogPixels(t.y, duY);
    // The top is y + cy because PM measures y upwards from the bottom; pmToQt flips the rectangle
    // using the parent's height.
    int r = dialogPixels(t.x + t.cx, duX), tp = dialogPixels(t.y + t.cy, duY);
    QRect geo = pmToQt(RECTL{l, b, r, tp}, parentH);

    QWidget* widget = kind ? kind->create(hwnd, style, text, parentWidget) : new QWidget(parentWidget);
    w->widget = widget;
    // Links the widget back to its window handle.
    widget->setProperty("os2hwnd", static_cast<qulonglong>(hwnd));
    applyParams(widget, t.params, t.paramCount);

    // Focus: tab stops take the focus by keyboard and mouse, the other
    // input controls by mouse only.
    if (kind && (kind->kind == Kind::Static || kind->kind == Kind::GroupBox))
        widget->setFocusPolicy(Qt::NoFocus);
    else if (kind)
        widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);

    // Where a Qt widget needs more room than PM's control.
    if (kind && kind->fit) kind->fit(&geo, widget, style);
    widget->setGeometry(geo);
    widget->setVisible((style & WS_VISIBLE) != 0);
    if (style & WS_DISABLED) widget->setEnabled(false);

    // Only registered-class windows get WM_CREATE, after their widget, geometry and visibility are
    // in place.
    if (ci) WinSendMsg(hwnd, WM_CREATE, MPVOID, MPVOID);
    return hwnd;
}

namespace {

bool isStaticText(HWND hwnd) {
    Window* w = find(hwnd);
    return w && w->kind == Kind::Static && w->widget;
}

// The label of the control at i: the static text just before it in the
// template (as PM's mnemonics pair them), or else the static text on its
// row to its left, or else the one right above it.
HWND labelOf(const std::vector<HWND>& controls, std::size_t i) {
    // The static text just before the field in template order wins outright, before any geometry
    // is looked at.
    if (i > 0 && isStaticText(controls[i - 1])) return controls[i - 1];
    const QRect field = find(controls[i])->widget->geometry();
    HWND left = 0, above = 0;
    int leftEdge = INT_MIN, aboveEdge = INT_MIN;
    for (HWND h : controls) {
        if (!isStaticText(h)) continue;
        const QRect label = find(h)->widget->geometry();
        // Two rectangles share a row or a column when their vertical or horizontal spans overlap.
        bool sameRow = label.top() < field.bottom() && label.bottom() > field.top();
        bool sameColumn = label.left() < field.right() && label.right() > field.left();
        // The label may reach 2 px past the field's left edge. Of several such labels, the one
        // whose right edge is rightmost, nearest the field, wins.
        if (sameRow && label.right() <= field.left() + 2 && label.right() > leftEdge) {
            left = h;
            leftEdge = label.right();
        } else if (sameColumn && label.bottom() <= field.top() + 2 &&
                   field.top() - label.bottom() < 2 * label.height() && label.bottom() > aboveEdge) {
            above = h;
            aboveEdge = label.bottom();
        }
    }
    return left ? left : above;
}

}  // namespace

void nameByLabel(HWND label) {
    Window* l = find(label);
    if (!l || !l->widget) return;
    // Without an "os2labels" property this reads 0; the widget found for it is null-checked before
    // use.
    QWidget* field = widgetOf(static_cast<HWND>(l->widget->property("os2labels").toULongLong()));
    QString text;
    queryControlText(l, &text);
    // Tildes, PM's mnemonic markers, are dropped so that the name is read as plain words.
    if (field) field->setAccessibleName(text.remove(u'~').trimmed());
}

void finishDialogControls(HWND frame, const std::vector<HWND>& controls) {
    Window* f = find(frame);
    // Finds the next control after from that can take the focus, skipping static texts and group
    // boxes; it returns 0 when there is none.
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
        // If several buttons have BS_DEFAULT, the last one in the list becomes the frame's default
        // button.
        if (c->kind == Kind::Button && (c->style & BS_DEFAULT) && f) f->defaultButton = c->hwnd;
        const ControlKind* kind = kindOf(c);
        if (kind && kind->finish) kind->finish(c, nextFocusable(i));
    }
    // Fields without a text of their own are named by their labels.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Window* c = find(controls[i]);
        if (!c || !c->widget ||
            (c->kind != Kind::Entry && c->kind != Kind::Combo && c->kind != Kind::ListBox && c->kind != Kind::Mle))
            continue;
        if (HWND label = labelOf(controls, i)) {
            Window* l = find(label);
            // Read back by nameByLabel to find the field this label names.
            l->widget->setProperty("os2labels", static_cast<qulonglong>(controls[i]));
            // Its buddy: screen readers find the field labelled by it.
            auto* q = static_cast<QLabel*>(l->widget.data());
            // Only the first field that is given this label becomes its buddy. The text is read
            // before setBuddy and written back after it, so the kind's setText applies it again
            // once the buddy is set.
            if (!q->buddy()) {
                QString text;
                queryControlText(l, &text);
                q->setBuddy(c->widget);
                setControlText(l, text);
            }
            nameByLabel(label);
        }
    }
}

// Kinds without setText, and windows of registered classes, fall back to the window title. The
// result is true in every case.
bool setControlText(Window* w, const QString& text) {
    const ControlKind* kind = kindOf(w);
    if (kind && kind->setText)
        kind->setText(w, text);
    else
        w->widget->setWindowTitle(text);
    return true;
}

bool queryControlText(Window* w, QString* text) {
    const ControlKind* kind = kindOf(w);
    *text = kind && kind->queryText ? kind->queryText(w) : w->widget->windowTitle();
    return true;
}

// For an unknown window, or one without a widget, this returns 0. Messages that the kind leaves
// unhandled go to WinDefWindowProc.
MRESULT controlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = find(hwnd);
    if (!w || !w->widget) return 0;
    const ControlKind* kind = kindOf(w);
    if (kind && kind->message) {
        bool handled = false;
        MRESULT r = kind->message(w, msg, mp1, mp2, &handled);
        if (handled) return r;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace os2pm
