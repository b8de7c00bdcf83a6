// The user's own list and the action bar, driven as a user drives them while
// the program runs in-process: the own list made empty at a start without a
// file, people added, refused, changed, marked and removed through the
// Person menu and the person dialog, and contacts imported through the List
// menu, each change in the list's file.

#include <QTimer>
#include <string>
#include <vector>

#include "AddressBook.h"
#include "MainWindow.h"
#include "NotifierFixture.h"
#include "OVNotifySetup.h"
#include "os2filedlgtest.h"

namespace {

using ListCommandsTest = NotifierTest;

std::string controlText(HWND hwnd, ULONG id) {
    char buffer[512] = "";
    WinQueryDlgItemText(hwnd, id, sizeof buffer, buffer);
    return buffer;
}

// The people of a list's file, one "NAME YYYY-MM-DD mark" each, in the
// notifier's order.
std::vector<std::string> peopleIn(const std::string& file) {
    std::vector<BirthdayEntry> list;
    std::string error;
    EXPECT_TRUE(ovdb::readBirthdayList(file, &list, &error)) << error;
    std::vector<std::string> people;
    for (const BirthdayEntry& e : list)
        people.push_back(std::string(e.name) + " " + ovdb::formatBirthDate(e.month, e.day, e.year) +
                         (e.notify ? " marked" : ""));
    return people;
}

}  // namespace

TEST_F(ListCommandsTest, StartWithoutAFileMakesTheOwnListEmptyAndSaysHowToFillIt) {
    const std::string own = data + "/orvendel/birthdays.ov";
    std::string said;
    bool shown = false;
    EXPECT_EQ(runNotifier({}, [&](HWND frame) {
                  said = controlText(mainClient(), IDT_EMPTYLIST);
                  shown = WinIsWindowVisible(mainControl(IDT_EMPTYLIST)) && WinIsWindowVisible(frame);
              }),
              0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readFile(own), std::string("OV100\0\0\0\0\0\0\0", 12));
    EXPECT_TRUE(shown);
    EXPECT_EQ(said.rfind("No birthdays yet.", 0), 0u) << said;
    EXPECT_NE(said.find("List > Import contacts..."), std::string::npos) << said;

    // The next start takes the list as it is now.
    writeDatabase(own, {{"Ada", 3, true}});
    LONG items = -1;
    EXPECT_EQ(runNotifier({}, [&](HWND) {
                  items = LONGFROMMR(WinSendMsg(mainControl(IDL_BIRTHDAYS), LM_QUERYITEMCOUNT, MPVOID, MPVOID));
                  shown = WinIsWindowVisible(mainControl(IDT_EMPTYLIST));
              }),
              0);
    EXPECT_EQ(items, 1);
    EXPECT_FALSE(shown);
}

TEST_F(ListCommandsTest, PeopleAreAddedChangedMarkedAndRemovedThroughThePersonMenu) {
    const std::string file = home + "/people.ov";
    std::vector<std::string> after[5];
    std::string refusal, editTitle, editName;
    std::vector<std::string> questions;
    answer = [&](const Os2MessageBoxRecord& box) {
        questions.push_back(box.text);
        return ULONG(MBID_YES);
    };
    EXPECT_EQ(runWith({{"Ada", 3, true}}, [&](HWND frame) {
                  // Add...: a date that does not exist is said in the dialog,
                  // which stays; mended, the person is saved.
                  runDialog([&] { EXPECT_TRUE(os2ChooseMenuItem(frame, IDM_ADD)); },
                            [&](HWND dlg) {
                                EXPECT_TRUE(os2TypeText(WinWindowFromID(dlg, IDE_NAME), "Ben Example"));
                                EXPECT_TRUE(os2TypeText(WinWindowFromID(dlg, IDE_DAY), "29"));
                                EXPECT_TRUE(os2SelectComboItem(WinWindowFromID(dlg, IDC_MONTH), 1));
                                EXPECT_TRUE(os2TypeText(WinWindowFromID(dlg, IDE_YEAR), "1990"));
                                EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, IDB_PERSONOKAY)));
                                os2RunLoopFor(20);
                                refusal = controlText(dlg, IDT_PERSONPROBLEM);
                                after[0] = peopleIn(file);
                                WinSetDlgItemText(dlg, IDE_DAY, "28");
                                EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, IDB_PERSONOKAY)));
                            });
                  after[1] = peopleIn(file);
                  // Ben's birthday is a year off: the second of the list.
                  HWND list = mainControl(IDL_BIRTHDAYS);
                  EXPECT_TRUE(os2ClickListItem(list, 1));
                  EXPECT_TRUE(os2ChooseMenuItem(frame, IDM_REMIND));
                  EXPECT_TRUE(os2RunLoopUntil([&] { return peopleIn(file) != after[1]; }, 20000));
                  after[2] = peopleIn(file);
                  // Edit...: the dialog shows the person; a new name is saved.
                  EXPECT_TRUE(os2ClickListItem(mainControl(IDL_BIRTHDAYS), 1));
                  runDialog([&] { EXPECT_TRUE(os2ChooseMenuItem(frame, IDM_EDIT)); },
                            [&](HWND dlg) {
                                char title[64] = "";
                                WinQueryWindowText(dlg, sizeof title, title);
                                editTitle = title;
                                editName = controlText(dlg, IDE_NAME);
                                WinSetDlgItemText(dlg, IDE_NAME, "Ben B.");
                                EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, IDB_PERSONOKAY)));
                            });
                  after[3] = peopleIn(file);
                  // Remove, once the user says yes.
                  EXPECT_TRUE(os2ClickListItem(mainControl(IDL_BIRTHDAYS), 1));
                  EXPECT_TRUE(os2ChooseMenuItem(frame, IDM_REMOVE));
                  EXPECT_TRUE(os2RunLoopUntil([&] { return peopleIn(file).size() == 1; }, 20000));
                  after[4] = peopleIn(file);
              }),
              0);
    EXPECT_EQ(refusal, "There is no such date: 29 February 1990.");
    EXPECT_EQ(after[0], (std::vector<std::string>{"Ada 1970-03-04 marked"}));
    EXPECT_EQ(after[1], (std::vector<std::string>{"Ada 1970-03-04 marked", "Ben Example 1990-02-28 marked"}));
    EXPECT_EQ(after[2], (std::vector<std::string>{"Ada 1970-03-04 marked", "Ben Example 1990-02-28"}));
    EXPECT_EQ(editTitle, "Edit Person");
    EXPECT_EQ(editName, "Ben Example");
    EXPECT_EQ(after[3], (std::vector<std::string>{"Ada 1970-03-04 marked", "Ben B. 1990-02-28"}));
    EXPECT_EQ(questions, (std::vector<std::string>{"Remove Ben B. from the list?"}));
    EXPECT_EQ(after[4], (std::vector<std::string>{"Ada 1970-03-04 marked"}));
}

// List > Import contacts...: the file chosen in the file dialog, everyone
// added marked when the user asks, and the report of what was added and
// skipped, why.
TEST_F(ListCommandsTest, ContactsImportedThroughTheListMenuAreMarkedWhenAsked) {
    put("phone.vcf",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Cleo Example\nBDAY:1991-07-04\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Dentist\nEND:VCARD\n");
    std::string fileTitle, report;
    bool fileChosen = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (fileChosen || os2FileDialogTitle().empty()) return;
        fileTitle = os2FileDialogTitle();
        fileChosen = os2AnswerFileDialog(below("phone.vcf"));
    });
    LONG items = -1;
    EXPECT_EQ(runWith({{"Ada", 3, true}}, [&](HWND frame) {
                  chooser.start(20);
                  runDialog([&] { EXPECT_TRUE(os2ChooseMenuItem(frame, IDM_IMPORT)); },
                            [&](HWND dlg) {
                                EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, IDC_IMPORTREMIND)));
                                EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, IDB_IMPORTGO)));
                                os2RunLoopFor(20);
                                report = controlText(dlg, IDE_IMPORTREPORT);
                                EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, IDB_IMPORTCLOSE)));
                            });
                  items = LONGFROMMR(WinSendMsg(mainControl(IDL_BIRTHDAYS), LM_QUERYITEMCOUNT, MPVOID, MPVOID));
              }),
              0);
    EXPECT_EQ(fileTitle, "Import Contacts");
    EXPECT_EQ(report.rfind("1 added, 1 skipped.", 0), 0u) << report;
    EXPECT_NE(report.find("skipped Dentist: no birthday"), std::string::npos) << report;
    EXPECT_EQ(peopleIn(home + "/people.ov"),
              (std::vector<std::string>{"Ada 1970-03-04 marked", "Cleo Example 1991-07-04 marked"}));
    EXPECT_EQ(items, 2);
}
