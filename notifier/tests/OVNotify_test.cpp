// OVNotify as a user starts it: the real program on a virtual display, in a
// temporary home, on a copy of the sample database. Windows are found, seen
// and driven from outside with xdotool and ImageMagick's import, and closed
// as a window manager's close button does (WM_DELETE_WINDOW). Screenshots are
// kept in the build folder (e2e-screenshots) to be looked at. Started with
// no display, both builds say so and end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AskToClose.h"
#include "MarkImage.h"
#include "os2prf.h"
#include "ovtest.h"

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
        unsetenv("QT_QPA_PLATFORM");
        fs::copy_file(OVNOTIFY_SAMPLE, home + "/sample.ov");
        database = readFile(home + "/sample.ov");
        // The window shown normally (not minimized at start), at (100, 100).
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "0");
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        HomeTest::TearDown();
    }

    // Starts the program in the temporary home on "sample.ov".
    void start(const char* program) {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(home.c_str()) != 0) _exit(127);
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
        waitFor([&] { return (w = visibleWindow(pid, mainTitle)) != 0; }, 15s);
        // Painted: the list's marks are there.
        waitFor([&] { return markSequence(screenshot(w, "waiting")).size() >= 3; }, 5s);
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
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(window, "main-toggled")) == toggled; }, 5s));

    // "Setup..." opens the setup dialog; ~Cancel closes it.
    double duX = g.width / 192.0, duY = g.height / 96.0;
    clickAt(window, static_cast<int>(168 * duX), g.height - static_cast<int>(8.5 * duY));
    unsigned long setup = 0;
    ASSERT_TRUE(waitFor([&] { return (setup = visibleWindow(pid, setupTitle)) != 0; }, 5s)) << "no setup dialog";
    std::this_thread::sleep_for(300ms);
    Geometry s = geometryOf(setup);
    QImage setupShot = screenshot(setup, "setup");
    EXPECT_EQ(setupShot.pixel(2, 2) & 0xffffff, qRgb(204, 204, 204) & 0xffffff);
    // Centred over the main window.
    EXPECT_NEAR(s.x + s.width / 2, g.x + g.width / 2, 1);
    EXPECT_NEAR(s.y + s.height / 2, g.y + g.height / 2, 1);
    double sduX = s.width / 208.0, sduY = s.height / 128.0;
    clickAt(setup, static_cast<int>(68 * sduX), s.height - static_cast<int>(9 * sduY));
    EXPECT_TRUE(waitFor([&] { return visibleWindow(pid, setupTitle) == 0; }, 5s)) << "~Cancel did not close the dialog";

    ASSERT_TRUE(askToClose(window));
    EXPECT_EQ(exitCode(), 0);
    EXPECT_EQ(readFile(home + "/sample.ov"), database) << "the database must stay as it was";
}

TEST_F(EndToEndTest, BothBuildsEndWithZeroOnSigterm) {
    for (const char* program : {OVNOTIFY_PROGRAM, OVNOTIFY_BEEP_PROGRAM}) {
        SCOPED_TRACE(program);
        start(program);
        unsigned long window = waitForMainWindow();
        ASSERT_NE(window, 0u) << "the main window did not appear";
        std::string marks = markSequence(screenshot(window, fs::path(program).parent_path().filename().string()));
        EXPECT_GE(marks.size(), 7u);
        EXPECT_EQ(marks, expectedMarks(marks.size()));
        kill(pid, SIGTERM);
        EXPECT_EQ(exitCode(), 0);
    }
    EXPECT_EQ(readFile(home + "/sample.ov"), database);
}

// Started from a text console or an ssh session, both builds say in one line
// that there is no display and how to run them on a virtual one, and end.
TEST(OVNotifyWithoutDisplay, BothBuildsSaySoInOneLineAndEnd) {
    for (const char* program : {OVNOTIFY_PROGRAM, OVNOTIFY_BEEP_PROGRAM}) {
        SCOPED_TRACE(program);
        ovtest::expectEndsWithoutDisplay(program, "OVNotify");
    }
}

}  // namespace
