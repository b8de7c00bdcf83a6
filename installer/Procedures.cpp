// The installation and uninstallation procedures and the readme viewer.
//
// Both procedures run inside the log window, report every step as one log
// line, and read "Install.dat" forward once. The installation stops at the
// first error; the uninstallation goes on past every error it can. Every text
// is built whole in a buffer of TEXT_MAX bytes: the program directory's
// length is checked first, so that every later text fits.

#include "Procedures.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "DesktopObjects.h"
#include "Install.h"
#include "InstallData.h"
#include "InstallLog.h"
#include "os2dos.h"
#include "os2prf.h"
#include "os2report.h"

InstallOptions installOptions;
CHAR removalScriptName[32] = "\\RemoveOV.cmd";

namespace {

constexpr size_t TEXT_MAX = 256;

// Formats into a TEXT_MAX buffer; false when the text did not fit whole.
bool format(CHAR* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool format(CHAR* out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int written = std::vsnprintf(out, TEXT_MAX, fmt, args);
    va_end(args);
    return written >= 0 && static_cast<size_t>(written) < TEXT_MAX;
}

// Adds a formatted log line. The directory limits keep every line within
// the buffer.
void logLine(HWND hwndLog, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logLine(HWND hwndLog, const char* fmt, ...) {
    CHAR text[TEXT_MAX];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    addLine(hwndLog, text);
}

bool isSeparator(CHAR c) {
    return c == '\\' || c == '/';
}

// The program directory as typed, without one trailing separator unless that
// is its only character.
void trimmedDirectory(CHAR* dir) {
    format(dir, "%.*s", static_cast<int>(sizeof installOptions.programDirectory - 1), installOptions.programDirectory);
    size_t length = std::strlen(dir);
    if (length > 1 && isSeparator(dir[length - 1])) dir[length - 1] = '\0';
}

// The prefix of every path: the trimmed directory and a backslash, or the
// lone separator itself.
void directoryPrefix(const CHAR* trimmed, CHAR* prefix) {
    if (std::strlen(trimmed) == 1 && isSeparator(trimmed[0]))
        format(prefix, "%s", trimmed);
    else
        format(prefix, "%s\\", trimmed);
}

// Creates a directory and logs the outcome; false when it neither exists nor
// could be made.
// Whether the trimmed program directory is short enough for the
// procedures' texts; when it is not, says so in the log.
bool directoryFits(HWND hwndLog, const CHAR* dir) {
    if (std::strlen(dir) <= MAX_PROGRAM_DIRECTORY) return true;
    logLine(hwndLog, "The program directory is too long: at most %d characters are supported.", MAX_PROGRAM_DIRECTORY);
    return false;
}

bool createDirectory(HWND hwndLog, const CHAR* dir) {
    APIRET rc = DosCreateDir(dir, nullptr);
    if (rc == NO_ERROR) {
        logLine(hwndLog, "Created directory %s .", dir);
    } else if (rc == ERROR_ACCESS_DENIED) {
        logLine(hwndLog, "Installing to existing directory %s .", dir);
    } else {
        logLine(hwndLog, "Unable to create directory %s , error SYS%04lu.", dir, static_cast<unsigned long>(rc));
        return false;
    }
    return true;
}

void logOutsideEntry(HWND hwndLog, PCSZ entry) {
    logLine(hwndLog, "Skipped %s : the name leads outside the program directory.", entry);
}

// Copies every entry of the current list into the program directory and
// ends the list with an empty line; false after a failed copy.
bool copyList(HWND hwndLog, InstallDataReader& reader, const CHAR* prefix) {
    while (PCSZ entry = reader.nextEntry(InstallDataReader::InstallList)) {
        if (entryLeavesDirectory(entry)) {
            logOutsideEntry(hwndLog, entry);
            continue;
        }
        CHAR target[TEXT_MAX];
        format(target, "%s%s", prefix, entry);
        APIRET rc = DosCopy(entry, target, DCPY_EXISTING);
        if (rc != NO_ERROR) {
            logLine(hwndLog, "Error copying %s to %s%s , error SYS%04lu.", entry, prefix, entry,
                    static_cast<unsigned long>(rc));
            return false;
        }
        logLine(hwndLog, "Copied %s to %s%s .", entry, prefix, entry);
    }
    addLine(hwndLog, "");
    return true;
}

// Finds the section and copies its list; false on a missing section or a
// failed copy, both logged.
bool installList(HWND hwndLog, InstallDataReader& reader, PCSZ header, const CHAR* prefix) {
    if (!reader.findSection(header)) {
        logLine(hwndLog, "Unable to find %s files in Install.dat .", header);
        return false;
    }
    return copyList(hwndLog, reader, prefix);
}

// The profile value for the program directory: the prefix without its
// separator, except for a drive root ("C:\") or a lone separator.
void profileValue(const CHAR* prefix, CHAR* value) {
    format(value, "%s", prefix);
    size_t length = std::strlen(value);
    if (length > 1 && value[length - 2] != ':') value[length - 1] = '\0';
}

void offerReadme(HWND hwndLog) {
    if (stringMessageBox(HWND_DESKTOP, hwndLog, IDS_VIEWREADME, INSTALL_TITLE,
                         MB_YESNO | MB_INFORMATION | MB_MOVEABLE) == MBID_YES)
        WinDlgBox(HWND_DESKTOP, hwndLog, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
}

bool installable(HWND hwndLog, const CHAR* dir, const CHAR* prefix, CHAR* objectsPrefix);

// Runs the installation from the program directory on; false on failure.
bool install(HWND hwndLog, InstallDataReader& reader) {
    const InstallOptions& o = installOptions;
    CHAR dir[TEXT_MAX];
    trimmedDirectory(dir);
    if (dir[0] == '\0') {
        addLine(hwndLog, "No destination directory specified.");
        return false;
    }
    if (o.createObjects && std::strlen(dir) > MAX_INSTALL_DIRECTORY) {
        logLine(hwndLog,
                "The program directory is too long for the desktop objects: at most %d characters are supported.",
                MAX_INSTALL_DIRECTORY);
        return false;
    }
    if (!directoryFits(hwndLog, dir)) return false;
    CHAR prefix[TEXT_MAX];
    directoryPrefix(dir, prefix);
    CHAR objectsPrefix[TEXT_MAX];
    if (!installable(hwndLog, dir, prefix, objectsPrefix)) return false;
    if (!createDirectory(hwndLog, dir)) return false;
    addLine(hwndLog, "");

    if (!reader.open()) {
        addLine(hwndLog, "Unable to open installation data in Install.dat .");
        return false;
    }
    if (o.installProgram) {
        addLine(hwndLog, "Installing Orvendel:");
        if (!installList(hwndLog, reader, "[Orvendel]", prefix)) return false;
    }
    if (o.installDocumentation) {
        addLine(hwndLog, "Installing Orvendel documentation:");
        CHAR docDir[TEXT_MAX];
        format(docDir, "%sdoc", prefix);
        if (!createDirectory(hwndLog, docDir)) return false;
        if (!installList(hwndLog, reader, "[Doc]", prefix)) return false;
    }
    if (o.installNotifier) {
        addLine(hwndLog, "Installing Orvendel Birthday Notification:");
        if (!installList(hwndLog, reader, "[OVNotify]", prefix)) return false;
    }
    if (o.createObjects && !createDesktopObjects(hwndLog, &o, objectsPrefix, &reader)) return false;
    if (o.installProgram) {
        addLine(hwndLog, "Writing Orvendel profile entry in OS2.INI .");
        CHAR value[TEXT_MAX];
        profileValue(prefix, value);
        if (PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", value))
            addLine(hwndLog, "Orvendel profile successfully written.");
        else
            addLine(hwndLog, "Unable to update Orvendel profile.");
        addLine(hwndLog, "");
    }
    reader.close();
    addLine(hwndLog, "Installation complete.");
    return true;
}

// --- The removal script ------------------------------------------------------

// The first character that the command language gives a meaning of its own
// (redirection, pipes, command chaining, variables, escapes, wildcards, and
// the quote itself), or a control character: a directory whose name holds
// one cannot be named safely in the script. nullptr when there is none.
const CHAR* unsafeForScript(const CHAR* text) {
    for (const CHAR* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || std::strchr("\"%&|<>^*?", c) != nullptr) return p;
    }
    return nullptr;
}

// The character as a log line names it.
void describeCharacter(CHAR c, CHAR* out) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127)
        format(out, "the control character 0x%02X", byte);
    else
        format(out, "the character %c", c);
}

// A name as a command argument of the script: in double quotes when it holds
// a character that separates arguments.
bool scriptArgument(const CHAR* name, CHAR* out) {
    if (std::strpbrk(name, " \t;,=()") != nullptr) return format(out, "\"%s\"", name);
    return format(out, "%s", name);
}

// The prefix of a fully qualified name: the name and a backslash, or the
// drive's root itself.
void fullPrefix(const CHAR* full, CHAR* prefix) {
    size_t length = std::strlen(full);
    if (length > 0 && isSeparator(full[length - 1]))
        format(prefix, "%s", full);
    else
        format(prefix, "%s\\", full);
}

enum FullNaming { FullName, FullNameTooLong, FullNameUnknown };

// The program directory's fully qualified name, taken from its prefix (so
// that "C:\" is the drive's root, as the prefix makes it): the name the
// removal script and the desktop objects give it, which means the same
// folder wherever the script or the installer later runs.
FullNaming fullDirectory(const CHAR* prefix, CHAR* full) {
    APIRET rc = DosQueryPathInfo(prefix, FIL_QUERYFULLNAME, full, TEXT_MAX);
    if (rc == NO_ERROR) return FullName;
    return rc == ERROR_BUFFER_OVERFLOW ? FullNameTooLong : FullNameUnknown;
}

// Lines 7 to 9 and 16 of the script: deleting the installer, removing the
// program directory and deleting the script.
struct ScriptLines {
    CHAR deleteInstaller[TEXT_MAX];
    CHAR echoDirectory[TEXT_MAX];
    CHAR removeDirectory[TEXT_MAX];
    CHAR deleteScript[TEXT_MAX];
};

enum ScriptNaming { NamedWhole, NameTooLong, NameUnsafe };

// The lines for the directory's full name; *unsafe gets the character that
// the script cannot name.
ScriptNaming buildScriptLines(const CHAR* full, ScriptLines* lines, CHAR* unsafe) {
    if (const CHAR* bad = unsafeForScript(full)) {
        *unsafe = *bad;
        return NameUnsafe;
    }
    CHAR dir[TEXT_MAX], prefix[TEXT_MAX], installer[TEXT_MAX], installerArg[TEXT_MAX], dirArg[TEXT_MAX];
    format(dir, "%s", full);
    fullPrefix(dir, prefix);
    bool whole = format(installer, "%sInstall.exe", prefix) && scriptArgument(installer, installerArg) &&
                 scriptArgument(dir, dirArg) && format(lines->deleteInstaller, "DEL %s", installerArg) &&
                 format(lines->echoDirectory, "ECHO Removing directory %s:", prefix) &&
                 format(lines->removeDirectory, "RD %s", dirArg) &&
                 format(lines->deleteScript, "DEL %s", removalScriptName);
    return whole ? NamedWhole : NameTooLong;
}

// The installation refuses, before anything is made, a program directory
// that the uninstallation could not remove: one whose full name the removal
// script cannot name, or, with the desktop objects, one that their setup
// strings cannot carry (";" separates their keys). objectsPrefix gets the
// prefix the objects hold: the directory as typed when it is fully
// qualified, otherwise its full name, so that the installer object always
// hands the installer the very directory installed. false after a refusal,
// which is logged.
bool installable(HWND hwndLog, const CHAR* dir, const CHAR* prefix, CHAR* objectsPrefix) {
    format(objectsPrefix, "%s", prefix);
    CHAR full[TEXT_MAX];
    switch (fullDirectory(prefix, full)) {
        case FullName:
            break;
        case FullNameTooLong:
            logLine(hwndLog,
                    "Unable to install into %s : its full name is too long for the removal script RemoveOV.cmd . "
                    "Nothing was installed.",
                    dir);
            return false;
        case FullNameUnknown:
            // An unknown drive: making the directory fails and tells why.
            return true;
    }
    ScriptLines lines;
    CHAR unsafe = 0;
    CHAR character[64];
    switch (buildScriptLines(full, &lines, &unsafe)) {
        case NamedWhole:
            break;
        case NameTooLong:
            logLine(hwndLog,
                    "Unable to install into %s : its full name is too long for the removal script RemoveOV.cmd . "
                    "Nothing was installed.",
                    dir);
            return false;
        case NameUnsafe:
            describeCharacter(unsafe, character);
            logLine(hwndLog,
                    "Unable to install into %s : its full name holds %s, which the removal script RemoveOV.cmd "
                    "cannot name safely. Nothing was installed.",
                    dir, character);
            return false;
    }
    if (!installOptions.createObjects) return true;
    bool qualified = std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':' && isSeparator(dir[2]);
    if (!qualified) fullPrefix(full, objectsPrefix);
    if (const CHAR* bad = std::strchr(objectsPrefix, ';')) {
        describeCharacter(*bad, character);
        logLine(hwndLog,
                "Unable to install into %s : its name holds %s, which the desktop objects cannot carry. Nothing was "
                "installed.",
                dir, character);
        return false;
    }
    if (std::strlen(objectsPrefix) > MAX_INSTALL_DIRECTORY + 1) {
        logLine(hwndLog,
                "The program directory is too long for the desktop objects: at most %d characters are supported.",
                MAX_INSTALL_DIRECTORY);
        return false;
    }
    return true;
}

// Where the removal script goes: into the root directory of the current
// drive when that is the user's own place, otherwise (a suite run from drive
// Z:, the host's root, for one) into the root of C:, the home folder.
void chooseScriptLocation() {
    format(removalScriptName, "%s", os2UserOwnsDriveRoot(0) ? "\\RemoveOV.cmd" : "C:\\RemoveOV.cmd");
}

// Whether the script can be written where it goes, tried before anything is
// removed. An earlier script stays as it is; a file made for the test goes.
bool scriptCanBeWritten() {
    std::FILE* earlier = os2Fopen(removalScriptName, "rb");
    if (earlier != nullptr) std::fclose(earlier);
    std::FILE* script = os2Fopen(removalScriptName, "ab");
    if (script == nullptr) return false;
    bool closed = std::fclose(script) == 0;
    if (earlier == nullptr) DosDelete(removalScriptName);
    return closed;
}

// Writes the removal script where chooseScriptLocation put it, replacing
// any earlier one. Lines end in CR LF.
bool writeRemovalScript(const ScriptLines& named) {
    const char* const blankLine = "ECHO \xFF";  // 0xFF shows as a blank in code page 437
    const char* const lines[] = {
        "@ECHO OFF",
        "CD \\",
        "ECHO The remaining files in your Orvendel installation will now be removed.",
        "PAUSE",
        blankLine,
        "ECHO Deleting Install.exe:",
        named.deleteInstaller,
        named.echoDirectory,
        named.removeDirectory,
        blankLine,
        blankLine,
        "ECHO Thank you for trying Orvendel!",
        blankLine,
        blankLine,
        "ECHO A SYS1816 error follows; this is normal.",
        named.deleteScript,
    };
    std::FILE* script = os2Fopen(removalScriptName, "wb");
    if (script == nullptr) return false;
    for (const char* line : lines)
        std::fprintf(script, "%s\r\n", line);
    bool written = !std::ferror(script);
    return std::fclose(script) == 0 && written;
}

// --- The uninstallation -------------------------------------------------------

// Deletes one file of the program directory. A file that is not there,
// also because a directory on its way is gone (the "doc" directory after an
// earlier uninstallation, or the whole program directory), leaves no line.
void deleteFile(HWND hwndLog, const CHAR* prefix, PCSZ name) {
    CHAR path[TEXT_MAX];
    format(path, "%s%s", prefix, name);
    APIRET rc = DosDelete(path);
    if (rc == NO_ERROR)
        logLine(hwndLog, "Deleted %s%s .", prefix, name);
    else if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND)
        logLine(hwndLog, "Unable to delete %s%s .", prefix, name);
}

// Runs the uninstallation up to the written script; false on failure.
bool uninstall(HWND hwndLog, InstallDataReader& reader) {
    CHAR dir[TEXT_MAX];
    trimmedDirectory(dir);
    if (dir[0] == '\0') {
        addLine(hwndLog, "No destination directory specified.");
        return false;
    }
    if (!directoryFits(hwndLog, dir)) return false;
    CHAR prefix[TEXT_MAX];
    directoryPrefix(dir, prefix);
    // The script is named and its place tried before anything is removed: a
    // directory that it cannot name exactly is left alone, and no
    // uninstallation ends half-done for want of its script.
    chooseScriptLocation();
    CHAR full[TEXT_MAX];
    FullNaming naming = fullDirectory(prefix, full);
    // On a drive that is not mapped, there is nothing to remove.
    if (naming == FullNameUnknown) format(full, "%s", dir);
    ScriptLines scriptLines;
    CHAR unsafe = 0;
    CHAR character[64];
    switch (naming == FullNameTooLong ? NameTooLong : buildScriptLines(full, &scriptLines, &unsafe)) {
        case NamedWhole:
            break;
        case NameTooLong:
            logLine(hwndLog, "Unable to uninstall from %s : its full name is too long for %s . Nothing was removed.",
                    dir, removalScriptName);
            return false;
        case NameUnsafe:
            describeCharacter(unsafe, character);
            logLine(hwndLog,
                    "Unable to uninstall from %s : its full name holds %s, which %s cannot name safely. Nothing was "
                    "removed.",
                    dir, character, removalScriptName);
            return false;
    }
    if (!scriptCanBeWritten()) {
        logLine(hwndLog, "Unable to create %s . Nothing was removed.", removalScriptName);
        return false;
    }
    logLine(hwndLog, "Removing files from directory %s :", dir);

    if (!reader.open()) {
        addLine(hwndLog, "Unable to open installation data in Install.dat .");
        return false;
    }
    if (!reader.findSection("[Files]")) {
        addLine(hwndLog, "Unable to find [Orvendel] files in Install.dat .");
        return false;
    }
    while (PCSZ entry = reader.nextEntry(InstallDataReader::FilesList)) {
        if (entryLeavesDirectory(entry))
            logOutsideEntry(hwndLog, entry);
        else
            deleteFile(hwndLog, prefix, entry);
    }
    reader.close();
    deleteFile(hwndLog, prefix, "Install.dat");

    CHAR docDir[TEXT_MAX];
    format(docDir, "%sdoc", prefix);
    APIRET rc = DosDeleteDir(docDir);
    if (rc == NO_ERROR)
        logLine(hwndLog, "Removed directory %sdoc .", prefix);
    else if (rc != ERROR_PATH_NOT_FOUND)
        logLine(hwndLog, "Unable to remove directory %sdoc .", prefix);

    addLine(hwndLog, "");
    removeDesktopObjects(hwndLog);
    addLine(hwndLog, "");

    addLine(hwndLog, "Deleting OS2.INI profiles:");
    static const char* const profiles[][2] = {
        {"Orvendel", "Deleted OS2.INI Orvendel profile."},
        {"OVMail", "Deleted OS2.INI Orvendel Mailer profile."},
        {"OVNotify", "Deleted OS2.INI Orvendel Birthday Notification profile."},
    };
    for (const auto& profile : profiles)
        if (PrfWriteProfileData(HINI_USERPROFILE, profile[0], nullptr, nullptr, 0)) addLine(hwndLog, profile[1]);
    addLine(hwndLog, "");

    logLine(hwndLog, "Writing %s :", removalScriptName);
    if (!writeRemovalScript(scriptLines)) {
        logLine(hwndLog, "Unable to create %s .", removalScriptName);
        return false;
    }
    logLine(hwndLog, "%s successfully written.", removalScriptName);
    addLine(hwndLog, "");
    addLine(hwndLog, "Uninstall complete.");
    return true;
}

}  // namespace

BOOL entryLeavesDirectory(PCSZ entry) {
    if (isSeparator(entry[0]) || (entry[0] != '\0' && entry[1] == ':')) return TRUE;
    const CHAR* part = entry;
    while (true) {
        size_t length = std::strcspn(part, "\\/");
        if (length == 2 && part[0] == '.' && part[1] == '.') return TRUE;
        if (part[length] == '\0') return FALSE;
        part += length + 1;
    }
}

void runInstallation(HWND hwndLog) {
    if (stringMessageBox(HWND_DESKTOP, hwndLog, IDS_CONFIRMINSTALL, INSTALL_TITLE,
                         MB_OKCANCEL | MB_INFORMATION | MB_MOVEABLE) != MBID_OK)
        return;
    addLine(hwndLog, "Starting Orvendel installation...");
    addLine(hwndLog, "");
    const InstallOptions& o = installOptions;
    if (!o.installProgram && !o.installDocumentation && !o.installNotifier && !o.createObjects) {
        addLine(hwndLog, "Nothing to do!");
        offerReadme(hwndLog);
        return;
    }
    InstallDataReader reader;
    if (!install(hwndLog, reader)) {
        addLine(hwndLog, "");
        reader.close();
        addLine(hwndLog, "Installation failed.");
        return;
    }
    offerReadme(hwndLog);
}

void runUninstallation(HWND hwndLog) {
    if (stringMessageBox(HWND_DESKTOP, hwndLog, IDS_CONFIRMUNINSTALL, INSTALL_TITLE,
                         MB_YESNO | MB_INFORMATION | MB_MOVEABLE) != MBID_YES)
        return;
    addLine(hwndLog, "Starting Orvendel uninstall...");
    addLine(hwndLog, "");
    InstallDataReader reader;
    if (!uninstall(hwndLog, reader)) {
        addLine(hwndLog, "");
        reader.close();
        addLine(hwndLog, "Uninstall failed.");
        return;
    }
    if (stringMessageBox(HWND_DESKTOP, hwndLog, IDS_SHUTDOWN, INSTALL_TITLE,
                         MB_OKCANCEL | MB_INFORMATION | MB_MOVEABLE) == MBID_OK) {
        HWND hwndMain = WinQueryWindow(hwndLog, QW_OWNER);
        WinDismissDlg(hwndLog, 0);
        // The main window is a frame; UM_STARTSCRIPT is handled by its
        // client's procedure.
        HWND hwndClient = WinWindowFromID(hwndMain, FID_CLIENT);
        WinPostMsg(hwndClient != NULLHANDLE ? hwndClient : hwndMain, UM_STARTSCRIPT, MPVOID, MPVOID);
    } else {
        ULONG text = removalScriptName[0] == '\\' ? IDS_RUNSCRIPT : IDS_RUNSCRIPTHOME;
        stringMessageBox(HWND_DESKTOP, hwndLog, text, INSTALL_TITLE, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    }
}

MRESULT readmeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            PCSZ name = static_cast<PCSZ>(PVOIDFROMMP(mp2));
            if (name == nullptr) name = "";
            std::FILE* file = os2Fopen(name, "r");
            if (file != nullptr) {
                WinSendDlgItemMsg(hwnd, IDM_README, MLM_DISABLEREFRESH, MPVOID, MPVOID);
                // Pieces of at most 95 characters, each up to and including
                // a line end, appended at the cursor in file order.
                CHAR piece[96];
                while (std::fgets(piece, sizeof piece, file) != nullptr)
                    WinSendDlgItemMsg(hwnd, IDM_README, MLM_INSERT, MPFROMP(piece), MPVOID);
                std::fclose(file);
                WinSendDlgItemMsg(hwnd, IDM_README, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
                WinSendDlgItemMsg(hwnd, IDM_README, MLM_ENABLEREFRESH, MPVOID, MPVOID);
            } else {
                CHAR text[TEXT_MAX];
                format(text, "(Unable to open %.*s .)", static_cast<int>(TEXT_MAX - 20), name);
                WinSetDlgItemText(hwnd, IDM_README, text);
            }
            return MRFROMLONG(0);
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDB_README_CLOSE) WinDismissDlg(hwnd, 0);
            return MRFROMLONG(0);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
