// The installation and uninstallation procedures and the readme viewer, run
// in the installer's own (offscreen) log window, dialog 2, on a temporary
// home: C:\ is the home folder, the distribution folder C:\media\dist is the
// current directory, and the message boxes are answered by the responder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Install.h"
#include "InstallLog.h"
#include "InstallerFixture.h"
#include "Procedures.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2pmtest.h"
#include "os2prf.h"
#include "os2win.h"
#include "os2wps.h"
#include "ovtest.h"
#include "ovtest_removalscript.h"

namespace fs = std::filesystem;

namespace {

// Sent by the responder to the log window, so that the log window looks at
// the readme viewer once it runs.
constexpr ULONG UM_PROBE = WM_USER + 500;

using ovtest::readFile;
using ovtest::writeFile;

// The distribution's data file: the three installation lists, a separate
// "[Files]" list that leaves the installer itself to the removal script, and
// the keys.
const std::string distributionData =
    "[Orvendel]\r\n"
    "Orvendel.exe\r\n"
    "Install.exe\r\n"
    "Install.dat\r\n"
    "OVFolder.ico\r\n"
    "OVFolder_A.ico\r\n"
    "[Doc]\r\n"
    "doc\\Orvendel.html\r\n"
    "doc\\Guide.txt\r\n"
    "[OVNotify]\r\n"
    "OVNotify.exe\r\n"
    "[Files]\r\n"
    "Orvendel.exe\r\n"
    "OVFolder.ico\r\n"
    "OVFolder_A.ico\r\n"
    "doc\\Orvendel.html\r\n"
    "doc\\Guide.txt\r\n"
    "OVNotify.exe\r\n"
    "[WPInstall]\r\n"
    "Orvendel=Orvendel.exe\r\n"
    "Install=Install.exe\r\n"
    "Doc=Orvendel.html\r\n"
    "OVNotify=OVNotify.exe\r\n";

const char* const distributionFiles[] = {"Orvendel.exe",      "Install.exe",   "OVFolder.ico", "OVFolder_A.ico",
                                         "doc/Orvendel.html", "doc/Guide.txt", "OVNotify.exe"};

// The log of a complete installation into C:\Orvendel; directoryLine and
// docLine are the two directory lines, which differ when it exists.
std::vector<std::string> completeInstallLog(const std::string& directoryLine = "Created directory C:\\Orvendel .",
                                            const std::string& docLine = "Created directory C:\\Orvendel\\doc .") {
    // Every list is headed by its own line and ends with an empty line, in the order Orvendel,
    // documentation, Birthday Notification. Install.dat is copied with the Orvendel list because
    // the data file names it in [Orvendel]. The doc directory line comes inside the documentation
    // list, after its heading.
    std::vector<std::string> log = {
        "Starting Orvendel installation...",
        "",
        directoryLine,
        "",
        "Installing Orvendel:",
        "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
        "Copied Install.exe to C:\\Orvendel\\Install.exe .",
        "Copied Install.dat to C:\\Orvendel\\Install.dat .",
        "Copied OVFolder.ico to C:\\Orvendel\\OVFolder.ico .",
        "Copied OVFolder_A.ico to C:\\Orvendel\\OVFolder_A.ico .",
        "",
        "Installing Orvendel documentation:",
        docLine,
        "Copied doc\\Orvendel.html to C:\\Orvendel\\doc\\Orvendel.html .",
        "Copied doc\\Guide.txt to C:\\Orvendel\\doc\\Guide.txt .",
        "",
        "Installing Orvendel Birthday Notification:",
        "Copied OVNotify.exe to C:\\Orvendel\\OVNotify.exe .",
        "",
    };
    // The desktop object lines from objectLines come after the copied lists and before the profile
    // lines, so the profile entry is written only once the objects are made.
    log.insert(log.end(), objectLines.begin(), objectLines.end());
    log.insert(log.end(), {
                              "Writing Orvendel profile entry in OS2.INI .",
                              "Orvendel profile successfully written.",
                              "",
                              "Installation complete.",
                          });
    return log;
}

// Passing "" as the default makes an absent key read as "", which the tests take to mean that no
// entry was written. At most 255 characters come back, plus the terminator.
std::string profileString(PCSZ app, PCSZ key) {
    char value[256] = "";
    PrfQueryProfileString(HINI_USERPROFILE, app, key, "", value, sizeof value);
    return value;
}

// The stand-in main window's client (class "Install") keeps the private
// messages it receives.
std::vector<ULONG> clientMessages;

// Only UM_STARTSCRIPT is kept; the uninstallation tests wait for it in clientMessages, which SetUp
// clears for every test. WM_INITDLG returns 0, and every other message goes to the default
// procedure.
MRESULT mainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == UM_STARTSCRIPT) {
        clientMessages.push_back(msg);
        return 0;
    }
    if (msg == WM_INITDLG) return 0;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What the log window saw of the readme viewer while it ran.
struct ReadmeSeen {
    // found stays false until a probe sees a modal dialog with an IDM_README field; cursor keeps
    // -1 until it is read from that field.
    bool found = false;
    HWND owner = 0;
    std::string title;
    std::string text;
    LONG cursor = -1;
};
// Both are reset for each test: readmeSeen in SetUp, probesLeft by the responder when the readme
// question is answered MBID_YES.
ReadmeSeen readmeSeen;
int probesLeft = 0;

// The log window's test procedure: the default one, plus the probe that
// reads the open readme viewer and presses its ~Close button.
MRESULT logWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The viewer runs modally inside runInstallation, so this probe is handled by the viewer's own
    // message loop. While no modal dialog with the IDM_README field is open, the probe posts
    // itself again. probesLeft is decremented first, so a start of 20 gives 20 probes in all
    // before it gives up.
    if (msg == UM_PROBE) {
        HWND viewer = os2ActiveModalDialog();
        HWND mle = viewer ? WinWindowFromID(viewer, IDM_README) : 0;
        if (mle == 0) {
            if (--probesLeft > 0) WinPostMsg(hwnd, UM_PROBE, MPVOID, MPVOID);
            return 0;
        }
        readmeSeen.found = true;
        readmeSeen.owner = WinQueryWindow(viewer, QW_OWNER);
        readmeSeen.title = windowText(viewer);
        readmeSeen.text = windowText(mle);
        // MLM_QUERYSEL with no parameters gives the cursor position; the test expects 0, the start
        // of the text.
        readmeSeen.cursor = LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPVOID, MPVOID));
        // Pressing ~Close ends the modal viewer, so runInstallation can go on and return; without
        // it the test would wait on the viewer.
        os2ClickButton(WinWindowFromID(viewer, IDB_README_CLOSE));
        return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// One message box as the responder saw it: its id, texts, style and the two windows it was given.
struct Box {
    ULONG id;
    std::string text;
    std::string title;
    ULONG style;
    HWND parent;
    HWND owner;
};

// dist and program are host paths of C:\media\dist and C:\Orvendel below the temporary home.
// answers maps a message box id to the button the responder returns, and tests change single
// entries before running a procedure.
class Procedures : public ovtest::HomeTest {
  protected:
    std::string dist, program;
    HWND mainFrame = 0;
    HWND logWindow = 0;
    std::vector<Box> boxes;
    std::map<ULONG, ULONG> answers;

    void SetUp() override {
        HomeTest::SetUp();
        // The offscreen platform is set before WinInitialize, which runs only on the first SetUp.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        dist = home + "/media/dist";
        program = home + "/Orvendel";
        // Desktop objects are written below the temporary home's Desktop folder;
        // ObjectsOfARelativeDirectoryHoldItsFullName reads an entry from there.
        setenv("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
        unsetenv("DISPLAY");

        writeFile(dist + "/Install.dat", distributionData);
        for (const char* name : distributionFiles)
            writeFile(dist + "/" + name, std::string("contents of ") + name + "\n");
        // Owner read, write and execute rights on the three programs; the copies are compared by
        // content only.
        fs::permissions(dist + "/Orvendel.exe", fs::perms::owner_all);
        fs::permissions(dist + "/Install.exe", fs::perms::owner_all);
        fs::permissions(dist + "/OVNotify.exe", fs::perms::owner_all);
        // With the distribution folder as the current directory, relative names such as
        // Install.dat and Readme.txt are found there, and relative program directories resolve
        // below C:\media\dist.
        ovtest::startIn(dist);

        // Static, so the anchor block and queue are made once per test program, although the
        // table-driven tests call TearDown and SetUp again for every case; the checks still run
        // each time.
        static HAB hab = WinInitialize(0);
        static HMQ hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        // DLG_MAIN's client is of class "Install", so the class has to be registered before the
        // dialog is loaded; its UM_STARTSCRIPT messages land in clientMessages.
        ASSERT_TRUE(WinRegisterClass(hab, "Install", mainClientProc, CS_SIZEREDRAW, 0));
        mainFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, nullptr);
        ASSERT_NE(mainFrame, 0u);
        // The log window is owned by the main frame and runs logWindowProc, so it can take the
        // readme probes; every procedure is given this window.
        logWindow = WinLoadDlg(HWND_DESKTOP, mainFrame, logWindowProc, NULLHANDLE, DLG_LOG, nullptr);
        ASSERT_NE(logWindow, 0u);
        clientMessages.clear();
        readmeSeen = ReadmeSeen();

        // Answers: confirm installation OK, confirm uninstallation YES, readme NO so no viewer
        // opens, shut down OK, run the script OK. Any other box gets MBID_ERROR, and since every
        // box is recorded it also shows in boxIds.
        answers = {{IDS_CONFIRMINSTALL, MBID_OK},
                   {IDS_CONFIRMUNINSTALL, MBID_YES},
                   {IDS_VIEWREADME, MBID_NO},
                   {IDS_SHUTDOWN, MBID_OK},
                   {IDS_RUNSCRIPT, MBID_OK}};
        os2SetMessageBoxResponder([this](const Os2MessageBoxRecord& r) {
            boxes.push_back(Box{r.idWindow, r.text, r.title, r.style, r.parent, r.owner});
            ULONG answer = answers.count(r.idWindow) ? answers[r.idWindow] : MBID_ERROR;
            // The probe is posted before the answer returns, so it waits in the queue until the
            // viewer's modal loop dispatches it.
            if (r.idWindow == IDS_VIEWREADME && answer == MBID_YES) {
                probesLeft = 20;
                WinPostMsg(logWindow, UM_PROBE, MPVOID, MPVOID);
            }
            return answer;
        });
        // As the tests use them, the first three fields select the Orvendel, documentation and
        // notification lists and the fourth the desktop objects; here all are on, into
        // C:\Orvendel.
        installOptions = InstallOptions{1, 1, 1, 1, "C:\\Orvendel", 0};
    }

    void TearDown() override {
        // The responder is cleared first, so no box raised while the windows go is recorded into a
        // fixture that is being torn down.
        os2SetMessageBoxResponder({});
        if (logWindow) WinDestroyWindow(logWindow);
        if (mainFrame) WinDestroyWindow(mainFrame);
        // The loop runs for 0 before HomeTest removes the temporary home and its profile.
        os2RunLoopFor(0);
        HomeTest::TearDown();
    }

    void setDirectory(const std::string& directory) {
        // snprintf cuts a longer directory to the field and always ends it with a terminator.
        std::snprintf(installOptions.programDirectory, sizeof installOptions.programDirectory, "%s", directory.c_str());
    }

    std::vector<std::string> logLines() { return ::logLines(logWindow); }

    // Runs one procedure in a fresh log and gives its lines.
    std::vector<std::string> run(void (*procedure)(HWND)) {
        // Emptying IDL_LOG and the box record makes a run's result hold only that procedure's
        // lines and questions, even when a test runs several procedures.
        WinSendDlgItemMsg(logWindow, IDL_LOG, LM_DELETEALL, MPVOID, MPVOID);
        boxes.clear();
        procedure(logWindow);
        return logLines();
    }

    // Ids in the order the boxes were asked, for comparing the question sequence.
    std::vector<ULONG> boxIds() const {
        std::vector<ULONG> ids;
        for (const Box& b : boxes)
            ids.push_back(b.id);
        return ids;
    }

    // The removal script is written to the root of C:, which is the temporary home.
    std::string script() const { return readFile(home + "/RemoveOV.cmd"); }
};

// --- Installation ------------------------------------------------------------

TEST_F(Procedures, CompleteInstallationLogsEveryStepInOrder) {
    // Besides the log, each installed file must match its source, Install.dat included, and the
    // profile keeps the directory without a trailing separator.
    EXPECT_EQ(run(runInstallation), completeInstallLog());

    for (const char* name : distributionFiles)
        EXPECT_EQ(readFile(program + "/" + name), std::string("contents of ") + name + "\n") << name;
    EXPECT_EQ(readFile(program + "/Install.dat"), distributionData);
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "C:\\Orvendel");
    EXPECT_NE(WinQueryObject("<OVFolder>"), 0u);
    EXPECT_NE(WinQueryObject("<OVNotifyObject>"), 0u);

    // Only the confirmation and the readme question are asked. Their styles are compared as raw
    // values, and both boxes are owned by the log window with the desktop as parent.
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMINSTALL, IDS_VIEWREADME}));
    EXPECT_EQ(boxes[0].text, "Please select \"OK\" to confirm Orvendel installation.");
    EXPECT_EQ(boxes[0].style, 0x4031u);
    EXPECT_EQ(boxes[1].text, "Do you wish to view the Readme.txt file?");
    EXPECT_EQ(boxes[1].style, 0x4034u);
    for (const Box& b : boxes) {
        EXPECT_EQ(b.title, "Orvendel Installation");
        EXPECT_EQ(b.parent, HWND_DESKTOP);
        EXPECT_EQ(b.owner, logWindow);
    }
    // The readme question was answered NO, so no probe ran.
    EXPECT_FALSE(readmeSeen.found);
}

TEST_F(Procedures, InstallingTwiceReplacesTheFilesAndUpdatesTheObjects) {
    // Between runs the notifier in the distribution changes, so the second run must overwrite the
    // copy rather than keep it.
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    writeFile(dist + "/OVNotify.exe", "a newer notifier\n");
    // Both directories now exist, so both directory lines change and nothing else in the log does.
    EXPECT_EQ(run(runInstallation), completeInstallLog("Installing to existing directory C:\\Orvendel .",
                                                       "Installing to existing directory C:\\Orvendel\\doc ."));
    EXPECT_EQ(readFile(program + "/OVNotify.exe"), "a newer notifier\n");
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "C:\\Orvendel");
}

TEST_F(Procedures, NothingSelectedStillAsksAboutTheReadme) {
    // With all four selections off, "Nothing to do!" comes before any directory is made, and the
    // readme is still offered.
    installOptions = InstallOptions{0, 0, 0, 0, "C:\\Orvendel", 0};
    EXPECT_EQ(run(runInstallation),
              (std::vector<std::string>{"Starting Orvendel installation...", "", "Nothing to do!"}));
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMINSTALL, IDS_VIEWREADME}));
    EXPECT_FALSE(fs::exists(program));
}

TEST_F(Procedures, DecliningTheInstallationLeavesTheLogEmpty) {
    // Cancelling the first box ends before "Starting...", so the log stays empty and no further
    // question is asked.
    answers[IDS_CONFIRMINSTALL] = MBID_CANCEL;
    EXPECT_EQ(run(runInstallation), std::vector<std::string>{});
    EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMINSTALL});
    EXPECT_FALSE(fs::exists(program));
}

// Every failure ends with an empty line and "Installation failed.", asks no
// readme question and writes no profile entry; what was done before stays.
TEST_F(Procedures, FailuresEndTheInstallation) {
    const std::string start = "Starting Orvendel installation...";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> log;
        std::vector<std::string> filesLeft;  // below the program directory
    } cases[] = {
        {"empty directory", [&] { setDirectory(""); }, {start, "", "No destination directory specified."}, {}},
        {"directory that cannot be made",
         [&] { setDirectory("C:\\missing\\deeper\\Orvendel"); },
         {start, "", "Unable to create directory C:\\missing\\deeper\\Orvendel , error SYS0003."},
         {}},
        {"no data file",
         [&] { fs::remove(dist + "/Install.dat"); },
         {start, "", "Created directory C:\\Orvendel .", "", "Unable to open installation data in Install.dat ."},
         {}},
        {"missing section",
         [&] {
             std::string data = distributionData;
             // 5 is the length of "[Doc]". The renamed section is not found, and the expected log
             // shows that the doc directory was already made before the lookup.
             data.replace(data.find("[Doc]"), 5, "[doc]");
             writeFile(dist + "/Install.dat", data);
         },
         {start, "", "Created directory C:\\Orvendel .", "", "Installing Orvendel:",
          "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .", "Copied Install.exe to C:\\Orvendel\\Install.exe .",
          "Copied Install.dat to C:\\Orvendel\\Install.dat .", "Copied OVFolder.ico to C:\\Orvendel\\OVFolder.ico .",
          "Copied OVFolder_A.ico to C:\\Orvendel\\OVFolder_A.ico .", "", "Installing Orvendel documentation:",
          "Created directory C:\\Orvendel\\doc .", "Unable to find [Doc] files in Install.dat ."},
         {"Orvendel.exe", "Install.exe", "Install.dat", "OVFolder.ico", "OVFolder_A.ico", "doc"}},
        {"failing copy in the middle of a list",
         [&] { fs::remove(dist + "/Install.exe"); },
         {start, "", "Created directory C:\\Orvendel .", "",
          "Installing Orvendel:", "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
          "Error copying Install.exe to C:\\Orvendel\\Install.exe , error SYS0002."},
         {"Orvendel.exe"}},
        {"doc not makeable",
         [&] {
             // Only the documentation list is chosen. A plain file at C:\Orvendel is reported as
             // an existing directory, so the failure only comes when doc is made below it; the
             // left list stays empty because program is no directory.
             installOptions = InstallOptions{0, 1, 0, 0, "C:\\Orvendel", 0};
             writeFile(program, "a file where the program directory should be\n");
         },
         {start, "", "Installing to existing directory C:\\Orvendel .", "",
          "Installing Orvendel documentation:", "Unable to create directory C:\\Orvendel\\doc , error SYS0003."},
         {}},
        {"missing key",
         [&] {
             std::string data = distributionData;
             // 19 is the length of "Install=Install.exe". The installer copy written beforehand
             // also makes the directory exist, and only the desktop objects are chosen, so the
             // folder is made before the missing key ends the run.
             data.replace(data.find("Install=Install.exe"), 19, "Installer=Install.exe");
             writeFile(dist + "/Install.dat", data);
             writeFile(program + "/Install.exe", "installed before\n");
             installOptions = InstallOptions{0, 0, 0, 1, "C:\\Orvendel", 0};
         },
         {start, "", "Installing to existing directory C:\\Orvendel .", "", "Creating Workplace Shell desktop objects:",
          "Created Orvendel folder on desktop.", "Unable to find Install= in [WPInstall]."},
         {"Install.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.prepare();
        // Every failing log ends with an empty line and "Installation failed.", appended here to
        // each case's own lines.
        std::vector<std::string> expected = c.log;
        expected.push_back("");
        expected.push_back("Installation failed.");
        EXPECT_EQ(run(runInstallation), expected);
        // A failure asks no readme question, so only the confirmation is recorded.
        EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMINSTALL});
        EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
        std::vector<std::string> left;
        // directory_iterator gives no set order, so both lists are sorted before they are
        // compared.
        if (fs::is_directory(program))
            for (const auto& entry : fs::directory_iterator(program))
                left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expectedLeft = c.filesLeft;
        std::sort(expectedLeft.begin(), expectedLeft.end());
        EXPECT_EQ(left, expectedLeft);
    }
}

// The directory as typed, its line, and the profile value.
TEST_F(Procedures, DirectoryFormsAndProfileValue) {
    // The directory as typed, the directory line and the first copy line it must give, and the
    // profile value that is written.
    struct Case {
        const char* typed;
        const char* directoryLine;
        const char* firstCopy;
        const char* value;
    } cases[] = {
        {"C:\\Orvendel\\", "Created directory C:\\Orvendel .", "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
         "C:\\Orvendel"},
        {"C:\\Orvendel", "Created directory C:\\Orvendel .", "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
         "C:\\Orvendel"},
        {"C:/Orvendel/", "Created directory C:/Orvendel .", "Copied Orvendel.exe to C:/Orvendel\\Orvendel.exe .",
         "C:/Orvendel"},
        // Only one trailing separator goes.
        {"C:\\Orvendel\\\\", "Created directory C:\\Orvendel\\ .",
         "Copied Orvendel.exe to C:\\Orvendel\\\\Orvendel.exe .", "C:\\Orvendel\\"},
        {"C:\\", "Installing to existing directory C: .", "Copied Orvendel.exe to C:\\Orvendel.exe .", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        // Only the Orvendel list is chosen, so log[2] is the directory line and log[5] the first
        // copy, after the start line, an empty line, the directory line, an empty line and the
        // list heading.
        installOptions = InstallOptions{1, 0, 0, 0, "", 0};
        setDirectory(c.typed);
        std::vector<std::string> log = run(runInstallation);
        ASSERT_GE(log.size(), 6u);
        EXPECT_EQ(log[2], c.directoryLine);
        EXPECT_EQ(log[5], c.firstCopy);
        EXPECT_EQ(log.back(), "Installation complete.");
        EXPECT_EQ(profileString("Orvendel", "oVPath"), c.value);
    }
}

// Every text is built whole: a directory whose texts would not fit is
// refused before anything is made.
TEST_F(Procedures, LongDirectories) {
    // The length counts the drive and separator: 55 gives "C:\" followed by 52 'd's.
    auto directoryOf = [](size_t length) { return "C:\\" + std::string(length - 3, 'd'); };
    struct Case {
        size_t length;
        LONG createObjects;
        const char* refusal;  // nullptr: installed
    } cases[] = {
        {55, 1, nullptr},
        {56, 1, "The program directory is too long for the desktop objects: at most 55 characters are supported."},
        {56, 0, nullptr},
        {80, 0, nullptr},
        {81, 0, "The program directory is too long: at most 80 characters are supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TearDown();
        SetUp();
        installOptions = InstallOptions{1, 1, 1, c.createObjects, "", 0};
        std::string directory = directoryOf(c.length);
        setDirectory(directory);
        std::vector<std::string> log = run(runInstallation);
        // The host folder is the home plus the part after "C:\", and a refused directory must not
        // exist at all.
        std::string host = home + "/" + directory.substr(3);
        if (c.refusal) {
            EXPECT_EQ(log, (std::vector<std::string>{"Starting Orvendel installation...", "", c.refusal, "",
                                                     "Installation failed."}));
            EXPECT_FALSE(fs::exists(host));
        } else {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "Installation complete.");
            // The longest copy line in the log must appear whole, which shows that long texts were
            // not cut.
            std::string longest = "Copied doc\\Orvendel.html to " + directory + "\\doc\\Orvendel.html .";
            EXPECT_NE(std::find(log.begin(), log.end(), longest), log.end());
            EXPECT_TRUE(fs::exists(host + "/doc/Orvendel.html"));
            if (c.createObjects) {
                EXPECT_NE(std::find(log.begin(), log.end(), "Created Orvendel Install program object."), log.end());
            }
        }
    }
}

// What the uninstallation could not remove is not installed: a directory
// whose full name the removal script cannot name, or, with the desktop
// objects, one their setup strings cannot carry. One log line names the
// character, and nothing is made.
TEST_F(Procedures, InstallationRefusesWhatTheUninstallationCouldNotRemove) {
    // The two endings of the refusal line: one for characters the removal script cannot name, one
    // for characters the desktop objects cannot carry.
    const std::string script = ", which the removal script RemoveOV.cmd cannot name safely. Nothing was installed.";
    const std::string objects = ", which the desktop objects cannot carry. Nothing was installed.";
    struct Case {
        const char* typed;
        LONG createObjects;
        std::string refusal;  // empty: installed
    } cases[] = {
        {"C:\\My&Apps", 0, "Unable to install into C:\\My&Apps : its full name holds the character &" + script},
        {"C:\\100%", 1, "Unable to install into C:\\100% : its full name holds the character %" + script},
        {"C:\\a>b", 1, "Unable to install into C:\\a>b : its full name holds the character >" + script},
        {"C:\\tab\there", 1,
         "Unable to install into C:\\tab\there : its full name holds the control character 0x09" + script},
        {"C:\\Apps;1", 1, "Unable to install into C:\\Apps;1 : its name holds the character ;" + objects},
        // Without objects no setup string holds it, and the script quotes it.
        {"C:\\Apps;1", 0, ""},
        {"C:\\My Apps\\Orvendel Suite", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        installOptions = InstallOptions{1, 1, 1, c.createObjects, "", 0};
        setDirectory(c.typed);
        // The installer makes only the last level of a directory, so "My Apps" must exist for
        // "C:\My Apps\Orvendel Suite".
        fs::create_directories(home + "/My Apps");
        std::vector<std::string> log = run(runInstallation);
        // The host folder drops "C:\" and turns backslashes into '/'; in the tab case the "\t" is
        // a tab character, not a separator.
        std::string host = home + "/" + std::string(c.typed).substr(3);
        std::replace(host.begin(), host.end(), '\\', '/');
        if (c.refusal.empty()) {
            EXPECT_EQ(log.back(), "Installation complete.");
            EXPECT_TRUE(fs::exists(host + "/Install.exe"));
            // A directory that was installed must also uninstall completely, so the same options
            // are run backwards.
            installOptions.uninstall = 1;
            EXPECT_EQ(run(runUninstallation).back(), "Uninstall complete.");
            continue;
        }
        EXPECT_EQ(log, (std::vector<std::string>{"Starting Orvendel installation...", "", c.refusal, "",
                                                 "Installation failed."}));
        // A refused directory leaves no folder, no profile entry and no folder object.
        EXPECT_FALSE(fs::exists(host));
        EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
        EXPECT_EQ(WinQueryObject("<OVFolder>"), 0u);
    }
}

// The desktop objects name the directory in full, so that the installer
// started from its object acts on the very directory installed, whatever its
// current directory was at the installation.
TEST_F(Procedures, ObjectsOfARelativeDirectoryHoldItsFullName) {
    // A relative name resolves against the current directory, C:\media\dist.
    setDirectory("Orvendel");
    ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
    std::string entry = readFile(home + "/Desktop/Orvendel/OVInstallObject.desktop");
    // The full name appears in the Exec line with each backslash written four times in the file,
    // and in PARAMETERS with each written twice.
    EXPECT_NE(entry.find("\nExec=" + dist +
                         "/Orvendel/Install.exe \"C:\\\\\\\\media\\\\\\\\dist\\\\\\\\Orvendel\\\\\\\\\"\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find(";PARAMETERS=C:\\\\media\\\\dist\\\\Orvendel\\\\;"), std::string::npos) << entry;
    // The profile keeps the directory as typed.
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "Orvendel");
}

TEST_F(Procedures, EntriesLeadingOutsideTheProgramDirectoryAreNeitherCopiedNorDeleted) {
    // Parent references, drive names with or without a separator, and names starting at a root all
    // count as leaving the directory.
    EXPECT_TRUE(entryLeavesDirectory("..\\escape.txt"));
    EXPECT_TRUE(entryLeavesDirectory("doc/../../up.txt"));
    EXPECT_TRUE(entryLeavesDirectory("C:\\other.txt"));
    EXPECT_TRUE(entryLeavesDirectory("c:other.txt"));
    EXPECT_TRUE(entryLeavesDirectory("\\root.txt"));
    EXPECT_TRUE(entryLeavesDirectory("/root.txt"));
    EXPECT_TRUE(entryLeavesDirectory(".."));
    EXPECT_FALSE(entryLeavesDirectory("doc\\Orvendel.html"));
    // Dots inside a name, such as "..name" or "...", are no parent reference and stay inside.
    EXPECT_FALSE(entryLeavesDirectory("..name\\x..\\...\\y"));

    // The sources exist where the names lead from the distribution folder.
    writeFile(home + "/media/escape.txt", "outside the distribution\n");
    writeFile(home + "/other.txt", "on the drive's root\n");
    writeFile(dist + "/Install.dat",
              "[Orvendel]\nOrvendel.exe\n..\\escape.txt\nC:\\other.txt\n"
              "[Files]\nOrvendel.exe\n..\\escape.txt\nC:\\other.txt\n");
    // From C:\Orvendel\inner, "..\escape.txt" would land on C:\Orvendel\escape.txt, exactly where
    // the user's file is written below; C:\Orvendel is made first so that the single inner level
    // can be created.
    installOptions = InstallOptions{1, 0, 0, 0, "C:\\Orvendel\\inner", 0};
    fs::create_directories(program);
    writeFile(program + "/escape.txt", "the user's own file\n");
    EXPECT_EQ(run(runInstallation),
              (std::vector<std::string>{
                  "Starting Orvendel installation...", "", "Created directory C:\\Orvendel\\inner .", "",
                  "Installing Orvendel:", "Copied Orvendel.exe to C:\\Orvendel\\inner\\Orvendel.exe .",
                  "Skipped ..\\escape.txt : the name leads outside the program directory.",
                  "Skipped C:\\other.txt : the name leads outside the program directory.", "",
                  "Writing Orvendel profile entry in OS2.INI .", "Orvendel profile successfully written.", "",
                  "Installation complete."}));
    EXPECT_EQ(readFile(program + "/escape.txt"), "the user's own file\n");

    // The uninstallation reads the [Files] list, which names the same two entries, and skips them
    // the same way; log[2] to log[5] hold the directory heading, the one deletion and the two
    // skips.
    std::vector<std::string> log = run(runUninstallation);
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.begin() + 6),
              (std::vector<std::string>{
                  "Removing files from directory C:\\Orvendel\\inner :", "Deleted C:\\Orvendel\\inner\\Orvendel.exe .",
                  "Skipped ..\\escape.txt : the name leads outside the program directory.",
                  "Skipped C:\\other.txt : the name leads outside the program directory."}));
    EXPECT_EQ(readFile(program + "/escape.txt"), "the user's own file\n");
    EXPECT_EQ(readFile(home + "/other.txt"), "on the drive's root\n");
    EXPECT_EQ(readFile(home + "/media/escape.txt"), "outside the distribution\n");
}

// --- Readme viewer -------------------------------------------------------------

TEST_F(Procedures, ReadmeViewerShowsTheFileWithLongLinesJoined) {
    std::string longLine;
    // 23 words of 6 characters each ("word" plus a digit and a blank) give 138 characters on one
    // line.
    for (int i = 0; i < 23; ++i)
        longLine += "word" + std::to_string(i % 10) + " ";  // 138 characters
    writeFile(dist + "/Readme.txt", longLine + "\r\nsecond line\r\n\r\nlast line without end");
    HWND viewer =
        WinLoadDlg(HWND_DESKTOP, logWindow, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
    ASSERT_NE(viewer, 0u);
    HWND mle = WinWindowFromID(viewer, IDM_README);
    // CR LF pairs become "\n", the 138-character line stays a single line, and the last line keeps
    // no line end.
    EXPECT_EQ(windowText(mle), longLine + "\nsecond line\n\nlast line without end");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPVOID, MPVOID)), 0);
    EXPECT_EQ(windowText(viewer), "Orvendel Installation");
    char button[32] = "";
    WinQueryDlgItemText(viewer, IDB_README_CLOSE, sizeof button, button);
    EXPECT_STREQ(button, "~Close");
    WinDestroyWindow(viewer);

    // A missing file is named in the field.
    fs::remove(dist + "/Readme.txt");
    viewer =
        WinLoadDlg(HWND_DESKTOP, logWindow, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
    ASSERT_NE(viewer, 0u);
    // Without the file, its name is written into the text field in place of the readme's text.
    EXPECT_EQ(windowText(WinWindowFromID(viewer, IDM_README)), "(Unable to open Readme.txt .)");
    WinDestroyWindow(viewer);
}

// The distribution's readme keeps to 70 columns, and the viewer shows them
// whole at its own font: nothing to scroll sideways.
TEST_F(Procedures, ReadmeViewerShowsTheReadmesSeventyColumnsWhole) {
    // The real readme must be exactly 70 columns at its widest; a CR before the line end is
    // dropped so that CR LF lines count the same.
    std::string readme = readFile(OV_README);
    ASSERT_FALSE(readme.empty());
    std::size_t widest = 0;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        widest = std::max(widest, line.size());
    }
    EXPECT_EQ(widest, 70u);
    writeFile(dist + "/Readme.txt", readme);

    HWND viewer =
        WinLoadDlg(HWND_DESKTOP, logWindow, readmeDialogProc, NULLHANDLE, DLG_README, const_cast<char*>("Readme.txt"));
    ASSERT_NE(viewer, 0u);
    // The loop runs for 50 so the viewer can lay out before its widget is measured.
    os2RunLoopFor(50);
    QPlainTextEdit* shown = nullptr;
    // The viewer's text field is looked up as the visible QPlainTextEdit among all application
    // widgets; if more than one is visible, the last one found is taken.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* edit = qobject_cast<QPlainTextEdit*>(widget);
        if (edit && edit->isVisible()) shown = edit;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toPlainText().toStdString(), readme);
    // A maximum of 0 means there is nothing to scroll sideways. On failure, the viewport width is
    // reported against the width of 70 'M' characters in the widget's font.
    EXPECT_EQ(shown->horizontalScrollBar()->maximum(), 0)
        << "the viewer shows " << shown->viewport()->width() << " of "
        << QFontMetrics(shown->font()).horizontalAdvance(QString(70, u'M')) << " pixels";
    WinDestroyWindow(viewer);
}

TEST_F(Procedures, YesToTheReadmeQuestionShowsTheViewerUntilClosed) {
    writeFile(dist + "/Readme.txt", "Welcome to Orvendel.\n");
    // No list is chosen, so the run goes straight on to the readme question, which is answered YES
    // here.
    installOptions = InstallOptions{0, 0, 0, 0, "C:\\Orvendel", 0};
    answers[IDS_VIEWREADME] = MBID_YES;
    run(runInstallation);
    ASSERT_TRUE(readmeSeen.found);
    // The probe saw the viewer owned by the log window, titled like the message boxes, with the
    // file's text and the cursor at 0.
    EXPECT_EQ(readmeSeen.owner, logWindow);
    EXPECT_EQ(readmeSeen.title, "Orvendel Installation");
    EXPECT_EQ(readmeSeen.text, "Welcome to Orvendel.\n");
    EXPECT_EQ(readmeSeen.cursor, 0);
    // runInstallation returned: the viewer was closed by its button.
    EXPECT_EQ(os2ActiveModalDialog(), 0u);
}

// --- Uninstallation -------------------------------------------------------------

// The log of an uninstallation of what completeInstallLog installed.
std::vector<std::string> uninstallLog() {
    // Deletions follow the [Files] list, then Install.dat, then the emptied doc directory.
    // Install.exe is absent from [Files], so it is not deleted here and is left for the script.
    std::vector<std::string> log = {
        "Starting Orvendel uninstall...",
        "",
        "Removing files from directory C:\\Orvendel :",
        "Deleted C:\\Orvendel\\Orvendel.exe .",
        "Deleted C:\\Orvendel\\OVFolder.ico .",
        "Deleted C:\\Orvendel\\OVFolder_A.ico .",
        "Deleted C:\\Orvendel\\doc\\Orvendel.html .",
        "Deleted C:\\Orvendel\\doc\\Guide.txt .",
        "Deleted C:\\Orvendel\\OVNotify.exe .",
        "Deleted C:\\Orvendel\\Install.dat .",
        "Removed directory C:\\Orvendel\\doc .",
        "",
    };
    // The object removal lines come between the file deletions and the profile deletions; the
    // script is written last.
    log.insert(log.end(), objectRemovalLines.begin(), objectRemovalLines.end());
    log.insert(log.end(), {
                              "",
                              "Deleting OS2.INI profiles:",
                              "Deleted OS2.INI Orvendel profile.",
                              "Deleted OS2.INI Orvendel Mailer profile.",
                              "Deleted OS2.INI Orvendel Birthday Notification profile.",
                              "",
                              "Writing \\RemoveOV.cmd :",
                              "\\RemoveOV.cmd successfully written.",
                              "",
                              "Uninstall complete.",
                          });
    return log;
}

// Built once when the test program starts and shared by the tests that compare whole
// uninstallation logs.
const std::vector<std::string> uninstallAfterInstall = uninstallLog();

// The script text expected for C:\Orvendel, shared by several tests.
const std::string orvendelScript = ovtest::orvendelRemovalScript();

TEST_F(Procedures, UninstallationRemovesWhatTheInstallationMadeAndHandsOverToTheScript) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    // Mail and notification profile entries are written so that their deletion can be seen in the
    // profile afterwards.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVMail", "server", "mail.example"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "notifyTime", "08:00"));
    installOptions.uninstall = 1;

    EXPECT_EQ(run(runUninstallation), uninstallAfterInstall);
    // The answer YES to the first box and OK to the shut-down question leads to the script being
    // handed over.
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN}));
    EXPECT_EQ(boxes[0].text, "Are you sure you wish to uninstall Orvendel?");
    EXPECT_EQ(boxes[0].style, 0x4034u);
    EXPECT_EQ(boxes[1].text, "Orvendel Installation must now be shut down for the uninstall to complete.");
    EXPECT_EQ(boxes[1].style, 0x4031u);
    for (const Box& b : boxes) {
        EXPECT_EQ(b.title, "Orvendel Installation");
        EXPECT_EQ(b.parent, HWND_DESKTOP);
        EXPECT_EQ(b.owner, logWindow);
    }

    // Only the installer is left, for the script.
    std::vector<std::string> left;
    // With only one entry expected, the iteration order does not matter here.
    for (const auto& entry : fs::directory_iterator(program))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Install.exe"});
    EXPECT_EQ(WinQueryObject("<OVFolder>"), 0u);
    EXPECT_EQ(WinQueryObject("<OrvendelObject>"), 0u);
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
    EXPECT_EQ(profileString("OVMail", "server"), "");
    EXPECT_EQ(profileString("OVNotify", "notifyTime"), "");
    EXPECT_EQ(script(), orvendelScript);

    // The log window is dismissed and the main window's client is told to
    // start the script.
    EXPECT_FALSE(WinIsWindowVisible(logWindow));
    // UM_STARTSCRIPT is not there yet when runUninstallation returns, so the loop runs until the
    // client has it, bounded by 30000.
    EXPECT_TRUE(os2RunLoopUntil([] { return !clientMessages.empty(); }, 30000));
    EXPECT_EQ(clientMessages, std::vector<ULONG>{UM_STARTSCRIPT});
}

TEST_F(Procedures, UninstallingTwiceFindsNothingAndWritesTheScriptAgain) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    installOptions.uninstall = 1;
    run(runUninstallation);
    // Deleting the script shows that the second run writes it again.
    fs::remove(home + "/RemoveOV.cmd");

    // The second uninstallation deletes nothing and deletes no profiles: the file list and the
    // profile heading each stand with no lines after them.
    std::vector<std::string> expected = {"Starting Orvendel uninstall...", "",
                                         "Removing files from directory C:\\Orvendel :", ""};
    expected.insert(expected.end(), objectsNotFound.begin(), objectsNotFound.end());
    expected.insert(expected.end(), {"", "Deleting OS2.INI profiles:", "", "Writing \\RemoveOV.cmd :",
                                     "\\RemoveOV.cmd successfully written.", "", "Uninstall complete."});
    EXPECT_EQ(run(runUninstallation), expected);
    EXPECT_EQ(script(), orvendelScript);
}

TEST_F(Procedures, ADocumentationFolderThatIsNotEmptyStays) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    writeFile(program + "/doc/notes.txt", "the user's notes\n");
    installOptions.uninstall = 1;
    std::vector<std::string> log = run(runUninstallation);
    ASSERT_GE(log.size(), 12u);
    // With the user's file left in doc, log[10] reports the directory that stays, and the
    // uninstallation still completes.
    EXPECT_EQ(log[9], "Deleted C:\\Orvendel\\Install.dat .");
    EXPECT_EQ(log[10], "Unable to remove directory C:\\Orvendel\\doc .");
    EXPECT_EQ(log[11], "");
    EXPECT_EQ(log.back(), "Uninstall complete.");
    EXPECT_EQ(readFile(program + "/doc/notes.txt"), "the user's notes\n");
}

TEST_F(Procedures, CancellingTheShutDownLeavesTheLogWindowAndTheScript) {
    // Nothing is installed first, so nothing is found; the shut-down question is cancelled.
    installOptions.uninstall = 1;
    answers[IDS_SHUTDOWN] = MBID_CANCEL;
    std::vector<std::string> log = run(runUninstallation);
    EXPECT_EQ(log.back(), "Uninstall complete.");
    // Cancelling the shut-down brings a third box that tells the user to run the script, and the
    // log window stays shown.
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN, IDS_RUNSCRIPT}));
    EXPECT_EQ(boxes[2].text, "You should run the script \\RemoveOV.cmd to complete the uninstall process.");
    EXPECT_EQ(boxes[2].style, 0x4030u);
    EXPECT_EQ(boxes[2].owner, logWindow);
    EXPECT_TRUE(WinIsWindowVisible(logWindow));
    // After 100 of loop time the main window's client still has no UM_STARTSCRIPT.
    os2RunLoopFor(100);
    EXPECT_TRUE(clientMessages.empty());
    EXPECT_EQ(script(), orvendelScript);
}

TEST_F(Procedures, DecliningTheUninstallationChangesNothing) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    installOptions.uninstall = 1;
    // Answering NO leaves the log empty and writes no script; the installed files stay.
    answers[IDS_CONFIRMUNINSTALL] = MBID_NO;
    EXPECT_EQ(run(runUninstallation), std::vector<std::string>{});
    EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMUNINSTALL});
    EXPECT_TRUE(fs::exists(program + "/Orvendel.exe"));
    EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
}

TEST_F(Procedures, FailuresEndTheUninstallation) {
    const std::string start = "Starting Orvendel uninstall...";
    const std::string removing = "Removing files from directory C:\\Orvendel :";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> log;
    } cases[] = {
        {"empty directory", [&] { setDirectory(""); }, {start, "", "No destination directory specified."}},
        {"no data file",
         [&] { fs::remove(dist + "/Install.dat"); },
         {start, "", removing, "Unable to open installation data in Install.dat ."}},
        {"no [Files] section",
         [&] { writeFile(dist + "/Install.dat", "[Orvendel]\nOrvendel.exe\n"); },
         {start, "", removing, "Unable to find [Orvendel] files in Install.dat ."}},
        // Found out before anything is removed.
        {"script not creatable",
         [&] { fs::create_directories(home + "/RemoveOV.cmd"); },
         {start, "", "Unable to create \\RemoveOV.cmd . Nothing was removed."}},
        {"directory too long",
         [&] { setDirectory("C:\\" + std::string(78, 'd')); },
         {start, "", "The program directory is too long: at most 80 characters are supported."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        installOptions.uninstall = 1;
        c.prepare();
        // Each failing uninstallation ends with an empty line and "Uninstall failed.", appended
        // here, and only the confirmation is asked.
        std::vector<std::string> expected = c.log;
        expected.push_back("");
        expected.push_back("Uninstall failed.");
        EXPECT_EQ(run(runUninstallation), expected);
        EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMUNINSTALL});
    }
}

// --- The removal script's names -------------------------------------------------

// Lines 7 to 9 name exactly the installer and the program directory: quoted
// when the name holds a blank, in full when it is relative (the script
// first changes to the root directory).
TEST_F(Procedures, RemovalScriptNamesTheDirectoryExactly) {
    // Each case gives the typed directory and the DEL, ECHO and RD lines expected in the script;
    // ovtest::removalScript fills them into the rest of the script.
    struct Case {
        const char* typed;
        const char* deleteLine;
        const char* echoLine;
        const char* removeLine;
    } cases[] = {
        {"C:\\Orvendel\\", "DEL C:\\Orvendel\\Install.exe",
         "ECHO Removing directory C:\\Orvendel\\:", "RD C:\\Orvendel"},
        {"C:\\Orvendel Suite", "DEL \"C:\\Orvendel Suite\\Install.exe\"",
         "ECHO Removing directory C:\\Orvendel Suite\\:", "RD \"C:\\Orvendel Suite\""},
        {"C:\\Orvendel;1", "DEL \"C:\\Orvendel;1\\Install.exe\"",
         "ECHO Removing directory C:\\Orvendel;1\\:", "RD \"C:\\Orvendel;1\""},
        // Names are written in full, so that they mean the same folder
        // whatever drive the script runs on.
        {"\\Orvendel", "DEL C:\\Orvendel\\Install.exe", "ECHO Removing directory C:\\Orvendel\\:", "RD C:\\Orvendel"},
        {"C:\\Grüße (Test)", "DEL \"C:\\Grüße (Test)\\Install.exe\"",
         "ECHO Removing directory C:\\Grüße (Test)\\:", "RD \"C:\\Grüße (Test)\""},
        {"Orvendel", "DEL C:\\media\\dist\\Orvendel\\Install.exe",
         "ECHO Removing directory C:\\media\\dist\\Orvendel\\:", "RD C:\\media\\dist\\Orvendel"},
        {"C:Orvendel", "DEL C:\\media\\dist\\Orvendel\\Install.exe",
         "ECHO Removing directory C:\\media\\dist\\Orvendel\\:", "RD C:\\media\\dist\\Orvendel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The previous case's script is deleted so that each case reads its own; no installation
        // is needed for the script to be written.
        fs::remove(home + "/RemoveOV.cmd");
        installOptions.uninstall = 1;
        setDirectory(c.typed);
        EXPECT_EQ(run(runUninstallation).back(), "Uninstall complete.");
        EXPECT_EQ(script(), ovtest::removalScript(c.deleteLine, c.echoLine, c.removeLine));
    }
}

// A directory whose name the command processor would read as something else
// is refused before anything is removed; the log names the character.
TEST_F(Procedures, DirectoriesTheScriptCannotNameAreRefusedBeforeAnythingIsRemoved) {
    const std::pair<const char*, const char*> cases[] = {
        {"Orv>endel", "the character >"},
        {"Orv%endel%", "the character %"},
        {"Orv&endel", "the character &"},
        {"Orv|endel", "the character |"},
        {"Orv\"endel", "the character \""},
        {"Orv*", "the character *"},
        {"Orv\tendel", "the control character 0x09"},
    };
    for (const auto& [name, character] : cases) {
        SCOPED_TRACE(name);
        std::string typed = std::string("C:\\") + name;
        // A program file in the directory and a profile entry exist, so the test can show that the
        // refusal leaves both as they were.
        writeFile(home + "/" + name + "/Orvendel.exe", "installed\n");
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", typed.c_str()));
        installOptions.uninstall = 1;
        setDirectory(typed);
        EXPECT_EQ(
            run(runUninstallation),
            (std::vector<std::string>{"Starting Orvendel uninstall...", "",
                                      "Unable to uninstall from " + typed + " : its full name holds " + character +
                                          ", which \\RemoveOV.cmd cannot name safely. Nothing was "
                                          "removed.",
                                      "", "Uninstall failed."}));
        EXPECT_EQ(readFile(home + "/" + name + "/Orvendel.exe"), "installed\n");
        EXPECT_EQ(profileString("Orvendel", "oVPath"), typed);
        EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
        EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMUNINSTALL});
    }
}

// Where the root of the current drive is not the user's (drive Z:, the
// host's root, for a suite run from outside the home folder), the removal
// script goes to the root of C:, the home folder, and names itself there.
TEST_F(Procedures, TheScriptGoesToTheHomeWhenTheCurrentDriveIsNotTheUsers) {
    // The distribution is copied under root and that copy is made the current directory, so the
    // current drive becomes number 26, not C:.
    std::string outside = root + "/dist";
    fs::copy(dist, outside, fs::copy_options::recursive);
    ovtest::startIn(outside);
    ULONG drive = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, nullptr), NO_ERROR);
    ASSERT_EQ(drive, 26u);
    // Whether the host root already has a RemoveOV.cmd is noted, so the test can show the run
    // leaves that unchanged.
    const bool rootScriptBefore = fs::exists("/RemoveOV.cmd");

    ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
    installOptions.uninstall = 1;
    // The shut-down is cancelled so the run ends with the message that names the drive.
    answers[IDS_SHUTDOWN] = MBID_CANCEL;
    std::vector<std::string> log = run(runUninstallation);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"Writing C:\\RemoveOV.cmd :", "C:\\RemoveOV.cmd successfully written.", "",
                                        "Uninstall complete."}));
    EXPECT_STREQ(removalScriptName, "C:\\RemoveOV.cmd");
    std::string expected = orvendelScript;
    // 17 is the length of "DEL \RemoveOV.cmd"; only its last occurrence in the script becomes the
    // full name on C:.
    expected.replace(expected.rfind("DEL \\RemoveOV.cmd"), 17, "DEL C:\\RemoveOV.cmd");
    EXPECT_EQ(script(), expected);
    EXPECT_EQ(fs::exists("/RemoveOV.cmd"), rootScriptBefore);
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN, IDS_RUNSCRIPTHOME}));
    EXPECT_EQ(boxes[2].text, "You should run the script \\RemoveOV.cmd on drive C: to complete the uninstall process.");

    // Back on drive C:, the root of the current drive is the user's again.
    ovtest::startIn(dist);
    run(runUninstallation);
    EXPECT_STREQ(removalScriptName, "\\RemoveOV.cmd");
    EXPECT_EQ(script(), orvendelScript);
}

// --- The removal script run by the command processor ---------------------------

struct Outcome {
    // status stays -1 unless the run fills it.
    int status = -1;
    std::string output;
};

// Runs the suite's command processor on the script from the root of C:,
// with its input at its end, so PAUSE goes on at once.
Outcome runScript(const std::string& home, const char* scriptName) {
    // EXPECT rather than ASSERT, since the helper returns an Outcome; the check only records a
    // missing command processor.
    std::string processor = os2CommandProcessor();
    EXPECT_FALSE(processor.empty()) << "os2cmd not found";
    ovtest::RunOptions options;
    options.folder = home;
    options.errorsToOutput = true;
    // Started with the home as its folder, so the script runs from the root of C:, and error
    // output is merged into the output.
    ovtest::RunResult result = ovtest::runProgram({processor, scriptName}, options);
    return Outcome{result.status, result.out};
}

using RemovalScriptRun = Procedures;

TEST_F(RemovalScriptRun, TheScriptRemovesTheInstallerAndTheProgramDirectory) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    installOptions.uninstall = 1;
    ASSERT_EQ(run(runUninstallation).back(), "Uninstall complete.");
    ASSERT_EQ(script(), orvendelScript);

    // The script removes the program directory and itself, and its output carries the farewell
    // text and SYS1816.
    Outcome r = runScript(home, "\\RemoveOV.cmd");
    EXPECT_FALSE(fs::exists(program)) << r.output;
    EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
    EXPECT_NE(r.output.find("Thank you for trying Orvendel!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SYS1816"), std::string::npos) << r.output;
    // The distribution folder is untouched.
    EXPECT_EQ(readFile(dist + "/Install.dat"), distributionData);
}

TEST_F(RemovalScriptRun, ADirectoryWithABlankIsRemovedAndNothingElse) {
    // What an unquoted name would hit: C:\Orvendel and C:\Suite.
    writeFile(home + "/Orvendel/Install.exe", "another program\n");
    // C:\Orvendel and C:\Suite are the two halves of "Orvendel Suite" at the blank; both must
    // outlast the script.
    fs::create_directories(home + "/Suite");
    // The desktop objects are off here, so only files are installed.
    installOptions = InstallOptions{1, 1, 1, 0, "C:\\Orvendel Suite", 0};
    std::vector<std::string> log = run(runInstallation);
    ASSERT_EQ(log.back(), "Installation complete.");
    installOptions.uninstall = 1;
    ASSERT_EQ(run(runUninstallation).back(), "Uninstall complete.");
    // The installer is left in the directory for the script, which must remove it and the quoted
    // directory only.
    ASSERT_TRUE(fs::exists(home + "/Orvendel Suite/Install.exe"));

    Outcome r = runScript(home, "\\RemoveOV.cmd");
    EXPECT_FALSE(fs::exists(home + "/Orvendel Suite")) << r.output;
    EXPECT_EQ(readFile(home + "/Orvendel/Install.exe"), "another program\n");
    EXPECT_TRUE(fs::is_directory(home + "/Suite"));
    EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
}

// Directories with blanks, quotes, brackets, commas and letters beyond
// ASCII install, uninstall and go whole, and nothing else goes.
TEST_F(RemovalScriptRun, AwkwardDirectoriesInstallAndUninstallWhole) {
    // Names with a nested blank folder, quotes, brackets, a comma and '=', letters beyond ASCII,
    // and two blanks with a trailing blank; each case starts from a fresh home.
    for (const char* name : {"My Apps/Orvendel Suite", "O'Neil (1), =x", "Grüße Suite", "Two  Blanks "}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        // "My" is what "My Apps" would be cut to at the blank, so its user file must survive the
        // script; "My Apps" is made because the installer creates only the last level.
        writeFile(home + "/My/Readme.txt", "the user's own\n");
        fs::create_directories(home + "/My Apps");
        std::string typed = std::string("C:\\") + name;
        // The host-style names use '/', turned into backslashes for the typed directory.
        std::replace(typed.begin(), typed.end(), '/', '\\');
        installOptions = InstallOptions{1, 1, 1, 1, "", 0};
        setDirectory(typed);
        ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
        installOptions.uninstall = 1;
        ASSERT_EQ(run(runUninstallation).back(), "Uninstall complete.");
        Outcome r = runScript(home, "\\RemoveOV.cmd");
        EXPECT_FALSE(fs::exists(home + "/" + name)) << r.output;
        EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
        EXPECT_EQ(readFile(home + "/My/Readme.txt"), "the user's own\n");
    }
}

}  // namespace
