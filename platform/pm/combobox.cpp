// Combo boxes (WC_COMBOBOX): a drop-down list to pick from, which notifies
// CBN_LBSELECT when the user picks an item; its items take the list box's
// messages (itemMessage).

#include <QComboBox>

#include "controls.h"

namespace os2pm {
namespace {

QWidget* create(HWND hwnd, ULONG, const QString&, QWidget* parent) {
    auto* cb = new QComboBox(parent);
    cb->setEditable(false);
    QObject::connect(cb, qOverload<int>(&QComboBox::activated), [hwnd](int) { notify(hwnd, CBN_LBSELECT); });
    return cb;
}

// The template's height includes the drop-down list; the box itself takes
// the top of it.
void fit(QRect* geometry, QWidget* widget, ULONG) {
    geometry->setHeight(std::min(geometry->height(), widget->sizeHint().height()));
}

void setText(Window* w, const QString& text) {
    static_cast<QComboBox*>(w->widget.data())->setCurrentText(text);
}

QString queryText(Window* w) {
    return static_cast<QComboBox*>(w->widget.data())->currentText();
}

}  // namespace

const ControlKind comboBoxKind = {Kind::Combo, create, fit, nullptr, itemMessage, setText, queryText};

}  // namespace os2pm
