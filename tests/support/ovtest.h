// The suite's test support: temporary homes, files and programs run from
// tests. Every test and benchmark builds on it; see README.md, "Layout and
// conventions".
//
// A test program links ov_testsupport and ov_testmain (ov_test_program in
// CMake does both). The shared main runs the whole program in a temporary
// home of its own (see TempHome), so no test ever reads or writes the real
// home, profile or runtime folder. A test that changes files, the profile or
// the environment derives from HomeTest and gets a fresh home of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// The variable through which the shared main hands the test program's own
// folder to the homes made in it, and to its death tests' children.
inline constexpr const char* programRootVariable = "OVTEST_PROGRAM_ROOT";

// Temporary homes ----------------------------------------------------------

// A temporary home: a fresh folder <root> holding
//   home/    HOME: drive C:, and the working folder
//   config/  XDG_CONFIG_HOME (the profile makes it when it first writes)
//   data/    XDG_DATA_HOME
//   run/     XDG_RUNTIME_DIR, private to the user
// Dates and times follow the C locale (LC_TIME=C, LC_ALL unset), whatever
// the user's locale is.
// It starts with a fresh drive state in its home folder (startIn). Made
// inside the test program's own folder when there is one, else in TMPDIR or
// /tmp.
// The destructor gives the variables, the working folder and the drive state
// back as they were and removes the folder.
class TempHome {
  public:
    // name appears in the folder's name ("<name>-XXXXXX").
    explicit TempHome(const std::string& name);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& root() const { return root_; }
    const std::string& home() const { return home_; }
    const std::string& config() const { return config_; }
    const std::string& data() const { return data_; }
    const std::string& runtime() const { return runtime_; }

  private:
    std::string root_, home_, config_, data_, runtime_;
    std::vector<std::pair<std::string, std::unique_ptr<std::string>>> saved_;  // variables as they were
    std::string savedFolder_;
};

// Moves the working folder to folder and starts over with the drive state
// (no OS2CURDIR), as a program started there does.
void startIn(const std::string& folder);

// The fixture of tests that work in a home of their own: a TempHome made
// before each test and removed after it, with file helpers whose relative
// paths lie below the home folder.
class HomeTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below home (or at an absolute path), making its folders.
    void put(const std::string& path, const std::string& bytes, mode_t mode = 0644) const;
    // Makes a folder below home, with the folders above it.
    void folder(const std::string& path) const;
    // The bytes of a file below home (or at an absolute path); empty when
    // there is none.
    std::string content(const std::string& path) const;
    // Whether anything (a dangling link too) stands at the path below home.
    bool exists(const std::string& path) const;
    // The host path of a path below home; an absolute path stays as it is.
    std::string below(const std::string& path) const;

    std::string root, home, config, data, runtime;
    std::string profileFolder, profile;  // <config>/os2 and the user profile OS2.INI in it

  private:
    std::unique_ptr<TempHome> temp_;
};

// Locales --------------------------------------------------------------------

// Sets LOCPATH to the folder of the locales that tests of dates and times in
// the user's own format use: de_DE.UTF-8, fr_FR.UTF-8, en_US.UTF-8 and
// en_GB.UTF-8, made by the test ovtest_locales (a test program whose tests
// use them requires the CMake fixture "ovtest_locales"). A TempHome gives
// LOCPATH back as it was.
void useTestLocales();

// Files ----------------------------------------------------------------------

// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes the file whole, making its folders, with the permission bits.
void writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);
// The names in a folder, sorted; none when there is no such folder.
std::vector<std::string> listFolder(const std::string& folder);
// The files below a folder, at any depth, relative to it with "/" between
// folders, sorted; none when there is no such folder.
std::vector<std::string> filesBelow(const std::string& folder);
// desktop-file-validate accepts the desktop entry: exit status 0 and not a
// word said.
void expectValidDesktopEntry(const std::string& path);

// Programs -------------------------------------------------------------------

// The variable that picks Qt's platform, and its value for windows without
// a display. A program that a test starts headless gets it in its
// environment (RunOptions::setEnv, headlessPlatform()); in-process windows
// are started with it by ovtest::startWindowSystem (ovtest_pm.h).
inline constexpr const char* qtPlatformVariable = "QT_QPA_PLATFORM";
inline constexpr const char* headlessQtPlatform = "offscreen";
inline std::pair<std::string, std::string> headlessPlatform() {
    return {qtPlatformVariable, headlessQtPlatform};
}

struct RunOptions {
    std::string folder;           // the working folder; empty: the test's own
    const char* input = nullptr;  // the text on standard input; null: /dev/null
    bool errorsToOutput = false;  // standard error into out, in order with standard output
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool ignoreFileSizeSignal = false;                        // SIGXFSZ ignored: writes past the limit fail
    std::vector<std::pair<std::string, std::string>> setEnv;  // variables set for the program alone
};

struct RunResult {
    int status = -1;          // the exit status; -1 when a signal ended the program
    int signal = 0;           // the signal that ended it
    long maxResidentKiB = 0;  // the most memory it held at once, counting what the caller held when it started
    std::string out, err;
};

// Runs a program (argv[0] is looked for in PATH when it holds no slash) and
// waits for it.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts a program in the background as runProgram runs it (the input is
// /dev/null), with its standard output into the file at outPath and its
// standard error into outPath + ".err" (or into the output file too, with
// errorsToOutput). With newGroup it leads a process group of its own, so
// that it ends together with everything it starts. Gives its process id;
// -1 when it cannot be started.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& outPath, const RunOptions& options = {},
                   bool newGroup = false);
// Ends a started program (with its group, when it leads one): SIGTERM, and
// SIGKILL after 5 s; waits for it.
void endProgram(pid_t pid, bool group = false);

// Runs a program of the suite that shows windows, as a user would start it
// from a text console or an ssh session, with no Qt platform asked for
// (QT_QPA_PLATFORM): without DISPLAY and WAYLAND_DISPLAY, and with an X or
// a Wayland display that no server answers. Each time it must end at once
// with status 1, printing nothing on standard output and one line on
// standard error that begins with name and tells how to run it under
// xvfb-run. A program that hangs is ended after 60 seconds and fails.
void expectEndsWithoutDisplay(const std::string& program, const std::string& name);

// Runs a command line with /bin/sh; its exit status (-1 when a signal ended
// it) and, when output is given, what it printed on standard output and,
// with errorsToo, on standard error (which otherwise goes where the test's
// own goes).
int runShell(const std::string& command, std::string* output = nullptr, bool errorsToo = true);
// The text quoted for the shell.
std::string shellQuote(const std::string& text);
// Whether the program is in PATH.
bool haveProgram(const std::string& name);

// Polls the condition every pollMs until it holds (true) or timeoutMs has
// passed (false). Tests wait for what they expect instead of guessing how
// long a busy machine takes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs = 20);
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout, int pollMs = 20) {
    return waitFor(condition, static_cast<int>(timeout.count()), pollMs);
}

}  // namespace ovtest
