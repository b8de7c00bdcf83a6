// runProgram: how command texts are split into drive, directory, program
// name and parameters, what the session is started with and from where, and
// that the caller's drive and folder are back afterwards on every path.
//
// Every test runs in a temporary home: C: is that home, D: a second folder
// mapped in the temporary profile. The caller stands in D:\caller.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Program.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2prf.h"
#include "ovtest.h"

namespace {

// What the session observer saw of one DosStartSession.
struct StartSeen {
    STARTDATA request;
    std::string pgmName;
    std::string pgmInputs;
    std::string pgmTitle;
    ULONG rc = 0;
    ULONG disk = 0;         // the default drive at the moment of the start
    std::string directory;  // its current directory then
};

std::string currentDir(ULONG disk) {
    BYTE buffer[1024];
    ULONG size = sizeof(buffer);
    if (DosQueryCurrentDir(disk, buffer, &size) != NO_ERROR) return "<error>";
    return reinterpret_cast<const char*>(buffer);
}

ULONG currentDisk() {
    ULONG disk = 0;
    ULONG logical = 0;
    DosQueryCurrentDisk(&disk, &logical);
    return disk;
}

void makeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream out(path);
    out << "#!/bin/sh\n" << body;
    out.close();
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
}

class RunProgramTest : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        driveD = root + "/drive-d";
        makeFolder(driveD);
        // Command scripts would open a terminal emulator on a display.
        ::unsetenv("DISPLAY");
        ovtest::startIn(root);
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "D", driveD.c_str()));

        // C:\APPS\PARTY.EXE, D:\tools\cake.cmd, D:\BIRTHDAY.CMD and a
        // folder APPS below the caller's folder.
        makeFolder(home + "/APPS");
        writeScript(home + "/APPS/PARTY.EXE", "exit 0\n");
        makeFolder(driveD + "/tools");
        makeFolder(driveD + "/caller");
        makeFolder(driveD + "/caller/APPS");
        writeScript(driveD + "/caller/APPS/PARTY.EXE", "exit 0\n");
        std::ofstream(driveD + "/tools/cake.cmd") << "@echo off\r\n";
        std::ofstream(driveD + "/BIRTHDAY.CMD") << "@echo off\r\n";

        ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
        ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
        ASSERT_EQ(DosSetCurrentDir("D:\\caller"), NO_ERROR);

        os2SetSessionObserver([this](const STARTDATA& request, ULONG rc) {
            StartSeen seen;
            seen.request = request;
            seen.pgmName = request.PgmName ? request.PgmName : "<null>";
            seen.pgmInputs = request.PgmInputs ? reinterpret_cast<const char*>(request.PgmInputs) : "<null>";
            seen.pgmTitle = request.PgmTitle ? request.PgmTitle : "<null>";
            seen.rc = rc;
            seen.disk = currentDisk();
            seen.directory = currentDir(0);
            starts.push_back(seen);
        });
    }

    void TearDown() override {
        os2SetSessionObserver({});
        HomeTest::TearDown();
    }

    // The caller's drive and folders are as SetUp left them.
    void expectCallerPlaceKept(const std::string& what) {
        EXPECT_EQ(currentDisk(), 4u) << what;
        EXPECT_EQ(currentDir(0), "caller") << what;
        EXPECT_EQ(currentDir(3), "") << what;
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        EXPECT_EQ(std::string(cwd), driveD + "/caller") << what;
    }

    std::string driveD;
    std::vector<StartSeen> starts;
};

struct SplitCase {
    const char* command;
    ULONG disk;             // default drive at the start
    const char* directory;  // its current directory at the start
    const char* pgmName;
    const char* pgmInputs;
};

TEST_F(RunProgramTest, SplitsCommandTexts) {
    const SplitCase cases[] = {
        {"C:\\APPS\\PARTY.EXE /loud", 3, "APPS", "\\APPS\\PARTY.EXE", "/loud"},
        {"d:/tools/cake.cmd   now  and then", 4, "tools", "/tools/cake.cmd", "now  and then"},
        {"\\BIRTHDAY.CMD", 4, "", "\\BIRTHDAY.CMD", ""},
        {"PARTY.EXE", 4, "caller", "PARTY.EXE", ""},
        {"APPS\\PARTY.EXE x", 4, "caller\\APPS", "PARTY.EXE", "x"},  // found from inside APPS
        {"c:\\APPS\\PARTY.EXE", 3, "APPS", "\\APPS\\PARTY.EXE", ""},
        {"C:\\APPS\\PARTY.EXE    ", 3, "APPS", "\\APPS\\PARTY.EXE", ""},
        {"C:\\APPS\\PARTY.EXE   a  b ", 3, "APPS", "\\APPS\\PARTY.EXE", "a  b "},
        {"C:/APPS\\PARTY.EXE", 3, "APPS", "/APPS\\PARTY.EXE", ""},
        // Quoted: no drive, no directory, quotes kept in the name.
        {"\"C:\\APPS\\PARTY.EXE\"   -x  y", 4, "caller", "\"C:\\APPS\\PARTY.EXE\"", "-x  y"},
        {"C:\\\"APPS\\PARTY.EXE\" a", 3, "", "\\\"APPS\\PARTY.EXE\"", "a"},
        {"\"C:\\My Apps\\party.exe -x", 4, "caller", "\"C:\\My Apps\\party.exe -x", ""},
        {"", 4, "caller", "", ""},
    };
    for (const SplitCase& c : cases) {
        starts.clear();
        const int result = runProgram(c.command);
        ASSERT_EQ(starts.size(), 1u) << c.command;
        const StartSeen& seen = starts[0];
        EXPECT_EQ(seen.pgmName, c.pgmName) << c.command;
        EXPECT_EQ(seen.pgmInputs, c.pgmInputs) << c.command;
        EXPECT_EQ(seen.disk, c.disk) << c.command;
        EXPECT_EQ(seen.directory, c.directory) << c.command;
        EXPECT_EQ(result, seen.rc == NO_ERROR ? 1 : 0) << c.command << " rc " << seen.rc;
        expectCallerPlaceKept(c.command);
    }
}

TEST_F(RunProgramTest, StartsAProgramNamedByARelativeFolder) {
    EXPECT_EQ(runProgram("APPS\\PARTY.EXE x"), 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].rc, NO_ERROR);
    expectCallerPlaceKept("APPS\\PARTY.EXE x");
}

TEST_F(RunProgramTest, StartsAnIndependentForegroundSessionThatInherits) {
    EXPECT_EQ(runProgram("C:\\APPS\\PARTY.EXE /loud"), 1);
    ASSERT_EQ(starts.size(), 1u);
    const STARTDATA& request = starts[0].request;
    EXPECT_EQ(starts[0].rc, NO_ERROR);
    EXPECT_EQ(request.Length, 30);
    EXPECT_EQ(request.Related, 0);
    EXPECT_EQ(request.FgBg, 0);
    EXPECT_EQ(request.TraceOpt, 0);
    ASSERT_NE(request.PgmTitle, nullptr);
    EXPECT_EQ(starts[0].pgmTitle, "");
    EXPECT_EQ(request.TermQ, nullptr);
    EXPECT_EQ(request.Environment, nullptr);
    EXPECT_EQ(request.InheritOpt, 1);
    EXPECT_EQ(request.SessionType, 0);
    EXPECT_EQ(request.IconFile, nullptr);
    EXPECT_EQ(request.PgmHandle, 0u);
    EXPECT_EQ(request.PgmControl, 0);
    EXPECT_EQ(request.InitXPos | request.InitYPos | request.InitXSize | request.InitYSize | request.Reserved, 0);
    EXPECT_EQ(request.ObjectBuffer, nullptr);
    EXPECT_EQ(request.ObjectBuffLen, 0u);
}

// A started script runs in its own folder; the notifier does not wait for
// it, so the test waits for the file it writes.
TEST_F(RunProgramTest, ScriptRunsInItsOwnFolder) {
    makeFolder(home + "/some");
    makeFolder(home + "/some/folder");
    const std::string result = root + "/result.txt";
    writeScript(home + "/some/folder/script.sh",
                "{ pwd -P; echo \"$#:$1:$2\"; } > '" + result + ".part'\nmv '" + result + ".part' '" + result + "'\n");
    ASSERT_EQ(runProgram("C:\\some\\folder\\script.sh   hello world"), 1);
    expectCallerPlaceKept("after the start");

    std::string text;
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::ifstream in(result);
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    char folder[4096];
    ASSERT_NE(::realpath((home + "/some/folder").c_str(), folder), nullptr);
    EXPECT_EQ(text, std::string(folder) + "\n2:hello:world\n");
}

// The same for a command script, which runs under the suite's command
// processor: its MD makes a folder in the script's own folder.
TEST_F(RunProgramTest, CommandScriptRunsInItsOwnFolder) {
    if (os2CommandProcessor().empty()) GTEST_SKIP() << "no command processor built beside the tests";
    makeFolder(home + "/some");
    makeFolder(home + "/some/folder");
    std::ofstream(home + "/some/folder/BIRTHDAY.CMD") << "@ECHO OFF\r\nMD made-here\r\n";
    ASSERT_EQ(runProgram("C:\\some\\folder\\BIRTHDAY.CMD"), 1);
    expectCallerPlaceKept("after the start");

    struct stat st;
    bool made = false;
    for (int i = 0; i < 200 && !made; ++i) {
        made = ::stat((home + "/some/folder/made-here").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(made);
    EXPECT_NE(::stat((driveD + "/caller/made-here").c_str(), &st), 0);
}

TEST_F(RunProgramTest, MissingProgramGivesZeroAndRestores) {
    EXPECT_EQ(runProgram("C:\\APPS\\MISSING.EXE arg"), 0);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].rc, NO_ERROR);
    EXPECT_EQ(starts[0].disk, 3u);
    EXPECT_EQ(starts[0].directory, "APPS");
    expectCallerPlaceKept("missing program");

    // A directory that cannot be made current: the start still happens, from
    // wherever the caller stands.
    starts.clear();
    EXPECT_EQ(runProgram("C:\\NOWHERE\\PARTY.EXE"), 0);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].disk, 3u);
    EXPECT_EQ(starts[0].directory, "");
    expectCallerPlaceKept("missing folder");
}

// The named drive's current directory does not fit the 255 bytes kept for
// it: nothing is started and the caller's drive is current again.
TEST_F(RunProgramTest, UnreadableDirectoryStartsNothing) {
    std::string deep = driveD;
    std::string os2Deep = "D:";
    for (int i = 0; i < 6; ++i) {
        const std::string part = std::string(50, static_cast<char>('a' + i));
        deep += "/" + part;
        os2Deep += "\\" + part;
        makeFolder(deep);
    }
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("C:\\APPS"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(os2Deep.c_str()), NO_ERROR);
    makeFolder(driveD + "/x");
    writeScript(driveD + "/x/PARTY.EXE", "exit 0\n");

    EXPECT_EQ(runProgram("D:\\x\\PARTY.EXE"), 0);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(currentDisk(), 3u);
    EXPECT_EQ(currentDir(0), "APPS");
    EXPECT_EQ(currentDir(4), os2Deep.substr(3));
}

TEST_F(RunProgramTest, RefusesTextsTooLongForItsWorkingStorage) {
    const std::string longest = "C:\\APPS\\PARTY.EXE " + std::string(255 - 18, 'p');
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_EQ(runProgram(longest.c_str()), 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].pgmInputs, std::string(255 - 18, 'p'));

    starts.clear();
    EXPECT_EQ(runProgram((longest + "q").c_str()), 0);
    EXPECT_EQ(runProgram(std::string(4000, 'x').c_str()), 0);
    EXPECT_EQ(runProgram(nullptr), 0);
    EXPECT_TRUE(starts.empty());
    expectCallerPlaceKept("refused");
}

}  // namespace
