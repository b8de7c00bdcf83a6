// The window list on a real X display of the test's own: a hidden frame with
// a window-list entry waits as a tray icon where there is a tray host, and
// minimized in the taskbar under a window manager without one; the program
// sees it hidden either way, and the user gets it back from there.

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_x11.h"
#include "pm_fixture.h"
#include "testdlg.h"

namespace {

const char* const mainTitle = "Test Main Window";

// The display with its window manager, and the window system, for the
// whole test program. Qt keeps
// its connection to the display until the process ends, so the display is
// never ended here: it ends with the process.
ovtest::XDisplay* display = nullptr;

class WindowSystem : public testing::Environment {
  public:
    void SetUp() override {
        display = new ovtest::XDisplay;
        ASSERT_TRUE(display->running()) << display->problem();
        unsetenv("QT_QPA_PLATFORM");
        // A desktop's window manager runs before its programs start.
        ASSERT_TRUE(display->startWindowManager()) << display->problem();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_TRUE(hab_ && hmq_) << "the window system did not start";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }

  private:
    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

testing::Environment* const windowSystem = testing::AddGlobalTestEnvironment(new WindowSystem);

// What the test client does when it is made, and the messages it got.
std::function<void(HWND frame)> onInit;
std::vector<ULONG> seen;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    seen.push_back(msg);
    switch (msg) {
        case WM_INITDLG: {
            HWND frame = WinQueryWindow(hwnd, QW_OWNER);
            WinSendMsg(frame, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1)), MPVOID);
            if (onInit) onInit(frame);
            return MRFROMLONG(FALSE);
        }
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool waitFor(const std::function<bool()>& cond, int ms = 10000) {
    return os2RunLoopUntil(cond, ms);
}

QWidget* topLevel(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QString::fromUtf8(title)) return w;
    return nullptr;
}

bool minimized(HWND frame) {
    SWP swp;
    return WinQueryWindowPos(frame, &swp) && (swp.fl & SWP_MINIMIZE);
}

// Whether the picture holds the test icon's gold (#FFD700).
bool showsGold(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.red() > 235 && c.green() > 195 && c.green() < 235 && c.blue() < 40) return true;
        }
    return false;
}

class WindowListTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(WinRegisterClass(1, "PmTestClient", clientProc, CS_SIZEREDRAW, 0));
        onInit = nullptr;
        seen.clear();
    }
    void TearDown() override {
        destroyAllFrames();
        display->endTray();
        // Until Qt has seen the tray go: the next test may want none.
        waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 30000);
    }

    HWND loadMain() {
        HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, DLG_MAIN, nullptr);
        if (frame) WinSetWindowPos(frame, HWND_TOP, 100, 100, 0, 0, SWP_MOVE);
        return frame;
    }
    unsigned long xWindow() const { return display->windowNamed(getpid(), mainTitle); }
    std::vector<unsigned long> trayIcons() const { return display->trayIconsOf(getpid()); }
    // Waits until the tray shows one icon of this process, painted with the
    // test icon where the tray put it (a tray may move it once more); gives
    // it, 0 when there is none.
    unsigned long paintedTrayIcon() {
        unsigned long icon = 0;
        waitFor([&] {
            std::vector<unsigned long> icons = trayIcons();
            if (icons.size() != 1) return false;
            ovtest::XGeometry g = display->geometry(icons[0]);
            QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, g.x, g.y, g.width, g.height).toImage();
            icon = showsGold(shot) ? icons[0] : 0;
            return icon != 0;
        });
        os2RunLoopFor(200);
        return icon;
    }
};

// How the program hid its frame.
struct HideCase {
    const char* name;
    bool atStart;  // in WM_INITDLG, before the frame was ever shown (as a program started hidden does)
    ULONG flags;   // WinSetWindowPos flags that hide it
};

const HideCase hideCases[] = {
    {"HiddenAfterShowing", false, SWP_HIDE},
    {"HiddenWhileStarting", true, SWP_MOVE | SWP_HIDE | SWP_DEACTIVATE | SWP_ZORDER},
    {"MinimizedAndHiddenWhileStarting", true, SWP_MOVE | SWP_MINIMIZE | SWP_HIDE | SWP_DEACTIVATE | SWP_ZORDER},
};

class TrayTest : public WindowListTest, public testing::WithParamInterface<HideCase> {};

TEST_P(TrayTest, HiddenFrameWaitsInTheTrayAndAClickBringsItBackActive) {
    const HideCase& c = GetParam();
    ASSERT_TRUE(display->startTray()) << display->problem();
    if (c.atStart) onInit = [&](HWND f) { WinSetWindowPos(f, HWND_BOTTOM, 100, 100, 0, 0, c.flags); };
    HWND frame = loadMain();
    ASSERT_NE(frame, 0u);
    if (!c.atStart) {
        ASSERT_TRUE(waitFor([&] { return xWindow() && display->viewable(xWindow()); }));
        WinSetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, c.flags);
    }

    ASSERT_TRUE(waitFor([&] { return trayIcons().size() == 1; })) << "no icon in the tray";
    EXPECT_FALSE(WinIsWindowVisible(frame));
    EXPECT_FALSE(xWindow() && display->viewable(xWindow())) << "the frame is still on the screen";
    // The entry shows the frame's icon and its title.
    QWidget* widget = topLevel(mainTitle);
    ASSERT_NE(widget, nullptr);
    auto* tray = widget->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), mainTitle);
    unsigned long icon = paintedTrayIcon();
    ASSERT_NE(icon, 0u) << "the tray does not show the frame's icon";
    WinSetWindowText(frame, "Renamed");
    EXPECT_EQ(tray->toolTip(), "Renamed");
    WinSetWindowText(frame, mainTitle);

    display->click(icon);
    ASSERT_TRUE(waitFor([&] { return WinIsWindowVisible(frame); })) << "the click did not show the frame";
    EXPECT_TRUE(waitFor([&] { return display->viewable(xWindow()) && display->wmState(xWindow()) == 1; }));
    EXPECT_TRUE(waitFor([&] { return display->hasFocus(xWindow()); })) << "the frame is not active";
    EXPECT_TRUE(waitFor([&] { return !minimized(frame); }, 30000)) << "still minimized for the program";
    EXPECT_TRUE(waitFor([&] { return trayIcons().empty(); })) << "the icon stayed in the tray";
}

INSTANTIATE_TEST_SUITE_P(Hide, TrayTest, testing::ValuesIn(hideCases),
                         [](const testing::TestParamInfo<HideCase>& i) { return std::string(i.param.name); });

TEST_F(WindowListTest, IconGoesWhenTheProgramShowsOrDestroysTheFrameAndOnlyEntriesGetOne) {
    ASSERT_TRUE(display->startTray()) << display->problem();
    struct Case {
        const char* name;
        std::function<void(HWND)> end;
        bool shown;
    } cases[] = {
        {"WinShowWindow", [](HWND f) { WinShowWindow(f, TRUE); }, true},
        {"SWP_SHOW", [](HWND f) { WinSetWindowPos(f, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE); }, true},
        {"WinDestroyWindow", [](HWND f) { WinDestroyWindow(f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A dialog without a window-list entry is simply hidden: only the
        // main window, hidden after it, gets an icon.
        HWND plain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, DLG_PLAIN, nullptr);
        HWND frame = loadMain();
        ASSERT_TRUE(plain && frame);
        WinShowWindow(plain, FALSE);
        WinShowWindow(frame, FALSE);
        ASSERT_TRUE(waitFor([&] { return !trayIcons().empty(); }));
        os2RunLoopFor(200);
        EXPECT_EQ(trayIcons().size(), 1u);
        EXPECT_FALSE(WinIsWindowVisible(plain));

        c.end(frame);
        EXPECT_TRUE(waitFor([&] { return trayIcons().empty(); })) << "the icon stayed in the tray";
        if (c.shown) {
            EXPECT_TRUE(WinIsWindowVisible(frame));
            EXPECT_TRUE(waitFor([&] { return display->viewable(xWindow()); }));
        }
        destroyAllFrames();
    }
}

TEST_F(WindowListTest, TrayMenuShowsTheFrameOrClosesIt) {
    ASSERT_TRUE(display->startTray()) << display->problem();
    for (const char* item : {"Show", "Close"}) {
        SCOPED_TRACE(item);
        seen.clear();
        onInit = [](HWND f) { WinShowWindow(f, FALSE); };
        HWND frame = loadMain();
        unsigned long icon = paintedTrayIcon();
        ASSERT_NE(icon, 0u);
        display->click(icon, 3);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
            return menu != nullptr;
        })) << "no menu";
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == item) action = a;
        ASSERT_NE(action, nullptr);
        QRect r = menu->actionGeometry(action);
        QPoint at = menu->mapToGlobal(r.center());
        ovtest::runShell("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
        if (std::string(item) == "Show") {
            EXPECT_TRUE(waitFor([&] { return WinIsWindowVisible(frame); }));
            EXPECT_TRUE(waitFor([&] { return trayIcons().empty(); }));
        } else {
            // As the frame's close button: the client is asked to close.
            EXPECT_TRUE(waitFor([&] { return os2QuitPosted(); }));
            EXPECT_NE(std::find(seen.begin(), seen.end(), ULONG(WM_CLOSE)), seen.end());
            EXPECT_FALSE(WinIsWindowVisible(frame));
        }
        destroyAllFrames();
    }
}

// Without a tray: the hidden frame is mapped
// minimized, where a taskbar lists it, and the program still sees it hidden.
struct TaskbarCase {
    const char* name;
    bool atStart;
    bool userRestores;  // the user restores it from the taskbar; otherwise the program shows it
};

const TaskbarCase taskbarCases[] = {
    {"HiddenAfterShowingShownByTheProgram", false, false},
    {"HiddenAfterShowingRestoredByTheUser", false, true},
    {"HiddenWhileStartingRestoredByTheUser", true, true},
};

class TaskbarTest : public WindowListTest, public testing::WithParamInterface<TaskbarCase> {};

TEST_P(TaskbarTest, WithoutATrayTheHiddenFrameWaitsMinimizedInTheTaskbar) {
    const TaskbarCase& c = GetParam();
    ASSERT_FALSE(display->hasTray());
    if (c.atStart) onInit = [](HWND f) { WinSetWindowPos(f, HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDE | SWP_DEACTIVATE); };
    HWND frame = loadMain();
    ASSERT_NE(frame, 0u);
    if (!c.atStart) {
        ASSERT_TRUE(waitFor([&] { return xWindow() && display->wmState(xWindow()) == 1; }))
            << "not shown: " << xWindow() << " " << display->wmState(xWindow()) << " " << WinIsWindowVisible(frame);
        WinShowWindow(frame, FALSE);
    }
    HWND list = WinWindowFromID(WinWindowFromID(frame, FID_CLIENT), ID_LIST);

    ASSERT_TRUE(waitFor([&] { return xWindow() && display->wmState(xWindow()) == 3; })) << "not iconic";
    EXPECT_TRUE(display->hasNetWmState(xWindow(), "_NET_WM_STATE_HIDDEN"));
    EXPECT_TRUE(waitFor([&] { return display->listedAsClient(xWindow()); })) << "a taskbar would not list it";
    EXPECT_FALSE(display->viewable(xWindow()));
    // Hidden, not minimized, for the program; its controls are hidden too.
    EXPECT_FALSE(WinIsWindowVisible(frame));
    EXPECT_FALSE(WinIsWindowVisible(list));
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    EXPECT_TRUE(swp.fl & SWP_HIDE);
    EXPECT_FALSE(swp.fl & SWP_MINIMIZE);
    os2RunLoopFor(300);
    EXPECT_FALSE(WinIsWindowVisible(frame)) << "it came back by itself";

    if (c.userRestores)
        ovtest::runShell("xdotool windowactivate " + std::to_string(xWindow()));
    else
        WinShowWindow(frame, TRUE);
    EXPECT_TRUE(waitFor([&] { return WinIsWindowVisible(frame); }));
    EXPECT_TRUE(waitFor([&] { return display->wmState(xWindow()) == 1 && display->viewable(xWindow()); }));
    EXPECT_FALSE(minimized(frame));
    EXPECT_TRUE(WinIsWindowVisible(list));
}

INSTANTIATE_TEST_SUITE_P(Back, TaskbarTest, testing::ValuesIn(taskbarCases),
                         [](const testing::TestParamInfo<TaskbarCase>& i) { return std::string(i.param.name); });

}  // namespace
