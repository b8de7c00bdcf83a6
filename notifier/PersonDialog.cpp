// The person dialog: the fields filled from the person, checked on ~Okay
// and saved through the address book's writer (AddressBook.h).

#include "PersonDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AddressBook.h"
#include "Dialogs.h"
#include "OVNotifySetup.h"

namespace {

// The longest texts the fields take: a name well past what a record holds
// (so that the dialog can say how much too long it is), a day, a year.
const int NAME_FIELD_LIMIT = 200;
const int DAY_FIELD_LIMIT = 2;
const int YEAR_FIELD_LIMIT = 5;

// Set by open from the creation parameter and read by save, which also writes the saved person
// back through it; while it is null, save does nothing.
PersonDialogData* data = nullptr;

bool isChecked(HWND hwnd, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

// The buffer holds the field's limit at up to four UTF-8 bytes a character, plus the terminator
// (801 bytes for the name), and is then cut to the length the query reports.
std::string fieldText(HWND hwnd, ULONG id, LONG limit) {
    std::string text(static_cast<size_t>(limit) * 4 + 1, '\0');
    text.resize(WinQueryDlgItemText(hwnd, id, static_cast<LONG>(text.size()), text.data()));
    return text;
}

// Blanks and tabs go from both ends; a text of only blanks and tabs gives an empty string.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A number of digits, with a minus sign where negative allows it; false for
// anything else.
bool numberOf(const std::string& text, bool negative, LONG* value) {
    const std::string t = trimmed(text);
    size_t at = negative && !t.empty() && t[0] == '-' ? 1 : 0;
    // This rejects an empty text or a lone "-", and more than five digits, so v never passes
    // 99999; "-0042" with negative allowed gives at 1 and a value of -42.
    if (at == t.size() || t.size() - at > 5) return false;
    LONG v = 0;
    for (size_t i = at; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    *value = at == 1 ? -v : v;
    return true;
}

// Says why the person cannot be saved, and puts the focus where it can be
// mended.
void problem(HWND hwnd, const std::string& text, ULONG focus) {
    WinSetDlgItemText(hwnd, IDT_PERSONPROBLEM, text.c_str());
    // A focus of 0 leaves the focus where it is, as when the file itself could not be written.
    if (focus != 0) WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, focus));
}

void yearKnown(HWND hwnd, bool known) {
    WinEnableWindow(WinWindowFromID(hwnd, IDE_YEAR), known);
    // The year text is cleared while the year is unknown, so the field shows no year that will not
    // be saved.
    if (!known) WinSetDlgItemText(hwnd, IDE_YEAR, "");
}

void open(HWND hwnd, MPARAM mp2) {
    data = static_cast<PersonDialogData*>(PVOIDFROMMP(mp2));
    centreOverOwner(hwnd);
    // The edit title is shown only when data is given and not adding; without data the dialog is
    // titled as adding.
    WinSetWindowText(hwnd, stringText(data != nullptr && !data->adding ? IDS_EDITTITLE : IDS_ADDTITLE).c_str());
    WinSendDlgItemMsg(hwnd, IDE_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(NAME_FIELD_LIMIT), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_DAY, EM_SETTEXTLIMIT, MPFROMSHORT(DAY_FIELD_LIMIT), MPVOID);
    WinSendDlgItemMsg(hwnd, IDE_YEAR, EM_SETTEXTLIMIT, MPFROMSHORT(YEAR_FIELD_LIMIT), MPVOID);
    const HWND months = WinWindowFromID(hwnd, IDC_MONTH);
    // Months go in from January, so entry m is month m + 1; both the selection below and save
    // depend on that order.
    for (ULONG m = 0; m < 12; ++m)
        WinSendMsg(months, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(stringText(IDS_MONTH_FIRST + m).c_str()));
    if (data == nullptr) return;
    WinSendDlgItemMsg(hwnd, IDC_PERSONREMIND, BM_SETCHECK, MPFROMSHORT(data->notify ? 1 : 0), MPVOID);
    // A new person starts with empty fields and only the reminder mark set from data.
    if (data->adding) return;
    WinSetDlgItemText(hwnd, IDE_NAME, data->name.c_str());
    LONG month, day, year;
    dayNumberToDate(data->dayNumber, &month, &day, &year);
    WinSetDlgItemText(hwnd, IDE_DAY, std::to_string(day).c_str());
    WinSendMsg(months, LM_SELECTITEM, MPFROMSHORT(month - 1), MPFROMSHORT(TRUE));
    const bool known = year != UNKNOWN_BIRTH_YEAR;
    WinSendDlgItemMsg(hwnd, IDC_NOYEAR, BM_SETCHECK, MPFROMSHORT(known ? 0 : 1), MPVOID);
    if (known) WinSetDlgItemText(hwnd, IDE_YEAR, std::to_string(year).c_str());
    yearKnown(hwnd, known);
}

// ~Okay: the fields checked, then the person saved; the dialog closes only
// once the change is in the file.
void save(HWND hwnd) {
    if (data == nullptr) return;
    const std::string name = trimmed(fieldText(hwnd, IDE_NAME, NAME_FIELD_LIMIT));
    if (name.empty()) return problem(hwnd, stringText(IDS_NONAME), IDE_NAME);
    // The limit counts bytes of the trimmed UTF-8 name, not characters.
    if (name.size() > DB_NAME_SIZE - 1)
        return problem(hwnd, stringText(IDS_NAMETOOLONG, static_cast<int>(name.size())), IDE_NAME);
    LONG day = 0, year = UNKNOWN_BIRTH_YEAR;
    // Only the range 1 to 31 is checked here; whether the month has that day is checked by the
    // round trip below.
    if (!numberOf(fieldText(hwnd, IDE_DAY, DAY_FIELD_LIMIT), false, &day) || day < 1 || day > 31)
        return problem(hwnd, stringText(IDS_NODAY), IDE_DAY);
    const SHORT month =
        static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDC_MONTH, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST),
                                                          MPVOID)));
    // With no month selected, the query gives a negative index, which lands here.
    if (month < 0 || month > 11) return problem(hwnd, stringText(IDS_NOMONTH), IDC_MONTH);
    const bool yearUnknown = isChecked(hwnd, IDC_NOYEAR);
    if (!yearUnknown && !numberOf(fieldText(hwnd, IDE_YEAR, YEAR_FIELD_LIMIT), true, &year))
        return problem(hwnd, stringText(IDS_NOYEAR), IDE_YEAR);

    // A date that the calendar does not have (31 April, 29 February of a
    // common year, a day of the calendar reform) is named as typed.
    LONG m, d, y;
    const LONG dateYear = yearUnknown ? UNKNOWN_BIRTH_YEAR : year;
    // The date goes to a day number and back; a date the calendar lacks comes back as another
    // month or day and is refused. A different year is ignored only when the typed year is 0.
    dayNumberToDate(dateToDayNumber(month + 1, day, dateYear), &m, &d, &y);
    if (m != month + 1 || d != day || (y != dateYear && dateYear != 0)) {
        std::string date = std::to_string(day) + " " + stringText(IDS_MONTH_FIRST + month);
        if (!yearUnknown) date += " " + std::to_string(year);
        return problem(hwnd, stringText(IDS_NOSUCHDATE, date.c_str()), IDE_DAY);
    }
    char text[32];
    // The text is "MM-DD" without a year, otherwise "YYYY-MM-DD" with a leading minus for negative
    // years: 7 March 65 gives "0065-03-07", and 15 March -44 gives "-0044-03-15".
    if (yearUnknown)
        std::snprintf(text, sizeof text, "%02d-%02d", static_cast<int>(month + 1), static_cast<int>(day));
    else
        std::snprintf(text, sizeof text, "%s%04ld-%02d-%02d", year < 0 ? "-" : "", std::labs(year),
                      static_cast<int>(month + 1), static_cast<int>(day));
    ovdb::ParsedDate date;
    std::string error;
    if (!ovdb::parseDate(text, &date, &error))
        return problem(hwnd, stringText(IDS_NOTSAVED, error.c_str()), yearUnknown ? IDE_DAY : IDE_YEAR);

    const bool notify = isChecked(hwnd, IDC_PERSONREMIND);
    ovdb::ChangeResult result;
    bool saved;
    if (data->adding) {
        saved = ovdb::addPerson(data->file, name, date, notify, &result, &error);
    } else {
        // The person is found by the name and birthday as the list shows them, and name, date and
        // mark are all replaced at once.
        ovdb::PersonQuery who;
        who.name = data->name;
        who.byBirthday = true;
        who.birthday = data->dayNumber;
        ovdb::PersonChange change;
        change.setName = true;
        change.name = name;
        change.setDate = true;
        change.date = date;
        change.setNotify = true;
        change.notify = notify;
        saved = ovdb::setPerson(data->file, who, change, &result, &error);
    }
    // Nothing is written back to data and the dialog stays open, so the user can try again or
    // cancel.
    if (!saved) return problem(hwnd, stringText(IDS_NOTSAVED, error.c_str()), 0);
    // These are read by the caller once WinDlgBox returns 1.
    data->savedName = name;
    data->savedDayNumber = date.dayNumber;
    data->notify = notify;
    WinDismissDlg(hwnd, 1);
}

}  // namespace

MRESULT personDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            open(hwnd, mp2);
            return MRFROMLONG(0);
        case WM_CONTROL:
            // Each notice from the "Year unknown" box brings the year field's state back in line
            // with the box's check.
            if (SHORT1FROMMP(mp1) == IDC_NOYEAR) yearKnown(hwnd, !isChecked(hwnd, IDC_NOYEAR));
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case IDB_PERSONOKAY:
                    save(hwnd);
                    break;
                case IDB_PERSONCANCEL:
                // The system's cancel command closes the dialog like the Cancel button, giving 0
                // and saving nothing.
                case DID_CANCEL:
                    WinDismissDlg(hwnd, 0);
                    break;
            }
            return MRFROMLONG(0);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
