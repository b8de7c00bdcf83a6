// The installer's log and its desktop objects, on a temporary home with a
// real (offscreen) log list box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopObjects.h"
#include "InstallData.h"
#include "InstallLog.h"
#include "InstallOptions.h"
#include "InstallerFixture.h"
#include "os2dos.h"
#include "os2win.h"
#include "os2wps.h"
#include "ovtest.h"
#include "ovtest_pm.h"

namespace fs = std::filesystem;

namespace {

using ovtest::listFolder;
using ovtest::readFile;
using ovtest::writeFile;

// Whole-installation data: the "[Files]" list with its three sections, then the four "[WPInstall]"
// keys in the order Orvendel, Install, Doc, OVNotify. The tests below show the keys are sought in
// that order, and a key placed before one sought earlier is not found.
const std::string shippedData =
    "[Files]\n"
    "[Orvendel]\n"
    "Orvendel.exe\n"
    "Install.exe\n"
    "OVFolder.ico\n"
    "[Doc]\n"
    "doc\\Orvendel.html\n"
    "[OVNotify]\n"
    "OVNotify.exe\n"
    "[WPInstall]\n"
    "Orvendel=Orvendel.exe\n"
    "Install=Install.exe\n"
    "Doc=Orvendel.html\n"
    "OVNotify=OVNotify.exe\n";

class DesktopObjectsTest : public ovtest::HomeTest {
  protected:
    std::string desktop, folder, programDir;
    // Zero until SetUp loads the dialog, so TearDown destroys a window only when one was made.
    HWND logWindow = 0;

    void SetUp() override {
        HomeTest::SetUp();
        desktop = home + "/Desktop";
        folder = desktop + "/Orvendel";
        programDir = home + "/Orvendel";
        // The source folder must exist before it can become the current directory, which holds the
        // data file that create writes.
        fs::create_directories(home + "/source");
        // The installer's current directory, with its data file: C:\source.
        ASSERT_EQ(DosSetCurrentDir("C:\\source"), NO_ERROR);
        // Disk 3 is C:, so a prefix without a drive, as in the last test, resolves on C: and thus
        // below home.
        ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);

        // The message queue must exist before WinLoadDlg can make the log window.
        ASSERT_NE(ovtest::startMessageQueue(), NULLHANDLE);
        logWindow = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, LOG_WINDOW_DIALOG, nullptr);
        ASSERT_NE(logWindow, 0u);
    }

    void TearDown() override {
        // The log window goes first, while the home and the queue that HomeTest set up are still
        // there.
        if (logWindow) WinDestroyWindow(logWindow);
        HomeTest::TearDown();
    }

    // The "::" reaches the free function of the same name, which this member would otherwise hide.
    std::vector<std::string> logLines() { return ::logLines(logWindow); }

    // The log lines added since the count given.
    std::vector<std::string> linesFrom(std::size_t first) {
        std::vector<std::string> lines = logLines();
        // std::min clamps the start, so a count past the end gives an empty vector rather than an
        // iterator beyond end().
        return std::vector<std::string>(lines.begin() + std::min(first, lines.size()), lines.end());
    }

    // Programs as the installer copies them (host programs lose ".exe").
    void installPrograms(std::initializer_list<const char*> names) {
        // Each file is a small executable script (mode 0700). The presence checks of the later
        // tests count such a file as installed.
        for (const char* name : names)
            writeFile(programDir + "/" + name, "#!/bin/sh\n", 0700);
    }

    // Writes the data into C:\source, the current directory, and returns what createDesktopObjects
    // gives: 1 when every object was made, 0 on failure. EXPECT_TRUE is used because gtest's
    // ASSERT macros cannot sit in a function that returns a value.
    LONG create(const InstallOptions& options, PCSZ prefix, const std::string& data = shippedData) {
        writeFile(home + "/source/Install.dat", data);
        InstallDataReader reader;
        EXPECT_TRUE(reader.open());
        return createDesktopObjects(logWindow, &options, prefix, &reader);
    }

    // createObjects is always set, and every other field is zeroed by the braces.
    static InstallOptions options(LONG program, LONG documentation, LONG notifier) {
        InstallOptions o = {};
        o.installProgram = program;
        o.installDocumentation = documentation;
        o.installNotifier = notifier;
        o.createObjects = 1;
        return o;
    }
};

TEST_F(DesktopObjectsTest, LogLinesAreAddedAtTheEndAndScrolledIntoView) {
    HWND list = WinWindowFromID(logWindow, IDL_LOG);
    ASSERT_NE(list, 0u);
    // Sixty numbered lines, then one empty line, make the 61 that are checked.
    for (int i = 0; i < 60; ++i)
        addLine(logWindow, ("Line " + std::to_string(i)).c_str());
    addLine(logWindow, "");
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(lines[0], "Line 0");
    EXPECT_EQ(lines[59], "Line 59");
    EXPECT_EQ(lines[60], "");
    // The box shows far fewer than 61 lines; the newest ones are in view.
    LONG top = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, MPVOID, MPVOID)));
    // With 61 lines, a top index above 30 means the box scrolled well past its first half to show
    // the newest lines.
    EXPECT_GT(top, 30);
}

TEST_F(DesktopObjectsTest, InstallTwiceUpdatesInPlaceThenRemoveAndRemoveAgain) {
    installPrograms({"Orvendel", "Install", "OVNotify"});
    writeFile(programDir + "/doc/Orvendel.html", "<html></html>");
    InstallOptions all = options(1, 1, 1);

    ASSERT_EQ(create(all, "C:\\Orvendel\\"), 1);
    // The first run's log is exactly objectLines, so the later runs compare only what follows
    // objectLines.size().
    EXPECT_EQ(logLines(), objectLines);
    const std::vector<std::string> made = {".directory", "OVDocObject.desktop", "OVInstallObject.desktop",
                                           "OVNotifyObject.desktop", "OrvendelObject.desktop"};
    EXPECT_EQ(listFolder(folder), made);
    for (const std::string& name : made)
        ovtest::expectValidDesktopEntry(folder + "/" + name);

    std::string install = readFile(folder + "/OVInstallObject.desktop");
    EXPECT_NE(install.find("\nName=Orvendel Installation\n"), std::string::npos) << install;
    EXPECT_NE(install.find("\nExec=" + programDir + "/Install \"C:\\\\\\\\Orvendel\\\\\\\\\"\n"), std::string::npos)
        << install;
    EXPECT_NE(install.find("\nPath=" + programDir + "\n"), std::string::npos);
    std::string doc = readFile(folder + "/OVDocObject.desktop");
    EXPECT_NE(doc.find("\nName=Orvendel User's Guide\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\nExec=xdg-open file://" + programDir + "/doc/Orvendel.html\n"), std::string::npos) << doc;
    std::string program = readFile(folder + "/OrvendelObject.desktop");
    // %f lets the program entry take a file, matching the MIME type on the next check.
    EXPECT_NE(program.find("\nExec=" + programDir + "/Orvendel %f\n"), std::string::npos) << program;
    EXPECT_NE(program.find("\nMimeType=application/x-os2-ov;\n"), std::string::npos);
    std::string notify = readFile(folder + "/OVNotifyObject.desktop");
    EXPECT_NE(notify.find("\nName=Orvendel Birthday Notification\n"), std::string::npos) << notify;
    EXPECT_NE(readFile(folder + "/.directory").find("\nIcon=" + programDir + "/OVFolder.ico\n"), std::string::npos);

    // The second installation logs the same lines and duplicates nothing.
    ASSERT_EQ(create(all, "C:\\Orvendel\\"), 1);
    // A second run on the same log adds the same lines again after the first run's.
    EXPECT_EQ(linesFrom(objectLines.size()), objectLines);
    EXPECT_EQ(listFolder(folder), made);
    EXPECT_EQ(listFolder(desktop), std::vector<std::string>{"Orvendel"});
    // The rewritten entry is byte for byte the first one, so the second run changed nothing in
    // place.
    EXPECT_EQ(readFile(folder + "/OVInstallObject.desktop"), install);

    std::size_t before = logLines().size();
    removeDesktopObjects(logWindow);
    EXPECT_EQ(linesFrom(before), objectRemovalLines);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(listFolder(desktop).empty());
    // Removal also takes away the MIME package that the program entry registered below root.
    EXPECT_FALSE(fs::exists(root + "/data/mime/packages/os2-OrvendelObject.xml"));

    // Removing objects that are not there: five lines, and nothing stops.
    before = logLines().size();
    // A second removal logs objectsNotFound, still reaching its end.
    removeDesktopObjects(logWindow);
    EXPECT_EQ(linesFrom(before), objectsNotFound);
}

TEST_F(DesktopObjectsTest, ObjectsWhoseOptionIsClearAreMadeOnlyForFilesPresent) {
    // Only the notifier is in the directory, and the data file names only
    // its key: had any other key been sought, the step would fail.
    installPrograms({"OVNotify"});
    // All three options are clear, yet the notifier object is made because its file exists; the
    // data needs only the OVNotify key.
    ASSERT_EQ(create(options(0, 0, 0), "C:\\Orvendel\\", "[WPInstall]\nOVNotify=OVNotify.exe\n"), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Creating Workplace Shell desktop objects:",
                              "Created Orvendel folder on desktop.",
                              "Created Orvendel Birthday Notification program object.",
                              "",
                          }));
    EXPECT_EQ(listFolder(folder), (std::vector<std::string>{".directory", "OVNotifyObject.desktop"}));
    ovtest::expectValidDesktopEntry(folder + "/OVNotifyObject.desktop");

    // The user's guide page counts as present too.
    writeFile(programDir + "/doc/Orvendel.html", "<html></html>");
    std::size_t before = logLines().size();
    // Now a Doc key comes first, and the guide's page is present, so the documentation object
    // joins the notifier.
    ASSERT_EQ(create(options(0, 0, 0), "C:\\Orvendel\\", "[WPInstall]\nDoc=Orvendel.html\nOVNotify=OVNotify.exe\n"), 1);
    EXPECT_EQ(linesFrom(before), (std::vector<std::string>{
                                     "Creating Workplace Shell desktop objects:",
                                     "Created Orvendel folder on desktop.",
                                     "Created Orvendel Documentation (WebExplorer) object.",
                                     "Created Orvendel Birthday Notification program object.",
                                     "",
                                 }));
}

TEST_F(DesktopObjectsTest, MissingKeyFailsAfterEarlierObjectsWhichStay) {
    // installProgram makes the program objects even without their files.
    ASSERT_EQ(create(options(1, 0, 0), "C:\\Orvendel\\", "[WPInstall]\nOrvendel=Orvendel.exe\nDoc=x\nOVNotify=y\n"), 0);
    // A failed step's log ends at its error line, without the empty line that closes a successful
    // one.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Creating Workplace Shell desktop objects:",
                              "Created Orvendel folder on desktop.",
                              "Created Orvendel program object.",
                              "Unable to find Install= in [WPInstall].",
                          }));
    EXPECT_EQ(listFolder(folder), (std::vector<std::string>{".directory", "OrvendelObject.desktop"}));
    // The objects made before the failure remain and are found by their object IDs.
    EXPECT_NE(WinQueryObject("<OVFolder>"), 0u);
    EXPECT_NE(WinQueryObject("<OrvendelObject>"), 0u);
}

TEST_F(DesktopObjectsTest, MissingSectionFailsBeforeAnything) {
    // "[WPInstall] " with its trailing blank is no header, so the section is missing and nothing
    // is created.
    ASSERT_EQ(create(options(1, 1, 1), "C:\\Orvendel\\", "[Files]\nOrvendel=Orvendel.exe\n[WPInstall] \n"), 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{"Unable to find [WPInstall] in Install.dat ."});
    EXPECT_FALSE(fs::exists(folder));

    // Keys out of order: "Orvendel=" is found, "Install=" is not.
    std::size_t before = logLines().size();
    ASSERT_EQ(create(options(1, 0, 0), "C:\\Orvendel\\", "[WPInstall]\nInstall=Install.exe\nOrvendel=Orvendel.exe\n"),
              0);
    // Only the last line is checked: the search fails at "Install=" because "Orvendel=" was found
    // below it.
    EXPECT_EQ(linesFrom(before).back(), "Unable to find Install= in [WPInstall].");
}

TEST_F(DesktopObjectsTest, SetupStringsAreBuiltWholeOrNotAtAll) {
    // A 62-character prefix makes the folder's setup string 256 characters:
    // one too many for its buffer.
    std::string tooLong = "C:\\" + std::string(58, 'a') + "\\";
    // "C:\" is 3 characters, plus 58 letters and the closing backslash: 62.
    ASSERT_EQ(tooLong.size(), 62u);
    ASSERT_EQ(create(options(1, 0, 0), tooLong.c_str()), 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Creating Workplace Shell desktop objects:",
                              "Unable to create Orvendel folder on desktop.",
                          }));
    // The folder is built whole or not at all: no directory is left behind.
    EXPECT_FALSE(fs::exists(desktop + "/Orvendel"));

    // 60 characters: the folder and the program object fit; the installer
    // object, which holds the prefix three times, does not.
    std::string prefix = "C:\\" + std::string(56, 'b') + "\\";
    std::size_t before = logLines().size();
    ASSERT_EQ(create(options(1, 0, 0), prefix.c_str()), 0);
    EXPECT_EQ(linesFrom(before), (std::vector<std::string>{
                                     "Creating Workplace Shell desktop objects:",
                                     "Created Orvendel folder on desktop.",
                                     "Created Orvendel program object.",
                                     "Unable to create Orvendel Install program object.",
                                 }));
    // The folder and the program object made before the failing installer object stay.
    EXPECT_EQ(listFolder(folder), (std::vector<std::string>{".directory", "OrvendelObject.desktop"}));
}

// A directory with blanks reaches the installer as one argument, and the
// guide's page as one URL: the setup strings quote the parameter. Letters
// beyond ASCII and a trailing backslash stay as they are. (Entries escape
// a backslash twice and "%" once.)
TEST_F(DesktopObjectsTest, ParametersHoldingTheDirectoryAreOneArgument) {
    // Each field holds text as the entry file stores it, with its own escaping already applied.
    struct Case {
        const char* prefix;
        const char* folder;      // below home
        const char* parameters;  // of the installer object, as the entry's setup string shows them
        const char* exec;        // the installer entry's command, $DIR the folder
        const char* url;         // the guide's page below home, as the entry's command shows it
    } cases[] = {
        {"C:\\My Apps\\Orvendel Suite\\", "My Apps/Orvendel Suite", "\"C:\\\\My Apps\\\\Orvendel Suite\\\\\"",
         "\"$DIR/Install\" \"C:\\\\\\\\My Apps\\\\\\\\Orvendel Suite\\\\\\\\\"",
         "My%%20Apps/Orvendel%%20Suite/doc/Orvendel.html"},
        {"C:\\Grüße\\", "Grüße", "C:\\\\Grüße\\\\", "$DIR/Install \"C:\\\\\\\\Grüße\\\\\\\\\"",
         "Gr%%C3%%BC%%C3%%9Fe/doc/Orvendel.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Each case starts over with a fresh home and log window: the SetUp run by gtest is torn
        // down here, and gtest's own TearDown ends the last case.
        TearDown();
        SetUp();
        // C: is home, so each prefix maps to this host folder, blanks and non-ASCII letters
        // included.
        std::string dir = home + "/" + c.folder;
        writeFile(dir + "/Install", "#!/bin/sh\n", 0700);
        writeFile(dir + "/doc/Orvendel.html", "<html></html>");
        // With every option clear, only the files written just above count, so exactly these two
        // objects are made.
        ASSERT_EQ(create(options(0, 0, 0), c.prefix, "[WPInstall]\nInstall=Install.exe\nDoc=Orvendel.html\n"), 1);

        std::string install = readFile(folder + "/OVInstallObject.desktop");
        // The prefix with blanks is quoted in PARAMETERS; the one without blanks is not.
        EXPECT_NE(install.find(std::string(";PARAMETERS=") + c.parameters + ";"), std::string::npos) << install;
        std::string exec = c.exec;
        // $DIR becomes the host folder. Only the first case's Exec quotes "$DIR/Install", because
        // that folder holds blanks.
        exec.replace(exec.find("$DIR"), 4, dir);
        EXPECT_NE(install.find("\nExec=" + exec + "\n"), std::string::npos) << install;
        std::string doc = readFile(folder + "/OVDocObject.desktop");
        // In the URL, blanks and non-ASCII bytes are percent-escaped, and the entry doubles each
        // "%".
        EXPECT_NE(doc.find("\nExec=xdg-open file://" + home + "/" + c.url + "\n"), std::string::npos) << doc;
        ovtest::expectValidDesktopEntry(folder + "/OVInstallObject.desktop");
        ovtest::expectValidDesktopEntry(folder + "/OVDocObject.desktop");
    }
}

TEST_F(DesktopObjectsTest, GuideUrlOfADirectoryWithoutDriveIsOnTheCurrentDrive) {
    writeFile(programDir + "/doc/Orvendel.html", "<html></html>");
    // "\Orvendel\" has no drive, so it is read on the current drive C: set in SetUp, which is
    // programDir.
    ASSERT_EQ(create(options(0, 1, 0), "\\Orvendel\\", "[WPInstall]\nDoc=Orvendel.html\n"), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Creating Workplace Shell desktop objects:",
                              "Created Orvendel folder on desktop.",
                              "Created Orvendel Documentation (WebExplorer) object.",
                              "",
                          }));
    std::string doc = readFile(folder + "/OVDocObject.desktop");
    EXPECT_NE(doc.find("\nExec=xdg-open file://" + programDir + "/doc/Orvendel.html\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\nX-OS2-SetupString=OBJECTID=<OVDocObject>;EXENAME=explore.exe;PROGTYPE=PM;PARAMETERS=-q "
                       "file:///Orvendel\\\\doc\\\\Orvendel.html\n"),
              std::string::npos)
        << doc;
    ovtest::expectValidDesktopEntry(folder + "/OVDocObject.desktop");
}

}  // namespace
