// The main window's action bar (see ListCommands.h).

#include "ListCommands.h"

#include <string>
#include <vector>

#include "AddressBook.h"
#include "Dialogs.h"
#include "ImportDialog.h"
#include "MainWindow.h"
#include "OVNotifySetup.h"
#include "PersonDialog.h"
#include "os2dos.h"
#include "os2host.h"
#include "os2instance.h"
#include "ovversion.h"

namespace {

// How long the calendar's writer may take.
const int EXPORT_TIMEOUT_MS = 60000;

// The client's parent is the frame, which owns the file dialogs and dialog boxes opened here.
HWND frameOf(HWND hwnd) {
    return WinQueryWindow(hwnd, QW_PARENT);
}

// The list's file as the address book's writer names it: a host path.
std::string listFile() {
    return os2HostPath(mainWindow.path);
}

// The folder of the list's file as an OS/2 name, where the file dialogs
// start, with a backslash at its end.
std::string listFolder() {
    std::string name = os2NameOfHostPath(listFile());
    // With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the name becomes
    // empty; "C:\LISTS\family.ov" gives "C:\LISTS\".
    name.erase(name.find_last_of('\\') + 1);
    return name;
}

std::string personName(const BirthdayEntry& entry) {
    // The name field need not end in a null when it is full, so its length is bounded by the
    // array's size.
    return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

// A person of the list named for the writer: by name and birthday.
ovdb::PersonQuery queryOf(const BirthdayEntry& entry) {
    ovdb::PersonQuery query;
    query.name = personName(entry);
    query.byBirthday = true;
    query.birthday = entry.dayNumber;
    return query;
}

void openList(HWND hwnd) {
    std::string chosen;
    if (!chooseFile(frameOf(hwnd), FDS_OPEN_DIALOG, IDS_OPENTITLE, "Birthday lists", listFolder() + "*.ov", &chosen))
        return;
    // The path is copied because, on success, switchBirthdayList points mainWindow.path at
    // openedPath instead.
    const std::string previous = mainWindow.path;
    switch (WinClaimInstance(NOTIFY_PROGRAM, chosen.c_str(), TRUE)) {
        case INSTANCE_RUNNING:
            return;  // its notifier shows it now
        case INSTANCE_OWNED:
            // On success this window now follows the chosen file; on failure the claim call is
            // repeated for the previous path with FALSE before the error box.
            if (switchBirthdayList(hwnd, chosen)) return;
            WinClaimInstance(NOTIFY_PROGRAM, previous.c_str(), FALSE);
            break;
    }
    // Reached when the switch failed or the claim result is neither INSTANCE_RUNNING nor
    // INSTANCE_OWNED.
    stringBox(hwnd, MB_OK | MB_ERROR, IDS_OPENFAILED, chosen.c_str());
}

void importContacts(HWND hwnd) {
    std::string chosen;
    // Unlike Open, this dialog starts at the root of drive C, not in the list's folder.
    if (!chooseFile(frameOf(hwnd), FDS_OPEN_DIALOG, IDS_IMPORTTITLE, "Contacts files", "C:\\*.vcf;*.csv", &chosen))
        return;
    ImportDialogData data;
    data.list = listFile();
    data.source = os2HostPath(chosen.c_str());
    data.shown = data.source;
    WinDlgBox(HWND_DESKTOP, frameOf(hwnd), importDialogProc, NULLHANDLE, DLG_IMPORT, &data);
    // The list is read again only when people were added, whichever button closed the dialog.
    if (data.added > 0) refreshBirthdayList(hwnd);
}

// The calendar is written by ovdb, the suite's tool beside the notifier,
// so that it is the very calendar `ovdb export` writes.
void exportCalendar(HWND hwnd) {
    std::string chosen;
    if (!chooseFile(frameOf(hwnd), FDS_SAVEAS_DIALOG, IDS_EXPORTTITLE, "Calendars", "C:\\birthdays.ics", &chosen))
        return;
    const std::string tool = suiteProgram("ovdb");
    // -1 stands for a missing tool, so that case shows the same failure box as a nonzero exit
    // status.
    const int status = tool.empty() ? -1
                                    : os2host::runQuiet({os2HostPath(tool.c_str()), "export", listFile(),
                                                         os2HostPath(chosen.c_str())},
                                                        EXPORT_TIMEOUT_MS);
    if (status == 0)
        stringBox(hwnd, MB_OK | MB_INFORMATION, IDS_EXPORTDONE, static_cast<int>(mainWindow.count), chosen.c_str());
    else
        stringBox(hwnd, MB_OK | MB_ERROR, IDS_EXPORTFAILED, chosen.c_str());
}

void editPerson(HWND hwnd, bool adding) {
    PersonDialogData data;
    data.file = listFile();
    data.adding = adding;
    if (!adding) {
        const BirthdayEntry* entry = selectedEntry(hwnd);
        if (entry == nullptr) return;
        data.name = personName(*entry);
        data.dayNumber = entry->dayNumber;
        data.notify = entry->notify != 0;
    }
    // Any result other than 1 means nothing was saved, so the list and the toggled marks are left
    // alone.
    if (WinDlgBox(HWND_DESKTOP, frameOf(hwnd), personDialogProc, NULLHANDLE, DLG_PERSON, &data) != 1) return;
    // The person's mark is the one saved now.
    if (!adding) forgetToggledMark(data.name, data.dayNumber);
    forgetToggledMark(data.savedName, data.savedDayNumber);
    // The list is read again and the saved person is selected by saved name and birthday.
    refreshBirthdayList(hwnd, data.savedName, data.savedDayNumber);
}

void removePerson(HWND hwnd) {
    const BirthdayEntry* entry = selectedEntry(hwnd);
    if (entry == nullptr) return;
    // The list may be read anew while the box is up: the person is kept.
    const ovdb::PersonQuery person = queryOf(*entry);
    const std::string& name = person.name;
    // The name and day come from the copied query, not from entry, because entry points into
    // mainWindow.list, which readList frees when it replaces the list.
    const DayNumber dayNumber = person.birthday;
    // MB_DEFBUTTON2 makes No the default answer.
    if (stringBox(hwnd, MB_YESNO | MB_QUERY | MB_DEFBUTTON2, IDS_REMOVEASK, name.c_str()) != MBID_YES) return;
    ovdb::ChangeResult result;
    std::string error;
    // When the write fails, the toggled mark and the list are kept as they are.
    if (!ovdb::removePerson(listFile(), person, &result, &error)) {
        stringBox(hwnd, MB_OK | MB_ERROR, IDS_NOTSAVED, error.c_str());
        return;
    }
    forgetToggledMark(name, dayNumber);
    refreshBirthdayList(hwnd);
}

// The person's mark, saved: the opposite of what the list shows.
void remindPerson(HWND hwnd) {
    const BirthdayEntry* entry = selectedEntry(hwnd);
    if (entry == nullptr) return;
    const std::string name = personName(*entry);
    const DayNumber dayNumber = entry->dayNumber;
    ovdb::PersonChange change;
    change.setNotify = true;
    // The new mark is the opposite of the one shown, which may be a toggled mark that the file
    // does not yet hold.
    change.notify = entry->notify == 0;
    ovdb::ChangeResult result;
    std::string error;
    if (!ovdb::setPerson(listFile(), queryOf(*entry), change, &result, &error)) {
        stringBox(hwnd, MB_OK | MB_ERROR, IDS_NOTSAVED, error.c_str());
        return;
    }
    // The file now holds the mark, so the toggled one is dropped and the file's mark counts on the
    // next read.
    forgetToggledMark(name, dayNumber);
    refreshBirthdayList(hwnd, name, dayNumber);
}

void showGuide(HWND hwnd) {
    const std::string guide = suiteDocument("Orvendel.html");
    // A missing document and one that fails to open both show the same box.
    if (guide.empty() || !openDocument(guide)) stringBox(hwnd, MB_OK | MB_INFORMATION, IDS_NOGUIDE);
}

}  // namespace

void initListMenu(HWND hwnd, USHORT idSubmenu, HWND hwndMenu) {
    // Only the Person submenu depends on the selection.
    if (idSubmenu != IDM_PERSON) return;
    const BirthdayEntry* entry = selectedEntry(hwnd);
    for (USHORT id : {IDM_EDIT, IDM_REMOVE, IDM_REMIND})
        WinEnableMenuItem(hwndMenu, id, entry != nullptr);
    // With no selection, the item is both disabled and unchecked.
    WinCheckMenuItem(hwndMenu, IDM_REMIND, entry != nullptr && entry->notify != 0);
}

void listCommand(HWND hwnd, USHORT id) {
    switch (id) {
        case IDM_OPEN:
            openList(hwnd);
            break;
        case IDM_IMPORT:
            importContacts(hwnd);
            break;
        case IDM_EXPORT:
            exportCalendar(hwnd);
            break;
        case IDM_EXIT:
            // Posted rather than sent, so the frame closes after this command's handling returns.
            WinPostMsg(frameOf(hwnd), WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
            break;
        case IDM_ADD:
            editPerson(hwnd, true);
            break;
        case IDM_EDIT:
            editPerson(hwnd, false);
            break;
        case IDM_REMOVE:
            removePerson(hwnd);
            break;
        case IDM_REMIND:
            remindPerson(hwnd);
            break;
        case IDM_GUIDE:
            showGuide(hwnd);
            break;
        case IDM_ABOUT:
            stringBox(hwnd, MB_OK | MB_INFORMATION, IDS_ABOUT, ovversion::number);
            break;
    }
}
