// Sessions started with DosStartSession: where they start, what they
// inherit, that they outlive their starter and leave no zombie, and that a
// program that cannot start is reported at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "os2dos.h"
#include "os2dostest.h"
#include "ovtest.h"

namespace {

// The probe waits until "<out>.go" exists (30 s at most), then writes to <out>: its
// working folder, OS2CURDIR, its process session, what its input is, the
// variable OS2TEST and its arguments, one per line.
const char* probeScript =
    "#!/bin/sh\n"
    "PATH=/usr/bin:/bin\n"
    "out=\"$1\"; shift\n"
    "n=0\n"
    "while [ ! -e \"$out.go\" ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done\n"
    "{\n"
    "  pwd -P\n"
    "  echo \"$OS2CURDIR\"\n"
    "  cut -d' ' -f6 /proc/$$/stat\n"
    "  readlink /proc/$$/fd/0\n"
    "  echo \"$OS2TEST\"\n"
    "  for a in \"$@\"; do echo \"[$a]\"; done\n"
    "} > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

// Each test gets an executable copy of the probe at bin/probe and an empty work folder below home;
// the tests start sessions from there and read what the probe wrote.
class Sessions : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Without a display, sessions run detached with /dev/null as input, which the report
        // checks rely on; the foreground-terminal test sets DISPLAY itself.
        unsetenv("DISPLAY");
        put("bin/probe", probeScript, 0755);
        folder("work");
    }
    void TearDown() override {
        // Observers capture a test's locals by reference, so one left installed would write into a
        // finished test's stack.
        os2SetSessionObserver({});
        HomeTest::TearDown();
    }

    // Length 30 is the record size the tests accept; the short-record case sets 16 and expects
    // ERROR_INVALID_PARAMETER.
    STARTDATA request(const char* name, const std::string& inputs) {
        inputsText = inputs;
        STARTDATA sd{};
        sd.Length = 30;
        sd.PgmTitle = const_cast<PSZ>("");
        sd.PgmName = const_cast<PSZ>(name);
        // PgmInputs points into the fixture's inputsText, so it stays valid only until the next
        // request call replaces that string.
        sd.PgmInputs = reinterpret_cast<PBYTE>(inputsText.data());
        sd.InheritOpt = SSF_INHERTOPT_PARENT;
        return sd;
    }

    // The lines the probe wrote to out, once it has written them.
    std::vector<std::string> probeReport(const std::string& out) {
        // The probe writes to "<out>.tmp" and renames it, so once out exists its lines are
        // complete; after 20 s the file is read anyway, and a missing report makes the size checks
        // fail.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!exists(out) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::istringstream in(content(out));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The probe's third line is field 6 of /proc/<pid>/stat, the session id, so it can be compared
    // with this value.
    static std::string ownSession() { return std::to_string(getsid(0)); }

    std::string inputsText;
};

TEST_F(Sessions, StartsInTheInheritedFolderAndOutlivesItsStarter) {
    const std::string out = home + "/out";
    pid_t helper = fork();
    ASSERT_GE(helper, 0);
    // The child uses _exit, so the forked copy runs no exit handlers and flushes no stdio; a
    // failing DosSetCurrentDir gives status 90, which the check at the WEXITSTATUS assertion
    // catches.
    if (helper == 0) {
        // The starter moves to its folder, starts the probe and ends at once.
        if (DosSetCurrentDir("C:\\WORK") != NO_ERROR) _exit(90);
        // The probe sees out, then "two words", then x: quotes group words and the double space
        // separates nothing.
        STARTDATA sd = request("C:\\bin\\probe.exe", out + " \"two words\"  x");
        _exit(static_cast<int>(DosStartSession(&sd, nullptr, nullptr)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The starter is gone and the session still waits.
    EXPECT_FALSE(exists(out));
    // The probe waits for out.go, so out appears only after this line; finding it proves the
    // session outlived the helper.
    put("out.go", "");
    auto report = probeReport(out);
    // Five fixed lines plus the two arguments give seven.
    ASSERT_EQ(report.size(), 7u);
    EXPECT_EQ(report[0], home + "/work");
    // DosSetCurrentDir was given "C:\\WORK", but the folder's own spelling, work, is what the
    // session receives.
    EXPECT_EQ(report[1], "C:\\work");
    EXPECT_NE(report[2], ownSession());
    EXPECT_EQ(report[3], "/dev/null");
    EXPECT_EQ(report[5], "[two words]");
    EXPECT_EQ(report[6], "[x]");
}

TEST_F(Sessions, LeavesNoZombieAndReportsTheProcess) {
    const std::string out = home + "/out";
    STARTDATA sd = request("C:\\bin\\probe", out);
    ULONG session = 0;
    ULONG pid = 0;
    // On success both outputs are filled: a nonzero session id and the process id.
    ASSERT_EQ(DosStartSession(&sd, &session, &pid), NO_ERROR);
    EXPECT_NE(session, 0u);
    ASSERT_GT(pid, 0u);

    // Not a child of this process: nothing to wait for, nothing left over.
    errno = 0;
    // WNOHANG with -1 fails with ECHILD only when this process has no children at all, so the
    // session's process was not left as a child to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // Signal 0 only checks that the process exists.
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0);
    // The session id equals the process group id, and it differs from this process's session.
    EXPECT_EQ(getsid(static_cast<pid_t>(pid)), getpgid(static_cast<pid_t>(pid)));
    EXPECT_NE(getsid(static_cast<pid_t>(pid)), getsid(0));

    put("out.go", "");
    // Only the out argument was passed, so no argument lines follow the five fixed ones.
    EXPECT_EQ(probeReport(out).size(), 5u);
}

TEST_F(Sessions, ProgramsThatCannotStartAreReportedAtOnce) {
    put("bin/plain.txt", "text\n");
    put("bin/badinterp", "#!/nonexistent/interpreter\n", 0755);
    std::vector<std::pair<std::string, ULONG>> seen;
    // The observer is called for failing starts too, once per call, with the name and code.
    os2SetSessionObserver([&](const STARTDATA& sd, ULONG rc) { seen.emplace_back(sd.PgmName, rc); });
    struct Case {
        const char* name;
        APIRET rc;
    };
    const Case cases[] = {
        {"C:\\bin\\nothere.exe", ERROR_FILE_NOT_FOUND},
        {"C:\\nodir\\x.exe", ERROR_PATH_NOT_FOUND},
        {"no-such-program-anywhere", ERROR_FILE_NOT_FOUND},
        {"C:\\bin\\plain.txt", ERROR_ACCESS_DENIED},
        {"C:\\bin\\badinterp", ERROR_FILE_NOT_FOUND},  // learnt from the failed exec
        {"E:\\x.exe", ERROR_INVALID_DRIVE},
        {"C:\\bin\\missing.cmd", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        STARTDATA sd = request(c.name, "");
        // pid starts at 99 so the check below shows that a failed start leaves it untouched.
        ULONG pid = 99;
        EXPECT_EQ(DosStartSession(&sd, nullptr, &pid), c.rc) << c.name;
        EXPECT_EQ(pid, 99u) << c.name;
    }
    // Order matters: entry i must match case i, so every call was observed exactly once.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, cases[i].name);
        EXPECT_EQ(seen[i].second, cases[i].rc);
    }

    STARTDATA shortRecord = request("C:\\bin\\probe", "");
    shortRecord.Length = 16;
    // A null record is rejected with the same code as a record shorter than 30.
    EXPECT_EQ(DosStartSession(&shortRecord, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosStartSession(nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

// The notifier's way: move to the program's folder, start, move back. The
// observer sees the folder the session got.
TEST_F(Sessions, ObserverSeesTheRequestInTheFolderItStartsFrom) {
    std::string folderSeen;
    ULONG rcSeen = 99;
    os2SetSessionObserver([&](const STARTDATA& sd, ULONG rc) {
        // The observer runs inside DosStartSession, before the caller moves back to the root at
        // the DosSetCurrentDir("\\") line, so it still sees C:\bin.
        folderSeen = os2CurrentDirName();
        rcSeen = rc;
        EXPECT_STREQ(reinterpret_cast<const char*>(sd.PgmInputs), (home + "/out").c_str());
    });
    // Made first so the probe writes at once instead of waiting.
    put("out.go", "");
    ASSERT_EQ(DosSetCurrentDir("\\bin"), NO_ERROR);
    STARTDATA sd = request("\\bin\\probe", home + "/out");
    EXPECT_EQ(DosStartSession(&sd, nullptr, nullptr), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
    EXPECT_EQ(folderSeen, "C:\\bin");
    EXPECT_EQ(rcSeen, NO_ERROR);
    EXPECT_EQ(probeReport(home + "/out")[0], home + "/bin");
}

TEST_F(Sessions, BareNamesAreFoundInTheCurrentFolderThenInPath) {
    put("pathbin/Tool", probeScript, 0755);
    // Only pathbin/Tool matches "tool.exe", so that start succeeding shows PATH searched without
    // regard to case or the .exe ending.
    setenv("PATH", (home + "/pathbin:/usr/bin:/bin").c_str(), 1);
    put("a.go", "");
    put("b.go", "");
    STARTDATA fromPath = request("tool.exe", home + "/a");
    EXPECT_EQ(DosStartSession(&fromPath, nullptr, nullptr), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("bin"), NO_ERROR);
    STARTDATA fromHere = request("\"PROBE\"", home + "/b");  // quotes are removed
    EXPECT_EQ(DosStartSession(&fromHere, nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(probeReport(home + "/a").size(), 5u);
    EXPECT_EQ(probeReport(home + "/b")[0], home + "/bin");
}

TEST_F(Sessions, ShellInheritanceAndAnEnvironmentBlock) {
    put("out.go", "");
    ASSERT_EQ(DosSetCurrentDir("work"), NO_ERROR);
    // An environment block of NUL-ended strings, ended by the literal's own final NUL after the
    // last one.
    static const char env[] = "OS2TEST=block\0PATH=/usr/bin:/bin\0";
    STARTDATA sd = request("C:\\bin\\probe", home + "/out");
    sd.Environment = reinterpret_cast<PBYTE>(const_cast<char*>(env));
    // With shell inheritance the session starts in home, C:\, not in the caller's work folder, and
    // gets only the block's variables.
    sd.InheritOpt = SSF_INHERTOPT_SHELL;
    EXPECT_EQ(DosStartSession(&sd, nullptr, nullptr), NO_ERROR);
    auto report = probeReport(home + "/out");
    ASSERT_EQ(report.size(), 5u);
    EXPECT_EQ(report[0], home);
    EXPECT_EQ(report[1], "C:\\");
    EXPECT_EQ(report[4], "block");
}

// Command scripts and "CMD.EXE" run under the suite's command processor,
// detached with no input when there is no display.
TEST_F(Sessions, ScriptsRunUnderTheCommandProcessor) {
    // Both starts below need a command processor to run under.
    ASSERT_FALSE(os2CommandProcessor().empty());
    put("out1.go", "");
    put("out2.go", "");
    // The script's lines end in CR LF; its probe gets x and "a b" as two arguments.
    put("bin/job.cmd", "@ECHO OFF\r\nC:\\bin\\probe.exe " + home + "/out1 x \"a b\"\r\n");
    ASSERT_EQ(DosSetCurrentDir("work"), NO_ERROR);
    STARTDATA script = request("C:\\BIN\\JOB.CMD", "");
    EXPECT_EQ(DosStartSession(&script, nullptr, nullptr), NO_ERROR);
    // PgmInputs is handed to the command processor, here /C with the command to run.
    STARTDATA cmd = request("cmd.exe", "/C \\bin\\probe " + home + "/out2");
    EXPECT_EQ(DosStartSession(&cmd, nullptr, nullptr), NO_ERROR);
    for (const char* out : {"/out1", "/out2"}) {
        auto report = probeReport(home + out);
        // At least five, since out2's probe has no extra arguments and out1's has two.
        ASSERT_GE(report.size(), 5u) << out;
        EXPECT_EQ(report[0], home + "/work") << out;
        EXPECT_EQ(report[1], "C:\\work") << out;
        EXPECT_NE(report[2], ownSession()) << out;
        EXPECT_EQ(report[3], "/dev/null") << out;
    }
    EXPECT_EQ(probeReport(home + "/out1").size(), 7u);
    EXPECT_EQ(probeReport(home + "/out1")[5], "[x]");
    EXPECT_EQ(probeReport(home + "/out1")[6], "[a b]");
}

// A foreground command session opens in a terminal emulator when there is
// a display: x-terminal-emulator, else xterm; with neither it runs detached.
TEST_F(Sessions, ForegroundCommandSessionOpensInATerminal) {
    // The fake terminal writes each argument it got, bracketed, one per line to
    // $HOME/terminal.args.
    const char* fake = "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$HOME/terminal.args\"\n";
    put("term1/x-terminal-emulator", fake, 0755);
    // Running this xterm leaves "wrong" behind, showing x-terminal-emulator was not preferred.
    put("term1/xterm", "#!/bin/sh\ntouch \"$HOME/wrong\"\n", 0755);
    put("term2/xterm", fake, 0755);
    folder("term3");
    setenv("DISPLAY", ":99", 1);
    const std::string processor = os2CommandProcessor();
    // The title follows -T, and the processor with the inputs as one argument follows -e.
    const std::string expected = "[-T]\n[Orvendel Uninstall]\n[-e]\n[" + processor + "]\n[/C\\RemoveOV.cmd]\n";
    for (const char* folderName : {"term1", "term2"}) {
        setenv("PATH", (home + "/" + folderName).c_str(), 1);
        std::filesystem::remove(home + "/terminal.args");
        STARTDATA sd = request("CMD.EXE", "/C\\RemoveOV.cmd");
        sd.PgmTitle = const_cast<PSZ>("Orvendel Uninstall");
        ASSERT_EQ(DosStartSession(&sd, nullptr, nullptr), NO_ERROR) << folderName;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The terminal runs on its own, so this polls until the whole expected text is there or 20
        // s pass.
        while (content("terminal.args") != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(content("terminal.args"), expected) << folderName;
    }
    EXPECT_FALSE(exists("wrong"));

    // No terminal emulator, or a background session: detached, no input.
    put("out1.go", "");
    put("out2.go", "");
    // term3 holds no terminal emulator.
    setenv("PATH", (home + "/term3").c_str(), 1);
    STARTDATA none = request("CMD.EXE", "/C C:\\bin\\probe " + home + "/out1");
    EXPECT_EQ(DosStartSession(&none, nullptr, nullptr), NO_ERROR);
    setenv("PATH", (home + "/term2").c_str(), 1);
    STARTDATA background = request("CMD.EXE", "/C C:\\bin\\probe " + home + "/out2");
    // term2 has an xterm, yet a background session still runs detached.
    background.FgBg = SSF_FGBG_BACK;
    EXPECT_EQ(DosStartSession(&background, nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(probeReport(home + "/out1")[3], "/dev/null");
    EXPECT_EQ(probeReport(home + "/out2")[3], "/dev/null");
}

}  // namespace
