// The setup dialog, opened with the main window's "Setup..." button while the
// program runs in-process: what ~Okay stores and saves, ~Cancel and
// ~Defaults, the time field, the warnings about missing files, and the two
// Test buttons.

#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "MainWindow.h"
#include "NotifierFixture.h"
#include "OVNotifySetup.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2mci.h"
#include "os2mcitest.h"
#include "os2filedlgtest.h"

namespace {

const char* const notifyTitle = "Orvendel Birthday Notification";
const char* const eightKeys[] = {"notifyTime", "options",      "xWindow", "yWindow",
                                 "playNotify", "playBirthday", "days",    "desktopNotification"};

std::string text(HWND dlg, ULONG id) {
    char buffer[128];
    WinQueryDlgItemText(dlg, id, sizeof buffer, buffer);
    return buffer;
}

bool checked(HWND dlg, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

// Clicks the control and lets the dialog handle what the click posted.
void click(HWND dlg, ULONG id) {
    EXPECT_TRUE(os2ClickButton(WinWindowFromID(dlg, id))) << "control " << id;
    os2RunLoopFor(10);
}

// What the controls show, as one text: the time, the seven option boxes as
// "1"/"0" (minimize, hide, message box, front, run, hardwired, desktop
// notification; play is the opposite of run), the file names, and the ten
// day boxes.
std::string controls(HWND dlg) {
    std::string s = text(dlg, IDE_NOTIFYTIME) + " ";
    for (ULONG id :
         {IDC_MINIMIZE, IDC_HIDE, IDC_MESSAGEBOX, IDC_BRINGTOFRONT, IDR_RUN, IDC_HARDWIRED, IDC_DESKTOPNOTIFY})
        s += checked(dlg, id) ? '1' : '0';
    s += checked(dlg, IDR_PLAY) == checked(dlg, IDR_RUN) ? "!" : "";  // exactly one of Play and Run
    s += " [" + text(dlg, IDE_PLAYNOTIFY) + "] [" + text(dlg, IDE_PLAYBIRTHDAY) + "] ";
    for (ULONG k = 0; k < 10; ++k)
        s += checked(dlg, IDC_DAY_FIRST + k) ? '1' : '0';
    return s;
}

// A short sound that the play-file service can play.
void writeWav(const std::string& path) {
    const uint32_t rate = 8000, samples = 800;
    std::string b = "RIFF";
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&b](uint16_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>(v >> 8);
    };
    u32(36 + samples);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    b += "data";
    u32(samples);
    for (uint32_t i = 0; i < samples; ++i)
        b += static_cast<char>(i % 16 < 8 ? 0x60 : 0xa0);
    writeFile(path, b);
}

class SetupDialogTest : public NotifierTest {
  protected:
    // Presses "Setup..." and, once the dialog is up (inside its modal loop),
    // runs inside with the dialog; comes back when the dialog has closed. A
    // dialog that inside leaves open is closed with ~Cancel's result, and the
    // test fails.
    void runSetup(const std::function<void(HWND)>& inside) {
        runDialog(
            [] {
                // A hidden or minimized main window's button cannot be
                // clicked; it is pressed as the button itself reports a press.
                if (!os2ClickButton(mainControl(IDB_SETUP)))
                    WinPostMsg(mainClient(), WM_COMMAND, MPFROMSHORT(IDB_SETUP),
                               MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            },
            inside);
    }

    // Runs the program on one person and does the steps with the main frame.
    void withProgram(const std::function<void(HWND)>& steps) { EXPECT_EQ(runWith({{"Ada", 3, true}}, steps), 0); }
};

TEST_F(SetupDialogTest, OkayStoresTheControlsAndSavesTheEightKeysWithThePosition) {
    // Options with a bit that no control shows (64), once with the window
    // minimized at start and left where it is, once shown and moved first,
    // with "Desktop notification" cleared.
    struct Case {
        const char* options;
        bool move;
        const char* shown;
        const char* saved;
        const char* desktopNotification;
    } cases[] = {
        {"69", false, "08:00 1001001 [] [] 1111111111", "5", "1"},
        {"68", true, "08:00 0001001 [] [] 1111111111", "4", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("options ") + c.options);
        std::filesystem::remove(profile);
        setProfile("OVNotify", "options", c.options);
        setProfile("OVNotify", "notifyTime", "480");
        std::string shown;
        SWP frame{}, dialog{};
        withProgram([&](HWND hwndFrame) {
            if (c.move) {
                WinSetWindowPos(hwndFrame, NULLHANDLE, 150, 60, 0, 0, SWP_MOVE);
                os2RunLoopFor(20);
            }
            WinQueryWindowPos(hwndFrame, &frame);
            runSetup([&](HWND dlg) {
                WinQueryWindowPos(dlg, &dialog);
                shown = controls(dlg);
                if (c.move) click(dlg, IDC_DESKTOPNOTIFY);
                click(dlg, IDB_OKAY);
            });
        });
        EXPECT_EQ(shown, c.shown);
        if (c.move) {
            EXPECT_EQ(frame.x, 150);
            // Centred over the main window. The dialog is placed before it
            // is first shown, when the offscreen platform's frame around it
            // (2 pixels each side) is not known yet.
            EXPECT_LE(std::abs(dialog.x - (frame.x + (frame.cx - dialog.cx) / 2)), 2);
            EXPECT_LE(std::abs(dialog.y - (frame.y + (frame.cy - dialog.cy) / 2)), 2);
        }
        for (const char* key : eightKeys)
            EXPECT_NE(profileValue("OVNotify", key), "<missing>") << key;
        EXPECT_EQ(profileValue("OVNotify", "notifyTime"), "480");
        EXPECT_EQ(profileValue("OVNotify", "options"), c.saved);
        EXPECT_EQ(profileValue("OVNotify", "xWindow"), std::to_string(frame.x));
        EXPECT_EQ(profileValue("OVNotify", "yWindow"), std::to_string(frame.y));
        EXPECT_EQ(profileValue("OVNotify", "playNotify"), "");
        EXPECT_EQ(profileValue("OVNotify", "playBirthday"), "");
        EXPECT_EQ(profileValue("OVNotify", "days"), "1023");
        EXPECT_EQ(profileValue("OVNotify", "desktopNotification"), c.desktopNotification);
        EXPECT_EQ(mainWindow.settings.options, std::atoi(c.saved));
        EXPECT_EQ(mainWindow.settings.xWindow, frame.x);
        EXPECT_EQ(mainWindow.settings.yWindow, frame.y);
    }
}

TEST_F(SetupDialogTest, CancelChangesNeitherTheRecordNorTheProfile) {
    setProfile("OVNotify", "options", "8");
    std::string before = readFile(profile);
    NotifySettings record{}, after{};
    withProgram([&](HWND) {
        std::memcpy(&record, &mainWindow.settings, sizeof record);
        runSetup([&](HWND dlg) {
            click(dlg, IDC_MINIMIZE);
            click(dlg, IDR_RUN);
            click(dlg, IDC_DAY_FIRST + 4);
            WinSetDlgItemText(dlg, IDE_PLAYNOTIFY, "C:\\NOTIFY.WAV");
            WinSetDlgItemText(dlg, IDE_NOTIFYTIME, "9:15");
            click(dlg, IDB_CANCEL);
        });
        std::memcpy(&after, &mainWindow.settings, sizeof after);
    });
    EXPECT_EQ(std::memcmp(&record, &after, sizeof record), 0);
    EXPECT_EQ(readFile(profile), before);
}

TEST_F(SetupDialogTest, DefaultsRefillTheControlsOnlyAndOkayThenSavesThem) {
    setProfile("OVNotify", "options", "58");  // hide, message box, run, hardwired
    setProfile("OVNotify", "notifyTime", "1310");
    setProfile("OVNotify", "days", "5");
    setProfile("OVNotify", "playNotify", "C:\\SOUNDS\\SOON.WAV");
    setProfile("OVNotify", "playBirthday", "PARTY.CMD");
    setProfile("OVNotify", "desktopNotification", "0");
    setProfile("PM_National", "iTime", "0");
    setProfile("PM_National", "sTime", ".");
    std::vector<std::string> shown;
    LONG optionsWhileOpen = 0;
    withProgram([&](HWND) {
        runSetup([&](HWND dlg) {
            shown.push_back(controls(dlg));
            click(dlg, IDB_DEFAULTS);
            shown.push_back(controls(dlg));
            optionsWhileOpen = mainWindow.settings.options;
            click(dlg, IDB_OKAY);
        });
    });
    EXPECT_EQ(shown[0], "9.50 PM 0110110 [C:\\SOUNDS\\SOON.WAV] [PARTY.CMD] 1010000000");
    EXPECT_EQ(shown[1], "7.00 AM 1001001 [] [] 1111111111");
    EXPECT_EQ(optionsWhileOpen, 58);  // ~Defaults leaves the record alone
    EXPECT_EQ(profileValue("OVNotify", "options"), "5");
    EXPECT_EQ(profileValue("OVNotify", "days"), "1023");
    EXPECT_EQ(profileValue("OVNotify", "notifyTime"), "420");
    EXPECT_EQ(profileValue("OVNotify", "playNotify"), "");
    EXPECT_EQ(profileValue("OVNotify", "playBirthday"), "");
    EXPECT_EQ(profileValue("OVNotify", "desktopNotification"), "1");
}

TEST_F(SetupDialogTest, TimeFieldShowsWhatWillBeStored) {
    struct Case {
        const char* typed;
        bool enter;          // Enter at once; otherwise the focus leaves the field first
        const char* shown;   // the field after leaving it
        const char* stored;  // notifyTime after ~Okay
    } cases[] = {
        {"", false, "00:00", "0"},                                          // empty means midnight
        {"", true, nullptr, "420"},                                         // empty and Enter: 07:00
        {"25:00", false, "08:00", "480"},                                   // invalid: the stored time again
        {"6 5", false, "06:05", "365"},   {"25:00", true, nullptr, "420"},  // invalid and Enter: 07:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + (c.enter ? "\" and Enter" : "\" and left"));
        setProfile("OVNotify", "notifyTime", "480");
        std::string shown;
        withProgram([&](HWND) {
            runSetup([&](HWND dlg) {
                HWND field = WinWindowFromID(dlg, IDE_NOTIFYTIME);
                EXPECT_EQ(text(dlg, IDE_NOTIFYTIME), "08:00");
                os2FocusControl(field);
                WinSetDlgItemText(dlg, IDE_NOTIFYTIME, "");
                if (*c.typed) os2TypeText(field, c.typed);
                if (c.enter) {
                    os2PressKey(field, Qt::Key_Return);
                    return;
                }
                os2FocusControl(WinWindowFromID(dlg, IDC_MINIMIZE));
                shown = text(dlg, IDE_NOTIFYTIME);
                EXPECT_EQ(mainWindow.settings.notifyTime, 480);  // leaving the field stores nothing
                click(dlg, IDB_OKAY);
            });
        });
        if (c.shown) {
            EXPECT_EQ(shown, c.shown);
        }
        EXPECT_EQ(profileValue("OVNotify", "notifyTime"), c.stored);
    }
}

TEST_F(SetupDialogTest, MissingFilesAreWarnedAboutAndSavedAsTyped) {
    writeWav(home + "/there.wav");
    std::filesystem::create_directory(home + "/Sounds");
    struct Case {
        const char* notifyFile;
        const char* birthdayFile;
        bool run;
        std::vector<ULONG> warnings;
    } cases[] = {
        {"C:\\missing.wav", "", false, {9001}},
        {"", "C:\\missing.wav", false, {9002}},
        {"", "C:\\missing.cmd", true, {}},
        {"C:\\THERE.WAV", "C:\\there.wav", false, {}},
        {"C:\\gone.wav", "C:\\gone.mid", false, {9001, 9002}},
        // A folder is no sound file.
        {"C:\\Sounds", "C:\\sounds\\", false, {9001, 9002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notifyFile) + " / " + c.birthdayFile + (c.run ? " run" : " play"));
        boxes.clear();
        HWND dialog = 0;
        withProgram([&](HWND) {
            runSetup([&](HWND dlg) {
                dialog = dlg;
                WinSetDlgItemText(dlg, IDE_PLAYNOTIFY, c.notifyFile);
                WinSetDlgItemText(dlg, IDE_PLAYBIRTHDAY, c.birthdayFile);
                click(dlg, c.run ? IDR_RUN : IDR_PLAY);
                click(dlg, IDB_OKAY);
            });
        });
        std::vector<ULONG> shown;
        for (const Os2MessageBoxRecord& box : boxes) {
            shown.push_back(box.idWindow);
            EXPECT_EQ(box.style, 16416u);
            EXPECT_EQ(box.title, notifyTitle);
            EXPECT_EQ(box.parent, HWND_DESKTOP);
            EXPECT_EQ(box.owner, dialog);
        }
        EXPECT_EQ(shown, c.warnings);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, c.warnings[0] == 9001
                                         ? "The specified notification playback file does not exist."
                                         : "The specified birthday playback or script file does not exist.");
        }
        EXPECT_EQ(profileValue("OVNotify", "playNotify"), c.notifyFile);
        EXPECT_EQ(profileValue("OVNotify", "playBirthday"), c.birthdayFile);
        EXPECT_EQ(profileValue("OVNotify", "options"), c.run ? "21" : "5");
    }
}

TEST_F(SetupDialogTest, TestButtonsPlayWithAStopBoxOrRunTheProgram) {
    writeWav(home + "/tone.wav");
    struct Request {
        HWND owner;
        std::string file;  // "-" for none
        ULONG flags;
        std::string title;
    };
    std::vector<Request> plays;
    std::vector<std::string> sessions;
    os2SetPlayFileObserver([&](HWND owner, PCSZ file, ULONG flags, PCSZ title, HWND) {
        plays.push_back(Request{owner, file ? file : "-", flags, title ? title : "-"});
    });
    os2SetSessionObserver(
        [&](const STARTDATA& request, ULONG) { sessions.push_back(request.PgmName ? request.PgmName : ""); });
    HWND dialog = 0;
    HPOINTER icon = 0;
    std::vector<size_t> boxesAfter, playsAfter;
    withProgram([&](HWND frame) {
        icon = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)));
        runSetup([&](HWND dlg) {
            dialog = dlg;
            auto step = [&](ULONG button) {
                click(dlg, button);
                os2RunLoopFor(30);
                boxesAfter.push_back(boxes.size());
                playsAfter.push_back(plays.size());
            };
            step(IDB_TESTNOTIFY);  // empty field: nothing
            WinSetDlgItemText(dlg, IDE_PLAYNOTIFY, "C:\\tone.wav");
            step(IDB_TESTNOTIFY);  // plays, "Playing:" box, stop
            WinSetDlgItemText(dlg, IDE_PLAYBIRTHDAY, "C:\\nothing-here.wav");
            step(IDB_TESTBIRTHDAY);  // cannot be played: no box
            click(dlg, IDR_RUN);
            WinSetDlgItemText(dlg, IDE_PLAYBIRTHDAY, "OVSETUPTESTPARTY.EXE now");
            step(IDB_TESTBIRTHDAY);  // runs the program, no box
            click(dlg, IDB_CANCEL);
        });
    });
    os2SetPlayFileObserver({});
    os2SetSessionObserver({});

    EXPECT_EQ(boxesAfter, (std::vector<size_t>{0, 1, 1, 1}));
    EXPECT_EQ(playsAfter, (std::vector<size_t>{0, 2, 3, 3}));
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].owner, dialog);
    EXPECT_EQ(plays[0].file, "C:\\tone.wav");
    EXPECT_EQ(plays[0].flags, 16u);
    EXPECT_EQ(plays[0].title, notifyTitle);
    EXPECT_EQ(plays[1].file, "-");  // the stop form once the box has closed
    EXPECT_EQ(plays[1].flags, 2u);
    EXPECT_EQ(plays[1].title, "-");
    EXPECT_EQ(plays[2].file, "C:\\nothing-here.wav");

    ASSERT_EQ(boxes.size(), 1u);
    const Os2MessageBoxRecord& box = boxes[0];
    EXPECT_TRUE(box.custom);
    EXPECT_EQ(box.text, "Playing: C:\\tone.wav");
    EXPECT_EQ(box.title, notifyTitle);
    EXPECT_EQ(box.idWindow, 1u);
    EXPECT_EQ(box.style, 16512u);
    EXPECT_EQ(box.parent, HWND_DESKTOP);
    EXPECT_EQ(box.owner, dialog);
    EXPECT_NE(icon, 0u);
    EXPECT_EQ(box.icon, icon);  // the main window's icon
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.buttons[0].text, "~Stop");
    EXPECT_EQ(box.buttons[0].id, 2u);
    EXPECT_EQ(box.buttons[0].style, BS_DEFAULT);

    EXPECT_EQ(sessions, (std::vector<std::string>{"OVSETUPTESTPARTY.EXE"}));
}

}  // namespace

namespace {

// Every text of the main window, the setup dialog and a reminder box fits
// its control and no two controls overlap, at the desktop's font size: run
// headless at Qt's default size, and at 16 and 8 points on a desktop of its
// own (the test registrations with OVTEST_DESKTOP_FONT).
TEST_F(SetupDialogTest, EveryTextFitsAtTheDesktopsFontSize) {
    using Lines = std::vector<std::string>;
    os2SetClock(testYear, testMonth, testDay, 8, 0);
    setProfile("OVNotify", "options", "8");  // a message box, from 07:00
    Lines box = {"no box"}, main = {"not run"}, setup = {"not opened"};
    answer = [&](const Os2MessageBoxRecord&) {
        box = os2TextsThatDoNotFit(0);
        return ULONG(MBID_OK);
    };
    const std::string longName = "Maximiliane Wilhelmine von Hohenzollern-Sigmaringen";
    EXPECT_EQ(runWith({{longName, 1, true}},
                      [&](HWND frame) {
                          main = os2TextsThatDoNotFit(frame);
                          runSetup([&](HWND dlg) {
                              setup = os2TextsThatDoNotFit(dlg);
                              WinDismissDlg(dlg, 0);
                          });
                      }),
              0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Tomorrow is " + longName + "'s birthday!!");
    EXPECT_EQ(main, Lines{});
    EXPECT_EQ(setup, Lines{});
    EXPECT_EQ(box, Lines{});
}

}  // namespace

// Browse... puts the file chosen in the desktop's file chooser into its
// field as an OS/2 name; Start at login writes the autostart entry that
// starts the notifier with --login on the list, shows it checked the next
// time, and cleared removes the entry.
TEST_F(SetupDialogTest, BrowseFillsTheFieldAndStartAtLoginWritesTheEntry) {
    put("Music/bell.wav", "RIFF");
    std::string title;
    bool chosen = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (chosen || os2FileDialogTitle().empty()) return;
        title = os2FileDialogTitle();
        chosen = os2AnswerFileDialog(below("Music/bell.wav"));
    });
    const std::string entry = config + "/autostart/OVNotify.desktop";
    std::string field, entryText;
    bool shownChecked = false, removed = false;
    withProgram([&](HWND) {
        chooser.start(20);
        runSetup([&](HWND dlg) {
            click(dlg, IDB_BROWSENOTIFY);
            EXPECT_TRUE(os2RunLoopUntil([&] { return !text(dlg, IDE_PLAYNOTIFY).empty(); }, 20000));
            field = text(dlg, IDE_PLAYNOTIFY);
            click(dlg, IDC_LOGIN);
            click(dlg, IDB_OKAY);
        });
        entryText = readFile(entry);
        runSetup([&](HWND dlg) {
            shownChecked = checked(dlg, IDC_LOGIN);
            click(dlg, IDC_LOGIN);
            click(dlg, IDB_OKAY);
        });
        removed = !std::filesystem::exists(entry);
    });
    EXPECT_EQ(title, "Choose the Sound to Play");
    EXPECT_EQ(field, "C:\\Music\\bell.wav");
    EXPECT_EQ(profileValue("OVNotify", "playNotify"), "C:\\Music\\bell.wav");
    EXPECT_NE(entryText.find(" --login " + home + "/people.ov\n"), std::string::npos) << entryText;
    EXPECT_NE(entryText.find("\nTryExec="), std::string::npos) << entryText;
    EXPECT_TRUE(shownChecked);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(boxes.empty());
}
