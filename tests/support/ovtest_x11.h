// An X display of a test's own, and what a user would see of its windows
// there: a virtual X server (Xvfb) with, when the test asks for them, a
// system tray host (trayer) or a window manager (openbox), so that the test
// disturbs no other test's windows and no other test's tray or window
// manager disturbs it. They need the test-only packages (scripts/deps.sh
// --test). Kept apart from ovtest.h: only tests that link ov_testsupport_x11
// include it (Xlib stays inside its source, its macros clash with Qt's and
// GoogleTest's names).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace ovtest {

struct XGeometry {
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
};

class XDisplay {
  public:
    // Starts the server (one 1280x1024 screen) and points DISPLAY at it, for
    // this process and the programs it starts; WAYLAND_DISPLAY is unset and
    // the session bus is made unreachable (DBUS_SESSION_BUS_ADDRESS), so
    // that programs use the X display's own tray protocol (XEmbed). Whatever
    // is started here ends with the process that started it, also when a
    // test crashes.
    XDisplay();
    // Ends the tray host and the window manager, then the server, and gives
    // the variables back. A process whose windows are on the display (Qt's
    // connection) must not end the server: keep the object to the end.
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Whether the server runs; when not, problem() says why.
    bool running() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::string& name() const { return name_; }

    // Starts the tray host and waits until it owns the system tray of the
    // screen (_NET_SYSTEM_TRAY_S0); false (with problem()) when it does not
    // within 10 s. endTray ends it and waits until the tray is gone.
    bool startTray();
    void endTray();
    bool hasTray() const;
    // Starts the window manager and waits until it manages the screen.
    bool startWindowManager();
    void endWindowManager();

    // Windows of the process (_NET_WM_PID), at any depth.
    std::vector<unsigned long> windowsOf(pid_t pid) const;
    // The process's window with this title (WM_NAME), 0 when none.
    unsigned long windowNamed(pid_t pid, const std::string& title) const;
    // The process's windows that the tray host shows (embedded in one of
    // its windows, and viewable): its tray icons.
    std::vector<unsigned long> trayIconsOf(pid_t pid) const;
    bool viewable(unsigned long window) const;
    XGeometry geometry(unsigned long window) const;
    // The window's WM_CLASS, "instance/class"; empty when it has none.
    std::string wmClass(unsigned long window) const;
    // The window it is transient for (WM_TRANSIENT_FOR), 0 when none.
    unsigned long transientFor(unsigned long window) const;
    // The window's WM_STATE as the window manager sets it: 1 normal,
    // 3 iconic; 0 when it has none (withdrawn, or no window manager).
    long wmState(unsigned long window) const;
    // Whether _NET_WM_STATE holds the atom ("_NET_WM_STATE_HIDDEN").
    bool hasNetWmState(unsigned long window, const char* state) const;
    // Whether the window manager lists the window among its clients
    // (_NET_CLIENT_LIST), as taskbars find the windows they show.
    bool listedAsClient(unsigned long window) const;
    // The window that has the keyboard focus (its top-level window).
    bool hasFocus(unsigned long window) const;
    // Clicks a mouse button in the middle of the window, as a user does
    // (xdotool: real pointer events).
    void click(unsigned long window, int button = 1) const;

  private:
    bool spawn(const std::vector<std::string>& argv, pid_t* pid);
    void end(pid_t* pid);

    std::string name_, problem_, folder_;
    pid_t server_ = -1, tray_ = -1, windowManager_ = -1;
    void* x_ = nullptr;  // the Xlib connection of the queries
    std::vector<std::pair<std::string, std::unique_ptr<std::string>>> saved_;
};

// A desktop whose general and fixed fonts are `points` large: the GTK
// platform theme (qt6-gtk-platformtheme) reads the size from the user's
// $XDG_CONFIG_HOME/gtk-3.0/settings.ini, as GTK desktops keep it, when a Qt
// program starts with QT_QPA_PLATFORMTHEME=gtk3 (which this sets, for this
// process and the programs it starts).
bool useDesktopFont(int points, std::string* problem);

// When the variable OVTEST_DESKTOP_FONT names a size in points, the windows
// of this test program go to an X display of its own (which lives to the
// end of the process) on a desktop of that font size (useDesktopFont);
// false without the variable, when the test program stays headless. The
// same in-process tests so run on Qt's offscreen platform and at the sizes
// the test registrations ask for.
bool startDesktopFromEnvironment();

}  // namespace ovtest
