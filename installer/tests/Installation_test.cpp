// The installation procedure, run in the installer's log window (see
// ProcedureFixture.h).
#include <algorithm>
#include <functional>

#include "InstallData.h"
#include "Installation.h"
#include "ProcedureFixture.h"
#include "Uninstallation.h"

namespace {

using ovtest::readFile;
using ovtest::writeFile;

using Installation = ProcedureTest;

// The fixture's default options select all four parts into C:\Orvendel, and its responder answers
// OK to the confirmation and No to the readme question, so the whole log from completeInstallLog
// is expected with both directory lines saying "Created".
TEST_F(Installation, CompleteInstallationLogsEveryStepInOrder) {
    EXPECT_EQ(run(runInstallation), completeInstallLog());

    // SetUp wrote each distribution file as "contents of <name>", so matching that text shows the
    // copy carried the distribution's bytes; the streamed name tells which file differs.
    for (const char* name : distributionFiles)
        EXPECT_EQ(readFile(program + "/" + name), std::string("contents of ") + name + "\n") << name;
    // Install.dat must equal distributionData exactly, CRLF line ends included, so it is copied
    // unchanged and not rewritten.
    EXPECT_EQ(readFile(program + "/Install.dat"), distributionData);
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "C:\\Orvendel");
    // A nonzero result from WinQueryObject means an object with that ID exists, so these two
    // checks show that the folder and the notification object were made.
    EXPECT_NE(WinQueryObject("<OVFolder>"), 0u);
    EXPECT_NE(WinQueryObject("<OVNotifyObject>"), 0u);

    // ASSERT rather than EXPECT because the checks below index boxes[0] and boxes[1], which would
    // read past the end if fewer boxes were shown.
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMINSTALL, IDS_VIEWREADME}));
    EXPECT_EQ(boxes[0].text, "Please select \"OK\" to confirm Orvendel installation.");
    EXPECT_EQ(boxes[0].style, 0x4031u);
    EXPECT_EQ(boxes[1].text, "Do you wish to view the Readme.txt file?");
    EXPECT_EQ(boxes[1].style, 0x4034u);
    // Every box the procedure shows has the same title, the desktop as parent and the log window
    // as owner.
    for (const Box& b : boxes) {
        EXPECT_EQ(b.title, "Orvendel Installation");
        EXPECT_EQ(b.parent, HWND_DESKTOP);
        EXPECT_EQ(b.owner, logWindow);
    }
    // With the readme answer No, the responder posts no UM_PROBE, so readmeSeen keeps the value
    // SetUp reset it to.
    EXPECT_FALSE(readmeSeen.found);
}

TEST_F(Installation, InstallingTwiceReplacesTheFilesAndUpdatesTheObjects) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    // Changing the distribution's notifier shows that the second run copies it again instead of
    // keeping the first run's copy; the earlier run wrote that file, so replacing it is allowed.
    writeFile(dist + "/OVNotify.exe", "a newer notifier\n");
    // Only the two directory lines differ from the first run, because both directories now exist.
    EXPECT_EQ(run(runInstallation), completeInstallLog("Installing to existing directory C:\\Orvendel .",
                                                       "Installing to existing directory C:\\Orvendel\\doc ."));
    EXPECT_EQ(readFile(program + "/OVNotify.exe"), "a newer notifier\n");
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "C:\\Orvendel");
}

TEST_F(Installation, NothingSelectedStillAsksAboutTheReadme) {
    // The four leading flags select, in order, the Orvendel list, the documentation, the notifier
    // and the desktop objects, as the logs in these tests show; all are zero here.
    installOptions = InstallOptions{0, 0, 0, 0, "C:\\Orvendel", 0};
    EXPECT_EQ(run(runInstallation),
              (std::vector<std::string>{"Starting Orvendel installation...", "", "Nothing to do!"}));
    // Both questions are still asked even though there is nothing to copy.
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMINSTALL, IDS_VIEWREADME}));
    // The "Nothing to do!" check comes before any directory is made.
    EXPECT_FALSE(fs::exists(program));
}

TEST_F(Installation, DecliningTheInstallationLeavesTheLogEmpty) {
    // Cancelling at the confirmation ends the procedure before even its starting line is logged,
    // and no readme question follows.
    answers[IDS_CONFIRMINSTALL] = MBID_CANCEL;
    EXPECT_EQ(run(runInstallation), std::vector<std::string>{});
    EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMINSTALL});
    EXPECT_FALSE(fs::exists(program));
}

// Every failure ends with an empty line and "Installation failed.", asks no
// readme question and writes no profile entry; what was done before stays.
TEST_F(Installation, FailuresEndTheInstallation) {
    // The start line and blank line open every case's log.
    const std::string start = "Starting Orvendel installation...";
    struct Case {
        const char* name;
        // Runs after a fresh SetUp and changes only what this case needs: the distribution, the
        // options or the program directory.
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
             // "[Doc]" is 5 characters; lowercasing it shows the section lookup is case-sensitive.
             // The Orvendel list, the doc directory and Install.rec, which were all made before
             // the lookup, stay behind.
             std::string data = distributionData;
             data.replace(data.find("[Doc]"), 5, "[doc]");
             writeFile(dist + "/Install.dat", data);
         },
         {start, "", "Created directory C:\\Orvendel .", "", "Installing Orvendel:",
          "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .", "Copied Install.exe to C:\\Orvendel\\Install.exe .",
          "Copied Install.dat to C:\\Orvendel\\Install.dat .", "Copied OVFolder.ico to C:\\Orvendel\\OVFolder.ico .",
          "Copied OVFolder_A.ico to C:\\Orvendel\\OVFolder_A.ico .", "", "Installing Orvendel documentation:",
          "Created directory C:\\Orvendel\\doc .", "Unable to find [Doc] files in Install.dat ."},
         {"Orvendel.exe", "Install.exe", "Install.dat", "OVFolder.ico", "OVFolder_A.ico", "doc", "Install.rec"}},
        {"failing copy in the middle of a list",
         [&] { fs::remove(dist + "/Install.exe"); },
         {start, "", "Created directory C:\\Orvendel .", "",
          "Installing Orvendel:", "Copied Orvendel.exe to C:\\Orvendel\\Orvendel.exe .",
          "Error copying Install.exe to C:\\Orvendel\\Install.exe , error SYS0002."},
         {"Orvendel.exe", "Install.rec"}},
        // A file where a directory should be is named as what it is.
        {"a file of the program directory's name",
         [&] {
             // Only the documentation is selected, so the first step is creating the program
             // directory. The file at its name is reported as a file, not given as a system error
             // code.
             installOptions = InstallOptions{0, 1, 0, 0, "C:\\Orvendel", 0};
             writeFile(program, "a file where the program directory should be\n");
         },
         {start, "", "Unable to create directory C:\\Orvendel : a file of that name exists."},
         {}},
        {"a file of the documentation directory's name",
         [&] {
             // With the program directory already present, only doc is a file, so the failure
             // happens in the documentation step.
             installOptions = InstallOptions{0, 1, 0, 0, "C:\\Orvendel", 0};
             writeFile(program + "/doc", "a file where the doc directory should be\n");
         },
         {start, "", "Installing to existing directory C:\\Orvendel .", "", "Installing Orvendel documentation:",
          "Unable to create directory C:\\Orvendel\\doc : a file of that name exists."},
         {"doc"}},
        {"missing key",
         [&] {
             // "Install=Install.exe" is 19 characters; renaming its key makes the [WPInstall]
             // lookup fail after the folder object is made.
             std::string data = distributionData;
             data.replace(data.find("Install=Install.exe"), 19, "Installer=Install.exe");
             writeFile(dist + "/Install.dat", data);
             // Writing this file also creates the program directory, which is why the log says it
             // exists.
             writeFile(program + "/Install.exe", "installed before\n");
             installOptions = InstallOptions{0, 0, 0, 1, "C:\\Orvendel", 0};
         },
         {start, "", "Installing to existing directory C:\\Orvendel .", "", "Creating Workplace Shell desktop objects:",
          "Created Orvendel folder on desktop.", "Unable to find Install= in [WPInstall]."},
         {"Install.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown followed by SetUp gives each case a fresh home, fresh windows and default
        // options. The test framework tears down the last case after the test ends.
        TearDown();
        SetUp();
        c.prepare();
        // Each case lists only its own lines, and the ending shared by every failure is added
        // here.
        std::vector<std::string> expected = c.log;
        expected.push_back("");
        expected.push_back("Installation failed.");
        EXPECT_EQ(run(runInstallation), expected);
        // A failure never reaches the readme question, so only the confirmation box appears.
        EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMINSTALL});
        // The profile is written last, so no failing case leaves an oVPath entry.
        EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
        std::vector<std::string> left;
        // is_directory is false when the directory was never made, and also when a file sits at
        // its name; in both cases left stays empty.
        if (fs::is_directory(program))
            for (const auto& entry : fs::directory_iterator(program))
                left.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so both lists are sorted before comparing.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expectedLeft = c.filesLeft;
        std::sort(expectedLeft.begin(), expectedLeft.end());
        EXPECT_EQ(left, expectedLeft);
    }
}

// The directory as typed, its line, and the profile value.
TEST_F(Installation, DirectoryFormsAndProfileValue) {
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
        // A drive's root (C:\\ is the home folder, which is refused).
        {"D:\\", "Installing to existing directory D: .", "Copied Orvendel.exe to D:\\Orvendel.exe .", "D:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        fs::create_directories(home + "/Apps");
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "D", (home + "/Apps").c_str()));
        // With only the Orvendel list selected, the log runs: start line, blank, directory line,
        // blank, "Installing Orvendel:", first copy. That puts the lines checked here at indices 2
        // and 5.
        installOptions = InstallOptions{1, 0, 0, 0, "", 0};
        setDirectory(c.typed);
        std::vector<std::string> log = run(runInstallation);
        // Guards the log[5] access below.
        ASSERT_GE(log.size(), 6u);
        EXPECT_EQ(log[2], c.directoryLine);
        EXPECT_EQ(log[5], c.firstCopy);
        EXPECT_EQ(log.back(), "Installation complete.");
        EXPECT_EQ(profileString("Orvendel", "oVPath"), c.value);
    }
}

// Every text is built whole: a directory whose texts would not fit is
// refused before anything is made.
TEST_F(Installation, LongDirectories) {
    // Builds a name of exactly the given length: "C:\" is 3 characters, so a length of 55 gives
    // "C:\" followed by 52 'd' characters.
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
        // All parts are selected, and only the objects flag varies. The cases show a limit of 55
        // characters with objects and 80 without.
        installOptions = InstallOptions{1, 1, 1, c.createObjects, "", 0};
        std::string directory = directoryOf(c.length);
        setDirectory(directory);
        std::vector<std::string> log = run(runInstallation);
        std::string host = home + "/" + directory.substr(3);
        if (c.refusal) {
            EXPECT_EQ(log, (std::vector<std::string>{"Starting Orvendel installation...", "", c.refusal, "",
                                                     "Installation failed."}));
            // A refusal comes before anything is made, so not even the directory exists.
            EXPECT_FALSE(fs::exists(host));
        } else {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "Installation complete.");
            // For length 80 this line is 28 + 80 + 20 = 128 characters. Finding it whole shows the
            // text was built in full rather than cut short.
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
TEST_F(Installation, InstallationRefusesWhatTheUninstallationCouldNotRemove) {
    // The two refusal endings: one for characters the removal script cannot name, the other for
    // characters the desktop objects' setup strings cannot carry.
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
        // Directory creation does not make missing parents (the SYS0003 case above), so the parent
        // of the last case's two-level name is made beforehand.
        fs::create_directories(home + "/My Apps");
        std::vector<std::string> log = run(runInstallation);
        // Drops "C:\" and turns backslashes into slashes, so "C:\My Apps\Orvendel Suite" maps to
        // home + "/My Apps/Orvendel Suite".
        std::string host = home + "/" + std::string(c.typed).substr(3);
        std::replace(host.begin(), host.end(), '\\', '/');
        if (c.refusal.empty()) {
            EXPECT_EQ(log.back(), "Installation complete.");
            EXPECT_TRUE(fs::exists(host + "/Install.exe"));
            // Each accepted name is also uninstalled, which shows the uninstallation copes with
            // the same name.
            installOptions.uninstall = 1;
            EXPECT_EQ(run(runUninstallation).back(), "Uninstall complete.");
            continue;
        }
        EXPECT_EQ(log, (std::vector<std::string>{"Starting Orvendel installation...", "", c.refusal, "",
                                                 "Installation failed."}));
        // A refused name leaves no directory, no profile entry and no folder object.
        EXPECT_FALSE(fs::exists(host));
        EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
        EXPECT_EQ(WinQueryObject("<OVFolder>"), 0u);
    }
}

// The desktop objects name the directory in full, so that the installer
// started from its object acts on the very directory installed, whatever its
// current directory was at the installation.
TEST_F(Installation, ObjectsOfARelativeDirectoryHoldItsFullName) {
    // A relative name resolves against the current directory, the distribution folder
    // C:\media\dist, as the expected entries show.
    setDirectory("Orvendel");
    ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
    std::string entry = readFile(home + "/Desktop/Orvendel/OVInstallObject.desktop");
    // The Exec line names the installer by its full name with a trailing separator. Each separator
    // appears as four backslashes in the file (eight in the literal), while PARAMETERS carries
    // two.
    EXPECT_NE(entry.find("\nExec=" + dist +
                         "/Orvendel/Install.exe \"C:\\\\\\\\media\\\\\\\\dist\\\\\\\\Orvendel\\\\\\\\\"\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find(";PARAMETERS=C:\\\\media\\\\dist\\\\Orvendel\\\\;"), std::string::npos) << entry;
    // The profile keeps the directory as typed.
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "Orvendel");
}

TEST_F(Installation, EntriesLeadingOutsideTheProgramDirectoryAreNeitherCopiedNorDeleted) {
    // Parent steps, drive-qualified or root-anchored names and a bare ".." count as leaving the
    // directory. Dots that are part of a longer component, as in "..name" or "...", do not.
    EXPECT_TRUE(entryLeavesDirectory("..\\escape.txt"));
    EXPECT_TRUE(entryLeavesDirectory("doc/../../up.txt"));
    EXPECT_TRUE(entryLeavesDirectory("C:\\other.txt"));
    EXPECT_TRUE(entryLeavesDirectory("c:other.txt"));
    EXPECT_TRUE(entryLeavesDirectory("\\root.txt"));
    EXPECT_TRUE(entryLeavesDirectory("/root.txt"));
    EXPECT_TRUE(entryLeavesDirectory(".."));
    EXPECT_FALSE(entryLeavesDirectory("doc\\Orvendel.html"));
    EXPECT_FALSE(entryLeavesDirectory("..name\\x..\\...\\y"));

    // The sources exist where the names lead from the distribution folder.
    writeFile(home + "/media/escape.txt", "outside the distribution\n");
    writeFile(home + "/other.txt", "on the drive's root\n");
    writeFile(dist + "/Install.dat",
              "[Orvendel]\nOrvendel.exe\n..\\escape.txt\nC:\\other.txt\n"
              "[Files]\nOrvendel.exe\n..\\escape.txt\nC:\\other.txt\n");
    // The program directory is C:\Orvendel\inner, while program still points at C:\Orvendel. So
    // program/escape.txt is exactly where "..\escape.txt" would land from inner.
    installOptions = InstallOptions{1, 0, 0, 0, "C:\\Orvendel\\inner", 0};
    // Makes the parent, since creation does not make missing parents.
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
    // The user's file one level above the program directory is neither replaced by the copy nor,
    // below, deleted.
    EXPECT_EQ(readFile(program + "/escape.txt"), "the user's own file\n");

    // The uninstallation applies the same check to the [Files] list, skipping the same two names
    // in the same order.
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

TEST_F(Installation, YesToTheReadmeQuestionShowsTheViewerUntilClosed) {
    // Nothing is selected, so the run reaches the readme question straight away.
    writeFile(dist + "/Readme.txt", "Welcome to Orvendel.\n");
    installOptions = InstallOptions{0, 0, 0, 0, "C:\\Orvendel", 0};
    // A Yes makes the responder post UM_PROBE, which probingLogWindowProc retries up to 20 times
    // until the viewer's MLE exists. It then records what it sees and presses the viewer's Close
    // button.
    answers[IDS_VIEWREADME] = MBID_YES;
    run(runInstallation);
    ASSERT_TRUE(readmeSeen.found);
    EXPECT_EQ(readmeSeen.owner, logWindow);
    EXPECT_EQ(readmeSeen.title, "Orvendel Installation");
    EXPECT_EQ(readmeSeen.text, "Welcome to Orvendel.\n");
    // The viewer's selection query on its MLE reports 0.
    EXPECT_EQ(readmeSeen.cursor, 0);
    // runInstallation returned: the viewer was closed by its button.
    EXPECT_EQ(os2ActiveModalDialog(), 0u);
}

// --- Never a file of the user's ------------------------------------------------

std::vector<std::string> refusedInstallation(const std::vector<std::string>& lines) {
    // Wraps a refusal's lines between the start line and the failure ending shared by all
    // refusals.
    std::vector<std::string> log = {"Starting Orvendel installation...", ""};
    log.insert(log.end(), lines.begin(), lines.end());
    log.insert(log.end(), {"", "Installation failed."});
    return log;
}

// The home folder itself, the root folder and the folder the installation
// copies from are no program directory, under whatever name; nothing in
// them is touched.
TEST_F(Installation, RefusesTheHomeTheRootAndTheDistributionFolder) {
    // The suffix of the home and root refusals, which suggests a folder of the program's own.
    const std::string own = ". Choose a folder of Orvendel's own, such as C:\\Orvendel . Nothing was installed.";
    const struct {
        const char* typed;
        std::string refusal;
    } cases[] = {
        {"C:\\", "Unable to install into C:\\ : it is your home folder" + own},
        {"C:\\media\\..", "Unable to install into C:\\ : it is your home folder" + own},
        {"H:\\", "Unable to install into H:\\ : it is your home folder" + own},
        {"Z:\\", "Unable to install into Z:\\ : it is the root folder" + own},
        {"C:\\media\\dist",
         "Unable to install into C:\\media\\dist : it is the folder the installation copies from. Nothing was "
         "installed."},
        {".",
         "Unable to install into C:\\media\\dist : it is the folder the installation copies from. Nothing was "
         "installed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        // Mapping H to home makes "H:\" another name for the home folder.
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "H", home.c_str()));
        // The user's own files of the names the installation writes.
        writeFile(home + "/Install.exe", "the user's own\n");
        writeFile(home + "/OVNotify.exe", "the user's own\n");
        // A snapshot of every file below home, compared after the run to show nothing was added or
        // removed.
        std::vector<std::string> before = ovtest::filesBelow(home);
        // For the "." and C:\media\dist cases the program directory would be the source itself, so
        // Install.dat there must stay unchanged.
        const std::string distData = readFile(dist + "/Install.dat");
        setDirectory(c.typed);
        EXPECT_EQ(run(runInstallation), refusedInstallation({c.refusal}));
        EXPECT_EQ(ovtest::filesBelow(home), before);
        EXPECT_EQ(readFile(home + "/Install.exe"), "the user's own\n");
        EXPECT_EQ(readFile(dist + "/Install.dat"), distData);
        EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
        EXPECT_EQ(WinQueryObject("<OVFolder>"), 0u);
    }
}

// A program directory holding files of the names the installation writes,
// which no earlier installation wrote or which changed since, is refused
// before anything is made, each file named; only the selected lists count.
TEST_F(Installation, NeverReplacesAFileItDidNotWrite) {
    const std::string refusal =
        "Unable to install into C:\\Orvendel : it holds files of yours that the installation would replace. Nothing "
        "was installed.";
    // The per-file line, one for each name in a selected list that the installation would replace
    // without having written it.
    auto notOurs = [](const std::string& name) {
        return "The installation would replace C:\\Orvendel\\" + name +
               " , which no earlier installation of Orvendel wrote.";
    };
    // Install.dat and doc\Guide.txt are names in the selected lists, while letter.txt is in none,
    // so only the first two are reported, in list order.
    writeFile(program + "/Install.dat", "the user's own data\n");
    writeFile(program + "/doc/Guide.txt", "the user's own guide\n");
    writeFile(program + "/letter.txt", "not a name the installation writes\n");
    std::vector<std::string> before = ovtest::filesBelow(program);
    EXPECT_EQ(run(runInstallation), refusedInstallation({notOurs("Install.dat"), notOurs("doc\\Guide.txt"), refusal}));
    EXPECT_EQ(ovtest::filesBelow(program), before);
    EXPECT_EQ(readFile(program + "/Install.dat"), "the user's own data\n");
    EXPECT_EQ(WinQueryObject("<OVFolder>"), 0u);

    // A file of the record's name that is no record is the user's too.
    writeFile(program + "/Install.rec", "the user's own record\n");
    // Only the notifier list is selected, so the user's Install.dat and Guide.txt no longer count;
    // only the unreadable record is reported.
    installOptions = InstallOptions{0, 0, 1, 0, "C:\\Orvendel", 0};
    EXPECT_EQ(run(runInstallation), refusedInstallation({notOurs("Install.rec"), refusal}));
    EXPECT_EQ(readFile(program + "/Install.rec"), "the user's own record\n");

    // With the lists that hold no name of theirs, the installation goes
    // on and leaves the user's files as they are.
    fs::remove(program + "/Install.rec");
    std::vector<std::string> log = run(runInstallation);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Installation complete.");
    EXPECT_EQ(readFile(program + "/OVNotify.exe"), "contents of OVNotify.exe\n");
    EXPECT_EQ(readFile(program + "/Install.dat"), "the user's own data\n");
    EXPECT_EQ(readFile(program + "/doc/Guide.txt"), "the user's own guide\n");
}

// An installation over an earlier one replaces what that one wrote, but not
// a file the user changed since; one that failed midway has recorded what
// it copied, so that it does not block the next.
TEST_F(Installation, UpdatesWhatAnEarlierInstallationWroteUnlessItChanged) {
    // Without the notifier the run fails after copying the Orvendel and documentation lists,
    // recording those copies in Install.rec.
    fs::remove(dist + "/OVNotify.exe");
    std::vector<std::string> log = run(runInstallation);
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log.back(), "Installation failed.");
    writeFile(dist + "/OVNotify.exe", "contents of OVNotify.exe\n");
    // Because the earlier files were recorded, the next run replaces them without a refusal.
    EXPECT_EQ(run(runInstallation), completeInstallLog("Installing to existing directory C:\\Orvendel .",
                                                       "Installing to existing directory C:\\Orvendel\\doc ."));

    // Guide.txt now differs from what was written, so the next run refuses. Its check happens
    // before copying, so the already installed notifier stays as it was.
    writeFile(program + "/doc/Guide.txt", "notes the user added to the guide\n");
    writeFile(dist + "/OVNotify.exe", "a newer notifier\n");
    EXPECT_EQ(run(runInstallation),
              refusedInstallation({"The installation would replace C:\\Orvendel\\doc\\Guide.txt , which changed after "
                                   "an earlier installation wrote it.",
                                   "Unable to install into C:\\Orvendel : it holds files of yours that the "
                                   "installation would replace. Nothing was installed."}));
    EXPECT_EQ(readFile(program + "/doc/Guide.txt"), "notes the user added to the guide\n");
    EXPECT_EQ(readFile(program + "/OVNotify.exe"), "contents of OVNotify.exe\n");

    // Put back as it was, it is the installation's again.
    writeFile(program + "/doc/Guide.txt", "contents of doc/Guide.txt\n");
    EXPECT_EQ(run(runInstallation).back(), "Installation complete.");
    EXPECT_EQ(readFile(program + "/OVNotify.exe"), "a newer notifier\n");
}

// What a copy that was killed midway left in the program directory and in
// "doc" (the suite's own temporary files) goes with the next installation.
TEST_F(Installation, DeletesWhatAKilledCopyLeft) {
    ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
    // A 65536-byte leftover (1 << 16) in the program directory, and a one-byte one in doc.
    writeFile(program + "/.dcpy-Ab12Cd", std::string(1 << 16, 'x'));
    writeFile(program + "/doc/.dcpy-Zz98Yy", "x");
    std::vector<std::string> log = run(runInstallation);
    std::vector<std::string> expected = completeInstallLog("Installing to existing directory C:\\Orvendel .",
                                                           "Installing to existing directory C:\\Orvendel\\doc .");
    // Index 3 is just after the directory line at index 2, so the program directory's leftover is
    // deleted right after that line is logged.
    expected.insert(expected.begin() + 3, "Deleted C:\\Orvendel\\.dcpy-Ab12Cd .");
    // The doc leftover's deletion is expected right after the doc directory line, before any
    // documentation copy.
    expected.insert(
        std::find(expected.begin(), expected.end(), "Installing to existing directory C:\\Orvendel\\doc .") + 1,
        "Deleted C:\\Orvendel\\doc\\.dcpy-Zz98Yy .");
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(fs::exists(program + "/.dcpy-Ab12Cd"));
    EXPECT_FALSE(fs::exists(program + "/doc/.dcpy-Zz98Yy"));
}

}  // namespace
