// OVNotify as a user starts it: the real program on a virtual display, in a
// temporary home, on a copy of the sample database. Windows are found, seen
// and driven from outside with xdotool and ImageMagick's import, and closed
// as a window manager's close button does (WM_DELETE_WINDOW). Screenshots are
// kept in the build folder (e2e-screenshots) to be looked at. Started with
// no display, both builds say so and end. Started hidden, on a display of
// its own with a tray host or a window manager: where the user finds it and
// gets it back. Without a display, on Qt's
// offscreen platform: what a user sees on the terminal when a notification
// sounds and there is no sound.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AskToClose.h"
#include "MarkImage.h"
#include "WindowIcon.h"
#include "os2prf.h"
#include "ovtest.h"
#include "ovtest_x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ovtest::readFile;

const char* const mainTitle = "Orvendel Birthday Notification";
const char* const setupTitle = "Orvendel Notify Setup";

// What the command prints on standard output.
std::string shell(const std::string& command) {
    std::string out;
    ovtest::runShell(command, &out, false);
    return out;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return ovtest::waitFor(condition, timeout, 50);
}

// The visible window of the process with exactly this title, 0 when there is
// none. Other tests' windows may be on the same display.
unsigned long visibleWindow(pid_t pid, const char* title) {
    std::string out = shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                            "$' 2>/dev/null");
    return out.empty() ? 0 : std::stoul(out);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometryOf(unsigned long window) {
    Geometry g;
    std::istringstream in(shell("xdotool getwindowgeometry --shell " + std::to_string(window)));
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

QImage screenshot(unsigned long window, const std::string& name) {
    fs::create_directories(OVNOTIFY_SCREENSHOTS);
    std::string file = std::string(OVNOTIFY_SCREENSHOTS) + "/" + name + ".png";
    shell("xdotool windowraise " + std::to_string(window) + "; import -window " + std::to_string(window) + " " + file);
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

void clickAt(unsigned long window, int x, int y, int times = 1) {
    // Separate commands: a chained click would go to the raised window as a
    // synthetic event, which Qt ignores.
    shell("xdotool windowraise " + std::to_string(window));
    shell("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
          " click --repeat " + std::to_string(times) + " --delay 120 1");
}

class EndToEndTest : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        HomeTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound from the tests
        unsetenv(ovtest::qtPlatformVariable);
        fs::copy_file(OVNOTIFY_SAMPLE, home + "/sample.ov");
        database = readFile(home + "/sample.ov");
        // The window shown normally (not minimized at start), at (100, 100),
        // and no notification day enabled: the sample's birthdays fall on
        // every day of the year, and no notification box or sound may come
        // between these tests and the window, whatever today is.
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "0");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", "0");
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        HomeTest::TearDown();
    }

    // Starts the program in the temporary home on "sample.ov".
    // atLogin: as the autostart entry starts it (--login), where the
    // setup's Minimize and Hide apply.
    void start(const char* program, bool atLogin = false) {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(home.c_str()) != 0) _exit(127);
            if (atLogin)
                execl(program, program, "--login", "sample.ov", static_cast<char*>(nullptr));
            else
                execl(program, program, "sample.ov", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The exit code, or -1 when the program did not end in time.
    int exitCode(std::chrono::milliseconds timeout = 10s) {
        int status = 0;
        bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
        if (!ended) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The marks the notifier's own list gives the first n people: a check
    // mark for a marked person, a cross for the others.
    std::string expectedMarks(size_t n) {
        std::string marks;
        std::istringstream in(shell(std::string(OVDB_PROGRAM) + " list --tsv " + home + "/sample.ov"));
        for (std::string line; std::getline(in, line) && marks.size() < n;) {
            std::vector<std::string> fields;
            std::istringstream f(line);
            for (std::string field; std::getline(f, field, '\t');)
                fields.push_back(field);
            if (fields.size() >= 5) marks += fields[4] == "1" ? 'v' : 'X';
        }
        return marks;
    }

    unsigned long waitForMainWindow() {
        unsigned long w = 0;
        waitFor([&] { return (w = visibleWindow(pid, mainTitle)) != 0; }, 30s);
        // Painted: the list's marks are there.
        waitFor([&] { return markSequence(screenshot(w, "waiting")).size() >= 3; }, 30s);
        return w;
    }

    std::string database;
    pid_t pid = -1;
};

TEST_F(EndToEndTest, UserSeesTheListTogglesOpensSetupAndCloses) {
    start(OVNOTIFY_PROGRAM);
    unsigned long window = waitForMainWindow();
    ASSERT_NE(window, 0u) << "the main window did not appear";

    // The window as the template gives it, at the stored position (100, 100)
    // from the lower left of the screen.
    Geometry g = geometryOf(window);
    std::istringstream screen(shell("xdotool getdisplaygeometry"));
    int screenWidth = 0, screenHeight = 0;
    screen >> screenWidth >> screenHeight;
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(screenHeight - (g.y + g.height), 100);

    QImage shot = screenshot(window, "main-start");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixel(2, 2) & 0xffffff, qRgb(204, 204, 204) & 0xffffff) << "the light grey background";
    std::string marks = markSequence(shot);
    ASSERT_GE(marks.size(), 7u) << "too few list items visible";
    EXPECT_EQ(marks, expectedMarks(marks.size()));

    // A double click on the first person turns the mark over.
    std::vector<MarkAt> all;
    for (const char* const* rows : {checkMarkRows, crossRows})
        for (QRgb colour : {darkGreen, darkRed})
            for (const MarkAt& at : findMarks(shot, rows, colour))
                all.push_back(at);
    auto first = std::min_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.y < b.y; });
    ASSERT_NE(first, all.end());
    clickAt(window, first->x + 40, first->y + 4, 2);
    std::string toggled = marks;
    toggled[0] = marks[0] == 'v' ? 'X' : 'v';
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(window, "main-toggled")) == toggled; }, 30s));

    // "Setup..." opens the setup dialog; ~Cancel closes it.
    double duX = g.width / 192.0, duY = g.height / 96.0;
    clickAt(window, static_cast<int>(168 * duX), g.height - static_cast<int>(8.5 * duY));
    unsigned long setup = 0;
    ASSERT_TRUE(waitFor([&] { return (setup = visibleWindow(pid, setupTitle)) != 0; }, 30s)) << "no setup dialog";
    std::this_thread::sleep_for(300ms);
    Geometry s = geometryOf(setup);
    QImage setupShot = screenshot(setup, "setup");
    EXPECT_EQ(setupShot.pixel(2, 2) & 0xffffff, qRgb(204, 204, 204) & 0xffffff);
    // Centred over the main window.
    EXPECT_NEAR(s.x + s.width / 2, g.x + g.width / 2, 1);
    EXPECT_NEAR(s.y + s.height / 2, g.y + g.height / 2, 1);
    double sduX = s.width / 208.0, sduY = s.height / 136.0;
    clickAt(setup, static_cast<int>(68 * sduX), s.height - static_cast<int>(9 * sduY));
    EXPECT_TRUE(waitFor([&] { return visibleWindow(pid, setupTitle) == 0; }, 30s)) << "~Cancel did not close the dialog";

    ASSERT_TRUE(askToClose(window));
    EXPECT_EQ(exitCode(), 0);
    EXPECT_EQ(readFile(home + "/sample.ov"), database) << "the database must stay as it was";
}

TEST_F(EndToEndTest, BothBuildsStartWithoutSoundLibrariesAndEndWithZeroOnSigterm) {
    for (const char* program : {OVNOTIFY_PROGRAM, OVNOTIFY_BEEP_PROGRAM}) {
        SCOPED_TRACE(program);
        start(program);
        unsigned long window = waitForMainWindow();
        ASSERT_NE(window, 0u) << "the main window did not appear";
        std::string marks = markSequence(screenshot(window, fs::path(program).parent_path().filename().string()));
        EXPECT_GE(marks.size(), 7u);
        EXPECT_EQ(marks, expectedMarks(marks.size()));
        EXPECT_GT(windowIconWidth(window), 0) << "no icon";
        // Shown with its icon, and nothing sounded yet: no sound library is
        // loaded.
        std::string maps = readFile("/proc/" + std::to_string(pid) + "/maps");
        EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos);
        EXPECT_EQ(maps.find("libSDL2"), std::string::npos) << "SDL is loaded at start";
        EXPECT_EQ(maps.find("os2sound"), std::string::npos) << "the sound module is loaded at start";
        // The window's icon is read as the PNG it is (WinLoadPointer names
        // the format). The image plugins are loaded all the same: Qt's menu
        // bar, the action bar, reads its own arrow icon by asking each of
        // them whether the file is theirs.
        kill(pid, SIGTERM);
        EXPECT_EQ(exitCode(), 0);
    }
    EXPECT_EQ(readFile(home + "/sample.ov"), database);
}

// A database that is a FIFO with no writer is refused at once, with the
// message of a database that cannot be read, instead of the notifier
// waiting for a writer before any window appears; SIGTERM ends it.
// One notifier per list: a second start on the same list (by another name
// of it) hands over to the running one, whose window comes up, and ends
// with 0; a start on another list runs beside it.
TEST_F(EndToEndTest, ASecondStartOnTheSameListHandsOverAndEnds) {
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "1");  // waits minimized
    start(OVNOTIFY_PROGRAM, true);
    ASSERT_TRUE(waitFor([&] { return !shell("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null").empty(); },
                        30s));
    ovtest::RunOptions options;
    options.folder = home;
    const ovtest::RunResult second = ovtest::runProgram({OVNOTIFY_PROGRAM, home + "/./sample.ov"}, options);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(waitForMainWindow(), 0u) << "the running notifier did not come up";
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first notifier ended";

    fs::copy_file(home + "/sample.ov", home + "/other.ov");
    const pid_t other = ovtest::startProgram({OVNOTIFY_PROGRAM, "other.ov"}, home + "/other.out", options);
    ASSERT_GT(other, 0);
    EXPECT_TRUE(waitFor([&] { return visibleWindow(other, mainTitle) != 0; }, 30s))
        << "a notifier on another list did not start";
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);
    kill(other, SIGTERM);
    EXPECT_EQ(waitpid(other, nullptr, 0), other);
}

TEST_F(EndToEndTest, AFifoAsTheDatabaseIsRefusedAtOnce) {
    fs::remove(home + "/sample.ov");
    ASSERT_EQ(mkfifo((home + "/sample.ov").c_str(), 0600), 0);
    start(OVNOTIFY_PROGRAM);
    const std::string search = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    EXPECT_TRUE(waitFor([&] { return !shell(search).empty(); }, 15s)) << "no message shown";
    kill(pid, SIGTERM);
    EXPECT_NE(exitCode(), -1) << "no end on SIGTERM";
}

// Started hidden (the setup dialog's "Hide Orvendel Notify window"), on a
// display of the test's own: where the desktop has a tray the window waits
// as an icon there, and a click brings it back; without a tray, under a
// window manager, it waits minimized in the taskbar.
class HiddenStartTest : public EndToEndTest {
  protected:
    void SetUp() override {
        display = std::make_unique<ovtest::XDisplay>();
        ASSERT_TRUE(display->running()) << display->problem();
        EndToEndTest::SetUp();
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "2");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        display.reset();
        EndToEndTest::TearDown();
    }
    unsigned long mainWindow() const { return display->windowNamed(pid, mainTitle); }

    std::unique_ptr<ovtest::XDisplay> display;
};

TEST_F(HiddenStartTest, WaitsInTheTrayAndComesBackActiveOnAClick) {
    ASSERT_TRUE(display->startTray()) << display->problem();
    start(OVNOTIFY_PROGRAM, true);
    std::vector<unsigned long> icons;
    ASSERT_TRUE(waitFor([&] { return (icons = display->trayIconsOf(pid)).size() == 1; }, 15s)) << "no tray icon";
    // Started and hidden: the first check has run, and no window is shown.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(mainWindow() && display->viewable(mainWindow())) << "the window is on the screen";
    fs::create_directories(OVNOTIFY_SCREENSHOTS);
    shell(std::string("import -window root ") + OVNOTIFY_SCREENSHOTS + "/hidden-in-tray.png");

    display->click(display->trayIconsOf(pid).at(0));
    unsigned long window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = mainWindow()) && display->viewable(window); }, 10s))
        << "the click did not bring the window back";
    EXPECT_TRUE(waitFor([&] { return display->hasFocus(window); }, 30s)) << "the window is not active";
    EXPECT_TRUE(waitFor([&] { return display->trayIconsOf(pid).empty(); }, 30s)) << "the icon stayed";
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(window, "back-from-tray")).size() >= 3; }, 30s))
        << "the list is not painted";
    ASSERT_TRUE(askToClose(window));
    EXPECT_EQ(exitCode(), 0);
}

TEST_F(HiddenStartTest, WithoutATrayWaitsMinimizedInTheTaskbar) {
    ASSERT_TRUE(display->startWindowManager()) << display->problem();
    start(OVNOTIFY_PROGRAM, true);
    unsigned long window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = mainWindow()) && display->wmState(window) == 3; }, 15s))
        << "not minimized";
    EXPECT_TRUE(waitFor([&] { return display->listedAsClient(window); }, 30s)) << "a taskbar would not list it";
    EXPECT_TRUE(display->hasNetWmState(window, "_NET_WM_STATE_HIDDEN"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(display->wmState(window), 3) << "it came up by itself";

    // Chosen in the taskbar.
    shell("xdotool windowactivate " + std::to_string(window));
    EXPECT_TRUE(waitFor([&] { return display->wmState(window) == 1 && display->viewable(window); }, 10s));
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(window, "back-from-taskbar")).size() >= 3; }, 30s));
    ASSERT_TRUE(askToClose(window));
    EXPECT_EQ(exitCode(), 0);
}

// The notifier where there is no sound: no sound server (the runtime folder
// is the test's own, empty one) and no sound device (the ALSA library's
// default device names one that does not exist, as on a machine without a
// sound card). A marked person's birthday is tomorrow and every day is
// enabled, so the first check at start sounds: the multimedia build plays
// a file, the beep-only build beeps. The terminal then shows one line of
// the program's own and nothing of the sound libraries', and the program
// goes on and ends as usual.
struct NoSoundCase {
    const char* name;
    const char* program;
    bool alone;          // the program copied into a folder of its own, without its sound module
    const char* reason;  // what the line says after "OVNotify: no sound: "
};

void PrintTo(const NoSoundCase& c, std::ostream* os) {
    *os << c.name;
}

class NoSoundTest : public ovtest::HomeTest, public testing::WithParamInterface<NoSoundCase> {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        char tomorrow[16];
        std::time_t t = std::time(nullptr) + 24 * 60 * 60;
        std::strftime(tomorrow, sizeof tomorrow, "%m-%d", std::localtime(&t));
        std::string db = home + "/people.ov";
        ASSERT_EQ(shell(std::string(OVDB_PROGRAM) + " create " + db + " >/dev/null && " + OVDB_PROGRAM + " add " +
                        db + " 'Ann Example' 1970-" + tomorrow + " --notify >/dev/null && echo made"),
                  "made\n");
        put("tone.wav", "RIFF");  // never opened: there is no device to play it on
        put("alsa.conf", "pcm.!default { type plug slave.pcm \"no-such-device\" }\n");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "0");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", "1023");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "notifyTime", "0");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "playNotify", (home + "/tone.wav").c_str());
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        HomeTest::TearDown();
    }
    pid_t pid = -1;
};

TEST_P(NoSoundTest, TerminalShowsOneLineAndTheProgramGoesOn) {
    const NoSoundCase& c = GetParam();
    std::string program = c.program;
    if (c.alone) {
        folder("alone");
        program = below("alone/OVNotify");
        fs::copy_file(c.program, program);
        fs::permissions(program, fs::perms::owner_all);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("PULSE_SERVER");
    ovtest::RunOptions options;
    options.folder = home;
    options.setEnv = {ovtest::headlessPlatform(), {"ALSA_CONFIG_PATH", home + "/alsa.conf"}};
    pid = ovtest::startProgram({program, "people.ov"}, home + "/out.txt", options);
    ASSERT_GT(pid, 0);
    const std::string errors = home + "/out.txt.err";
    // The line comes with the first check, at once; anything else the sound
    // libraries say comes before it or soon after.
    EXPECT_TRUE(ovtest::waitFor([&] { return readFile(errors).find('\n') != std::string::npos; }, 10s))
        << "nothing said about the sound";
    std::this_thread::sleep_for(1s);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended by itself";
    kill(pid, SIGTERM);
    EXPECT_TRUE(ovtest::waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s)) << "no end on SIGTERM";
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string said = readFile(errors);
    std::printf("%s", said.c_str());
    const std::string start = "OVNotify: no sound: ";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, NoSoundTest,
    testing::Values(NoSoundCase{"multimedia", OVNOTIFY_PROGRAM, false, "Couldn't open audio device"},
                    NoSoundCase{"beepOnly", OVNOTIFY_BEEP_PROGRAM, false, "Couldn't open audio device"},
                    NoSoundCase{"withoutItsModule", OVNOTIFY_PROGRAM, true, "os2sound_mm.so is neither beside"}),
    [](const testing::TestParamInfo<NoSoundCase>& info) { return std::string(info.param.name); });

// Started from a text console or an ssh session, both builds say in one line
// that there is no display and how to run them on a virtual one, and end.
TEST(OVNotifyWithoutDisplay, BothBuildsSaySoInOneLineAndEnd) {
    for (const char* program : {OVNOTIFY_PROGRAM, OVNOTIFY_BEEP_PROGRAM}) {
        SCOPED_TRACE(program);
        ovtest::expectEndsWithoutDisplay(program, "OVNotify");
    }
}

}  // namespace
