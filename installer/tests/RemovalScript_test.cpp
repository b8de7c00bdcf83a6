// The removal script as the uninstallation writes it, and run by the
// suite's command processor (see ProcedureFixture.h).
#include <algorithm>

#include "Installation.h"
#include "ProcedureFixture.h"
#include "RemovalScript.h"
#include "Uninstallation.h"

namespace {

using ovtest::readFile;
using ovtest::writeFile;

using RemovalScript = ProcedureTest;

// --- The removal script's names -------------------------------------------------

// Lines 7 to 9 name exactly the installer and the program directory: quoted
// when the name holds a blank, in full when it is relative (the script
// first changes to the root directory).
TEST_F(RemovalScript, RemovalScriptNamesTheDirectoryExactly) {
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
        fs::remove(home + "/RemoveOV.cmd");
        installOptions.uninstall = 1;
        setDirectory(c.typed);
        EXPECT_EQ(run(runUninstallation).back(), "Uninstall complete.");
        EXPECT_EQ(script(), ovtest::removalScript(c.deleteLine, c.echoLine, c.removeLine));
    }
}

TEST_F(RemovalScript, TheScriptGoesToTheHomeWhenTheCurrentDriveIsNotTheUsers) {
    std::string outside = root + "/dist";
    fs::copy(dist, outside, fs::copy_options::recursive);
    ovtest::startIn(outside);
    ULONG drive = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, nullptr), NO_ERROR);
    ASSERT_EQ(drive, 26u);
    const bool rootScriptBefore = fs::exists("/RemoveOV.cmd");

    ASSERT_EQ(run(runInstallation).back(), "Installation complete.");
    installOptions.uninstall = 1;
    answers[IDS_SHUTDOWN] = MBID_CANCEL;
    std::vector<std::string> log = run(runUninstallation);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"Writing C:\\RemoveOV.cmd :", "C:\\RemoveOV.cmd successfully written.", "",
                                        "Uninstall complete."}));
    EXPECT_STREQ(removalScriptName, "C:\\RemoveOV.cmd");
    std::string expected = orvendelScript;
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
    int status = -1;
    std::string output;
};

// Runs the suite's command processor on the script from the root of C:,
// with its input at its end, so PAUSE goes on at once.
Outcome runScript(const std::string& home, const char* scriptName) {
    std::string processor = os2CommandProcessor();
    EXPECT_FALSE(processor.empty()) << "os2cmd not found";
    ovtest::RunOptions options;
    options.folder = home;
    options.errorsToOutput = true;
    ovtest::RunResult result = ovtest::runProgram({processor, scriptName}, options);
    return Outcome{result.status, result.out};
}

using RemovalScriptRun = ProcedureTest;

TEST_F(RemovalScriptRun, TheScriptRemovesTheInstallerAndTheProgramDirectory) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    // A copy killed midway left its temporary file: the suite's own.
    writeFile(program + "/.dcpy-Ab12Cd", std::string(1 << 16, 'x'));
    installOptions.uninstall = 1;
    ASSERT_EQ(run(runUninstallation).back(), "Uninstall complete.");
    ASSERT_EQ(script(), orvendelScript);

    Outcome r = runScript(home, "\\RemoveOV.cmd");
    EXPECT_FALSE(fs::exists(program)) << r.output;
    EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
    EXPECT_NE(r.output.find("Thank you for trying Orvendel!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SYS1816"), std::string::npos) << r.output;
    // The distribution folder is untouched.
    EXPECT_EQ(readFile(dist + "/Install.dat"), distributionData);
}

// A program directory that still holds a file of the user's stays, with the
// file, and the script says so.
TEST_F(RemovalScriptRun, TheScriptLeavesADirectoryWithTheUsersFilesAndSaysSo) {
    ASSERT_EQ(run(runInstallation), completeInstallLog());
    writeFile(program + "/letter.txt", "the user's own\n");
    installOptions.uninstall = 1;
    ASSERT_EQ(run(runUninstallation).back(), "Uninstall complete.");

    Outcome r = runScript(home, "\\RemoveOV.cmd");
    EXPECT_EQ(ovtest::filesBelow(program), std::vector<std::string>{"letter.txt"}) << r.output;
    EXPECT_EQ(readFile(program + "/letter.txt"), "the user's own\n");
    EXPECT_NE(r.output.find("SYS0145: The directory C:\\Orvendel is not empty.\n"
                            "The directory C:\\Orvendel\\ was left in place.\n"
                            "Press any key when ready . . ."),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(home + "/RemoveOV.cmd"));
}

TEST_F(RemovalScriptRun, ADirectoryWithABlankIsRemovedAndNothingElse) {
    // What an unquoted name would hit: C:\Orvendel and C:\Suite.
    writeFile(home + "/Orvendel/Install.exe", "another program\n");
    fs::create_directories(home + "/Suite");
    installOptions = InstallOptions{1, 1, 1, 0, "C:\\Orvendel Suite", 0};
    std::vector<std::string> log = run(runInstallation);
    ASSERT_EQ(log.back(), "Installation complete.");
    installOptions.uninstall = 1;
    ASSERT_EQ(run(runUninstallation).back(), "Uninstall complete.");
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
    for (const char* name : {"My Apps/Orvendel Suite", "O'Neil (1), =x", "Grüße Suite", "Two  Blanks "}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        writeFile(home + "/My/Readme.txt", "the user's own\n");
        fs::create_directories(home + "/My Apps");
        std::string typed = std::string("C:\\") + name;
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
