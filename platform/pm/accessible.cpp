// What screen readers see of the windows (through Qt's accessibility, which
// speaks AT-SPI on Linux desktops).
//
// The application is named by the program's own name. A frame is a frame
// (a window with a title), a dialog a dialog and a message box an alert
// whose text is its description, so that a reader tells it when the box
// appears. Radio buttons are radio buttons, also where the window system
// groups them itself rather than Qt. Fields without a text of their own
// (entry fields, combo boxes, list boxes) are named by their label
// (controls.cpp), and owner-drawn list items by what the owner drew for
// them (listbox.cpp). Everything else is Qt's own view of its widgets.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>

#include "pm.h"

namespace os2pm {
namespace {

class Application : public QAccessibleApplication {
  public:
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QString::fromStdString(programName());
        return QAccessibleApplication::text(t);
    }
};

// A radio button of the window system: checkable, pressed by its action.
class RadioButton : public QAccessibleWidget {
  public:
    explicit RadioButton(QWidget* w) : QAccessibleWidget(w, QAccessible::RadioButton) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return withoutAmpersands(button()->text());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled()) button()->click();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object == qApp) return new Application;
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    QVariant role = w->property("os2role");
    if (!role.isValid()) return nullptr;
    auto r = static_cast<QAccessible::Role>(role.toInt());
    if (r == QAccessible::RadioButton) return new RadioButton(w);
    return new QAccessibleWidget(w, r);
}

}  // namespace

QString withoutAmpersands(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

void setAccessibleRole(QWidget* w, int role) {
    w->setProperty("os2role", role);
}

void installAccessibility() {
    QAccessible::installFactory(factory);
}

}  // namespace os2pm
