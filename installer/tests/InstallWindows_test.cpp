// The installer's entry point, main window and log window, run in-process on
// the offscreen platform: installerMain runs its real message loop, and each
// test drives it as a user does from timers that fire inside that loop (and
// inside the log window's modal loop), with a responder answering the
// message boxes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Install.h"
#include "InstallOptions.h"
#include "InstallRecord.h"
#include "InstallWindows.h"
#include "InstallerFixture.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_x11.h"

namespace fs = std::filesystem;

namespace {

const ULONG componentBoxes[] = {IDC_INSTALLPROGRAM, IDC_INSTALLDOCS, IDC_INSTALLNOTIFIER, IDC_CREATEOBJECTS};

using ovtest::readFile;
using ovtest::writeFile;

LONG itemCount(HWND list) {
    return static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
}

SHORT selection(HWND list) {
    return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
}

bool checked(HWND hwnd) {
    return LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

// Runs an action once, from a timer, as soon as its condition holds: inside
// whatever loop is running then, the log window's modal loop included.
class When {
  public:
    When(std::function<bool()> condition, std::function<void()> action)
        : condition_(std::move(condition)), action_(std::move(action)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done || !condition_()) return;
            timer_.stop();
            done = true;
            action_();
        });
        timer_.start();
    }
    bool done = false;

  private:
    QTimer timer_;
    std::function<bool()> condition_;
    std::function<void()> action_;
};

// One message box as the responder saw it, with what the test looked at
// while it was up.
struct Box {
    ULONG id;
    HWND owner;
    std::string title;
    ULONG style;
    std::vector<std::string> log;  // the log window's lines then
    bool closeEnabled = true;      // the log window's ~Close button
    bool saveEnabled = true;       // the log window's ~Save Log button
    bool logWindowVisible = false;
};

// The test program runs headless, or on a desktop of its own with the font
// size that OVTEST_DESKTOP_FONT names (ovtest_x11.h), where the application
// is made at once: the tests take DISPLAY away for the sessions they start.
bool onDesktop = false;

class Desktop : public testing::Environment {
  public:
    void SetUp() override {
        onDesktop = ovtest::startDesktopFromEnvironment();
        if (onDesktop) {
            ASSERT_NE(WinInitialize(0), NULLHANDLE) << "the window system did not start";
        }
    }
};

testing::Environment* const desktop = testing::AddGlobalTestEnvironment(new Desktop);

class InstallWindowsTest : public ovtest::HomeTest {
  protected:
    std::vector<Box> boxes;
    // The answer for each string id; boxes not named here are declined.
    std::vector<std::pair<ULONG, ULONG>> answers;
    std::vector<STARTDATA> sessions;
    std::vector<std::string> sessionTexts;
    std::vector<ULONG> sessionResults;

    void SetUp() override {
        HomeTest::SetUp();
        if (!onDesktop) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fs::create_directories(home + "/source");
        // Sessions run detached, without a terminal window.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The installer starts in C:\source, where its data file would be.
        ovtest::startIn(home + "/source");

        os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& r) {
            Box box{r.idWindow, r.owner, r.title, r.style, {}};
            if (WinWindowFromID(r.owner, IDL_LOG)) {
                box.log = logLines(r.owner);
                box.closeEnabled = WinIsWindowEnabled(WinWindowFromID(r.owner, IDB_LOGCLOSE));
                box.saveEnabled = WinIsWindowEnabled(WinWindowFromID(r.owner, IDB_SAVELOG));
                box.logWindowVisible = WinIsWindowVisible(r.owner);
            }
            boxes.push_back(box);
            for (auto& [id, answer] : answers)
                if (id == r.idWindow) return answer;
            return (r.style & 0x000f) == MB_YESNO ? ULONG(MBID_NO) : ULONG(MBID_CANCEL);
        });
        os2SetSessionObserver([this](const STARTDATA& request, ULONG rc) {
            sessions.push_back(request);
            sessionTexts.push_back(std::string(request.PgmTitle ? request.PgmTitle : "") + "|" +
                                   (request.PgmName ? request.PgmName : "") + "|" +
                                   (request.PgmInputs ? reinterpret_cast<const char*>(request.PgmInputs) : ""));
            sessionResults.push_back(rc);
        });
    }

    void TearDown() override {
        os2SetMessageBoxResponder({});
        os2SetSessionObserver({});
        HomeTest::TearDown();
    }

    // Runs the installer with the arguments; the scenario runs once its
    // loop is up. Should the scenario end with the installer still open (a
    // failed assertion), the installer is ended, so the test ends too.
    int runInstaller(std::vector<std::string> arguments, const std::function<void()>& scenario) {
        arguments.insert(arguments.begin(), "Install");
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        QTimer::singleShot(0, [&] {
            scenario();
            if (!os2QuitPosted()) {
                ADD_FAILURE() << "the scenario left the installer running";
                WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
            }
        });
        return installerMain(static_cast<int>(arguments.size()), argv.data());
    }

    // The main window's client, where the controls are.
    static HWND mainClient() {
        for (HWND frame : os2TopLevelFrames()) {
            HWND client = WinWindowFromID(frame, FID_CLIENT);
            if (client && os2WindowClass(client) == "Install") return client;
        }
        return 0;
    }

    static HWND control(ULONG id) { return WinWindowFromID(mainClient(), id); }

    // The open log window, found by its list box.
    static HWND logWindow() {
        for (HWND frame : os2TopLevelFrames())
            if (WinWindowFromID(frame, IDL_LOG) && WinIsWindowVisible(frame)) return frame;
        return 0;
    }

    static bool logButtonsEnabled() {
        HWND log = logWindow();
        return log && WinIsWindowEnabled(WinWindowFromID(log, IDB_LOGCLOSE)) &&
               WinIsWindowEnabled(WinWindowFromID(log, IDB_SAVELOG));
    }

    // Presses a button and lets the loop deliver its command.
    static void press(HWND button) {
        ASSERT_TRUE(os2ClickButton(button));
        os2RunLoopFor(50);
    }

    // Presses Close and expects the installer to end.
    static void closeInstaller() {
        ASSERT_TRUE(os2ClickButton(control(IDB_CLOSE)));
        EXPECT_TRUE(os2RunLoopUntil(os2QuitPosted, 30000)) << "Close did not end the installer";
    }

    static void selectType(int index) {
        ASSERT_TRUE(os2SelectComboItem(control(IDCB_TYPE), index));
        os2RunLoopFor(20);
    }

    std::vector<ULONG> boxIds() const {
        std::vector<ULONG> ids;
        for (const Box& b : boxes)
            ids.push_back(b.id);
        return ids;
    }
};

// --- Start-up and the main window --------------------------------------------

TEST_F(InstallWindowsTest, StartUpFillsTheMainWindowWithTheDefaultOrTheFirstArgument) {
    struct Case {
        std::vector<std::string> arguments;
        std::string directory;
    };
    const Case cases[] = {
        {{}, "C:\\Orvendel"},
        {{"D:\\Apps\\Orvendel"}, "D:\\Apps\\Orvendel"},
        {{"E:\\First", "F:\\Second"}, "E:\\First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        int rc = runInstaller(c.arguments, [&] {
            HWND client = mainClient();
            ASSERT_NE(client, 0u);
            HWND frame = WinQueryWindow(client, QW_OWNER);
            EXPECT_EQ(windowText(frame), "Orvendel Installation");
            EXPECT_NE(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)), 0u) << "no icon";
            EXPECT_EQ(windowText(control(IDE_DIRECTORY)), c.directory);
            HWND combo = control(IDCB_TYPE);
            ASSERT_EQ(itemCount(combo), 2);
            EXPECT_EQ(itemText(combo, 0), "Install");
            EXPECT_EQ(itemText(combo, 1), "Uninstall");
            EXPECT_EQ(selection(combo), 0);
            for (ULONG id : componentBoxes) {
                EXPECT_TRUE(checked(control(id))) << id;
                EXPECT_TRUE(WinIsWindowEnabled(control(id))) << id;
            }
            EXPECT_EQ(windowText(control(IDB_INSTALL)), "Install");
            closeInstaller();
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(InstallWindowsTest, DirectoryFieldTakesAtMost80Characters) {
    int rc = runInstaller({}, [&] {
        HWND field = control(IDE_DIRECTORY);
        WinSetDlgItemText(mainClient(), IDE_DIRECTORY, "");
        ASSERT_TRUE(os2TypeText(field, std::string(100, 'x').c_str()));
        EXPECT_EQ(windowText(field), std::string(80, 'x'));
        closeInstaller();
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(InstallWindowsTest, UninstallSwitchesTheButtonAndDisablesTheCheckBoxesUntilInstallIsPickedAgain) {
    int rc = runInstaller({}, [&] {
        press(control(IDC_INSTALLDOCS));  // the user clears one box first
        ASSERT_FALSE(checked(control(IDC_INSTALLDOCS)));

        selectType(1);
        EXPECT_EQ(windowText(control(IDB_INSTALL)), "Uninstall");
        for (ULONG id : componentBoxes)
            EXPECT_FALSE(WinIsWindowEnabled(control(id))) << id;
        // The check marks stay as they were.
        EXPECT_TRUE(checked(control(IDC_INSTALLPROGRAM)));
        EXPECT_FALSE(checked(control(IDC_INSTALLDOCS)));
        EXPECT_TRUE(checked(control(IDC_INSTALLNOTIFIER)));
        EXPECT_TRUE(checked(control(IDC_CREATEOBJECTS)));

        selectType(0);
        EXPECT_EQ(windowText(control(IDB_INSTALL)), "Install");
        for (ULONG id : componentBoxes)
            EXPECT_TRUE(WinIsWindowEnabled(control(id))) << id;
        EXPECT_FALSE(checked(control(IDC_INSTALLDOCS)));
        closeInstaller();
    });
    EXPECT_EQ(rc, 0);
}

// --- The log window ----------------------------------------------------------

// Declining the confirmation leaves an empty log whose buttons are enabled;
// while the box asked, the procedure was running and both buttons were
// disabled. With "Uninstall" selected the button runs the uninstallation,
// whatever the check boxes show.
TEST_F(InstallWindowsTest, DecliningTheConfirmationLeavesAnEmptyLogWithItsButtonsEnabled) {
    struct Case {
        int type;
        ULONG box;
        LONG uninstall;
    };
    const Case cases[] = {{0, IDS_CONFIRMINSTALL, 0}, {1, IDS_CONFIRMUNINSTALL, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        std::vector<std::string> logAfter{"not looked at"};
        bool buttonsAfter = false;
        bool stillOpenAfterEscape = false;
        int rc = runInstaller({"C:\\Somewhere\\Else"}, [&] {
            press(control(IDC_INSTALLNOTIFIER));
            if (c.type) selectType(c.type);
            When afterwards(logButtonsEnabled, [&] {
                HWND log = logWindow();
                logAfter = logLines(log);
                buttonsAfter = true;
                // The log window has no system menu, and Escape does not close
                // it either: only its own ~Close does.
                EXPECT_FALSE(os2ActiveMessageBox());
                os2PressKey(log, Qt::Key_Escape);
                os2RunLoopFor(50);
                stillOpenAfterEscape = logWindow() == log;
                press(WinWindowFromID(log, IDB_LOGCLOSE));
            });
            press(control(IDB_INSTALL));
            ASSERT_TRUE(os2RunLoopUntil([&] { return afterwards.done && !logWindow(); }, 30000));
            // Back in the main window, which is enabled again.
            EXPECT_TRUE(os2ClickButton(control(IDB_CLOSE)));
            EXPECT_TRUE(os2RunLoopUntil(os2QuitPosted, 30000));
        });
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(boxIds(), std::vector<ULONG>{c.box});
        const Box& box = boxes[0];
        EXPECT_EQ(box.title, "Orvendel Installation");
        EXPECT_TRUE(box.logWindowVisible);
        EXPECT_TRUE(box.log.empty());
        EXPECT_FALSE(box.closeEnabled) << "~Close was enabled while the procedure ran";
        EXPECT_FALSE(box.saveEnabled) << "~Save Log was enabled while the procedure ran";
        EXPECT_TRUE(buttonsAfter);
        EXPECT_TRUE(logAfter.empty());
        EXPECT_TRUE(stillOpenAfterEscape);

        // What the button collected.
        EXPECT_EQ(installOptions.uninstall, c.uninstall);
        EXPECT_EQ(installOptions.installProgram, 1);
        EXPECT_EQ(installOptions.installDocumentation, 1);
        EXPECT_EQ(installOptions.installNotifier, 0);
        EXPECT_EQ(installOptions.createObjects, 1);
        EXPECT_STREQ(installOptions.programDirectory, "C:\\Somewhere\\Else");
    }
}

// Every text of the main window, the confirmation box and the log window
// fits its control, the log's lines whole ("error SYS0003" included), and
// no two controls overlap, at the desktop's font size: run headless at Qt's
// default size, and at 16 and 8 points on a desktop of its own (the test
// registrations with OVTEST_DESKTOP_FONT).
TEST_F(InstallWindowsTest, EveryTextFitsAtTheDesktopsFontSize) {
    using Lines = std::vector<std::string>;
    Lines main = {"not looked at"}, box = {"no box"}, log = {"no log"}, lines;
    answers = {{IDS_CONFIRMINSTALL, MBID_OK}};
    os2SetMessageBoxResponder([&](const Os2MessageBoxRecord& r) {
        box = os2TextsThatDoNotFit(0);
        return r.idWindow == IDS_CONFIRMINSTALL ? ULONG(MBID_OK) : ULONG(MBID_CANCEL);
    });
    int rc = runInstaller({"C:\\nowhere\\Orvendel"}, [&] {
        main = os2TextsThatDoNotFit(WinQueryWindow(mainClient(), QW_PARENT));
        When afterwards(logButtonsEnabled, [&] {
            lines = logLines(logWindow());
            log = os2TextsThatDoNotFit(logWindow());
            press(WinWindowFromID(logWindow(), IDB_LOGCLOSE));
        });
        press(control(IDB_INSTALL));
        ASSERT_TRUE(os2RunLoopUntil([&] { return afterwards.done && !logWindow(); }, 30000));
        closeInstaller();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Unable to create directory C:\\nowhere\\Orvendel , error SYS0003."),
        lines.end());
    EXPECT_EQ(main, Lines{});
    EXPECT_EQ(box, Lines{});
    EXPECT_EQ(log, Lines{});
}

// A run that logs lines (here an installation that finds no data file);
// Save Log writes them, one a line, empty ones as empty lines, to
// Install.log in the current directory, replacing what was there; a second
// press of the button opens a new, empty log.
TEST_F(InstallWindowsTest, SaveLogWritesEveryLineAndReplacesTheFile) {
    const std::string logFile = home + "/source/Install.log";
    writeFile(logFile, std::string(5000, 'o') + "\nold log\n");
    answers = {{IDS_CONFIRMINSTALL, MBID_OK}, {IDS_LOGSAVED, MBID_OK}};
    std::vector<std::string> lines;
    std::string saved;
    int rc = runInstaller({"C:\\Target"}, [&] {
        When afterwards(logButtonsEnabled, [&] {
            HWND log = logWindow();
            lines = logLines(log);
            press(WinWindowFromID(log, IDB_SAVELOG));
            saved = readFile(logFile);
            press(WinWindowFromID(log, IDB_LOGCLOSE));
        });
        press(control(IDB_INSTALL));
        ASSERT_TRUE(os2RunLoopUntil([&] { return afterwards.done && !logWindow(); }, 30000));

        // Again: the options are collected anew and the log starts empty.
        answers = {};
        When again(logButtonsEnabled, [&] { press(WinWindowFromID(logWindow(), IDB_LOGCLOSE)); });
        press(control(IDB_INSTALL));
        ASSERT_TRUE(os2RunLoopUntil([&] { return again.done && !logWindow(); }, 30000));
        closeInstaller();
    });
    EXPECT_EQ(rc, 0);

    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "Starting Orvendel installation...");
    EXPECT_EQ(lines.back(), "Installation failed.");
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\n";
    EXPECT_EQ(saved, expected);

    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMINSTALL, IDS_LOGSAVED, IDS_CONFIRMINSTALL}));
    EXPECT_EQ(boxes[1].style, ULONG(MB_OK | MB_INFORMATION | MB_MOVEABLE));
    EXPECT_EQ(boxes[1].title, "Orvendel Installation");
    EXPECT_TRUE(boxes[2].log.empty()) << "the second log window was not empty";
}

// A log that cannot be saved is reported with message 1001, whether the file
// cannot be created or cannot be written, and never as saved.
TEST_F(InstallWindowsTest, SaveLogReportsAFileThatCannotBeCreatedOrWritten) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;
        bool full;  // the disk is full: writes fail (a file size limit of 1 byte)
    };
    const Case cases[] = {
        {"a folder in the way", [](const std::string& path) { fs::create_directories(path); }, false},
        {"a full disk", [](const std::string&) {}, true},
    };
    const std::string logFile = home + "/source/Install.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(logFile, ignored);
        c.prepare(logFile);
        boxes.clear();
        answers = {{IDS_CONFIRMINSTALL, MBID_OK}};
        int rc = runInstaller({}, [&] {
            When afterwards(logButtonsEnabled, [&] {
                HWND log = logWindow();
                struct rlimit old {};
                getrlimit(RLIMIT_FSIZE, &old);
                auto oldHandler = signal(SIGXFSZ, SIG_IGN);
                if (c.full) {
                    struct rlimit one = old;
                    one.rlim_cur = 1;
                    setrlimit(RLIMIT_FSIZE, &one);
                }
                press(WinWindowFromID(log, IDB_SAVELOG));
                setrlimit(RLIMIT_FSIZE, &old);
                signal(SIGXFSZ, oldHandler);
                press(WinWindowFromID(log, IDB_LOGCLOSE));
            });
            press(control(IDB_INSTALL));
            ASSERT_TRUE(os2RunLoopUntil([&] { return afterwards.done && !logWindow(); }, 30000));
            closeInstaller();
        });
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMINSTALL, IDS_LOGERROR}));
        EXPECT_EQ(boxes[1].style, ULONG(MB_OK | MB_ERROR | MB_MOVEABLE));
        if (c.full) {
            EXPECT_FALSE(fs::exists(logFile)) << "a log written in part";
        }
    }
}

// --- Uninstallation and the removal script --------------------------------------

class UninstallWindowsTest : public InstallWindowsTest {
  protected:
    void SetUp() override {
        InstallWindowsTest::SetUp();
        // An installed copy: the installer and its data file in C:\Orvendel,
        // as an installation wrote them, started there with that directory
        // as its argument.
        installedCopy(home + "/Orvendel", "C:\\Orvendel\\");
        ovtest::startIn(home + "/Orvendel");
    }

    // The installer and its data file in a folder, with the record of the
    // installation that wrote them (prefix: the folder's OS/2 name).
    static void installedCopy(const std::string& folder, const std::string& prefix) {
        writeFile(folder + "/Install", "#!/bin/sh\n");
        writeFile(folder + "/Install.dat", "[Files]\n[Orvendel]\nInstall\nInstall.dat\n[WPInstall]\n");
        InstallRecord record;
        record.load(prefix.c_str());
        for (const char* name : {"Install", "Install.dat"}) {
            FileDigest digest;
            ASSERT_TRUE(digestFile((prefix + name).c_str(), &digest));
            ASSERT_TRUE(record.add(name, digest));
        }
    }

    bool exists(const std::string& path) const {
        struct stat st;
        return lstat((home + "/" + path).c_str(), &st) == 0;
    }
};

// The user confirms the uninstallation and the shutdown: the log window goes,
// the main window starts CMD.EXE with the removal script in a session of its
// own and ends the installer by itself. The script then runs to its end: it
// deletes the installer, the directory and itself.
TEST_F(UninstallWindowsTest, ConfirmedShutdownStartsTheRemovalScriptAndEndsTheInstaller) {
    answers = {{IDS_CONFIRMUNINSTALL, MBID_YES}, {IDS_SHUTDOWN, MBID_OK}};
    int rc = runInstaller({"C:\\Orvendel"}, [&] {
        selectType(1);
        press(control(IDB_INSTALL));
        EXPECT_TRUE(os2RunLoopUntil(os2QuitPosted, 10000)) << "the installer did not end by itself";
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().log.back(), "Uninstall complete.");

    ASSERT_EQ(sessions.size(), 1u);
    const STARTDATA& s = sessions[0];
    EXPECT_EQ(s.Length, 30);
    EXPECT_EQ(s.Related, SSF_RELATED_INDEPENDENT);
    EXPECT_EQ(s.FgBg, SSF_FGBG_FORE);
    EXPECT_EQ(s.TraceOpt, SSF_TRACEOPT_NONE);
    EXPECT_EQ(s.TermQ, nullptr);
    EXPECT_EQ(s.Environment, nullptr);
    EXPECT_EQ(s.InheritOpt, SSF_INHERTOPT_PARENT);
    EXPECT_EQ(sessionTexts[0], "Orvendel Uninstall|CMD.EXE|/C\\RemoveOV.cmd");
    EXPECT_EQ(sessionResults[0], ULONG(NO_ERROR));

    // The script ran detached (its PAUSE reads no key) and cleaned up.
    bool finished = false;
    for (int i = 0; i < 500 && !finished; ++i) {
        finished = !exists("RemoveOV.cmd") && !exists("Orvendel");
        if (!finished) usleep(20000);
    }
    EXPECT_TRUE(finished) << "RemoveOV.cmd " << (exists("RemoveOV.cmd") ? "still there" : "gone") << ", C:\\Orvendel "
                          << (exists("Orvendel") ? "still there" : "gone");
}

// An installed copy outside the home folder runs on drive Z:, whose root is
// the host's: the script goes to the root of C:, the home folder, the
// session runs it from there, and it removes the directory and itself.
TEST_F(UninstallWindowsTest, OnADriveThatIsNotTheUsersTheScriptRunsFromTheHome) {
    const std::string installed = root + "/opt/Orvendel";
    std::string directory = "Z:" + installed;
    std::replace(directory.begin(), directory.end(), '/', '\\');
    installedCopy(installed, directory + "\\");
    ovtest::startIn(installed);
    const bool rootScriptBefore = fs::exists("/RemoveOV.cmd");

    answers = {{IDS_CONFIRMUNINSTALL, MBID_YES}, {IDS_SHUTDOWN, MBID_OK}};
    int rc = runInstaller({directory}, [&] {
        selectType(1);
        press(control(IDB_INSTALL));
        EXPECT_TRUE(os2RunLoopUntil(os2QuitPosted, 10000)) << "the installer did not end by itself";
    });
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(sessionTexts.size(), 1u);
    EXPECT_EQ(sessionTexts[0], "Orvendel Uninstall|CMD.EXE|/CC:\\RemoveOV.cmd");
    EXPECT_EQ(sessionResults[0], ULONG(NO_ERROR));

    bool finished = false;
    for (int i = 0; i < 500 && !finished; ++i) {
        finished = !exists("RemoveOV.cmd") && !fs::exists(installed);
        if (!finished) usleep(20000);
    }
    EXPECT_TRUE(finished) << "C:\\RemoveOV.cmd " << (exists("RemoveOV.cmd") ? "still there" : "gone") << ", "
                          << installed << (fs::exists(installed) ? " still there" : " gone");
    EXPECT_EQ(fs::exists("/RemoveOV.cmd"), rootScriptBefore);
}

// Cancelling the shutdown: message 1007, the log window stays open with its
// buttons enabled, no session starts, and the installer runs on; the script
// stays in the root directory.
TEST_F(UninstallWindowsTest, CancelledShutdownKeepsTheInstallerRunning) {
    answers = {{IDS_CONFIRMUNINSTALL, MBID_YES}, {IDS_SHUTDOWN, MBID_CANCEL}, {IDS_RUNSCRIPT, MBID_OK}};
    bool logOpenAfterwards = false;
    int rc = runInstaller({"C:\\Orvendel"}, [&] {
        selectType(1);
        When afterwards(logButtonsEnabled, [&] {
            logOpenAfterwards = WinIsWindowVisible(logWindow());
            press(WinWindowFromID(logWindow(), IDB_LOGCLOSE));
        });
        press(control(IDB_INSTALL));
        ASSERT_TRUE(os2RunLoopUntil([&] { return afterwards.done && !logWindow(); }, 30000));
        os2RunLoopFor(100);
        EXPECT_FALSE(os2QuitPosted()) << "the installer ended without starting the script";
        closeInstaller();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN, IDS_RUNSCRIPT}));
    EXPECT_TRUE(logOpenAfterwards);
    EXPECT_TRUE(sessions.empty());
    EXPECT_TRUE(exists("RemoveOV.cmd"));
}

}  // namespace
