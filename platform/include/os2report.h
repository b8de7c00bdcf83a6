// The helpers shared by the suite's programs: the two reports, and the
// run of a program's main window.
#pragma once

#include <functional>

#include "os2def.h"
#include "os2win.h"

// The report of a failed internal check: a system-modal box titled
// "Assertion Failure" asking whether to terminate. Yes (or a failure of the
// box) ends the process with exit code 1; No returns to the caller.
void reportAssertion(int line, PCSZ sourceName);

// Sets the source name that stringMessageBox uses for its own report and the
// line it reports a missing string at ("OVNotify", 1251; "Install", 859).
void setReportSource(PCSZ sourceName, int missingStringLine);

// Loads string idString from the program's string table into a 200-byte
// buffer and shows it with WinMessageBox; gives the pressed button's id.
ULONG stringMessageBox(HWND hwndParent, HWND hwndOwner, ULONG idString, PCSZ pszTitle, ULONG flStyle);

// The lines a program's assertion reports name when its main window cannot
// be run: no message queue, its class not registered, its frame not made.
struct MAINWINDOWLINES {
    int queue;
    int registration;
    int frame;
};

// What a program does around its frame, when it does more. beforeFrame
// runs once the class is registered: it may set the frame's creation
// parameters, and gives false with the exit status in *status when the
// program ends there (another instance has the work, say), without a frame.
// afterFrame runs when the frame is gone, or could not be made.
struct MAINWINDOWSTEPS {
    std::function<bool(PVOID* pCreateParams, int* status)> beforeFrame;
    std::function<void()> afterFrame;
};

// Runs the program's main window as a PM program's main does: the anchor
// block and message queue, the client's class pszClassName with its window
// procedure, the frame from dialog template idDialog with pCreateParams,
// the message loop until WM_QUIT, and all of it taken down again. Gives 0
// when the window has closed; a step that fails is reported as an
// assertion at its line (reportAssertion, source sourceName) and gives 1.
int runMainWindow(PCSZ pszClassName, PFNWP pfnClientProc, ULONG idDialog, PVOID pCreateParams, PCSZ sourceName,
                  MAINWINDOWLINES lines, const MAINWINDOWSTEPS& steps = {});
