// WinFileDlg as a user answers it: the chosen file comes back as an OS/2
// name, the dialog starts where szFullFile says and shows its pattern, an
// open dialog takes only a file that exists, a save dialog replaces one only
// when the user agrees, and the owner's timers tick while it is up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "os2filedlg.h"
#include "os2filedlgtest.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest_pm.h"

namespace {

int ticks = 0;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER) {
        ++ticks;
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FileDialogTest : public ovtest::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        WinRegisterClass(hab, "FileDlgTestClient", clientProc, 0, 0);
        ticks = 0;
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, 1, nullptr);
        client = WinWindowFromID(frame, FID_CLIENT);
        os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& box) {
            boxTexts.push_back(box.text);
            return boxAnswer;
        });
    }

    void TearDown() override {
        WinDestroyWindow(frame);
        WindowTest::TearDown();
    }

    // Runs the dialog; each time it shows, the next of the steps answers it
    // (a host path to type, or "" to cancel). Gives what the dialog gave.
    FILEDLG run(ULONG fl, const char* start, const std::vector<std::string>& steps) {
        FILEDLG f;
        std::memset(&f, 0, sizeof f);
        f.cbSize = sizeof f;
        f.fl = fl;
        f.pszTitle = const_cast<PSZ>("Choose");
        f.pszIType = const_cast<PSZ>("Sounds");
        std::strcpy(f.szFullFile, start);
        std::size_t next = 0;
        bool stepBegun = false;
        QTimer answerer;
        answerer.setInterval(20);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QFileDialog* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) d = fd;
            // With the owner's timer running, the user answers after it ticked.
            if (!d || next >= steps.size() || (waitForTick && ticks == 0)) return;
            if (!stepBegun) {
                seenFolders.push_back(d->directory().absolutePath().toStdString());
                seenFilters = d->nameFilters().join("|").toStdString();
                ownerEnabled = WinIsWindowEnabled(frame);
                dialogEnabled = d->isEnabled();
                stepBegun = true;
            }
            const std::string& step = steps[next];
            if (step.empty() ? os2CancelFileDialog() : os2AnswerFileDialog(step)) {
                ++next;
                stepBegun = false;
            }
        });
        answerer.start();
        result = WinFileDlg(HWND_DESKTOP, client, &f);
        answerer.stop();
        answered = next;
        return f;
    }

    HWND frame = 0, client = 0;
    HWND result = 0;
    std::size_t answered = 0;
    std::vector<std::string> boxTexts, seenFolders;
    std::string seenFilters;
    bool ownerEnabled = true, dialogEnabled = false, waitForTick = false;
    ULONG boxAnswer = MBID_OK;
};

}  // namespace

TEST_F(FileDialogTest, OpenGivesTheChosenFileAsAnOs2NameAndStartsWhereAsked) {
    put("Music/bell.ogg", "OggS");
    WinStartTimer(1, client, 7, 20);
    waitForTick = true;
    const FILEDLG f = run(FDS_OPEN_DIALOG, "C:\\Music\\*.ogg;*.wav", {below("Music/bell.ogg")});
    WinStopTimer(1, client, 7);
    EXPECT_NE(result, 0u);
    EXPECT_EQ(f.lReturn, DID_OK);
    EXPECT_EQ(f.lSRC, FDS_SUCCESSFUL);
    EXPECT_STREQ(f.szFullFile, "C:\\Music\\bell.ogg");
    ASSERT_EQ(seenFolders.size(), 1u);
    EXPECT_EQ(seenFolders[0], below("Music"));
    EXPECT_EQ(seenFilters, "Sounds (*.ogg *.wav)|All files (*)");
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(dialogEnabled) << "the dialog was disabled with its owner";
    EXPECT_GT(ticks, 0) << "the owner's timer stood still while the dialog was up";
    EXPECT_TRUE(boxTexts.empty());
    // A file outside the home folder has its name on Z:.
    const FILEDLG outside = run(FDS_OPEN_DIALOG, "", {"/etc/hostname"});
    EXPECT_STREQ(outside.szFullFile, "Z:\\etc\\hostname");
}

TEST_F(FileDialogTest, CancelledDialogGivesNoFile) {
    const FILEDLG f = run(FDS_OPEN_DIALOG, "C:\\*.vcf", {""});
    EXPECT_NE(result, 0u);
    EXPECT_EQ(f.lReturn, DID_CANCEL);
    EXPECT_STREQ(f.szFullFile, "C:\\*.vcf");
}

TEST_F(FileDialogTest, OpenTakesOnlyAFileThatExists) {
    put("contacts.vcf", "BEGIN:VCARD\n");
    folder("Folder");
    const FILEDLG f = run(FDS_OPEN_DIALOG, "C:\\*.vcf", {below("missing.vcf"), below("Folder"), below("contacts.vcf")});
    EXPECT_EQ(answered, 3u);
    EXPECT_EQ(f.lReturn, DID_OK);
    EXPECT_STREQ(f.szFullFile, "C:\\contacts.vcf");
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], below("missing.vcf") + " does not exist.");
    // A folder typed in is opened, as the desktop's choosers do; it is no
    // file chosen.
}

TEST_F(FileDialogTest, SaveReplacesAFileOnlyWhenTheUserAgrees) {
    put("birthdays.ics", "old");
    boxAnswer = MBID_NO;
    FILEDLG f = run(FDS_SAVEAS_DIALOG, "C:\\birthdays.ics", {below("birthdays.ics"), ""});
    EXPECT_EQ(f.lReturn, DID_CANCEL);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], below("birthdays.ics") + " exists already. Replace it?");
    boxAnswer = MBID_YES;
    f = run(FDS_SAVEAS_DIALOG, "C:\\birthdays.ics", {below("birthdays.ics")});
    EXPECT_EQ(f.lReturn, DID_OK);
    EXPECT_STREQ(f.szFullFile, "C:\\birthdays.ics");
    // A new file is taken as it is.
    boxTexts.clear();
    f = run(FDS_SAVEAS_DIALOG, "C:\\birthdays.ics", {below("new folder name.ics")});
    EXPECT_EQ(f.lReturn, DID_OK);
    EXPECT_STREQ(f.szFullFile, "C:\\new folder name.ics");
    EXPECT_TRUE(boxTexts.empty());
}

TEST_F(FileDialogTest, WrongRequestsRunNoDialog) {
    FILEDLG f;
    std::memset(&f, 0, sizeof f);
    f.cbSize = sizeof f;
    f.fl = FDS_OPEN_DIALOG | FDS_SAVEAS_DIALOG;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, client, &f), 0u);
    EXPECT_EQ(f.lSRC, FDS_ERR_INVALID_PATHFILE);
    f.fl = FDS_OPEN_DIALOG;
    f.cbSize = 8;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, client, &f), 0u);
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, client, nullptr), 0u);
}
