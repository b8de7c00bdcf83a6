// The uninstallation procedure, run in the installer's log window (see
// ProcedureFixture.h).
#include <functional>

#include "Installation.h"
#include "ProcedureFixture.h"
#include "Uninstallation.h"

namespace {

using ovtest::readFile;
using ovtest::writeFile;

using Uninstallation = ProcedureTest;

// The installation runs first so there are files, objects and profiles to remove. The two extra
// applications, OVMail and OVNotify, are written by hand so the test shows that uninstallation
// clears them as well as the Orvendel one.
TEST_F(Uninstallation, UninstallationRemovesWhatTheInstallationMadeAndHandsOverToTheScript) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVMail", "server", "mail.example"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "notifyTime", "08:00"));
    installOptions.uninstall = 1;

    EXPECT_EQ(run(runUninstallation), uninstallAfterInstall);
    // The boxes are kept in the order the procedure showed them: the confirmation first, then the
    // shut-down notice. ASSERT stops the test here, so boxes[0] and boxes[1] below are never read
    // out of range.
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN}));
    EXPECT_EQ(boxes[0].text, "Are you sure you wish to uninstall Orvendel?");
    // The styles are compared as whole numbers, so any change to the flags a box is shown with
    // fails here.
    EXPECT_EQ(boxes[0].style, 0x4034u);
    EXPECT_EQ(boxes[1].text, "Orvendel Installation must now be shut down for the uninstall to complete.");
    EXPECT_EQ(boxes[1].style, 0x4031u);
    // Every box, whichever it is, must be a child of the desktop and owned by the log window.
    for (const Box& b : boxes) {
        EXPECT_EQ(b.title, "Orvendel Installation");
        EXPECT_EQ(b.parent, HWND_DESKTOP);
        EXPECT_EQ(b.owner, logWindow);
    }

    // Only the installer is left, for the script.
    std::vector<std::string> left;
    // directory_iterator lists only the top level of the folder and in no set order; an exact
    // vector comparison works only because a single entry is expected.
    for (const auto& entry : fs::directory_iterator(program))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Install.exe"});
    // A zero from WinQueryObject means no object with that id is left.
    EXPECT_EQ(WinQueryObject("<OVFolder>"), 0u);
    EXPECT_EQ(WinQueryObject("<OrvendelObject>"), 0u);
    EXPECT_EQ(profileString("Orvendel", "oVPath"), "");
    EXPECT_EQ(profileString("OVMail", "server"), "");
    EXPECT_EQ(profileString("OVNotify", "notifyTime"), "");
    EXPECT_EQ(script(), orvendelScript);

    // The log window is dismissed and the main window's client is told to
    // start the script.
    EXPECT_FALSE(WinIsWindowVisible(logWindow));
    // The start request reaches the client through the message loop, so the loop runs until a
    // client message arrives, with 30000 as its limit, before the message list is checked.
    EXPECT_TRUE(os2RunLoopUntil([] { return !clientMessages.empty(); }, 30000));
    EXPECT_EQ(clientMessages, std::vector<ULONG>{UM_STARTSCRIPT});
}

// A second run on the same folder has nothing left to delete. Its log therefore goes straight from
// the "Removing files" header to the blank line and the not-found lines for the objects, and the
// profile section lists no entries.
TEST_F(Uninstallation, UninstallingTwiceFindsNothingAndWritesTheScriptAgain) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    installOptions.uninstall = 1;
    run(runUninstallation);
    // Without deleting the first run's script, the script() check below would pass even if the
    // second run wrote nothing.
    fs::remove(home + "/RemoveOV.cmd");

    std::vector<std::string> expected = {"Starting Orvendel uninstall...", "",
                                         "Removing files from directory C:\\Orvendel :", ""};
    expected.insert(expected.end(), objectsNotFound.begin(), objectsNotFound.end());
    expected.insert(expected.end(), {"", "Deleting OS2.INI profiles:", "", "Writing \\RemoveOV.cmd :",
                                     "\\RemoveOV.cmd successfully written.", "", "Uninstall complete."});
    EXPECT_EQ(run(runUninstallation), expected);
    EXPECT_EQ(script(), orvendelScript);
}

// A user's file in doc makes removing that folder fail. The failure is logged right after the last
// deletion (log[9], Install.dat) and the uninstallation still ends complete, leaving the file in
// place.
TEST_F(Uninstallation, ADocumentationFolderThatIsNotEmptyStays) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    writeFile(program + "/doc/notes.txt", "the user's notes\n");
    installOptions.uninstall = 1;
    std::vector<std::string> log = run(runUninstallation);
    // Guards the direct reads of log[9] to log[11].
    ASSERT_GE(log.size(), 12u);
    EXPECT_EQ(log[9], "Deleted C:\\Orvendel\\Install.dat .");
    EXPECT_EQ(log[10], "Unable to remove directory C:\\Orvendel\\doc .");
    EXPECT_EQ(log[11], "");
    EXPECT_EQ(log.back(), "Uninstall complete.");
    EXPECT_EQ(readFile(program + "/doc/notes.txt"), "the user's notes\n");
}

// No installation runs first, yet the log still ends complete. Cancelling the shut-down adds a
// third box, telling the user to run the script, and keeps the log window open.
TEST_F(Uninstallation, CancellingTheShutDownLeavesTheLogWindowAndTheScript) {
    installOptions.uninstall = 1;
    answers[IDS_SHUTDOWN] = MBID_CANCEL;
    std::vector<std::string> log = run(runUninstallation);
    EXPECT_EQ(log.back(), "Uninstall complete.");
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{IDS_CONFIRMUNINSTALL, IDS_SHUTDOWN, IDS_RUNSCRIPT}));
    EXPECT_EQ(boxes[2].text, "You should run the script \\RemoveOV.cmd to complete the uninstall process.");
    EXPECT_EQ(boxes[2].style, 0x4030u);
    EXPECT_EQ(boxes[2].owner, logWindow);
    EXPECT_TRUE(WinIsWindowVisible(logWindow));
    // The loop runs for a while so that a start request, had one been posted, would have arrived
    // before its absence is checked.
    os2RunLoopFor(100);
    EXPECT_TRUE(clientMessages.empty());
    EXPECT_EQ(script(), orvendelScript);
}

// Answering No to the confirmation stops before the first log line, so the log is empty, only one
// box is shown and no script is written.
TEST_F(Uninstallation, DecliningTheUninstallationChangesNothing) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    installOptions.uninstall = 1;
    answers[IDS_CONFIRMUNINSTALL] = MBID_NO;
    EXPECT_EQ(run(runUninstallation), std::vector<std::string>{});
    EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMUNINSTALL});
    EXPECT_TRUE(fs::exists(program + "/Orvendel.exe"));
    EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
}

TEST_F(Uninstallation, FailuresEndTheUninstallation) {
    const std::string start = "Starting Orvendel uninstall...";
    const std::string removing = "Removing files from directory C:\\Orvendel :";
    // Each case names itself, changes the fresh setup and lists the log up to the failure. In the
    // too-long case, "C:\" plus 78 letters makes 81 characters, one more than the 80 the message
    // allows.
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
        // TearDown then SetUp by hand gives each case its own fresh fixture within one test, so
        // one case's files and settings never reach the next.
        TearDown();
        SetUp();
        installOptions.uninstall = 1;
        c.prepare();
        std::vector<std::string> expected = c.log;
        // Every failing log ends with a blank line and "Uninstall failed."
        expected.push_back("");
        expected.push_back("Uninstall failed.");
        EXPECT_EQ(run(runUninstallation), expected);
        // For every failure, the shut-down box never appears: the procedure stops after the
        // confirmation.
        EXPECT_EQ(boxIds(), std::vector<ULONG>{IDS_CONFIRMUNINSTALL});
    }
}

// A directory whose name the command processor would read as something else
// is refused before anything is removed; the log names the character.
TEST_F(Uninstallation, DirectoriesTheScriptCannotNameAreRefusedBeforeAnythingIsRemoved) {
    // Each pair holds a folder name and the words the log uses for the character it refuses. A tab
    // is reported by its code, 0x09, rather than shown.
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
        // The file is made in the home folder, which stands for the root of C: here, so "C:\" plus
        // the name points at it.
        writeFile(home + "/" + name + "/Orvendel.exe", "installed\n");
        // The profile is set to the same path so the check after the run can show it was left as
        // it was.
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", typed.c_str()));
        installOptions.uninstall = 1;
        setDirectory(typed);
        // Because the refusal comes before removal starts, the log has no "Removing files" header:
        // it goes from the start line straight to the refusal and the failure.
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

// --- Never a file of the user's ------------------------------------------------

// Of the listed files only those the installation wrote and nobody changed
// since are deleted; the others stay, each named in the log. What a copy
// that was killed midway left goes too, so that nothing of the suite's
// keeps the directory from being removed.
TEST_F(Uninstallation, DeletesOnlyWhatTheInstallationWroteUnchanged) {
    // With the notifier left out, OVNotify.exe is in no record, so the file written later under
    // that name is kept as written by no installation.
    installOptions = InstallOptions{1, 1, 0, 0, "C:\\Orvendel", 0};  // no notifier
    ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
    writeFile(program + "/OVNotify.exe", "the user's own notifier\n");
    // Overwriting an installed file makes it count as changed after the installation, so it is
    // kept.
    writeFile(program + "/OVFolder.ico", "the user's own icon\n");
    // The .dcpy- files are leftovers of an interrupted copy. One is 1 << 16 = 65536 bytes, the
    // other sits in doc; both are deleted so they do not block removing the folders.
    writeFile(program + "/.dcpy-Ab12Cd", std::string(1 << 16, 'x'));
    writeFile(program + "/doc/.dcpy-Zz98Yy", "x");
    installOptions.uninstall = 1;
    std::vector<std::string> log = run(runUninstallation);
    // The expected order is: listed files in turn, then Install.dat, then the leftovers (here the
    // doc one before the top-level one), then the doc folder's removal.
    const std::vector<std::string> removal = {
        "Starting Orvendel uninstall...",
        "",
        "Removing files from directory C:\\Orvendel :",
        "Deleted C:\\Orvendel\\Orvendel.exe .",
        "Kept C:\\Orvendel\\OVFolder.ico : it changed after the installation wrote it.",
        "Deleted C:\\Orvendel\\OVFolder_A.ico .",
        "Deleted C:\\Orvendel\\doc\\Orvendel.html .",
        "Deleted C:\\Orvendel\\doc\\Guide.txt .",
        "Kept C:\\Orvendel\\OVNotify.exe : no installation of Orvendel wrote it.",
        "Deleted C:\\Orvendel\\Install.dat .",
        "Deleted C:\\Orvendel\\doc\\.dcpy-Zz98Yy .",
        "Deleted C:\\Orvendel\\.dcpy-Ab12Cd .",
        "Removed directory C:\\Orvendel\\doc .",
        "",
    };
    // Only the removal part is compared exactly; the object, profile and script lines follow it.
    // ASSERT_GT keeps begin() + removal.size() within the log.
    ASSERT_GT(log.size(), removal.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + removal.size()), removal);
    EXPECT_EQ(log.back(), "Uninstall complete.");
    // The installer is left for the script, the user's files stay.
    EXPECT_EQ(ovtest::filesBelow(program), (std::vector<std::string>{"Install.exe", "OVFolder.ico", "OVNotify.exe"}));
    EXPECT_EQ(readFile(program + "/OVNotify.exe"), "the user's own notifier\n");
    EXPECT_EQ(readFile(program + "/OVFolder.ico"), "the user's own icon\n");
}

// Without a record (a folder no installation wrote into, or one installed
// before records were kept) no file is deleted; a file of the record's name
// that is no record stays too.
TEST_F(Uninstallation, WithoutARecordKeepsEveryFile) {
    // Install.rec holds the user's text rather than a record, so nothing counts as written by an
    // installation. Orvendel.exe and Install.dat are kept and named, and Install.rec is neither
    // deleted nor mentioned.
    writeFile(program + "/Orvendel.exe", "the user's own program\n");
    writeFile(program + "/Install.dat", "the user's own data\n");
    writeFile(program + "/Install.rec", "the user's own record\n");
    std::vector<std::string> before = ovtest::filesBelow(program);
    installOptions.uninstall = 1;
    // There are no Deleted lines and no directory line, because doc never existed here.
    std::vector<std::string> expected = {
        "Starting Orvendel uninstall...",
        "",
        "Removing files from directory C:\\Orvendel :",
        "Kept C:\\Orvendel\\Orvendel.exe : no installation of Orvendel wrote it.",
        "Kept C:\\Orvendel\\Install.dat : no installation of Orvendel wrote it.",
        "",
    };
    expected.insert(expected.end(), objectsNotFound.begin(), objectsNotFound.end());
    expected.insert(expected.end(), {"", "Deleting OS2.INI profiles:", "", "Writing \\RemoveOV.cmd :",
                                     "\\RemoveOV.cmd successfully written.", "", "Uninstall complete."});
    EXPECT_EQ(run(runUninstallation), expected);
    // The listing taken before the run must match afterwards, file for file.
    EXPECT_EQ(ovtest::filesBelow(program), before);
    EXPECT_EQ(readFile(program + "/Install.rec"), "the user's own record\n");
}

}  // namespace
