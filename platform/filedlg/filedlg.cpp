// WinFileDlg over QFileDialog.
//
// QFileDialog shows the desktop's own chooser where the platform theme has
// one (the desktop portal's, GTK's, KDE's), and its own dialog elsewhere.
// It is shown, never exec()'d: the layer's loop runs until the user has
// answered, so timers and posted messages keep reaching the program's
// windows meanwhile. For the same reason the dialog never asks anything
// itself (Qt's own questions run nested loops): it takes any name, and the
// layer then checks it in boxes of its own, shown in its loop, and shows
// the dialog again where the answer was no: an open dialog's file must
// exist, and a save dialog replaces an existing file only when the user
// agrees.

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWindow>
#include <cstring>
#include <filesystem>
#include <string>

#include "os2dos.h"
#include "os2filedlg.h"
#include "pm.h"

namespace {

using namespace os2pm;

// The host folder a start's folder part names; the current folder for none.
QString startFolder(const std::string& os2Folder) {
    std::string name = os2Folder;
    if (name.empty()) name = os2CurrentDirName();
    if (name.size() == 2 && name[1] == ':') name += '\\';
    std::string host = os2HostPath(name.c_str());
    std::error_code ec;
    while (!host.empty() && !std::filesystem::is_directory(host, ec)) {
        const std::string parent = std::filesystem::path(host).parent_path().string();
        if (parent == host) break;
        host = parent;
    }
    return QString::fromStdString(host);
}

struct Start {
    QString folder;
    QString name;          // a file name to offer, or empty
    QStringList patterns;  // what files to show, or empty for all
};

Start startOf(const FILEDLG& f) {
    const std::string full(f.szFullFile, strnlen(f.szFullFile, sizeof f.szFullFile));
    const std::size_t cut = full.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? (full.size() >= 2 && full[1] == ':' ? full.substr(0, 2) : "")
                                                        : full.substr(0, cut == 2 && full[1] == ':' ? 3 : cut);
    std::string last = cut == std::string::npos ? full : full.substr(cut + 1);
    if (cut == std::string::npos && last.size() >= 2 && last[1] == ':') last = last.substr(2);
    Start start;
    start.folder = startFolder(folder);
    const QString lastQ = toQ(last.c_str());
    if (lastQ.contains(u'*') || lastQ.contains(u'?')) {
        for (const QString& p : lastQ.split(u';', Qt::SkipEmptyParts))
            start.patterns << p.trimmed();
    } else {
        start.name = lastQ;
    }
    return start;
}

// Shows the dialog and runs the layer's loop until it is answered; the
// chosen host path, or empty when the user cancelled (or WM_QUIT came).
QString ask(QFileDialog* dialog) {
    bool done = false;
    int result = QDialog::Rejected;
    QObject::connect(dialog, &QDialog::finished, dialog, [&done, &result](int r) {
        done = true;
        result = r;
        wakeLoop();
    });
    dialog->show();
    raiseWindow(dialog);
    dialog->activateWindow();
    const bool normal = runModalLoop([&done] { return done; });
    QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
    if (!normal && !done) dialog->reject();
    if (!done || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().first();
}

}  // namespace

HWND WinFileDlg(HWND, HWND hwndOwner, PFILEDLG f) {
    if (!f) return 0;
    if (f->cbSize < sizeof(FILEDLG)) return 0;
    f->lReturn = DID_CANCEL;
    f->lSRC = FDS_SUCCESSFUL;
    const bool save = (f->fl & FDS_SAVEAS_DIALOG) != 0;
    if (save == ((f->fl & FDS_OPEN_DIALOG) != 0)) {
        f->lSRC = FDS_ERR_INVALID_PATHFILE;
        return 0;
    }
    if (!hasQueue() || !ensureApp()) return 0;

    const Start start = startOf(*f);
    const HWND owner = find(hwndOwner) ? hwndOwner : 0;
    QWidget* ownerWindow = owner ? widgetOf(frameOf(owner)) : nullptr;
    const QString title = f->pszTitle ? toQ(f->pszTitle) : QString();
    // No parent widget: a child window would be disabled with its owner
    // below. The owner is its transient parent instead, as a message box's
    // is (the desktop keeps it above the owner, a portal's chooser too).
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title, start.folder);
    if (ownerWindow) {
        dialog->winId();
        ownerWindow->window()->winId();
        if (dialog->windowHandle() && ownerWindow->window()->windowHandle())
            dialog->windowHandle()->setTransientParent(ownerWindow->window()->windowHandle());
    }
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    if (!start.patterns.isEmpty())
        filters << (f->pszIType ? toQ(f->pszIType) : QStringLiteral("Files")) + " (" + start.patterns.join(u' ') + ")";
    filters << QStringLiteral("All files (*)");
    dialog->setNameFilters(filters);
    if (!start.name.isEmpty()) dialog->selectFile(start.name);
    if (f->pszOKButton) dialog->setLabelText(QFileDialog::Accept, mnemonicText(toQ(f->pszOKButton)));

    QString chosen;
    {
        OwnerDisabler disabler(owner);
        for (;;) {
            chosen = ask(dialog);
            if (chosen.isEmpty() || !dialog) break;
            const QFileInfo info(chosen);
            const std::string text = fromQ(QDir::toNativeSeparators(chosen));
            if (!save && !info.isFile()) {
                const std::string problem = text + (info.exists() ? " is not a file." : " does not exist.");
                WinMessageBox(HWND_DESKTOP, owner, problem.c_str(), fromQ(title).c_str(), 0, MB_OK | MB_WARNING);
                continue;
            }
            if (save && info.exists()) {
                const std::string question = text + " exists already. Replace it?";
                if (WinMessageBox(HWND_DESKTOP, owner, question.c_str(), fromQ(title).c_str(), 0,
                                  MB_YESNO | MB_QUERY | MB_DEFBUTTON2) != MBID_YES)
                    continue;
            }
            break;
        }
    }
    if (dialog) dialog->deleteLater();
    if (chosen.isEmpty()) return static_cast<HWND>(TRUE);

    const std::string name = os2NameOfHostPath(fromQ(chosen));
    if (name.empty() || name.size() >= sizeof f->szFullFile) {
        f->lSRC = name.empty() ? FDS_ERR_INVALID_PATHFILE : FDS_ERR_PATH_TOO_LONG;
        return static_cast<HWND>(TRUE);
    }
    std::memcpy(f->szFullFile, name.c_str(), name.size() + 1);
    f->lReturn = DID_OK;
    return static_cast<HWND>(TRUE);
}
