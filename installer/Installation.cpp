// The installation procedure.
//
// It reads "Install.dat" forward, reports every step as one log line and
// stops at the first error; nothing done before an error is undone. Refused
// before anything is made: a program directory that the uninstallation could
// not remove, the home folder itself, the root folder and the folder the
// installation copies from, and a directory holding a file that the copies
// would replace and that no earlier installation wrote (or that changed
// since). Every copy is recorded in the program directory's InstallRecord
// before it is made.

#include "Installation.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "DesktopObjects.h"
#include "InstallData.h"
#include "InstallLog.h"
#include "InstallOptions.h"
#include "InstallRecord.h"
#include "InstallSetup.h"
#include "ProgramDirectory.h"
#include "ReadmeViewer.h"
#include "RemovalScript.h"
#include "os2dos.h"
#include "os2prf.h"
#include "os2report.h"

namespace {

// Whether a file, not a folder, stands at the name.
bool isFile(const CHAR* name) {
    FILESTATUS3 status;
    return DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
           (status.attrFile & FILE_DIRECTORY) == 0;
}

// Creates a directory and logs the outcome; false when it neither exists nor
// could be made. What a copy that was killed midway left in an existing one
// goes (the suite's own temporary files), each with a line. prefix names
// the directory in those lines: it ends in a separator.
bool createDirectory(HWND hwndLog, const CHAR* dir, const CHAR* prefix) {
    APIRET rc = DosCreateDir(dir, nullptr);
    if (rc == NO_ERROR) {
        logLine(hwndLog, "Created directory %s .", dir);
    } else if (rc == ERROR_ACCESS_DENIED && isFile(dir)) {
        logLine(hwndLog, "Unable to create directory %s : a file of that name exists.", dir);
        return false;
    } else if (rc == ERROR_ACCESS_DENIED) {
        logLine(hwndLog, "Installing to existing directory %s .", dir);
        for (const std::string& leftover : os2DeleteCopyLeftovers(prefix))
            logLine(hwndLog, "Deleted %s%s .", prefix, leftover.c_str());
    } else {
        logLine(hwndLog, "Unable to create directory %s , error SYS%04lu.", dir, static_cast<unsigned long>(rc));
        return false;
    }
    return true;
}

void logRecordError(HWND hwndLog, const CHAR* prefix) {
    logLine(hwndLog, "Unable to write the installation record %s%s , error SYS%04lu.", prefix, InstallRecord::fileName,
            static_cast<unsigned long>(os2ErrorFromErrno(errno)));
}

// Copies one entry into the program directory, recording it first; false
// after a failure, which is logged.
bool copyEntry(HWND hwndLog, InstallRecord& record, PCSZ entry, const CHAR* prefix) {
    CHAR target[textMax];
    formatText(target, "%s%s", prefix, entry);
    // Recorded before it is copied, so that a copy killed midway leaves a
    // record of what it may have written. A source that cannot be read
    // here is left to the copy to report, and recorded after it.
    FileDigest digest;
    bool recorded = digestFile(entry, &digest);
    if (recorded && !record.add(entry, digest)) {
        logRecordError(hwndLog, prefix);
        return false;
    }
    APIRET rc = DosCopy(entry, target, DCPY_EXISTING);
    if (rc != NO_ERROR) {
        logLine(hwndLog, "Error copying %s to %s%s , error SYS%04lu.", entry, prefix, entry,
                static_cast<unsigned long>(rc));
        return false;
    }
    if (!recorded && digestFile(target, &digest) && !record.add(entry, digest)) {
        logRecordError(hwndLog, prefix);
        return false;
    }
    logLine(hwndLog, "Copied %s to %s%s .", entry, prefix, entry);
    return true;
}

// Copies every entry of the current list into the program directory and
// ends the list with an empty line; false after a failed copy.
bool copyList(HWND hwndLog, InstallDataReader& reader, InstallRecord& record, const CHAR* prefix) {
    while (PCSZ entry = reader.nextEntry(InstallDataReader::InstallList)) {
        if (entryLeavesDirectory(entry)) {
            logOutsideEntry(hwndLog, entry);
            continue;
        }
        if (!copyEntry(hwndLog, record, entry, prefix)) return false;
    }
    addLine(hwndLog, "");
    return true;
}

// Finds the section and copies its list; false on a missing section or a
// failed copy, both logged.
bool installList(HWND hwndLog, InstallDataReader& reader, InstallRecord& record, PCSZ header, const CHAR* prefix) {
    if (!reader.findSection(header)) {
        logLine(hwndLog, "Unable to find %s files in Install.dat .", header);
        return false;
    }
    return copyList(hwndLog, reader, record, prefix);
}

// The lists the options select, in the order the installation reads them.
struct SelectedList {
    LONG InstallOptions::*option;
    PCSZ header;
};
const SelectedList selectedLists[] = {
    {&InstallOptions::installProgram, "[Orvendel]"},
    {&InstallOptions::installDocumentation, "[Doc]"},
    {&InstallOptions::installNotifier, "[OVNotify]"},
};

// Names in the log a file that the installation would replace and must
// not; false for a file it may replace.
bool logForeignFile(HWND hwndLog, const InstallRecord& record, const CHAR* prefix, PCSZ entry) {
    switch (record.state(entry)) {
        case InstallRecord::Absent:
        case InstallRecord::Folder:
        case InstallRecord::Written:
            return false;
        case InstallRecord::Changed:
            logLine(hwndLog,
                    "The installation would replace %s%s , which changed after an earlier installation wrote it.",
                    prefix, entry);
            return true;
        case InstallRecord::NotWritten:
            break;
    }
    logLine(hwndLog, "The installation would replace %s%s , which no earlier installation of Orvendel wrote.", prefix,
            entry);
    return true;
}

// Before anything is made: every file of the selected lists that stands in
// the program directory must be one an earlier installation wrote and
// nobody changed since, and a file of the record's name must be a record.
// Each one that is not is named; false when there is any. The lists are
// read from a reader of their own, as the copies will read them; a data
// file that cannot be opened, or a missing section, is left to the copies
// to report (the lists before it are checked).
bool targetsAreOurs(HWND hwndLog, const InstallRecord& record, const CHAR* dir, const CHAR* prefix) {
    bool foreign = false;
    if (record.kind() == InstallRecord::NotARecord) {
        logLine(hwndLog, "The installation would replace %s%s , which no earlier installation of Orvendel wrote.",
                prefix, InstallRecord::fileName);
        foreign = true;
    }
    InstallDataReader reader;
    if (reader.open()) {
        for (const SelectedList& list : selectedLists) {
            if (!(installOptions.*list.option)) continue;
            if (!reader.findSection(list.header)) break;
            while (PCSZ entry = reader.nextEntry(InstallDataReader::InstallList))
                if (!entryLeavesDirectory(entry) && logForeignFile(hwndLog, record, prefix, entry)) foreign = true;
        }
    }
    if (foreign)
        logLine(hwndLog,
                "Unable to install into %s : it holds files of yours that the installation would replace. Nothing was "
                "installed.",
                dir);
    return !foreign;
}

// The folders that are never a program directory: the home folder itself,
// the root folder, and the folder the installation copies from. false
// after a refusal, which is logged with the folder's full name.
bool mayBeProgramDirectory(HWND hwndLog, const CHAR* prefix) {
    ULONG role = os2QueryFolderRole(prefix);
    if (role == OS2_FOLDER_OTHER) return true;
    CHAR full[textMax];
    if (fullDirectory(prefix, full) != FullName) formatText(full, "%s", prefix);
    if (role == OS2_FOLDER_CURRENT) {
        logLine(hwndLog,
                "Unable to install into %s : it is the folder the installation copies from. Nothing was "
                "installed.",
                full);
        return false;
    }
    logLine(hwndLog,
            "Unable to install into %s : it is %s. Choose a folder of Orvendel's own, such as C:\\Orvendel . Nothing "
            "was installed.",
            full, role == OS2_FOLDER_HOME ? "your home folder" : "the root folder");
    return false;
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
    CHAR full[textMax];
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
    CHAR dir[textMax];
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
    CHAR prefix[textMax];
    directoryPrefix(dir, prefix);
    CHAR objectsPrefix[textMax];
    if (!installable(hwndLog, dir, prefix, objectsPrefix)) return false;
    if (!mayBeProgramDirectory(hwndLog, prefix)) return false;
    InstallRecord record;
    record.load(prefix);
    if (!targetsAreOurs(hwndLog, record, dir, prefix)) return false;
    if (!createDirectory(hwndLog, dir, prefix)) return false;
    addLine(hwndLog, "");

    if (!reader.open()) {
        addLine(hwndLog, "Unable to open installation data in Install.dat .");
        return false;
    }
    if (o.installProgram) {
        addLine(hwndLog, "Installing Orvendel:");
        if (!installList(hwndLog, reader, record, "[Orvendel]", prefix)) return false;
    }
    if (o.installDocumentation) {
        addLine(hwndLog, "Installing Orvendel documentation:");
        CHAR docDir[textMax], docPrefix[textMax];
        formatText(docDir, "%sdoc", prefix);
        formatText(docPrefix, "%sdoc\\", prefix);
        if (!createDirectory(hwndLog, docDir, docPrefix)) return false;
        if (!installList(hwndLog, reader, record, "[Doc]", prefix)) return false;
    }
    if (o.installNotifier) {
        addLine(hwndLog, "Installing Orvendel Birthday Notification:");
        if (!installList(hwndLog, reader, record, "[OVNotify]", prefix)) return false;
    }
    if (o.createObjects && !createDesktopObjects(hwndLog, &o, objectsPrefix, &reader)) return false;
    if (o.installProgram) {
        addLine(hwndLog, "Writing Orvendel profile entry in OS2.INI .");
        CHAR value[textMax];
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
