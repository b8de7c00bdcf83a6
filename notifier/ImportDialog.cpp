// The import dialog: ~Import runs the import once and shows its report;
// ~Close ends the dialog.

#include "ImportDialog.h"

#include <string>

#include "AddressBook.h"
#include "Dialogs.h"
#include "OVNotifySetup.h"

namespace {

// The lines of contacts the report holds at most; the rest are counted.
const size_t REPORT_LINES = 2000;

// The data of the open import dialog, set from WM_INITDLG's creation parameter; while it is null,
// Import does nothing and the dialog closes with result 0.
ImportDialogData* data = nullptr;

void runImport(HWND hwnd) {
    if (data == nullptr) return;
    // The Remind check box is read before the import and its state is passed to importContacts as
    // the last argument.
    const bool notify = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDC_IMPORTREMIND, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    ovdb::ImportReport report;
    ovdb::ChangeResult result;
    std::string error, text;
    if (ovdb::importContacts(data->list, {data->source}, &report, &result, &error, REPORT_LINES, notify)) {
        // Set only on success, so a failed import leaves added at its earlier value and the
        // dismissal result unchanged.
        data->added = report.added;
        // For example, 3 added and 1 skipped gives "3 added, 1 skipped." as the first line, then
        // the notes, a blank line and the contact lines.
        text = std::to_string(report.added) + " added, " + std::to_string(report.skipped) + " skipped.\n";
        if (report.added == 0) text += stringText(IDS_IMPORTNOTHING) + "\n";
        for (const std::string& note : report.notes)
            text += note + "\n";
        text += "\n";
        for (const std::string& line : report.lines)
            text += line + "\n";
        // REPORT_LINES caps report.lines; the lines past the cap appear only as this count.
        if (report.linesLeftOut > 0) text += "... and " + std::to_string(report.linesLeftOut) + " more lines\n";
    } else {
        text = stringText(IDS_IMPORTFAILED, error.c_str()) + "\n";
    }
    const HWND mle = WinWindowFromID(hwnd, IDE_IMPORTREPORT);
    WinSendMsg(mle, MLM_INSERT, MPFROMP(text.c_str()), MPVOID);
    // A zero-length selection at offset 0 puts the cursor at the start, so the report shows from
    // its top.
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    // Once is enough: what is left to do is to read the report and close.
    WinEnableWindow(WinWindowFromID(hwnd, IDB_IMPORTGO), FALSE);
    // The check box is disabled too, since it only affects an import that can no longer be run.
    WinEnableWindow(WinWindowFromID(hwnd, IDC_IMPORTREMIND), FALSE);
    // Focus moves to Close so that Enter ends the dialog.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDB_IMPORTCLOSE));
}

}  // namespace

MRESULT importDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // Kept at file scope because later messages do not carry the creation parameter.
            data = static_cast<ImportDialogData*>(PVOIDFROMMP(mp2));
            centreOverOwner(hwnd);
            if (data != nullptr) WinSetDlgItemText(hwnd, IDE_IMPORTFILE, data->shown.c_str());
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDB_IMPORTGO:
                    runImport(hwnd);
                    break;
                case IDB_IMPORTCLOSE:
                case DID_CANCEL:
                    // Returns 1 only when people were added; importContacts in ListCommands.cpp
                    // decides on its refresh from data.added, not from this result.
                    WinDismissDlg(hwnd, data != nullptr && data->added > 0 ? 1 : 0);
                    break;
            }
            return MRFROMLONG(0);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
