// The installation procedure.
//
// It reads "Install.dat" forward once, reports every step as one log line
// and stops at the first error; nothing done before an error is undone.
// What the uninstallation could not remove is refused before anything is
// made.

#include "Installation.h"

#include <cctype>
#include <cstring>

#include "DesktopObjects.h"
#include "Install.h"
#include "InstallData.h"
#include "InstallLog.h"
#include "InstallOptions.h"
#include "ProgramDirectory.h"
#include "ReadmeViewer.h"
#include "RemovalScript.h"
#include "os2dos.h"
#include "os2prf.h"
#include "os2report.h"

namespace {

// Creates a directory and logs the outcome; false when it neither exists nor
// could be made.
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

// Copies every entry of the current list into the program directory and
// ends the list with an empty line; false after a failed copy.
bool copyList(HWND hwndLog, InstallDataReader& reader, const CHAR* prefix) {
    while (PCSZ entry = reader.nextEntry(InstallDataReader::InstallList)) {
        if (entryLeavesDirectory(entry)) {
            logOutsideEntry(hwndLog, entry);
            continue;
        }
        CHAR target[TEXT_MAX];
        formatText(target, "%s%s", prefix, entry);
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
    formatText(value, "%s", prefix);
    size_t length = std::strlen(value);
    if (length > 1 && value[length - 2] != ':') value[length - 1] = '\0';
}

void offerReadme(HWND hwndLog) {
    if (stringMessageBox(HWND_DESKTOP, hwndLog, IDS_VIEWREADME, INSTALL_TITLE,
                         MB_YESNO | MB_INFORMATION | MB_MOVEABLE) == MBID_YES)
        WinDlgBox(HWND_DESKTOP, hwndLog, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
}

void logTooLongForScript(HWND hwndLog, const CHAR* dir) {
    logLine(hwndLog,
            "Unable to install into %s : its full name is too long for the removal script RemoveOV.cmd . "
            "Nothing was installed.",
            dir);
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
    formatText(objectsPrefix, "%s", prefix);
    CHAR full[TEXT_MAX];
    switch (fullDirectory(prefix, full)) {
        case FullName:
            break;
        case FullNameTooLong:
            logTooLongForScript(hwndLog, dir);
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
            logTooLongForScript(hwndLog, dir);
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
        formatText(docDir, "%sdoc", prefix);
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

}  // namespace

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
