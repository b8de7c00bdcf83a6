// Dialogs: frames loaded from dialog templates, modal dialogs and the
// default dialog procedure.
//
// A template's frame becomes a top-level Qt window of the template's size
// (the window manager adds its decoration around it). A client window of a
// registered class, id FID_CLIENT, fills the frame and holds the controls;
// without one the frame holds them and the dialog procedure is the frame's
// window procedure. WM_INITDLG, with the creation parameter as its second
// parameter, goes to the dialog procedure, or to the client's window
// procedure when the template has a client and no dialog procedure is given.

#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <cmath>

#include "pm.h"

namespace os2pm {
namespace {

class FrameWidget : public QWidget {
  public:
    explicit FrameWidget(HWND hwnd, Qt::WindowFlags flags) : QWidget(nullptr, flags), hwnd_(hwnd) {
        setProperty("os2hwnd", static_cast<qulonglong>(hwnd));
        setAutoFillBackground(true);
    }

  protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        Window* w = os2pm::find(hwnd_);
        // The close button is the system menu's Close: a frame without a
        // system menu cannot be closed from outside.
        if (!w || !w->sysMenu) return;
        // A frame disabled by a modal dialog or box above it ignores its
        // close button too, so a running procedure is never cut short.
        if (!isEnabled()) return;
        WinPostMsg(hwnd_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
    }

    void keyPressEvent(QKeyEvent* e) override {
        Window* w = os2pm::find(hwnd_);
        if (w && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
            clickDefaultButton(hwnd_, focusWidget());
            e->accept();
            return;
        }
        if (w && e->key() == Qt::Key_F10 && e->modifiers() == Qt::NoModifier && openMenuFromKeyboard(hwnd_)) {
            e->accept();
            return;
        }
        if (w && w->isDialog && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            WinPostMsg(hwnd_, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && isActiveWindow())
            if (Window* w = os2pm::find(hwnd_)) frameActivated(w);
    }

  private:
    HWND hwnd_;
};

// The client window: its window procedure decides with WM_ERASEBACKGROUND
// whether the frame fills it with the background colour.
class ClientWidget : public QWidget {
  public:
    ClientWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
        setProperty("os2hwnd", static_cast<qulonglong>(hwnd));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!os2pm::find(hwnd_)) return;
        QPainter p(this);
        HPS hps = createPS(hwnd_, &p, height());
        RECTL r{0, 0, width(), height()};
        MRESULT erase = WinSendMsg(hwnd_, WM_ERASEBACKGROUND, MPFROMLONG(hps), MPFROMP(&r));
        if (erase) p.fillRect(rect(), palette().color(backgroundRole()));
        releasePS(hps);
    }

  private:
    HWND hwnd_;
};

Qt::WindowFlags frameFlagsToQt(ULONG fcf, bool dialogType) {
    Qt::WindowFlags f = (dialogType ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if (fcf & FCF_TITLEBAR) f |= Qt::WindowTitleHint;
    if (fcf & FCF_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (fcf & (FCF_MINBUTTON | FCF_HIDEBUTTON)) f |= Qt::WindowMinimizeButtonHint;
    if (fcf & FCF_MAXBUTTON) f |= Qt::WindowMaximizeButtonHint;
    if (!(fcf & FCF_TITLEBAR)) f |= Qt::FramelessWindowHint;
    return f;
}

const char* fontParam(const Os2ResWindow& t) {
    for (int i = 0; i < t.paramCount; ++i)
        if (t.params[i].type == PP_FONTNAMESIZE) return t.params[i].text;
    return nullptr;
}

}  // namespace

void showFrame(Window* w) {
    QWidget* q = w->widget;
    if (!q) return;
    leaveWindowList(w);
    if (w->owner) {
        QWidget* ow = widgetOf(frameOf(w->owner));
        if (ow && ow->window() != q) {
            q->winId();
            ow->window()->winId();
            if (q->windowHandle() && ow->window()->windowHandle())
                q->windowHandle()->setTransientParent(ow->window()->windowHandle());
        }
    }
    q->show();
}

void clickDefaultButton(HWND frame, QWidget* focus) {
    if (auto* b = dynamic_cast<QPushButton*>(focus); b && b->isEnabled() && b->isVisible()) {
        b->click();
        return;
    }
    Window* f = find(frame);
    if (!f) return;
    QWidget* def = widgetOf(f->defaultButton);
    if (auto* b = dynamic_cast<QPushButton*>(def); b && b->isEnabled() && b->isVisible()) b->click();
}

}  // namespace os2pm

using namespace os2pm;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg, PVOID pCreateParams) {
    if (!ensureApp()) return 0;
    const Os2ResDialog* t = findDialog(idDlg);
    if (!t) return 0;
    const ClassInfo* clientClass = nullptr;
    if (t->client) {
        clientClass = findClass(t->client->cls);
        if (!clientClass) return 0;
    }

    Window* f = create(Kind::Frame, "WC_FRAME");
    HWND frame = f->hwnd;
    f->proc = pfnDlgProc ? pfnDlgProc : frameProc;
    f->isDialog = pfnDlgProc != nullptr;
    f->id = static_cast<ULONG>(t->frame.id);
    f->parent = (hwndParent == HWND_DESKTOP || !find(hwndParent)) ? 0 : hwndParent;
    f->owner = (hwndOwner == HWND_DESKTOP || !find(hwndOwner)) ? 0 : hwndOwner;
    f->style = t->frame.style;
    f->frameFlags = t->frameFlags;
    f->sysMenu = (t->frameFlags & FCF_SYSMENU) != 0;
    f->creating = true;
    f->wantVisible = (t->frame.style & WS_VISIBLE) != 0;

    QFont font = fontFromName(fontParam(t->frame) ? fontParam(t->frame) : "8.Helv");
    // Dialog units are those of the system font, as on PM, whatever font
    // the dialog's texts are shown in: templates were laid out for it, and
    // a smaller dialog font has the room its texts were given.
    dialogUnits(systemFont(), &f->duX, &f->duY);
    int width = dialogPixels(t->frame.cx, f->duX), height = dialogPixels(t->frame.cy, f->duY);

    auto* fw = new FrameWidget(frame, frameFlagsToQt(t->frameFlags, t->client == nullptr));
    f->widget = fw;
    // A program's window with a client of its own is a frame to screen
    // readers, every other template a dialog.
    setAccessibleRole(fw, t->client && !pfnDlgProc ? QAccessible::Window : QAccessible::Dialog);
    fw->setFont(font);
    applyParams(fw, t->frame.params, t->frame.paramCount);
    fw->setWindowTitle(shownText(toQ(t->frame.text)));
    // FCF_ICON: the pointer resource with the dialog's id, when there is one.
    if (t->frameFlags & FCF_ICON) {
        f->icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, t->id);
        f = find(frame);
        if (f->icon) fw->setWindowIcon(pointerIcon(f->icon));
    }
    fw->setFixedSize(width, height);
    // FCF_MENU: the menu resource with the dialog's id, above the rest.
    if (t->frameFlags & FCF_MENU) {
        height += attachMenu(find(frame), t->id);
        fw->setFixedSize(width, height);
    }
    int x = dialogPixels(t->frame.x, f->duX), y = dialogPixels(t->frame.y, f->duY);
    // A dialog with an owner is placed relative to its owner's frame, one
    // owned by the desktop relative to the screen.
    if (Window* o = find(f->owner); o && o->widget) {
        QRect owner = o->widget->window()->geometry();
        x += owner.x();
        y += screenHeight() - (owner.y() + owner.height());
    }
    fw->setGeometry(QRect(x, screenHeight() - y - height, width, height));

    QWidget* holder = fw;
    HWND holderHwnd = frame;
    if (t->client) {
        Window* c = create(Kind::Client, t->client->cls);
        c->proc = clientClass->proc;
        c->id = FID_CLIENT;
        c->parent = frame;
        c->owner = frame;
        c->style = t->client->style;
        auto* cw = new ClientWidget(c->hwnd, fw);
        c->widget = cw;
        applyParams(cw, t->client->params, t->client->paramCount);
        int cl = dialogPixels(t->client->x, f->duX), cb = dialogPixels(t->client->y, f->duY);
        int cr = dialogPixels(t->client->x + t->client->cx, f->duX),
            ct = dialogPixels(t->client->y + t->client->cy, f->duY);
        cw->setGeometry(pmToQt(RECTL{cl, cb, cr, ct}, height));
        cw->setVisible(true);
        f->client = c->hwnd;
        holder = cw;
        holderHwnd = c->hwnd;
        WinSendMsg(c->hwnd, WM_CREATE, MPVOID, MPVOID);
    }

    std::vector<HWND> controls;
    int group = 0;
    for (int i = 0; i < t->controlCount; ++i) {
        HWND h = createControl(t->controls[i], holderHwnd, holder, f->duX, f->duY, holder->height(), font, &group);
        if (h) controls.push_back(h);
    }
    finishDialogControls(frame, controls);

    HWND firstTab = 0;
    for (HWND h : controls) {
        Window* c = find(h);
        if (c && (c->style & WS_TABSTOP) && c->widget && c->widget->isEnabled()) {
            firstTab = h;
            break;
        }
    }
    HWND initTarget = f->isDialog ? frame : f->client;
    MRESULT focusChanged = 0;
    if (initTarget) focusChanged = WinSendMsg(initTarget, WM_INITDLG, MPFROMHWND(firstTab), MPFROMP(pCreateParams));
    if (f->isDialog && f->client) WinSendMsg(f->client, WM_INITDLG, MPFROMHWND(firstTab), MPFROMP(pCreateParams));

    f = find(frame);
    if (!f) return 0;  // destroyed during its initialisation
    if (!focusChanged && firstTab) WinSetFocus(HWND_DESKTOP, firstTab);
    f->creating = false;
    if (f->wantVisible && !f->dismissed)
        showFrame(f);
    else if (hasWindowListEntry(f))
        hideToWindowList(f);
    return frame;
}

ULONG WinProcessDlg(HWND hwndDlg) {
    Window* w = find(hwndDlg);
    if (!w || w->kind != Kind::Frame) return DID_ERROR;
    OwnerDisabler disabler(w->owner);
    if (!w->dismissed) {
        w->wantVisible = true;
        showFrame(w);
        if (w->widget) {
            raiseWindow(w->widget);
            w->widget->activateWindow();
        }
    }
    modalStack().push_back(ModalEntry{hwndDlg, nullptr});
    bool normal = runModalLoop([hwndDlg] {
        Window* d = find(hwndDlg);
        return !d || d->dismissed;
    });
    modalStack().pop_back();
    Window* d = find(hwndDlg);
    if (!d) return DID_ERROR;
    return normal || d->dismissed ? d->result : DID_ERROR;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    Window* w = find(hwndDlg);
    if (!w || w->kind != Kind::Frame) return FALSE;
    w->dismissed = true;
    w->result = usResult;
    w->wantVisible = false;
    dropWindowListEntry(w);
    if (w->widget) w->widget->hide();
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = find(hwndDlg);
    if (!w) return 0;
    switch (msg) {
        case WM_INITDLG:
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
            return 0;
        case WM_CLOSE:
            WinDismissDlg(hwndDlg, DID_CANCEL);
            return 0;
    }
    if (w->kind == Kind::Frame) return frameDefault(hwndDlg, msg, mp1, mp2);
    return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
}
