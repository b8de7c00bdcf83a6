// The command processor, run as a program on scripts in a temporary home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "os2dos.h"
#include "os2prf.h"
#include "ovtest.h"
#include "ovtest_removalscript.h"

namespace {

const std::string nbspLine = "\xC2\xA0\n";  // ECHO of the byte 0xFF, shown as code page 437

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

class CommandProcessor : public ovtest::HomeTest {
  protected:
    // Runs os2cmd (or the copy of it given) with the arguments in folder
    // (below home), its input from the text given (none: /dev/null).
    Outcome run(const std::vector<std::string>& args, const std::string& folder = "", const char* input = nullptr,
                const std::string& program = OS2CMD_PATH) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        ovtest::RunOptions options;
        options.folder = home + "/" + folder;
        options.input = input;
        options.errorsToOutput = true;
        ovtest::RunResult result = ovtest::runProgram(argv, options);
        return Outcome{result.status, result.out};
    }
};

TEST_F(CommandProcessor, RunsTheRemovalScriptAsWritten) {
    struct Case {
        const char* what;
        const char* program;   // the installer's file in the program folder
        const char* leftOver;  // a file the uninstallation left, or null
        const char* input;     // the key, or null for no input at all
    };
    const Case cases[] = {
        {"no input", "Orvendel/Install.exe", nullptr, nullptr},
        {"a key", "Orvendel/Install.exe", nullptr, "x"},
        {"the installer as host program", "Orvendel/Install", nullptr, nullptr},
        {"a file left in the folder", "Orvendel/Install.exe", "Orvendel/Readme.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.program, "#!/bin/sh\n", 0755);
        if (c.leftOver != nullptr) put(c.leftOver, "x");
        put("RemoveOV.cmd", ovtest::orvendelRemovalScript());
        ASSERT_EQ(ovtest::orvendelRemovalScript().size(), 447u);  // eighteen lines, CR LF ends

        // Started as the installer starts it: in the program folder.
        Outcome r = run({"/C\\RemoveOV.cmd"}, "Orvendel", c.input);

        std::string expected =
            "The remaining files in your Orvendel installation will now be removed.\n"
            "Press any key when ready . . .\n" +
            nbspLine +
            "Deleting Install.exe:\n"
            "Removing directory C:\\Orvendel\\:\n";
        if (c.leftOver != nullptr)
            expected +=
                "SYS0145: The directory C:\\Orvendel is not empty.\n"
                "The directory C:\\Orvendel\\ was left in place.\n"
                "Press any key when ready . . .\n";
        expected += nbspLine + nbspLine + "Thank you for trying Orvendel!\n" + nbspLine + nbspLine +
                    "A SYS1816 error follows; this is normal.\n"
                    "SYS1816: The command script \\RemoveOV.cmd cannot be found any more.\n";
        EXPECT_EQ(r.output, expected);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists(c.program));
        EXPECT_EQ(exists("Orvendel"), c.leftOver != nullptr);
        EXPECT_FALSE(exists("RemoveOV.cmd"));
        std::filesystem::remove_all(home + "/Orvendel");
    }
}

// The processor on a terminal of its own (a pseudo-terminal), as a
// session's terminal window runs it.
struct Terminal {
    int master = -1;
    pid_t pid = -1;
    std::string seen;  // everything it wrote so far

    explicit Terminal(const std::vector<std::string>& args, const std::string& folder = "") {
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(120);
            std::vector<char*> argv{const_cast<char*>(OS2CMD_PATH)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(OS2CMD_PATH, argv.data());
            _exit(121);
        }
    }
    ~Terminal() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads until the text has been written `times` times in all, or the
    // processor ended, or 20 seconds passed (a hang).
    bool readUntil(const std::string& text, int times = 1) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (count(text) < times && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[256];
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break;
                seen.append(buf, static_cast<size_t>(n));
            }
        }
        return count(text) >= times;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1))
            ++n;
        return n;
    }
    bool press(char key) { return write(master, &key, 1) == 1; }
    bool running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

const std::string pausePrompt = "Press any key when ready . . .";

// On a terminal PAUSE holds the script until a key is pressed.
TEST_F(CommandProcessor, PauseWaitsForAKeyOnATerminal) {
    put("victim", "x");
    put("wait.cmd", "@ECHO OFF\r\nPAUSE\r\nDEL C:\\victim\r\nECHO gone\r\n");
    Terminal t({"/C", "C:\\wait.cmd"});
    ASSERT_GE(t.pid, 0);
    ASSERT_TRUE(t.readUntil(pausePrompt)) << t.seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(exists("victim"));
    ASSERT_TRUE(t.press('k'));
    t.readUntil("gone");
    t.wait();
    EXPECT_NE(t.seen.find("gone"), std::string::npos) << t.seen;
    EXPECT_FALSE(exists("victim"));
    EXPECT_EQ(t.seen.find('k', t.seen.find(pausePrompt) + pausePrompt.size()), std::string::npos)
        << "the key is not echoed";
}

// When the program folder stays (it still holds a file of the user's), the
// removal script says so and its terminal waits for a second key, so that
// the window does not close before the user has read why; without an error
// one key is all it takes (RunsTheRemovalScriptAsWritten).
TEST_F(CommandProcessor, TheRemovalScriptWaitsForAKeyAfterAnError) {
    put("Orvendel/Install.exe", "#!/bin/sh\n", 0755);
    put("Orvendel/letter.txt", "the user's own\n");
    put("RemoveOV.cmd", ovtest::orvendelRemovalScript());
    Terminal t({"/C\\RemoveOV.cmd"}, home + "/Orvendel");
    ASSERT_GE(t.pid, 0);
    ASSERT_TRUE(t.readUntil(pausePrompt)) << t.seen;
    ASSERT_TRUE(t.press(' '));
    ASSERT_TRUE(t.readUntil(pausePrompt, 2)) << t.seen;
    EXPECT_NE(t.seen.find("SYS0145: The directory C:\\Orvendel is not empty."), std::string::npos) << t.seen;
    EXPECT_NE(t.seen.find("The directory C:\\Orvendel\\ was left in place."), std::string::npos) << t.seen;
    // Waiting at the second prompt: the script is still there, the
    // processor still running.
    EXPECT_TRUE(t.running());
    EXPECT_TRUE(exists("RemoveOV.cmd"));
    EXPECT_EQ(t.seen.find("Thank you"), std::string::npos) << t.seen;

    ASSERT_TRUE(t.press(' '));
    t.readUntil("SYS1816");
    t.wait();
    EXPECT_NE(t.seen.find("Thank you for trying Orvendel!"), std::string::npos) << t.seen;
    EXPECT_FALSE(exists("RemoveOV.cmd"));
    EXPECT_FALSE(exists("Orvendel/Install.exe"));
    EXPECT_EQ(ovtest::readFile(home + "/Orvendel/letter.txt"), "the user's own\n");
}

TEST_F(CommandProcessor, ScriptCommands) {
    put("bin/mk", "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$HOME/made\"\n", 0755);
    put("bin/three", "#!/bin/sh\nexit 3\n", 0755);
    put("My Files/a b.txt", "x");
    put("full/file", "x");
    put("inner.cmd", "@ECHO OFF\nECHO inner\n");
    folder("dd");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "D", (home + "/dd").c_str()));
    struct Case {
        const char* what;
        std::string script;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {"echo on shows each line", "ECHO hello\r\n@ECHO quiet\r\nECHO\r\nECHO.\r\nREM nothing\r\nECHO OFF\r\nECHO\r\n",
         "[C:\\]ECHO hello\nhello\nquiet\n[C:\\]ECHO\nECHO is on.\n[C:\\]ECHO.\n\n[C:\\]REM nothing\n"
         "[C:\\]ECHO OFF\nECHO is off.\n",
         0},
        {"an unknown command is reported and the script goes on", "@ECHO OFF\nFROBNICATE x\nECHO after\n",
         "SYS1041: The name FROBNICATE is neither a command nor a program or command script that can be found.\n"
         "after\n",
         0},
        {"quoted names, CD and DEL relative to it",
         "@ECHO OFF\r\nCD \"my files\"\r\nDEL \"A B.TXT\"\r\nCD\r\nCD..\r\nCD\r\n", "C:\\My Files\nC:\\\n", 0},
        {"failed DEL, RD and CD are reported and the script goes on",
         "@ECHO OFF\nDEL nothere.txt\nRD full\nRD C:\\none\\x\nCD nowhere\nMD full\nECHO end\n",
         "SYS0002: The file nothere.txt was not found.\n"
         "SYS0145: The directory full is not empty.\n"
         "SYS0003: The path C:\\none\\x was not found.\n"
         "SYS0003: The path nowhere was not found.\n"
         "SYS0005: Access to full was denied.\n"
         "end\n",
         0},
        {"a program runs with its arguments and is waited for",
         "@ECHO OFF\nC:\\bin\\mk.exe one \"two three\"\nTYPE=x\nDEL C:\\made\nECHO done\n",
         "SYS1041: The name TYPE=x is neither a command nor a program or command script that can be found.\n"
         "done\n",
         0},
        {"a script runs another and goes on; EXIT ends with its code",
         "@ECHO OFF\ninner.cmd\nECHO outer\nEXIT 3\nECHO never\n", "inner\nouter\n", 3},
        {"Ctrl+Z ends the script",
         "@ECHO OFF\nECHO a\n\x1a"
         "ECHO b\n",
         "a\n", 0},
        {"IF ERRORLEVEL tests the last program or file command; ECHO and IF keep it",
         "@ECHO OFF\nRD full\nIF ERRORLEVEL 1 ECHO kept\nIF ERRORLEVEL 1 ECHO still\nIF NOT ERRORLEVEL 1 ECHO never\n"
         "MD fresh\nIF ERRORLEVEL 1 ECHO never\nif not errorlevel 1 echo made\nC:\\bin\\three\n"
         "IF ERRORLEVEL 4 ECHO never\nIF ERRORLEVEL 3 IF NOT ERRORLEVEL 4 ECHO three\nIF ERRORLEVEL x ECHO bad\n"
         "IF ERRORLEVEL 1\nIF EXIST full ECHO bad\nECHO end\n",
         "SYS0145: The directory full is not empty.\nkept\nstill\nmade\nthree\n"
         "SYS1003: The syntax of the command is incorrect.\nSYS1003: The syntax of the command is incorrect.\n"
         "SYS1003: The syntax of the command is incorrect.\nend\n",
         0},
        {"drives", "@ECHO OFF\nD:\nCD\nMD sub\nCD sub\nC:\nCD\nCD D:\nQ:\n",
         "D:\\\nC:\\\nD:\\sub\nSYS0015: The drive of Q: is not available.\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("test.cmd", c.script);
        Outcome r = run({"C:\\TEST.CMD"});
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.status, c.status);
    }
    EXPECT_FALSE(exists("My Files/a b.txt"));
    EXPECT_FALSE(exists("made"));
    EXPECT_TRUE(exists("dd/sub"));
    EXPECT_TRUE(exists("fresh"));
}

TEST_F(CommandProcessor, CommandLineForms) {
    put("say.cmd", "@ECHO OFF\nECHO said\n");
    put("My Dir/say it.cmd", "@ECHO OFF\nECHO said it\n");
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{"/C", "ECHO", "hi"}, "hi\n"}, {{"/cECHO", "hi", "there"}, "hi there\n"},       {{"/C\\say.cmd"}, "said\n"},
        {{"say.cmd"}, "said\n"},        {{"/C", "C:\\My Dir\\say it.cmd"}, "said it\n"}, {{"/C", "CD"}, "C:\\\n"},
    };
    for (const auto& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.output, c.output) << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
    }
    // Without arguments it reads commands from its input.
    Outcome r = run({}, "", "ECHO one\nEXIT 4\nECHO two\n");
    EXPECT_EQ(r.output, "one\n");
    EXPECT_EQ(r.status, 4);
}

// A temporary copy named in OS2CMDCOPY removes itself when it runs, and
// the programs it starts do not see the variable; a variable naming any
// other file removes nothing.
TEST_F(CommandProcessor, ATemporaryCopyRemovesItself) {
    put("show-copy", "#!/bin/sh\necho \"[${OS2CMDCOPY-none}]\"\n", 0755);
    const std::string copy = runtime + "/os2cmd.copy";
    std::filesystem::copy_file(OS2CMD_PATH, copy);
    chmod(copy.c_str(), 0700);

    setenv("OS2CMDCOPY", OS2CMD_PATH, 1);
    Outcome r = run({"/C", "show-copy"}, "", nullptr, copy);
    EXPECT_EQ(r.output, "[none]\n");
    EXPECT_TRUE(exists(copy));
    EXPECT_TRUE(exists(OS2CMD_PATH));

    setenv("OS2CMDCOPY", copy.c_str(), 1);
    r = run({"/C", "show-copy"}, "", nullptr, copy);
    unsetenv("OS2CMDCOPY");
    EXPECT_EQ(r.output, "[none]\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(exists(copy));
}

// The way the installer ends: CMD.EXE "/C\RemoveOV.cmd" in a new session
// from the program folder, started by a process that then ends at once.
TEST_F(CommandProcessor, RemovalScriptThroughDosStartSession) {
    unsetenv("DISPLAY");
    put("Orvendel/Install.exe", "#!/bin/sh\n", 0755);
    put("RemoveOV.cmd", ovtest::orvendelRemovalScript());
    pid_t installer = fork();
    ASSERT_GE(installer, 0);
    if (installer == 0) {
        // Keep the session's output out of the test's own.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (DosSetCurrentDir("C:\\Orvendel") != NO_ERROR) _exit(90);
        STARTDATA sd{};
        sd.Length = 30;
        sd.PgmTitle = const_cast<PSZ>("Orvendel Uninstall");
        sd.PgmName = const_cast<PSZ>("CMD.EXE");
        sd.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>("/C\\RemoveOV.cmd"));
        sd.InheritOpt = SSF_INHERTOPT_PARENT;
        ULONG session = 0;
        ULONG pid = 0;
        _exit(static_cast<int>(DosStartSession(&sd, &session, &pid)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(installer, &status, 0), installer);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (exists("RemoveOV.cmd") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(exists("RemoveOV.cmd"));
    EXPECT_FALSE(exists("Orvendel"));
}

}  // namespace
