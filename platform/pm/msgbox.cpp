// Message boxes: WinMessageBox and WinMessageBox2.
//
// A box is a small top-level window with an icon, the text and a row of
// buttons, centred over its owner's window (or the screen). It is modal in
// the layer's own loop: the owner's window is disabled while it is up and
// the thread's other windows keep receiving their messages, timers included.
// MB_SYSTEMMODAL boxes are application-modal. Every box has a title bar with
// a close button (MB_MOVEABLE changes nothing: every window can be moved on
// a Linux desktop).
//
// A box needs the thread's message queue (WinCreateMsgQueue), as on PM:
// without one it cannot be shown, its text goes to standard error and the
// result is MBID_ERROR.
//
// Closing a box with its close button or Escape gives the answer a user
// expects of "go away": MBID_CANCEL when the box has a Cancel button,
// otherwise MBID_NO for Yes/No boxes, MBID_ABORT for Abort/Retry/Ignore,
// otherwise its only button (MBID_OK, MBID_ENTER). A WinMessageBox2 box
// answers with its last button's id, by convention the one that declines.

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "os2pmtest.h"
#include "pm.h"

namespace os2pm {
namespace {

Os2MessageBoxResponder& responder() {
    static Os2MessageBoxResponder r;
    return r;
}

struct BoxButton {
    QString text;  // with ~ before the mnemonic letter
    ULONG id;
    bool isDefault;
    LONG style;
};

class BoxWidget : public QWidget {
  public:
    BoxWidget(ULONG cancelId)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint),
          cancelId_(cancelId) {
        setAutoFillBackground(true);
    }
    bool answered = false;
    ULONG answer = 0;
    std::vector<QPushButton*> buttons;
    QPushButton* defaultButton = nullptr;

    void answerWith(ULONG id) {
        if (answered) return;
        answered = true;
        answer = id;
        wakeLoop();
    }

  protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        answerWith(cancelId_);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            answerWith(cancelId_);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            auto* b = dynamic_cast<QPushButton*>(focusWidget());
            if (!b) b = defaultButton;
            if (b) b->click();
            return;
        }
        QWidget::keyPressEvent(e);
    }

  private:
    ULONG cancelId_;
};

// The text with a zero-width space between the letters of every word that
// is wider than a line, so that the label wraps such a word where the line
// ends, as PM does, instead of cutting it off at the box's edge. Words that
// fit keep wrapping at blanks only. *broken tells whether a word was.
QString breakableText(const QString& text, const QFontMetrics& metrics, int lineWidth, bool* broken) {
    *broken = false;
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) <= lineWidth) {
            out += word;
        } else {
            *broken = true;
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, word);
            qsizetype from = 0;
            for (qsizetype to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
                if (from > 0) out += QChar(0x200B);
                out += word.mid(from, to - from);
                from = to;
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

QIcon standardIcon(ULONG style) {
    QStyle* s = QApplication::style();
    switch (style & 0x70) {
        case MB_ICONQUESTION:
            return s->standardIcon(QStyle::SP_MessageBoxQuestion);
        case MB_ICONEXCLAMATION:
            return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case MB_ICONASTERISK:
            return s->standardIcon(QStyle::SP_MessageBoxInformation);
        case MB_ICONHAND:
            return s->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    return QIcon();
}

ULONG showBox(HWND hwndParent, HWND hwndOwner, PCSZ text, PCSZ caption, ULONG idWindow, ULONG style,
              const std::vector<BoxButton>& buttons, ULONG cancelId, const QIcon& icon, HPOINTER hIcon, bool custom) {
    if (!hasQueue() || !ensureApp()) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return MBID_ERROR;
    }
    HWND owner = find(hwndOwner) ? hwndOwner : 0;

    auto* box = new BoxWidget(cancelId);
    QPalette pal = box->palette();
    // PM's dialog background, where the desktop's texts are readable on it.
    setBackgroundParam(&pal, QColor(204, 204, 204), false);
    box->setPalette(pal);
    box->setFont(systemFont());
    box->setWindowTitle(shownText(toQ(caption ? caption : "")));
    // An alert to screen readers, which tell its text when it appears.
    setAccessibleRole(box, QAccessible::AlertMessage);
    box->setAccessibleDescription(shownText(toQ(text ? text : "")));
    if (style & MB_SYSTEMMODAL) box->setWindowModality(Qt::ApplicationModal);

    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 14, 14, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(box);
        iconLabel->setPixmap(icon.pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        grid->addWidget(iconLabel, 0, 0);
    }
    auto* textLabel = new QLabel(box);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    const int lineWidth = textLabel->fontMetrics().averageCharWidth() * 60;
    bool broken = false;
    textLabel->setText(
        breakableText(shownText(toQ(text ? text : "")), textLabel->fontMetrics(), lineWidth, &broken));
    // A word wider than a line fills whole lines. The box is at least as
    // wide as its title needs in a title bar: in the desktop's own font,
    // bold (title bars use it, not the box's), beside the window manager's
    // icon and three buttons, each about a title bar high.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    const int titleBar = titleMetrics.height() * 3 / 2;
    const int titleWidth = titleMetrics.horizontalAdvance(box->windowTitle()) + 5 * titleBar -
                           (icon.isNull() ? 0 : 32 + grid->horizontalSpacing()) - 28;
    textLabel->setMinimumWidth(std::max(broken ? lineWidth : textLabel->fontMetrics().averageCharWidth() * 30,
                                        std::min(titleWidth, lineWidth)));
    textLabel->setMaximumWidth(lineWidth);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(textLabel, 0, 1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (const BoxButton& b : buttons) {
        auto* pb = new QPushButton(mnemonicText(b.text), box);
        pb->setAutoDefault(false);
        pb->setMinimumWidth(pb->fontMetrics().averageCharWidth() * 10);
        pb->setProperty("os2mbid", static_cast<qulonglong>(b.id));
        ULONG id = b.id;
        QObject::connect(pb, &QPushButton::clicked, [box, id] { box->answerWith(id); });
        if (b.isDefault) {
            pb->setDefault(true);
            box->defaultButton = pb;
        }
        box->buttons.push_back(pb);
        row->addWidget(pb);
    }
    row->addStretch(1);
    grid->addLayout(row, 1, 0, 1, 2);
    box->adjustSize();
    // A box keeps its size, as PM's do: the window manager offers no
    // resizing.
    box->setFixedSize(box->size());

    // Centred on the owner's window, or the screen. A box with an owner on
    // the screen is transient for it (below), and the window manager, which
    // knows both windows' frames, centres it there, on X11 as on Wayland;
    // one without is centred on the screen.
    QWidget* ownerWindow = owner ? widgetOf(frameOf(owner)) : nullptr;
    if (!ownerWindow || !ownerWindow->isVisible() || ownerWindow->isMinimized()) {
        QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                      : QRect(0, 0, 800, 600);
        box->move(area.center().x() - box->width() / 2, area.center().y() - box->height() / 2);
    }

    Os2MessageBoxRecord record;
    record.parent = hwndParent;
    record.owner = hwndOwner;
    record.text = fromQ(toQ(text ? text : ""));
    record.title = fromQ(toQ(caption ? caption : ""));
    record.idWindow = idWindow;
    record.style = style;
    record.custom = custom;
    record.icon = hIcon;
    for (const BoxButton& b : buttons)
        record.buttons.push_back(Os2MessageBoxButton{fromQ(b.text), b.id, b.style});

    ULONG answer;
    {
        OwnerDisabler disabler(owner);
        if (ownerWindow) {
            box->winId();
            ownerWindow->window()->winId();
            if (box->windowHandle() && ownerWindow->window()->windowHandle())
                box->windowHandle()->setTransientParent(ownerWindow->window()->windowHandle());
        }
        box->show();
        QAccessibleEvent alert(box, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        raiseWindow(box);
        box->activateWindow();
        if (box->defaultButton)
            box->defaultButton->setFocus();
        else if (!box->buttons.empty())
            box->buttons.front()->setFocus();
        modalStack().push_back(ModalEntry{0, box});
        record.ownerEnabled = !ownerWindow || ownerWindow->window()->isEnabled();
        if (responder()) {
            answer = responder()(record);
        } else {
            bool normal = runModalLoop([box] { return box->answered; });
            answer = box->answered ? box->answer : (normal ? cancelId : cancelId);
        }
        modalStack().pop_back();
        box->hide();
    }
    box->deleteLater();
    return answer;
}

}  // namespace
}  // namespace os2pm

using namespace os2pm;

void os2SetMessageBoxResponder(Os2MessageBoxResponder r) {
    responder() = std::move(r);
}

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) {
    struct Std {
        const char* text;
        ULONG id;
    };
    static const Std OK{"OK", MBID_OK}, CANCEL{"Cancel", MBID_CANCEL}, YES{"~Yes", MBID_YES}, NO{"~No", MBID_NO},
        RETRY{"~Retry", MBID_RETRY}, ABORT{"~Abort", MBID_ABORT}, IGNORE{"~Ignore", MBID_IGNORE},
        ENTER{"Enter", MBID_ENTER};
    std::vector<Std> set;
    ULONG cancelId;
    switch (flStyle & 0x0f) {
        case MB_OKCANCEL:
            set = {OK, CANCEL};
            cancelId = MBID_CANCEL;
            break;
        case MB_RETRYCANCEL:
            set = {RETRY, CANCEL};
            cancelId = MBID_CANCEL;
            break;
        case MB_ABORTRETRYIGNORE:
            set = {ABORT, RETRY, IGNORE};
            cancelId = MBID_ABORT;
            break;
        case MB_YESNO:
            set = {YES, NO};
            cancelId = MBID_NO;
            break;
        case MB_YESNOCANCEL:
            set = {YES, NO, CANCEL};
            cancelId = MBID_CANCEL;
            break;
        case MB_CANCEL:
            set = {CANCEL};
            cancelId = MBID_CANCEL;
            break;
        case MB_ENTER:
            set = {ENTER};
            cancelId = MBID_ENTER;
            break;
        case MB_ENTERCANCEL:
            set = {ENTER, CANCEL};
            cancelId = MBID_CANCEL;
            break;
        case MB_OK:
        default:
            set = {OK};
            cancelId = MBID_OK;
            break;
    }
    std::size_t def = 0;
    if (flStyle & MB_DEFBUTTON2) def = 1;
    if (flStyle & MB_DEFBUTTON3) def = 2;
    if (def >= set.size()) def = 0;
    std::vector<BoxButton> buttons;
    for (std::size_t i = 0; i < set.size(); ++i)
        buttons.push_back(BoxButton{QString::fromLatin1(set[i].text), set[i].id, i == def,
                                    i == def ? static_cast<LONG>(BS_DEFAULT) : 0});
    if (!hasQueue() || !ensureApp()) {
        std::fprintf(stderr, "%s: %s\n", pszCaption ? pszCaption : "", pszText ? pszText : "");
        return MBID_ERROR;
    }
    QIcon icon = standardIcon(flStyle);
    return showBox(hwndParent, hwndOwner, pszText, pszCaption, idWindow, flStyle, buttons, cancelId, icon, 0, false);
}

ULONG WinMessageBox2(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, PMB2INFO info) {
    if (!info || info->cButtons == 0 || info->cButtons > 16) return MBID_ERROR;
    if (info->cb && info->cb < sizeof(MB2INFO) + (info->cButtons - 1) * sizeof(MB2D)) return MBID_ERROR;
    std::vector<BoxButton> buttons;
    bool anyDefault = false;
    for (ULONG i = 0; i < info->cButtons; ++i) {
        const MB2D& d = info->mb2d[i];
        std::size_t len = strnlen(d.achText, sizeof d.achText);
        bool isDefault = (d.flStyle & BS_DEFAULT) && !anyDefault;
        anyDefault = anyDefault || isDefault;
        buttons.push_back(BoxButton{toQ(d.achText, static_cast<long>(len)), d.idButton, isDefault, d.flStyle});
    }
    if (!anyDefault) buttons.front().isDefault = true;
    ULONG cancelId = buttons.back().id;
    if (!hasQueue() || !ensureApp()) {
        std::fprintf(stderr, "%s: %s\n", pszCaption ? pszCaption : "", pszText ? pszText : "");
        return MBID_ERROR;
    }
    QIcon icon;
    if (info->flStyle & MB_CUSTOMICON)
        icon = pointerIcon(info->hIcon);
    else
        icon = standardIcon(info->flStyle);
    return showBox(hwndParent, hwndOwner, pszText, pszCaption, idWindow, info->flStyle, buttons, cancelId, icon,
                   (info->flStyle & MB_CUSTOMICON) ? info->hIcon : 0, true);
}
