// The control kinds of the window system, each a real Qt widget behind a PM
// control class, one source file each: static.cpp (static text and group
// box), button.cpp (push, check and radio buttons), entryfield.cpp,
// listbox.cpp, combobox.cpp and mle.cpp. controls.cpp makes a control from a
// dialog template through the table of kinds and hands each control
// message to its kind.
//
// A kind turns the control messages (BM_, EM_, LM_, MLM_) into widget calls,
// and user input into the notifications the owner expects: WM_CONTROL with
// MPFROM2SHORT(id, code) and the control's handle, sent; WM_COMMAND with the
// id from push buttons, posted (as PM's push buttons post it).
#pragma once

#include <QRect>

#include "pm.h"

namespace os2pm {

struct ControlKind {
    Kind kind;
    // Makes the widget of a new control of this kind, with its template text.
    QWidget* (*create)(HWND hwnd, ULONG style, const QString& text, QWidget* parent);
    // Grows the control's rectangle where the widget needs more room than
    // PM's control; null when it fits as it is.
    void (*fit)(QRect* geometry, QWidget* widget, ULONG style);
    // Sets up what the control takes from the next control in the dialog
    // that can take the focus (mnemonics); null when nothing.
    void (*finish)(Window* control, HWND next);
    // Handles a control message; *handled false when it is none of this
    // kind's. Null when the kind has no messages of its own.
    MRESULT (*message)(Window* control, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);
    void (*setText)(Window* control, const QString& text);
    QString (*queryText)(Window* control);
};

extern const ControlKind staticTextKind;
extern const ControlKind groupBoxKind;
extern const ControlKind pushButtonKind;
extern const ControlKind checkBoxKind;
extern const ControlKind radioButtonKind;
extern const ControlKind entryFieldKind;
extern const ControlKind listBoxKind;
extern const ControlKind comboBoxKind;
extern const ControlKind mleKind;

// Sends the owner WM_CONTROL with the control's id and the code.
void notify(HWND hwnd, USHORT code);

// Grows the rectangle to height, keeping the edge the anchor names (or the
// middle).
void growTo(QRect* geometry, int height, Qt::Alignment anchor);

// Mnemonics the other way round: "&Okay" -> "~Okay", "&&" -> "&".
QString fromMnemonic(const QString& s);

// The item messages (LM_) that list boxes and combo boxes share.
MRESULT itemMessage(Window* control, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);

}  // namespace os2pm
