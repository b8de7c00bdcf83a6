// Driving the file dialog as a user does, for tests: Qt's own dialog (the
// one shown where the desktop offers none, as on a test's display) found
// among the windows and answered through its file name field.

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>

#include "os2filedlgtest.h"

namespace {

QFileDialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

std::string os2FileDialogTitle() {
    QFileDialog* d = openDialog();
    return d ? d->windowTitle().toStdString() : std::string();
}

bool os2AnswerFileDialog(const std::string& hostPath) {
    QFileDialog* d = openDialog();
    auto* field = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!field) return false;
    const QString path = QString::fromStdString(hostPath);
    // Enter only once the name has stayed in the field from one call to the
    // next: the dialog puts its own start name there when it has read the
    // folder, which may be after the first paste.
    if (field->text() != path) {
        // Pasted rather than typed: the completion list that typing opens
        // (filled as the folder is read) would take the Enter.
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        field->insert(path);
        return false;
    }
    // The file the dialog chose itself from its start name, selected in its
    // list once it has read the folder, would win over the typed name, as
    // it does where the user typed before the folder was read.
    for (QAbstractItemView* view : d->findChildren<QAbstractItemView*>())
        if (view->selectionModel()) view->selectionModel()->clearSelection();
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

bool os2CancelFileDialog() {
    QFileDialog* d = openDialog();
    if (!d) return false;
    QTest::keyClick(d, Qt::Key_Escape);
    return true;
}
