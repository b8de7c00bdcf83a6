// The readme viewer.
#include "ReadmeViewer.h"

#include <cstdio>

#include "InstallSetup.h"
#include "ProgramDirectory.h"
#include "os2dos.h"

MRESULT readmeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            // A null parameter becomes an empty name, which fails to open and so shows the
            // message.
            PCSZ name = static_cast<PCSZ>(PVOIDFROMMP(mp2));
            if (name == nullptr) name = "";
            std::FILE* file = os2Fopen(name, "r");
            if (file != nullptr) {
                // Refresh stays off while the pieces go in, so the field is painted once rather
                // than after each piece.
                WinSendDlgItemMsg(hwnd, IDM_README, MLM_DISABLEREFRESH, MPVOID, MPVOID);
                // Pieces of at most 95 characters, each up to and including
                // a line end, appended at the cursor in file order.
                CHAR piece[96];
                while (std::fgets(piece, sizeof piece, file) != nullptr)
                    WinSendDlgItemMsg(hwnd, IDM_README, MLM_INSERT, MPFROMP(piece), MPVOID);
                std::fclose(file);
                // Insertion leaves the cursor at the end. Selecting 0 to 0 puts it at the start,
                // so the top of the text shows.
                WinSendDlgItemMsg(hwnd, IDM_README, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
                WinSendDlgItemMsg(hwnd, IDM_README, MLM_ENABLEREFRESH, MPVOID, MPVOID);
            } else {
                CHAR text[textMax];
                // The 19 fixed characters and at most 236 of the name make 255, so the message
                // plus its NUL always fits the 256 bytes.
                formatText(text, "(Unable to open %.*s .)", static_cast<int>(textMax - 20), name);
                WinSetDlgItemText(hwnd, IDM_README, text);
            }
            return MRFROMLONG(0);
        }
        case WM_COMMAND:
            // Other commands are consumed without closing the dialog.
            if (SHORT1FROMMP(mp1) == IDB_README_CLOSE) WinDismissDlg(hwnd, 0);
            return MRFROMLONG(0);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
