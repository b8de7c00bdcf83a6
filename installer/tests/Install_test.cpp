// A whole installation and uninstallation as a user does them, on a real X
// display (the one xvfb-run gives): the real Install from the distribution
// folder, driven with xdotool, in a temporary home. It installs into
// C:\Orvendel (~/Orvendel), checks the files, the desktop folder and its
// entries, and the profile entry, starts the notifier from its desktop entry
// with the sample database, then uninstalls from the installed copy started
// from its desktop entry, lets the removal script run in its session, and
// checks that nothing of the suite is left. A second run installs into a
// folder with blanks, C:\My Apps\Orvendel Suite, checks the menu entries
// and icons, starts the installer through its entry as a desktop does (gio
// launch), uninstalls, and checks that the folder is gone and the user's own
// ~/My untouched. The first run begins with an installation killed while
// it copies (a file size limit ends it), which must not keep the next
// installation or the uninstallation from their work. A third run tries to
// install into the home folder and into a folder holding the user's own
// Readme.txt, which are refused with nothing touched, and uninstalls from a
// folder that the user put a file into: the file and its folder stay, and
// the removal script says so and waits for a key. Screenshots of the
// windows go to OV_SCREENSHOT_DIR. Started with no display, the installer
// says so and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ovtest.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Output {
    int status = -1;
    std::string text;
};

// Runs a shell command; its standard output and exit status.
Output shell(const std::string& command) {
    Output out;
    out.status = ovtest::runShell(command + " 2>/dev/null", &out.text, false);
    return out;
}

using ovtest::filesBelow;
using ovtest::readFile;

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    return ovtest::waitFor(condition, timeoutMs, 50);
}

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Starts a program in a folder, its output to a file; gives its process id.
// A file size limit (bytes, 0 for none) makes the host end the program with
// SIGXFSZ when it writes a file past it.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& output,
            rlim_t fileSizeLimit = 0) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (fileSizeLimit != 0) {
            struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            struct rlimit limit = {fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_DFL);
        }
        std::FILE* out = std::fopen(output.c_str(), "w");
        if (out) {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for the process to end; its wait status, or -1 when it did not end
// in time (it is then killed).
int waitStatus(pid_t pid, int timeoutMs) {
    int status = 0;
    bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return status;
}

// Waits for the process to end; its exit code, or -1 when it did not end in
// time (it is then killed) or did not exit normally.
int waitExit(pid_t pid, int timeoutMs) {
    int status = waitStatus(pid, timeoutMs);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Splits the Exec value of a desktop entry into arguments: the file's own
// escapes first, then double-quoted arguments with their escapes.
std::vector<std::string> execArguments(const std::string& value) {
    std::string line;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char c = value[++i];
            line += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            line += value[i];
        }
    }
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < line.size()) {
                arg += line[++i];
            } else {
                arg += c;
            }
        } else if (c == '"') {
            quoted = inArg = true;
        } else if (c == ' ') {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(arg);
    return args;
}

// The value of a key of a desktop entry's main group.
std::string entryValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// The entries of Install.dat's lists, as files ("/" between folders).
std::vector<std::string> listedFiles(const fs::path& data) {
    std::istringstream lines(readFile(data));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[WPInstall]") break;
        if (line.empty() || line[0] == '[' || static_cast<unsigned char>(line[0]) <= 32) continue;
        std::replace(line.begin(), line.end(), '\\', '/');
        names.push_back(line);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The files an installation of every list leaves: those of the lists and
// the record of what it wrote.
std::vector<std::string> installedFiles(const fs::path& data) {
    std::vector<std::string> names = listedFiles(data);
    names.push_back("Install.rec");
    std::sort(names.begin(), names.end());
    return names;
}

struct Geometry {
    long x = 0, y = 0, width = 0, height = 0;
};

class InstallEndToEndTest : public ::testing::Test {
  protected:
    std::unique_ptr<ovtest::TempHome> temp;
    fs::path root, home, installed, desktopFolder, shots;
    const fs::path dist = OV_DIST_DIR;
    const std::string installerTitle = "Orvendel Installation";
    // Pixels per dialog unit, from the main window (256 by 108 units).
    double unitX = 0, unitY = 0;
    long pointerX = -1, pointerY = -1;  // where the last click left the pointer
    std::set<std::string> seen;         // installer windows met so far
    std::vector<pid_t> started;
    std::vector<pid_t> launched;  // started by gio, not children of the test

    pid_t start(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& output,
                rlim_t fileSizeLimit = 0) {
        pid_t pid = spawn(argv, folder, output, fileSizeLimit);
        if (pid > 0) started.push_back(pid);
        return pid;
    }

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (DISPLAY is not set): run under xvfb-run";
        for (const char* tool : {"xdotool", "import", "desktop-file-validate", "gio"})
            if (!ovtest::haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(fs::exists(dist / "Install")) << "build the default target first: " << dist;

        temp = std::make_unique<ovtest::TempHome>("install-e2e");
        root = temp->root();
        home = temp->home();
        installed = home / "Orvendel";
        desktopFolder = home / "Desktop" / "Orvendel";
        unsetenv("QT_QPA_PLATFORM");
        shots = OV_SCREENSHOT_DIR;
        fs::create_directories(shots);
    }

    void TearDown() override {
        // Programs a failed check left running.
        for (pid_t pid : started) {
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        for (pid_t pid : launched)
            kill(pid, SIGKILL);
        temp.reset();
    }

    std::vector<std::string> windows(const std::string& title) {
        Output out = shell("xdotool search --onlyvisible --name " + ovtest::shellQuote("^" + title + "$"));
        std::vector<std::string> ids;
        std::istringstream lines(out.text);
        std::string id;
        while (lines >> id)
            ids.push_back(id);
        return ids;
    }

    Geometry geometry(const std::string& window) {
        Output out = shell("xdotool getwindowgeometry --shell " + window);
        Geometry g;
        std::istringstream lines(out.text);
        std::string line;
        while (std::getline(lines, line)) {
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            long v = std::atol(line.c_str() + eq + 1);
            std::string k = line.substr(0, eq);
            if (k == "X") g.x = v;
            if (k == "Y") g.y = v;
            if (k == "WIDTH") g.width = v;
            if (k == "HEIGHT") g.height = v;
        }
        return g;
    }

    // Whether the window has the size of a dialog of cx by cy units.
    bool sized(const std::string& window, int cx, int cy) {
        Geometry g = geometry(window);
        return std::abs(g.width - cx * unitX) <= 3 && std::abs(g.height - cy * unitY) <= 3;
    }

    // Waits for an installer window not met before, of the dialog size given
    // (cx 0: a message box, any size but the dialogs').
    std::string waitForNewWindow(int cx, int cy, int timeoutMs = 30000) {
        std::string found;
        waitFor(
            [&] {
                for (const std::string& w : windows(installerTitle)) {
                    if (seen.count(w)) continue;
                    bool dialog = sized(w, 348, 96) || sized(w, 348, 160) || sized(w, 256, 108);
                    if (cx ? sized(w, cx, cy) : !dialog) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        if (!found.empty()) seen.insert(found);
        return found;
    }

    bool gone(const std::string& window) {
        auto now = windows(installerTitle);
        return std::find(now.begin(), now.end(), window) == now.end();
    }

    // Clicks the middle of a control given in dialog units (origin at the
    // window's lower left).
    void click(const std::string& window, int x, int y, int cx, int cy) {
        Geometry g = geometry(window);
        long px = g.x + std::lround((x + cx / 2.0) * unitX);
        long py = g.y + g.height - std::lround((y + cy / 2.0) * unitY);
        // "mousemove --sync" waits for the pointer to move: when it is
        // there already (the same button of a new window), it goes a step
        // aside first.
        std::string move = "xdotool ";
        if (px == pointerX && py == pointerY)
            move += "mousemove --sync " + std::to_string(px + 8) + " " + std::to_string(py) + " ";
        shell(move + "mousemove --sync " + std::to_string(px) + " " + std::to_string(py) + " click 1");
        pointerX = px;
        pointerY = py;
        pause(300);
    }

    void key(const std::string& window, const std::string& name) {
        shell("xdotool windowfocus " + window);
        pause(200);
        shell("xdotool key " + name);
        pause(300);
    }

    // Answers the next message box with a key (Return takes the default
    // button: OK or Yes; Escape declines).
    void answerBox(const std::string& what, const std::string& keyName) {
        std::string box = waitForNewWindow(0, 0);
        ASSERT_FALSE(box.empty()) << "no message box: " << what;
        key(box, keyName);
        EXPECT_TRUE(waitFor([&] { return gone(box); }, 30000)) << "the box stayed: " << what;
    }

    void screenshot(const std::string& window, const std::string& name) {
        shell("import -window " + window + " " + ovtest::shellQuote((shots / name).string()));
    }

    // What a window shows, as raw pixels; empty when it is gone.
    std::string pixels(const std::string& window) {
        const fs::path file = root / "pixels.rgb";
        fs::remove(file);
        shell("import -window " + window + " -depth 8 " + ovtest::shellQuote("rgb:" + file.string()));
        return readFile(file);
    }

    // Starts the installer with its arguments in a folder and waits for its
    // main window.
    std::string startInstaller(const std::vector<std::string>& argv, const fs::path& folder, pid_t* installer) {
        seen.clear();
        *installer = start(argv, folder, root / "installer.out");
        std::string main = mainWindow();
        EXPECT_FALSE(main.empty()) << "the installer's main window did not appear\n"
                                   << readFile(root / "installer.out");
        return main;
    }

    std::string mainWindow() {
        std::string main;
        waitFor(
            [&] {
                for (const std::string& w : windows(installerTitle)) {
                    Geometry g = geometry(w);
                    // The main window is 256 by 108 units: wider than high by 256:108.
                    if (g.width > 0 && std::abs(g.width * 108.0 / g.height - 256) < 8 && !seen.count(w)) {
                        main = w;
                        return true;
                    }
                }
                return false;
            },
            15000);
        if (!main.empty()) {
            Geometry g = geometry(main);
            unitX = g.width / 256.0;
            unitY = g.height / 108.0;
            seen.insert(main);
        }
        return main;
    }

    std::string os2prf(const std::string& arguments) {
        return shell(ovtest::shellQuote(OV_BIN_DIR "/os2prf") + " " + arguments).text;
    }

    // desktop-file-validate accepts the file: exit 0 and not a word.
    void expectValid(const fs::path& file) {
        Output v = shell("desktop-file-validate " + ovtest::shellQuote(file.string()) + " 2>&1");
        EXPECT_EQ(v.status, 0) << file << "\n" << v.text;
        EXPECT_EQ(v.text, "") << file;
    }

    // Closes the log window and then the installer, which ends normally.
    void closeInstaller(const std::string& log, const std::string& main, pid_t installer) {
        click(log, 4, 3, 48, 12);  // ~Close
        ASSERT_TRUE(waitFor([&] { return gone(log); }, 30000));
        click(main, 56, 3, 48, 14);  // Close
        EXPECT_EQ(waitExit(installer, 10000), 0) << readFile(root / "install.out");
    }

    // In the main window: Uninstall as the type, the button, Yes, and OK to
    // the shutdown; the installer then starts the removal script.
    void uninstallFrom(const std::string& main, const std::string& shotPrefix) {
        click(main, 172, 22, 80, 6);  // the combo box's field opens its list
        shell("xdotool key Down");
        pause(200);
        shell("xdotool key Return");
        pause(300);
        screenshot(main, shotPrefix + "main-window-uninstall.png");
        click(main, 4, 3, 48, 14);  // Uninstall
        std::string log = waitForNewWindow(348, 96);
        ASSERT_FALSE(log.empty()) << "no log window";
        answerBox("confirm the uninstallation", "Return");
        std::string shutdown = waitForNewWindow(0, 0);
        ASSERT_FALSE(shutdown.empty()) << "no shutdown question";
        pause(300);
        screenshot("root", shotPrefix + "screen-uninstall-shutdown.png");
        key(shutdown, "Return");
    }

    // The removal script waits for a key in its terminal window (none: it
    // runs detached and reads no key) and runs to its end.
    void letTheRemovalScriptRun(const std::string& shotPrefix) {
        std::string terminal;
        waitFor(
            [&] {
                auto found = windows("Orvendel Uninstall");
                if (!found.empty()) terminal = found.front();
                return !found.empty() || !fs::exists(home / "RemoveOV.cmd");
            },
            5000);
        if (!terminal.empty()) {
            pause(500);
            screenshot(terminal, shotPrefix + "removal-script.png");
            key(terminal, "space");
        }
        EXPECT_TRUE(waitFor([&] { return !fs::exists(home / "RemoveOV.cmd"); }, 10000))
            << "the removal script did not run to its end";
    }

    // Nothing of the suite is left: no desktop folder, no profile
    // application, no file type, menu entry, submenu or icon of the suite's,
    // no copy of the command processor.
    void expectNothingOfTheSuiteLeft() {
        EXPECT_FALSE(fs::exists(desktopFolder));
        std::string applications = os2prf("list");
        for (const char* app : {"Orvendel", "OVMail", "OVNotify"})
            EXPECT_EQ(("\n" + applications).find("\n" + std::string(app) + "\n"), std::string::npos) << app;
        EXPECT_EQ(readFile(root / "config" / "os2" / "OS2.INI").find("OV"), std::string::npos)
            << readFile(root / "config" / "os2" / "OS2.INI");
        EXPECT_EQ(filesBelow(root / "data" / "mime" / "packages"), std::vector<std::string>{});
        for (const std::string& name : filesBelow(root / "data" / "applications"))
            EXPECT_EQ(name.find(".desktop"), std::string::npos) << name;
        EXPECT_EQ(filesBelow(root / "data" / "icons"), std::vector<std::string>{});
        EXPECT_EQ(filesBelow(root / "data" / "desktop-directories"), std::vector<std::string>{});
        EXPECT_EQ(filesBelow(root / "config" / "menus"), std::vector<std::string>{});
        EXPECT_TRUE(waitFor([&] { return filesBelow(root / "run").empty(); }, 30000))
            << "left in the runtime folder: " << ::testing::PrintToString(filesBelow(root / "run"));
    }
};

TEST_F(InstallEndToEndTest, InstallIntoOrvendelThenStartTheNotifierThenUninstall) {
    // --- An installation killed while it copies -----------------------------------
    // The host ends it (SIGXFSZ) half way through copying its own program,
    // the first file of its list: the program directory holds the record of
    // what it was writing and the copy's unfinished temporary file.
    const std::vector<std::string> listed = listedFiles(dist / "Install.dat");
    pid_t killed = start({(dist / "Install").string()}, dist, root / "killed.out", fs::file_size(dist / "Install") / 2);
    std::string killedMain = mainWindow();
    ASSERT_FALSE(killedMain.empty()) << "the installer's main window did not appear\n" << readFile(root / "killed.out");
    click(killedMain, 4, 3, 48, 14);  // Install
    ASSERT_FALSE(waitForNewWindow(348, 96).empty()) << "no log window";
    answerBox("confirm the installation", "Return");
    int killedStatus = waitStatus(killed, 30000);
    ASSERT_TRUE(killedStatus != -1 && WIFSIGNALED(killedStatus) && WTERMSIG(killedStatus) == SIGXFSZ)
        << "the installation was not killed while it copied\n"
        << readFile(root / "killed.out");
    std::vector<std::string> leftovers;
    for (const std::string& name : filesBelow(installed))
        if (name != "Install.rec" && std::find(listed.begin(), listed.end(), name) == listed.end())
            leftovers.push_back(name);
    EXPECT_FALSE(leftovers.empty()) << "the killed copy left no temporary file: "
                                    << ::testing::PrintToString(filesBelow(installed));
    seen.clear();

    // --- Install from the distribution folder ------------------------------------
    pid_t installer = start({(dist / "Install").string()}, dist, root / "install.out");
    std::string main = mainWindow();
    ASSERT_FALSE(main.empty()) << "the installer's main window did not appear\n" << readFile(root / "install.out");
    pause(300);
    screenshot(main, "main-window.png");

    click(main, 4, 3, 48, 14);  // Install
    std::string log = waitForNewWindow(348, 96);
    ASSERT_FALSE(log.empty()) << "no log window";
    answerBox("confirm the installation", "Return");
    answerBox("view the readme", "Return");
    std::string readme = waitForNewWindow(348, 160);
    ASSERT_FALSE(readme.empty()) << "no readme viewer";
    pause(300);
    screenshot(readme, "readme-viewer.png");
    // Enter takes the default button, ~Close.
    key(readme, "Return");
    ASSERT_TRUE(waitFor([&] { return gone(readme); }, 30000));
    pause(300);
    screenshot(log, "log-window-installed.png");
    closeInstaller(log, main, installer);

    // The files: exactly what the data file lists, as in the distribution,
    // and the record of what the installations wrote; nothing of the killed
    // one's copy.
    EXPECT_EQ(filesBelow(installed), installedFiles(dist / "Install.dat"));
    for (const std::string& name : listed)
        EXPECT_EQ(readFile(installed / name), readFile(dist / name)) << name;
    EXPECT_EQ(fs::status(installed / "Install").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // The desktop folder and its four entries, each valid.
    std::vector<std::string> objects = {".directory", "OVDocObject.desktop", "OVInstallObject.desktop",
                                        "OVNotifyObject.desktop", "OrvendelObject.desktop"};
    EXPECT_EQ(filesBelow(desktopFolder), objects);
    for (const std::string& name : objects) {
        Output v = shell("desktop-file-validate " + ovtest::shellQuote((desktopFolder / name).string()) + " 2>&1");
        EXPECT_EQ(v.status, 0) << name << "\n" << v.text;
        EXPECT_EQ(v.text, "") << name;
    }
    EXPECT_NE(readFile(desktopFolder / ".directory").find("OVFolder.ico"), std::string::npos);

    // The profile entry.
    EXPECT_EQ(os2prf("get Orvendel oVPath"), "C:\\Orvendel\n");

    // --- The notifier from its desktop entry, with the sample database ------------
    // Not minimized at start, so its window shows.
    os2prf("set OVNotify options 4");
    std::string notifierEntry = readFile(desktopFolder / "OVNotifyObject.desktop");
    std::vector<std::string> argv = execArguments(entryValue(notifierEntry, "Exec"));
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], (installed / "OVNotify").string());
    EXPECT_EQ(std::count(argv.begin(), argv.end(), "%f"), 1) << entryValue(notifierEntry, "Exec");
    std::replace(argv.begin(), argv.end(), std::string("%f"), (installed / "sample.ov").string());
    // The "Orvendel" object opens databases in the notifier too.
    std::vector<std::string> orvendel =
        execArguments(entryValue(readFile(desktopFolder / "OrvendelObject.desktop"), "Exec"));
    ASSERT_FALSE(orvendel.empty());
    EXPECT_EQ(orvendel[0], (installed / "OVNotify").string());

    pid_t notifier = start(argv, home, root / "notifier.out");
    std::string notifierWindow;
    waitFor(
        [&] {
            auto found = windows("Orvendel Birthday Notification");
            if (!found.empty()) notifierWindow = found.front();
            return !found.empty();
        },
        15000);
    EXPECT_FALSE(notifierWindow.empty()) << "the notifier's window did not appear\n" << readFile(root / "notifier.out");
    if (!notifierWindow.empty()) {
        pause(500);
        screenshot(notifierWindow, "notifier-window.png");
    }
    kill(notifier, SIGTERM);
    EXPECT_EQ(waitExit(notifier, 10000), 0) << readFile(root / "notifier.out");

    // --- Uninstall from the installed copy, started from its desktop entry --------
    std::string installerEntry = readFile(desktopFolder / "OVInstallObject.desktop");
    std::vector<std::string> uninstallArgv = execArguments(entryValue(installerEntry, "Exec"));
    ASSERT_EQ(uninstallArgv.size(), 2u) << entryValue(installerEntry, "Exec");
    EXPECT_EQ(uninstallArgv[0], (installed / "Install").string());
    EXPECT_EQ(uninstallArgv[1], "C:\\Orvendel\\");
    EXPECT_EQ(entryValue(installerEntry, "Path"), installed.string());
    // The first installer's windows are gone; the X server may give their
    // ids to the new ones.
    seen.clear();
    installer = start(uninstallArgv, installed, root / "uninstall.out");
    main = mainWindow();
    ASSERT_FALSE(main.empty()) << "the installed installer did not start\n" << readFile(root / "uninstall.out");
    uninstallFrom(main, "");

    // The installer starts the script's session and ends by itself.
    int uninstallExit = waitExit(installer, 10000);
    EXPECT_EQ(uninstallExit, 0) << "the installer did not end after the shutdown was confirmed (the removal "
                                   "script's session did not start?)\n"
                                << readFile(root / "uninstall.out");
    letTheRemovalScriptRun("");

    EXPECT_FALSE(fs::exists(installed)) << "left in C:\\Orvendel: " << ::testing::PrintToString(filesBelow(installed));
    expectNothingOfTheSuiteLeft();
}

TEST_F(InstallEndToEndTest, InstallIntoAFolderWithBlanksThenUninstallThroughTheEntryAsADesktopStartsIt) {
    // The user's own files, in a folder named after the first word.
    const fs::path apps = home / "My Apps";
    const fs::path suite = apps / "Orvendel Suite";
    fs::create_directories(apps);
    fs::create_directories(home / "My");
    for (const char* name : {"Readme.txt", "sample.ov", "Install.dat", "letter.txt"})
        std::ofstream(home / "My" / name) << "the user's own " << name << "\n";

    // --- Install, typing the folder -----------------------------------------------
    pid_t installer = start({(dist / "Install").string()}, dist, root / "install.out");
    std::string main = mainWindow();
    ASSERT_FALSE(main.empty()) << "the installer's main window did not appear\n" << readFile(root / "install.out");
    click(main, 106, 72, 144, 6);  // the directory field
    shell("xdotool key ctrl+a");
    shell("xdotool type --delay 20 " + ovtest::shellQuote("C:\\My Apps\\Orvendel Suite"));
    pause(300);
    screenshot(main, "blanks-main-window.png");
    click(main, 4, 3, 48, 14);  // Install
    std::string log = waitForNewWindow(348, 96);
    ASSERT_FALSE(log.empty()) << "no log window";
    answerBox("confirm the installation", "Return");
    answerBox("decline the readme", "Escape");
    pause(300);
    screenshot(log, "blanks-log-window-installed.png");
    closeInstaller(log, main, installer);
    EXPECT_EQ(filesBelow(suite), installedFiles(dist / "Install.dat"));

    // The entries: on the desktop and in the application menu, each valid,
    // the programs with their own icons in the user's theme; the folder's
    // submenu.
    const fs::path applications = root / "data" / "applications";
    for (const char* name : {"OrvendelObject", "OVInstallObject", "OVDocObject", "OVNotifyObject"}) {
        expectValid(desktopFolder / (std::string(name) + ".desktop"));
        expectValid(applications / ("os2-" + std::string(name) + ".desktop"));
        EXPECT_TRUE(
            fs::exists(root / "config" / "menus" / "applications-merged" / ("os2-" + std::string(name) + ".menu")))
            << name;
    }
    expectValid(root / "data" / "desktop-directories" / "os2-OVFolder.directory");
    std::string menuEntry = readFile(applications / "os2-OVInstallObject.desktop");
    EXPECT_EQ(entryValue(menuEntry, "Icon"), "os2-OVInstallObject");
    EXPECT_EQ(entryValue(readFile(applications / "os2-OVNotifyObject.desktop"), "Icon"), "os2-OVNotifyObject");
    for (const char* icon : {"16x16/apps/os2-OVInstallObject.png", "256x256/apps/os2-OVInstallObject.png",
                             "48x48/apps/os2-OVNotifyObject.png", "32x32/apps/os2-OVFolder.png"})
        EXPECT_TRUE(fs::exists(root / "data" / "icons" / "hicolor" / icon)) << icon;

    // --- The installer through its entry, as a desktop starts it -----------------
    seen.clear();
    // The program inherits gio's output: a file, which nobody waits on.
    Output launch = shell("gio launch " + ovtest::shellQuote((desktopFolder / "OVInstallObject.desktop").string()) +
                          " >" + ovtest::shellQuote((root / "launch.out").string()) + " 2>&1");
    EXPECT_EQ(launch.status, 0) << readFile(root / "launch.out");
    main = mainWindow();
    ASSERT_FALSE(main.empty()) << "the installer did not start from its entry";
    Output pid = shell("xdotool getwindowpid " + main);
    if (std::atoi(pid.text.c_str()) > 0) launched.push_back(std::atoi(pid.text.c_str()));
    pause(300);
    screenshot(main, "blanks-main-window-from-entry.png");
    uninstallFrom(main, "blanks-");
    EXPECT_TRUE(waitFor([&] { return gone(main); }, 10000))
        << "the installer did not end after the shutdown was confirmed";
    letTheRemovalScriptRun("blanks-");

    // The installed folder is gone, the folder above it and the user's own
    // folder named after the first word stay as they were.
    EXPECT_FALSE(fs::exists(suite)) << "left: " << ::testing::PrintToString(filesBelow(suite));
    EXPECT_TRUE(fs::is_directory(apps));
    EXPECT_EQ(filesBelow(home / "My"),
              (std::vector<std::string>{"Install.dat", "Readme.txt", "letter.txt", "sample.ov"}));
    for (const char* name : {"Readme.txt", "sample.ov", "Install.dat", "letter.txt"})
        EXPECT_EQ(readFile(home / "My" / name), "the user's own " + std::string(name) + "\n") << name;
    expectNothingOfTheSuiteLeft();
}

// The user's own files are neither replaced nor deleted: the home folder,
// and a folder holding the user's Readme.txt, are refused as the program
// directory before anything is copied; a file that the user put into the
// installed folder keeps that folder at the uninstallation, and the removal
// script says so and waits for a key before its window closes.
TEST_F(InstallEndToEndTest, TheUsersFilesStayAndTheRemovalScriptSaysSo) {
    for (const char* name : {"Readme.txt", "sample.ov"})
        std::ofstream(home / name) << "the user's own " << name << "\n";
    fs::create_directories(home / "Stuff");
    std::ofstream(home / "Stuff" / "Readme.txt") << "the user's own notes\n";

    // --- Refused: the home folder, and a folder with the user's Readme.txt --------
    const std::pair<const char*, const char*> refusals[] = {{"C:\\", "refused-home"}, {"C:\\Stuff", "refused-stuff"}};
    for (const auto& [directory, shot] : refusals) {
        SCOPED_TRACE(directory);
        pid_t installer = 0;
        std::string main = startInstaller({(dist / "Install").string(), directory}, dist, &installer);
        ASSERT_FALSE(main.empty());
        click(main, 4, 3, 48, 14);  // Install
        std::string log = waitForNewWindow(348, 96);
        ASSERT_FALSE(log.empty()) << "no log window";
        answerBox("confirm the installation", "Return");
        pause(500);
        screenshot(log, std::string(shot) + "-log-window.png");
        // Refused: no readme question, and the log window closes.
        closeInstaller(log, main, installer);
    }
    // (Compared whole, not printed: a replaced file may be a database.)
    for (const char* name : {"Readme.txt", "sample.ov"})
        EXPECT_TRUE(readFile(home / name) == "the user's own " + std::string(name) + "\n") << name << " was replaced";
    EXPECT_TRUE(readFile(home / "Stuff" / "Readme.txt") == "the user's own notes\n") << "Stuff/Readme.txt was replaced";
    EXPECT_EQ(filesBelow(home / "Stuff"), std::vector<std::string>{"Readme.txt"});
    for (const char* name : {"Install", "Install.dat", "Install.rec", "OVNotify", "doc"})
        EXPECT_FALSE(fs::exists(home / name)) << name;
    EXPECT_EQ(os2prf("get Orvendel oVPath"), "");
    EXPECT_FALSE(fs::exists(desktopFolder));

    // --- Installed into C:\Orvendel, where the user then keeps a letter -------------
    pid_t installer = 0;
    std::string main = startInstaller({(dist / "Install").string()}, dist, &installer);
    ASSERT_FALSE(main.empty());
    click(main, 4, 3, 48, 14);  // Install
    std::string log = waitForNewWindow(348, 96);
    ASSERT_FALSE(log.empty()) << "no log window";
    answerBox("confirm the installation", "Return");
    answerBox("decline the readme", "Escape");
    closeInstaller(log, main, installer);
    ASSERT_EQ(filesBelow(installed), installedFiles(dist / "Install.dat"));
    std::ofstream(installed / "letter.txt") << "the user's own letter\n";

    // --- Uninstalled: the letter and its folder stay --------------------------------
    main = startInstaller({(installed / "Install").string(), "C:\\Orvendel\\"}, installed, &installer);
    ASSERT_FALSE(main.empty());
    uninstallFrom(main, "kept-");
    EXPECT_EQ(waitExit(installer, 10000), 0) << readFile(root / "installer.out");

    // The script's window: after the first key the script removes what it
    // may, says that the folder stays and waits for a second key.
    std::string terminal;
    ASSERT_TRUE(waitFor(
        [&] {
            auto found = windows("Orvendel Uninstall");
            if (!found.empty()) terminal = found.front();
            return !found.empty();
        },
        10000))
        << "the removal script's terminal window did not appear";
    pause(500);
    const std::string atFirstKey = pixels(terminal);
    key(terminal, "space");
    EXPECT_TRUE(waitFor([&] { return pixels(terminal) != atFirstKey; }, 10000)) << "the script showed nothing more";
    pause(1000);
    EXPECT_FALSE(windows("Orvendel Uninstall").empty())
        << "the window closed before the user could read why the folder stays";
    EXPECT_TRUE(fs::exists(home / "RemoveOV.cmd"));
    screenshot(terminal, "kept-removal-script.png");
    key(terminal, "space");
    EXPECT_TRUE(waitFor([&] { return !fs::exists(home / "RemoveOV.cmd"); }, 10000))
        << "the removal script did not run to its end";
    EXPECT_EQ(filesBelow(installed), std::vector<std::string>{"letter.txt"});
    EXPECT_EQ(readFile(installed / "letter.txt"), "the user's own letter\n");
    expectNothingOfTheSuiteLeft();
}

// Started where there is no display, the installer says so in one line and
// ends, instead of waiting on an invisible screen.
TEST(InstallWithoutDisplay, SaysSoInOneLineAndEnds) {
    ovtest::expectEndsWithoutDisplay(OV_DIST_DIR "/Install", "Install");
}

}  // namespace
