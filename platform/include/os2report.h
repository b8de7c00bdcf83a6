// The two reporting helpers shared by the suite's programs.
#pragma once

#include "os2def.h"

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
