// The uninstallation procedure.
//
// It reads the "[Files]" list of "Install.dat", reports every step as one
// log line and goes on past every error it can. The removal script is named
// and its place tried before anything is removed. Of the listed files it
// deletes only those that the program directory's InstallRecord holds and
// that nobody changed since; the others stay, each named in the log.

#include "Uninstallation.h"

#include <string>

#include "DesktopObjects.h"
#include "InstallData.h"
#include "InstallLog.h"
#include "InstallRecord.h"
#include "InstallSetup.h"
#include "ProgramDirectory.h"
#include "RemovalScript.h"
#include "os2dos.h"
#include "os2prf.h"
#include "os2report.h"

namespace {

// Deletes one file of the program directory. A file that is not there,
// also because a directory on its way is gone (the "doc" directory after an
// earlier uninstallation, or the whole program directory), leaves no line.
void deleteFile(HWND hwndLog, const CHAR* prefix, PCSZ name) {
    CHAR path[textMax];
    formatText(path, "%s%s", prefix, name);
    APIRET rc = DosDelete(path);
    if (rc == NO_ERROR)
        logLine(hwndLog, "Deleted %s%s .", prefix, name);
    else if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND)
        logLine(hwndLog, "Unable to delete %s%s .", prefix, name);
}

// Deletes one file of the program directory when the installations wrote
// it and nobody changed it since; otherwise keeps it and says so.
void removeFile(HWND hwndLog, const InstallRecord& record, const CHAR* prefix, PCSZ name) {
    switch (record.state(name)) {
        case InstallRecord::Absent:
            break;
        case InstallRecord::Folder:  // which DosDelete refuses, and the log says
        case InstallRecord::Written:
            deleteFile(hwndLog, prefix, name);
            break;
        case InstallRecord::Changed:
            logLine(hwndLog, "Kept %s%s : it changed after the installation wrote it.", prefix, name);
            break;
        case InstallRecord::NotWritten:
            logLine(hwndLog, "Kept %s%s : no installation of Orvendel wrote it.", prefix, name);
            break;
    }
}

// Deletes what copies that were killed midway left in the directory that
// the prefix names (the suite's own temporary files).
void deleteLeftovers(HWND hwndLog, const CHAR* prefix) {
    for (const std::string& leftover : os2DeleteCopyLeftovers(prefix))
        logLine(hwndLog, "Deleted %s%s .", prefix, leftover.c_str());
}

// Names the removal script's lines for the program directory; false after
// a refusal, which is logged: a directory that the script cannot name
// exactly is left alone.
bool nameScriptLines(HWND hwndLog, const CHAR* dir, const CHAR* prefix, ScriptLines* scriptLines) {
    CHAR full[textMax];
    FullNaming naming = fullDirectory(prefix, full);
    // On a drive that is not mapped, there is nothing to remove.
    if (naming == FullNameUnknown) formatText(full, "%s", dir);
    CHAR unsafe = 0;
    CHAR character[64];
    switch (naming == FullNameTooLong ? NameTooLong : buildScriptLines(full, scriptLines, &unsafe)) {
        case NamedWhole:
            return true;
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
    return false;
}

// Runs the uninstallation up to the written script; false on failure.
bool uninstall(HWND hwndLog, InstallDataReader& reader) {
    CHAR dir[textMax];
    trimmedDirectory(dir);
    if (dir[0] == '\0') {
        addLine(hwndLog, "No destination directory specified.");
        return false;
    }
    if (!directoryFits(hwndLog, dir)) return false;
    CHAR prefix[textMax];
    directoryPrefix(dir, prefix);
    // The script is named and its place tried before anything is removed,
    // so that no uninstallation ends half-done for want of its script.
    chooseScriptLocation();
    ScriptLines scriptLines;
    if (!nameScriptLines(hwndLog, dir, prefix, &scriptLines)) return false;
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
    InstallRecord record;
    record.load(prefix);
    while (PCSZ entry = reader.nextEntry(InstallDataReader::FilesList)) {
        if (entryLeavesDirectory(entry))
            logOutsideEntry(hwndLog, entry);
        else
            removeFile(hwndLog, record, prefix, entry);
    }
    reader.close();
    removeFile(hwndLog, record, prefix, "Install.dat");
    // The record goes with the installation; a file of its name that is no
    // record is the user's and stays.
    if (record.kind() == InstallRecord::Record) {
        CHAR recordFile[textMax];
        formatText(recordFile, "%s%s", prefix, InstallRecord::fileName);
        APIRET rc = DosDelete(recordFile);
        if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND) logLine(hwndLog, "Unable to delete %s .", recordFile);
    }

    CHAR docDir[textMax], docPrefix[textMax];
    formatText(docDir, "%sdoc", prefix);
    formatText(docPrefix, "%sdoc\\", prefix);
    deleteLeftovers(hwndLog, docPrefix);
    deleteLeftovers(hwndLog, prefix);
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
