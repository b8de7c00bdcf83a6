// OVNotify reminding as a user's desktop sees it: the real program on an X
// display of the test's own with a window manager, a session bus of its own
// and a real notification server from Debian on it (dunst), every call to
// the server read back from the bus. The clock is faked (libfaketime) to
// cross midnight and to skip days; the database is changed by the real ovdb
// while the program runs. Screenshots of the notifications, the boxes and
// the list are kept in the build folder (e2e-screenshots) to be looked at.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AskToClose.h"
#include "MarkImage.h"
#include "os2prf.h"
#include "ovtest.h"
#include "ovtest_session.h"
#include "ovtest_x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ovtest::NotificationServer;

const char* const notifyTitle = "Orvendel Birthday Notification";
const char* const libfaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

std::string shell(const std::string& command) {
    std::string out;
    ovtest::runShell(command, &out, false);
    return out;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
    return ovtest::waitFor(condition, timeout, 50);
}

// The bodies of the Notify calls, in order.
std::vector<std::string> bodies(const NotificationServer& server) {
    std::vector<std::string> texts;
    for (const ovtest::NotifyCall& call : server.calls())
        texts.push_back(call.body);
    return texts;
}

class RemindersTest : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        for (const char* program : {"xdotool", "import"})
            if (!ovtest::haveProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/deps.sh --test)";
        if (!fs::exists(libfaketime)) GTEST_SKIP() << "faketime is not installed (scripts/deps.sh --test)";
        HomeTest::SetUp();
        display = std::make_unique<ovtest::XDisplay>();
        ASSERT_TRUE(display->running()) << display->problem();
        ASSERT_TRUE(display->startWindowManager()) << display->problem();
        bus = std::make_unique<ovtest::SessionBus>();
        ASSERT_TRUE(bus->running()) << bus->problem();
        unsetenv(ovtest::qtPlatformVariable);
        database = home + "/people.ov";
        ovdb({"create", database});
        // Shown at start, no box, reminded every day, from 07:00.
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "0");
    }

    void TearDown() override {
        stop();
        server.reset();
        bus.reset();
        display.reset();
        HomeTest::TearDown();
    }

    void ovdb(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{OVDB_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ovtest::RunResult r = ovtest::runProgram(argv);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    void startServer() {
        server = std::make_unique<NotificationServer>(NotificationServer::Kind::Dunst);
        ASSERT_TRUE(server->running()) << server->problem();
    }

    // Starts the notifier in the home on people.ov with the clock at
    // fakeTime (libfaketime's FAKETIME: "@2026-06-09 23:59:30 x10").
    // As the autostart entry starts it (--login): the setup's Minimize and
    // Hide apply.
    void start(const std::string& fakeTime, const std::string& program = OVNOTIFY_PROGRAM) {
        ovtest::RunOptions options;
        options.folder = home;
        options.setEnv = {{"LD_PRELOAD", libfaketime}, {"FAKETIME", fakeTime}, {"SDL_AUDIODRIVER", "dummy"}};
        pid = ovtest::startProgram({program, "--login", "people.ov"}, home + "/notifier.out", options);
        ASSERT_GT(pid, 0);
    }

    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        if (!waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }

    // The notifier's visible windows with the title: the main window, and
    // the message boxes it shows.
    std::vector<unsigned long> windowsTitled(const char* title) const {
        std::vector<unsigned long> found;
        std::istringstream in(shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                    title + "$' 2>/dev/null"));
        for (std::string line; std::getline(in, line);)
            found.push_back(std::stoul(line));
        return found;
    }

    QImage screenshot(unsigned long window, const std::string& name) const {
        fs::create_directories(OVNOTIFY_SCREENSHOTS);
        const std::string file = std::string(OVNOTIFY_SCREENSHOTS) + "/" + name + ".png";
        shell("import -window " + (window != 0 ? std::to_string(window) : std::string("root")) + " " + file);
        return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    }

    // The main window and a message box over it, when one is up: the box is
    // transient for the main window, which places it over the list, so it
    // is moved aside (as a user would) to let the list's marks be seen.
    void findWindows(unsigned long* main, unsigned long* box) const {
        *main = *box = 0;
        for (unsigned long w : windowsTitled(notifyTitle))
            (display->transientFor(w) != 0 ? *box : *main) = w;
        if (*main != 0 && *box != 0 && display->transientFor(*box) == *main)
            shell("xdotool windowmove " + std::to_string(*box) + " 700 100");
    }

    std::string profileValue(const char* key) const {
        char value[64];
        PrfQueryProfileString(HINI_USERPROFILE, "OVNotify", key, "<missing>", value, sizeof value);
        return value;
    }

    std::unique_ptr<ovtest::XDisplay> display;
    std::unique_ptr<ovtest::SessionBus> bus;
    std::unique_ptr<NotificationServer> server;
    std::string database;
    pid_t pid = -1;
};

// A reminder on the desktop: the person's name as its summary, the text,
// the program's picture, staying until closed; no box, the program goes on.
// Choosing it brings up the list, which waited minimized.
TEST_F(RemindersTest, ReminderOnTheDesktopBringsTheListUpWhenChosen) {
    startServer();
    ovdb({"add", database, "Ada Example", "1980-06-10", "--notify"});
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "1");  // minimized, not brought to the front
    start("@2026-06-09 09:00:00");
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 1; })) << "no notification";
    const ovtest::NotifyCall call = server->calls()[0];
    EXPECT_EQ(call.appName, notifyTitle);
    EXPECT_EQ(call.summary, "Ada Example");
    EXPECT_EQ(call.body, "Tomorrow is Ada Example's birthday!!");
    EXPECT_EQ(call.actions, (std::vector<std::string>{"default", "Show the birthday list"}));
    EXPECT_NE(std::find(call.hints.begin(), call.hints.end(), "image-data"), call.hints.end());
    EXPECT_EQ(call.timeout, 0);
    EXPECT_TRUE(waitFor([&] { return server->shown() == 1; }));
    std::this_thread::sleep_for(300ms);
    screenshot(0, "reminder-on-the-desktop");

    unsigned long window = 0;
    ASSERT_TRUE(waitFor([&] {
        return (window = display->windowNamed(pid, notifyTitle)) && display->wmState(window) == 3;
    })) << "the list did not wait minimized";
    EXPECT_EQ(windowsTitled(notifyTitle).size(), 0u) << "a box or the window came up";

    ASSERT_TRUE(server->chooseAction());
    EXPECT_TRUE(waitFor([&] { return display->wmState(window) == 1 && display->viewable(window); }))
        << "choosing the reminder did not bring the list up";
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(window, "list-brought-up")) == "v"; }));
    EXPECT_EQ(server->calls().size(), 1u);
}

// Without a notification server the message box stands in, though the
// settings ask for none.
TEST_F(RemindersTest, WithoutANotificationServerTheBoxStandsIn) {
    ovdb({"add", database, "Ada Example", "1980-06-10", "--notify"});
    start("@2026-06-09 09:00:00");
    unsigned long main = 0, box = 0;
    ASSERT_TRUE(waitFor([&] {
        findWindows(&main, &box);
        return main != 0 && box != 0;
    })) << "no message box";
    screenshot(0, "reminder-in-a-box-without-a-server");
    ASSERT_TRUE(askToClose(box));
    EXPECT_TRUE(waitFor([&] { return windowsTitled(notifyTitle).size() == 1; })) << "the box stayed";
}

// Running over midnight with the day's box still open: the list moves on
// to the new day under the box (yesterday's birthday goes to the end), and
// once the box is answered the new day's reminder follows.
TEST_F(RemindersTest, PastMidnightTheListMovesOnWhileTheBoxIsOpen) {
    startServer();
    ovdb({"add", database, "Bob Example", "1970-06-09"});
    ovdb({"add", database, "Ada Example", "1980-06-11", "--notify"});
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "8");  // the message box
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "notifyTime", "0");
    start("@2026-06-09 23:59:30 x10");
    unsigned long main = 0, box = 0;
    ASSERT_TRUE(waitFor([&] {
        findWindows(&main, &box);
        return main != 0 && box != 0;
    })) << "no box at start";
    EXPECT_EQ(markSequence(screenshot(main, "before-midnight")), "Xv") << "Bob's birthday today, Ada's in two days";
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 1; }));

    // Midnight passes (30 s of the fast clock) and a tick comes (52 s).
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(main, "after-midnight-under-the-box")) == "vX"; }))
        << "the list did not move on";
    EXPECT_EQ(windowsTitled(notifyTitle).size(), 2u) << "the box went";
    EXPECT_EQ(server->calls().size(), 1u) << "a pass ran under the box";

    ASSERT_TRUE(askToClose(box));
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; })) << "the new day's reminder did not come";
    EXPECT_EQ(bodies(*server), (std::vector<std::string>{"2 days until Ada Example's birthday!",
                                                         "Tomorrow is Ada Example's birthday!!"}));
    EXPECT_EQ(profileValue("lastPassDay"), "2026-06-10");
}

// The computer was off for three days. Reminded one week before and on the
// birthday: Ada's week-before day and Bob's birthday fell on days it was
// off. The first start reminds of nothing missed; the start after the gap
// reminds of both, once, saying how far each birthday really is.
TEST_F(RemindersTest, DaysMissedWhileTheComputerWasOffAreRemindedOnce) {
    startServer();
    ovdb({"add", database, "Ada Example", "1980-06-13", "--notify"});
    ovdb({"add", database, "Bob Example", "1975-06-07", "--notify"});
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", "516");

    start("@2026-06-05 09:00:00");
    ASSERT_TRUE(waitFor([&] { return profileValue("lastPassDay") == "2026-06-05"; })) << "no pass";
    std::this_thread::sleep_for(500ms);
    stop();
    EXPECT_EQ(server->calls().size(), 0u) << "a first start reminded of something";

    start("@2026-06-09 09:00:00");
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; })) << "the missed days were not reminded of";
    EXPECT_EQ(bodies(*server), (std::vector<std::string>{"Bob Example's birthday was 2 days ago.",
                                                         "4 days until Ada Example's birthday!"}));
    EXPECT_TRUE(waitFor([&] { return server->shown() == 2; }));
    std::this_thread::sleep_for(300ms);
    screenshot(0, "missed-days-reminded");
    EXPECT_EQ(profileValue("lastPassDay"), "2026-06-09");
    stop();

    // Started again the same day: nothing missed any more.
    start("@2026-06-09 10:00:00");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(server->calls().size(), 2u);
}

// The database changes while the notifier runs (ovdb adds someone whose
// birthday is today): the list shows them at once and they are reminded
// of; who was reminded today is not reminded again. A file that cannot be
// read is told once, however often it changes, and the list stays.
TEST_F(RemindersTest, TheListFollowsChangesMadeWithOvdb) {
    startServer();
    ovdb({"add", database, "Ada Example", "1980-06-10", "--notify"});
    start("@2026-06-09 09:00:00");
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 1; }));
    unsigned long main = 0;
    ASSERT_TRUE(waitFor([&] { return (main = display->windowNamed(pid, notifyTitle)) != 0; }));
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(main, "list-before-ovdb")) == "v"; }));

    ovdb({"add", database, "Cid Example", "1990-06-09", "--notify"});
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; })) << "the new person was not reminded of";
    EXPECT_TRUE(waitFor([&] { return markSequence(screenshot(main, "list-after-ovdb")) == "vv"; }));
    EXPECT_EQ(bodies(*server)[1], "Today is Cid Example's birthday!!!");

    // Something else writes the file, and not as a database.
    fs::copy_file(database, database + ".kept");
    ovtest::writeFile(database, "not a birthday list");
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 3; })) << "the unreadable file was not told";
    EXPECT_EQ(server->calls()[2].summary, notifyTitle);
    EXPECT_EQ(bodies(*server)[2],
              "The Orvendel database file people.ov cannot be read any more. The list stays as it "
              "was until the file can be read again.");
    ovtest::writeFile(database, "still not one");
    std::this_thread::sleep_for(2s);
    fs::rename(database + ".kept", database);
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(server->calls().size(), 3u) << "told twice, or someone reminded again";
    EXPECT_EQ(markSequence(screenshot(main, "list-after-the-file-came-back")), "vv");
}

// A notifier that cannot sound (its sound module is missing) says so in
// the reminder, once.
TEST_F(RemindersTest, TheReminderSaysWhyThereWasNoSound) {
    startServer();
    ovdb({"add", database, "Ada Example", "1980-06-10", "--notify"});
    ovdb({"add", database, "Bob Example", "1980-06-10", "--notify"});
    fs::create_directories(home + "/alone");
    const std::string alone = home + "/alone/OVNotify";
    fs::copy_file(OVNOTIFY_PROGRAM, alone);
    fs::permissions(alone, fs::perms::owner_all);
    start("@2026-06-09 09:00:00", alone);
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; }));
    EXPECT_EQ(bodies(*server), (std::vector<std::string>{"Tomorrow is Ada Example's birthday!!\n\nNo sound: the sound "
                                                         "module os2sound_mm.so is missing beside the program.",
                                                         "Tomorrow is Bob Example's birthday!!"}));
}

}  // namespace
