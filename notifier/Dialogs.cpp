// What the notifier's dialogs share (see Dialogs.h).

#include "Dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "OVNotifySetup.h"
#include "os2dos.h"

namespace {

// Loads the pattern by id from the program's string table and formats it in two passes: first to
// measure, then into a string of exactly that length. An unknown id or a failed format gives an
// empty string.
std::string format(ULONG idString, va_list values) {
    CHAR pattern[512];
    if (WinLoadString(WinQueryAnchorBlock(HWND_DESKTOP), NULLHANDLE, idString, sizeof pattern, pattern) == 0) return {};
    va_list again;
    // The measuring call uses up values, so the second pass needs its own copy.
    va_copy(again, values);
    const int length = std::vsnprintf(nullptr, 0, pattern, values);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size plus one lets vsnprintf put its NUL into the terminator slot that std::string keeps
    // after the last character.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

}  // namespace

void centreOverOwner(HWND hwndDialog) {
    SWP ownerPos;
    std::memset(&ownerPos, 0, sizeof ownerPos);
    WinQueryWindowPos(WinQueryWindow(hwndDialog, QW_OWNER), &ownerPos);
    RECTL rect = {0, 0, 0, 0};
    WinQueryWindowRect(hwndDialog, &rect);
    // The dialog's centre is set to the owner's centre: an owner at x 100 and 400 wide, with a
    // dialog 200 wide, gives x = 100 + (400 - 200) / 2 = 200.
    WinSetWindowPos(hwndDialog, NULLHANDLE, ownerPos.x + (ownerPos.cx - rect.xRight) / 2,
                    ownerPos.y + (ownerPos.cy - rect.yTop) / 2, 0, 0, SWP_MOVE);
}

std::string stringText(ULONG idString, ...) {
    va_list values;
    va_start(values, idString);
    std::string text = format(idString, values);
    va_end(values);
    return text;
}

ULONG stringBox(HWND hwndOwner, ULONG flStyle, ULONG idString, ...) {
    va_list values;
    va_start(values, idString);
    const std::string text = format(idString, values);
    va_end(values);
    // Returns the id of the button pressed; every box can be moved.
    return WinMessageBox(HWND_DESKTOP, hwndOwner, text.c_str(), NOTIFY_TITLE, 0, flStyle | MB_MOVEABLE);
}

// The title and type are copied into local strings because FILEDLG takes writable pointers, and
// those strings must outlive the dialog. A start longer than szFullFile is cut short. On cancel or
// failure, *chosen is left unchanged.
bool chooseFile(HWND hwndOwner, ULONG fl, ULONG idTitle, PCSZ type, const std::string& start, std::string* chosen) {
    FILEDLG dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.cbSize = sizeof dialog;
    dialog.fl = fl | FDS_CENTER;
    std::string title = stringText(idTitle);
    dialog.pszTitle = title.data();
    std::string typeText = type;
    dialog.pszIType = typeText.data();
    std::snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", start.c_str());
    if (WinFileDlg(HWND_DESKTOP, hwndOwner, &dialog) == NULLHANDLE || dialog.lReturn != DID_OK) return false;
    *chosen = dialog.szFullFile;
    return true;
}

namespace {

// The folder of this program, as an OS/2 name with a backslash at its end.
std::string programFolder() {
    CHAR name[CCHMAXPATH];
    if (DosQueryModuleName(NULLHANDLE, sizeof name, name) != NO_ERROR) return {};
    std::string folder = name;
    // With no backslash, npos + 1 wraps to 0, so the whole name is erased and the result is empty.
    folder.erase(folder.find_last_of('\\') + 1);
    return folder;
}

// The first of the names that is a file.
std::string firstFile(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        FILESTATUS3 status;
        // Directories and system files are skipped, and the first name that passes is returned, so
        // the order of names sets the priority.
        if (DosQueryPathInfo(name.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
            !(status.attrFile & (FILE_DIRECTORY | FILE_SYSTEM)))
            return name;
    }
    return {};
}

}  // namespace

std::string notifierProgram() {
    CHAR name[CCHMAXPATH];
    if (DosQueryModuleName(NULLHANDLE, sizeof name, name) != NO_ERROR) return {};
    // Unlike programFolder, this gives the host's form of the name.
    return os2HostPath(name);
}

std::string suiteProgram(PCSZ name) {
    const std::string folder = programFolder();
    if (folder.empty()) return {};
    // A copy beside this program wins over one in the folder above.
    return firstFile({folder + name, folder + "..\\" + name});
}

std::string suiteDocument(PCSZ name) {
    const std::string folder = programFolder();
    if (folder.empty()) return {};
    return firstFile({folder + "doc\\" + name, folder + "..\\share\\doc\\orvendel\\" + name,
                      folder + "..\\dist\\doc\\" + name, folder + "..\\..\\dist\\doc\\" + name});
}

bool openDocument(const std::string& name) {
    // The desktop's opener for files finds the program for the document.
    std::string argument = "\"" + os2HostPath(name.c_str()) + "\"";
    STARTDATA start;
    std::memset(&start, 0, sizeof start);
    start.Length = 32;
    start.Related = SSF_RELATED_INDEPENDENT;
    start.FgBg = SSF_FGBG_BACK;
    start.PgmName = const_cast<PSZ>("xdg-open");
    start.PgmInputs = reinterpret_cast<PBYTE>(argument.data());
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    ULONG session = 0, process = 0;
    // True means only that the session started, not that the document opened.
    return DosStartSession(&start, &session, &process) == NO_ERROR;
}
