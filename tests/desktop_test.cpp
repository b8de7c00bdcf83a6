// Both programs on a Linux desktop as users with other needs meet them: on
// an X display of the test's own with a window manager (openbox), with the
// real accessibility stack (at-spi2-core's bus on a private session bus, the
// tree read as a screen reader reads it, through pyatspi), in a light theme
// and in GTK's dark one (qt6-gtk-platformtheme, Adwaita:dark), and with
// GNOME's keys.
//
// - What a screen reader finds in every window: the roles, the names (the
//   list items by what they show, fields by their labels), the alerts.
// - The contrast of every text and mark against its background, measured
//   in screenshots where the reader's tree says each control is.
// - Enter on a focused check box presses the default button, on every
//   desktop.
//
// The screenshots, trees and contrast figures of each window go to the
// build's tests/desktop folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ovtest.h"
#include "ovtest_x11.h"

namespace {

const std::string notifyTitle = "Orvendel Birthday Notification";
const std::string installTitle = "Orvendel Installation";

// One node of a screen reader's tree (tests/support/atspi.py).
struct Node {
    int depth = 0;
    std::string role, name, description;
    int x = 0, y = 0, width = 0, height = 0;
    std::string states;
    std::string labelledBy;  // the names of its labels
    bool is(const char* state) const {
        return ("," + states + ",").find(std::string(",") + state + ",") != std::string::npos;
    }
};

std::vector<Node> parseTree(const std::string& text) {
    std::vector<Node> tree;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        if (f.size() < 6) continue;
        Node n;
        n.depth = std::atoi(f[0].c_str());
        n.role = f[1];
        n.name = f[2];
        n.description = f[3];
        std::sscanf(f[4].c_str(), "%d %d %d %d", &n.x, &n.y, &n.width, &n.height);
        n.states = f[5];
        if (f.size() > 6) n.labelledBy = f[6];
        tree.push_back(n);
    }
    return tree;
}

const Node* findNode(const std::vector<Node>& tree, const std::string& role, const std::string& name) {
    for (const Node& n : tree)
        if (n.role == role && n.name == name && n.is("showing")) return &n;
    return nullptr;
}

// The names of the showing nodes of a role, in tree order.
std::vector<std::string> names(const std::vector<Node>& tree, const std::string& role) {
    std::vector<std::string> out;
    for (const Node& n : tree)
        if (n.role == role && n.is("showing")) out.push_back(n.name);
    return out;
}

// The contrast ratio of two colours, as accessibility guidelines measure it.
double contrast(QRgb a, QRgb b) {
    auto luminance = [](QRgb c) {
        auto channel = [](int v) {
            double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a control shows in a screenshot: its background (the colour most of
// its pixels have) and its strongest contrast against it among its text's
// pixels and, apart, among its coloured pixels (a list item's mark).
struct Shown {
    double text = 0;  // 0 when nothing is drawn on the background
    double mark = 0;  // 0 when no coloured pixel is there
};

int spread(QRgb c) {
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
}

// The background is the mean of the most common shade of grey (a button's
// gradient is many colours of one shade); coloured pixels (a spread of 80
// between the channels) are marks.
Shown measure(const QImage& shot, const Node& n) {
    const QRect area = QRect(n.x, n.y, n.width, n.height).intersected(shot.rect());
    std::vector<QRgb> pixels;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            pixels.push_back(shot.pixel(x, y));
    int shades[16] = {};
    for (QRgb c : pixels)
        if (spread(c) < 80) ++shades[qGray(c) / 16];
    const int common = static_cast<int>(std::max_element(std::begin(shades), std::end(shades)) - std::begin(shades));
    long r = 0, g = 0, b = 0, k = 0;
    for (QRgb c : pixels)
        if (spread(c) < 80 && qGray(c) / 16 == common) r += qRed(c), g += qGreen(c), b += qBlue(c), ++k;
    if (k == 0) return {};
    const QRgb background = qRgb(int(r / k), int(g / k), int(b / k));
    Shown s;
    for (QRgb c : pixels)
        (spread(c) >= 80 ? s.mark : s.text) = std::max(spread(c) >= 80 ? s.mark : s.text, contrast(c, background));
    return s;
}

class DesktopTest : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        display = std::make_unique<ovtest::XDisplay>();
        ASSERT_TRUE(display->running()) << display->problem();
        ASSERT_TRUE(display->startWindowManager()) << display->problem();
        // A session bus of the test's own, with the accessibility bus that
        // screen readers and the programs meet on.
        const std::string address = runtime + "/bus-address";
        busDaemon = ovtest::startProgram({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, address);
        ASSERT_GT(busDaemon, 0);
        ASSERT_TRUE(ovtest::waitFor([&] { return ovtest::readFile(address).find('\n') != std::string::npos; }, 20000))
            << "the session bus did not start";
        std::string bus = ovtest::readFile(address);
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.substr(0, bus.find('\n')).c_str(), 1);
        atspiBus = ovtest::startProgram({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                                        runtime + "/at-spi.log", {}, true);
        ASSERT_GT(atspiBus, 0);
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const char* name :
             {ovtest::qtPlatformVariable, "QT_QPA_PLATFORMTHEME", "GTK_THEME", "XDG_CURRENT_DESKTOP"})
            unsetenv(name);
        std::filesystem::create_directories(output);
    }

    void TearDown() override {
        for (pid_t pid : programs)
            ovtest::endProgram(pid);
        if (atspiBus > 0) ovtest::endProgram(atspiBus, true);
        if (busDaemon > 0) ovtest::endProgram(busDaemon);
        display.reset();
        for (const char* name : {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "DBUS_SESSION_BUS_ADDRESS"})
            unsetenv(name);
        HomeTest::TearDown();
    }

    pid_t start(const std::vector<std::string>& argv, const std::string& folder = {}) {
        ovtest::RunOptions options;
        options.folder = folder;
        pid_t pid =
            ovtest::startProgram(argv, runtime + "/program-" + std::to_string(programs.size()) + ".log", options);
        EXPECT_GT(pid, 0);
        programs.push_back(pid);
        return pid;
    }

    // The program's tree, once a showing node of the role (and name) is
    // in it.
    std::vector<Node> tree(pid_t pid, const std::string& role, const std::string& name = {}) {
        std::vector<std::string> argv = {"/usr/bin/python3", OVTEST_ATSPI_SCRIPT, "tree", std::to_string(pid), role};
        if (!name.empty()) argv.push_back(name);
        ovtest::RunResult r = ovtest::runProgram(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        lastTree = r.out;
        return parseTree(r.out);
    }

    void press(pid_t pid, const std::string& name) {
        ovtest::RunResult r =
            ovtest::runProgram({"/usr/bin/python3", OVTEST_ATSPI_SCRIPT, "press", std::to_string(pid), name});
        EXPECT_EQ(r.status, 0) << "pressing " << name << ": " << r.err;
    }

    // Waits until the tree of the program no longer shows the node.
    bool gone(pid_t pid, const std::string& role, const std::string& name) {
        return ovtest::waitFor(
            [&] {
                ovtest::RunResult r =
                    ovtest::runProgram({"/usr/bin/python3", OVTEST_ATSPI_SCRIPT, "tree", std::to_string(pid)});
                return r.status == 0 && !findNode(parseTree(r.out), role, name);
            },
            20000, 200);
    }

    QImage screenshot(const std::string& name) {
        const std::string file = output + "/" + name + ".png";
        EXPECT_EQ(ovtest::runShell("import -window root " + ovtest::shellQuote(file)), 0);
        return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    }

    // Measures every text and mark of the window (the tree's nodes of these
    // roles below the node of the role and name), records the figures, and
    // expects at least 4.5:1 for texts and 3:1 for marks.
    void expectContrast(const std::vector<Node>& all, const std::string& role, const std::string& name,
                        const std::string& window) {
        std::vector<Node> t;
        for (std::size_t i = 0; i < all.size() && t.empty(); ++i) {
            if (all[i].role != role || all[i].name != name || !all[i].is("showing")) continue;
            t.push_back(all[i]);
            for (std::size_t j = i + 1; j < all.size() && all[j].depth > all[i].depth; ++j)
                t.push_back(all[j]);
        }
        ASSERT_FALSE(t.empty()) << "no " << role << " " << name;
        // The screen settles: a window that just appeared is painted.
        usleep(300 * 1000);
        const QImage shot = screenshot(window);
        ASSERT_FALSE(shot.isNull());
        std::ostringstream figures;
        int measured = 0;
        int insideCombo = -1;  // the depth of a combo box whose (closed) list the nodes below belong to
        for (const Node& n : t) {
            if (insideCombo >= 0 && n.depth > insideCombo) continue;
            insideCombo = n.role == "combo box" ? n.depth : -1;
            static const std::vector<std::string> roles = {"label",       "check box", "radio button",
                                                           "push button", "list item", "combo box"};
            if (std::find(roles.begin(), roles.end(), n.role) == roles.end()) continue;
            if (!n.is("showing") || !n.is("sensitive") || n.width <= 0 || n.name.empty()) continue;
            Shown s = measure(shot, n);
            figures << window << "\t" << n.role << "\t" << n.name << "\ttext " << s.text;
            if (s.mark > 0) figures << "\tmark " << s.mark;
            figures << "\n";
            ++measured;
            EXPECT_GE(s.text, 4.5) << window << ": " << n.role << " \"" << n.name << "\"";
            if (n.role == "list item") {
                EXPECT_GE(s.mark, 3.0) << window << ": the mark of \"" << n.name << "\"";
            }
        }
        EXPECT_GT(measured, 0) << window << ": nothing measured";
        std::ofstream(output + "/" + window + ".contrast.txt") << figures.str();
        std::ofstream(output + "/" + window + ".atspi.txt") << lastTree;
    }

    // A database of two people: Ada, reminded, whose birthday is tomorrow,
    // and Bob, a week away; dates month/day/year.
    std::string database() {
        const std::string file = home + "/people.ov";
        auto date = [](int daysAway) {
            std::time_t t = std::time(nullptr) + daysAway * 86400L;
            std::tm tm{};
            localtime_r(&t, &tm);
            char text[32];
            std::snprintf(text, sizeof text, "1990-%02d-%02d", tm.tm_mon + 1, tm.tm_mday);
            return std::string(text);
        };
        for (const std::vector<std::string>& argv : {std::vector<std::string>{OVDB_PROGRAM, "create", file},
                                                     {OVDB_PROGRAM, "add", file, "Ada Example", date(1), "--notify"},
                                                     {OVDB_PROGRAM, "add", file, "Bob Example", date(7)}}) {
            ovtest::RunResult r = ovtest::runProgram(argv);
            EXPECT_EQ(r.status, 0) << r.err;
        }
        profile("PM_National", "iDate", "0");
        profile("PM_National", "sDate", "/");
        return file;
    }

    static std::string shownDate(int daysAway) {
        std::time_t t = std::time(nullptr) + daysAway * 86400L;
        std::tm tm{};
        localtime_r(&t, &tm);
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/90", tm.tm_mon + 1, tm.tm_mday);
        return text;
    }

    void profile(const char* app, const char* key, const char* value) {
        ovtest::RunResult r = ovtest::runProgram({OS2PRF_PROGRAM, "set", app, key, value});
        EXPECT_EQ(r.status, 0) << r.err;
    }

    std::string profileValue(const char* app, const char* key) {
        ovtest::RunResult r = ovtest::runProgram({OS2PRF_PROGRAM, "get", app, key});
        return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "<missing>";
    }

    const std::string output = OVTEST_OUTPUT;
    std::unique_ptr<ovtest::XDisplay> display;
    pid_t busDaemon = -1, atspiBus = -1;
    std::vector<pid_t> programs;
    std::string lastTree;
};

// --- Screen readers and contrast, in a light and a dark theme ---------------

struct Theme {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
};

class ThemeTest : public DesktopTest, public testing::WithParamInterface<Theme> {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        for (auto [name, value] : GetParam().env)
            setenv(name, value, 1);
    }
    std::string window(const std::string& what) const { return std::string(GetParam().name) + "-" + what; }
};

TEST_P(ThemeTest, NotifierWindowsAreReadAndTheirTextsAndMarksStandOut) {
    const std::string file = database();
    profile("OVNotify", "options", "8");  // a message box for tomorrow's birthday, at once
    profile("OVNotify", "notifyTime", "0");
    pid_t notifier = start({OVNOTIFY_PROGRAM, file});

    // The reminder: an alert that tells its text.
    std::vector<Node> t = tree(notifier, "alert");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].role, "application");
    EXPECT_EQ(t[0].name, "OVNotify");
    const Node* alert = findNode(t, "alert", notifyTitle);
    ASSERT_NE(alert, nullptr) << lastTree;
    EXPECT_EQ(alert->description, "Tomorrow is Ada Example's birthday!!");
    EXPECT_NE(findNode(t, "push button", "Cool!"), nullptr) << lastTree;
    expectContrast(t, "alert", notifyTitle, window("reminder"));
    press(notifier, "Cool!");

    // The main window: a frame, its list named by its label, each person
    // by what the item shows and described by the mark's meaning.
    t = tree(notifier, "frame", notifyTitle);
    ASSERT_TRUE(gone(notifier, "alert", notifyTitle));
    t = tree(notifier, "frame", notifyTitle);
    EXPECT_NE(findNode(t, "list", "Upcoming birthdays:"), nullptr) << lastTree;
    std::vector<std::string> items = names(t, "list item");
    EXPECT_EQ(items, (std::vector<std::string>{"Ada Example " + shownDate(1) + " (tomorrow)",
                                               "Bob Example " + shownDate(7) + " (1 week)"}))
        << lastTree;
    std::vector<std::string> meanings;
    for (const Node& n : t)
        if (n.role == "list item") meanings.push_back(n.description);
    EXPECT_EQ(meanings, (std::vector<std::string>{"reminder on", "no reminder"}));
    const Node* enabled = findNode(t, "check box", "Notification enabled");
    ASSERT_NE(enabled, nullptr) << lastTree;
    EXPECT_TRUE(enabled->is("checked"));
    EXPECT_NE(findNode(t, "push button", "Setup..."), nullptr) << lastTree;
    expectContrast(t, "frame", notifyTitle, window("main"));

    // The setup dialog: a dialog, its fields named by their labels, Play
    // and Run radio buttons.
    press(notifier, "Setup...");
    t = tree(notifier, "dialog", "Orvendel Notify Setup");
    EXPECT_EQ(names(t, "text"), (std::vector<std::string>{"No notification before:", "Play file:", "File:"}))
        << lastTree;
    EXPECT_EQ(names(t, "radio button"), (std::vector<std::string>{"Play", "Run"})) << lastTree;
    const Node* play = findNode(t, "radio button", "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->is("checked"));
    expectContrast(t, "dialog", "Orvendel Notify Setup", window("setup"));
    press(notifier, "Cancel");
    EXPECT_TRUE(gone(notifier, "dialog", "Orvendel Notify Setup"));
}

TEST_P(ThemeTest, InstallerWindowsAreReadAndTheirTextsStandOut) {
    pid_t installer = start({INSTALL_PROGRAM}, OV_DIST_DIR);
    std::vector<Node> t = tree(installer, "frame", installTitle);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].name, "Install");
    EXPECT_EQ(names(t, "check box"),
              (std::vector<std::string>{"Install Orvendel", "Install documentation", "Install Birthday Notification",
                                        "Create desktop objects"}))
        << lastTree;
    EXPECT_EQ(names(t, "text"), std::vector<std::string>{"Orvendel program directory:"}) << lastTree;
    // Qt names a combo box by its value on Linux; its label is the label
    // that the reader tells with it.
    const Node* type = findNode(t, "combo box", "Install");
    ASSERT_NE(type, nullptr) << lastTree;
    EXPECT_EQ(type->labelledBy, "Installation type:");
    const Node* folder = findNode(t, "text", "Orvendel program directory:");
    ASSERT_NE(folder, nullptr) << lastTree;
    EXPECT_EQ(folder->labelledBy, "Orvendel program directory:");
    expectContrast(t, "frame", installTitle, window("installer"));

    // The confirmation, an alert; declined, the log window stays, empty.
    press(installer, "Install");
    t = tree(installer, "alert", installTitle);
    const Node* alert = findNode(t, "alert", installTitle);
    ASSERT_NE(alert, nullptr) << lastTree;
    EXPECT_EQ(alert->description, "Please select \"OK\" to confirm Orvendel installation.");
    expectContrast(t, "alert", installTitle, window("confirmation"));
    press(installer, "Cancel");
    ASSERT_TRUE(gone(installer, "alert", installTitle));
    t = tree(installer, "dialog", installTitle);
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            // The log window's ~Close, once the procedure has ended (the
            // main window's Close is disabled while the log window is up).
            t = tree(installer, "dialog", installTitle);
            return std::any_of(t.begin(), t.end(), [](const Node& n) {
                return n.role == "push button" && n.name == "Close" && n.is("showing") && n.is("sensitive");
            });
        },
        20000, 200));
    expectContrast(t, "dialog", installTitle, window("log"));
    press(installer, "Close");
    EXPECT_TRUE(gone(installer, "dialog", installTitle));
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeTest,
                         testing::Values(Theme{"light", {}},
                                         Theme{"dark",
                                               {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "Adwaita:dark"}}}),
                         [](const testing::TestParamInfo<Theme>& info) { return std::string(info.param.name); });

// --- Window identity -------------------------------------------------------------

// Each program's windows carry its application id, the name of its desktop
// entry (or the entries' StartupWMClass), in both parts of WM_CLASS; a
// reminder box is transient for the main window and centred on it.
TEST_F(DesktopTest, WindowsCarryTheProgramsIdAndBoxesSitOnTheirOwner) {
    const std::string file = database();
    profile("OVNotify", "options", "8");
    profile("OVNotify", "notifyTime", "0");
    pid_t notifier = start({OVNOTIFY_PROGRAM, file});
    tree(notifier, "alert", notifyTitle);
    unsigned long box = 0, main = 0;
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            box = main = 0;
            for (unsigned long w : display->windowsOf(notifier)) {
                if (!display->viewable(w)) continue;
                (display->transientFor(w) ? box : main) = w;
            }
            return box && main;
        },
        20000));
    for (unsigned long w : {main, box})
        EXPECT_EQ(display->wmClass(w), "org.orvendel.OVNotify/org.orvendel.OVNotify");
    EXPECT_EQ(display->transientFor(box), main);
    ovtest::XGeometry b = display->geometry(box), m = display->geometry(main);
    EXPECT_LE(std::abs((b.x + b.width / 2) - (m.x + m.width / 2)), 4);
    EXPECT_LE(std::abs((b.y + b.height / 2) - (m.y + m.height / 2)), 4);

    pid_t installer = start({INSTALL_PROGRAM}, OV_DIST_DIR);
    tree(installer, "frame", installTitle);
    unsigned long window = display->windowNamed(installer, installTitle);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(display->wmClass(window), "org.orvendel.Install/org.orvendel.Install");
}

// --- Enter on every desktop ---------------------------------------------------

// Enter on the focused first check box presses the window's default button,
// also where the desktop's theme has Enter press any focused button (GNOME's):
// in the installer it asks to confirm the installation, in the setup dialog
// it is ~Okay; the check box keeps its state.
class KeysTest : public DesktopTest, public testing::WithParamInterface<Theme> {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        for (auto [name, value] : GetParam().env)
            setenv(name, value, 1);
    }

    // Waits until the check box has the keyboard focus, then presses Enter
    // as a user does (real key events on the display).
    void enterOn(pid_t pid, const std::string& checkBox) {
        ASSERT_TRUE(ovtest::waitFor(
            [&] {
                std::vector<Node> t = tree(pid, "check box", checkBox);
                const Node* box = findNode(t, "check box", checkBox);
                return box && box->is("focused");
            },
            20000, 200))
            << checkBox << " has no focus:\n"
            << lastTree;
        ASSERT_EQ(ovtest::runShell("xdotool key Return"), 0);
    }
};

TEST_P(KeysTest, EnterOnACheckBoxPressesTheDefaultButton) {
    pid_t installer = start({INSTALL_PROGRAM}, OV_DIST_DIR);
    enterOn(installer, "Install Orvendel");
    std::vector<Node> t = tree(installer, "alert", installTitle);
    const Node* alert = findNode(t, "alert", installTitle);
    ASSERT_NE(alert, nullptr) << lastTree;
    EXPECT_EQ(alert->description, "Please select \"OK\" to confirm Orvendel installation.");
    const Node* box = findNode(t, "check box", "Install Orvendel");
    ASSERT_NE(box, nullptr) << lastTree;
    EXPECT_TRUE(box->is("checked")) << "Enter unchecked \"Install Orvendel\"";
    press(installer, "Cancel");

    profile("OVNotify", "options", "0");
    pid_t notifier = start({OVNOTIFY_PROGRAM, database()});
    tree(notifier, "frame", notifyTitle);
    press(notifier, "Setup...");
    enterOn(notifier, "Start at login");
    EXPECT_TRUE(gone(notifier, "dialog", "Orvendel Notify Setup")) << "Enter did not press ~Okay";
    // ~Okay saved the options as they were, and wrote no autostart entry.
    EXPECT_EQ(profileValue("OVNotify", "options"), "0");
    EXPECT_FALSE(std::filesystem::exists(config + "/autostart/OVNotify.desktop"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, KeysTest,
                         testing::Values(Theme{"plain", {}}, Theme{"gnome", {{"XDG_CURRENT_DESKTOP", "GNOME"}}},
                                         Theme{"gtk", {{"QT_QPA_PLATFORMTHEME", "gtk3"}}}),
                         [](const testing::TestParamInfo<Theme>& info) { return std::string(info.param.name); });

}  // namespace
