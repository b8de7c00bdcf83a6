// Test seams of the file dialog (os2_filedlgtest, which links Qt's test
// library): the open dialog found and answered as a user answers it.
#pragma once

#include <string>

// The title of the open file dialog; empty when none is open.
std::string os2FileDialogTitle();
// Pastes the host path into the open dialog's file name field and, at a
// later call that finds it still there, presses Enter, as a user does: true
// once Enter is pressed. Call it until it gives true. False too when no
// dialog is open.
bool os2AnswerFileDialog(const std::string& hostPath);
// Presses Escape in the open dialog. False when none is open.
bool os2CancelFileDialog();
