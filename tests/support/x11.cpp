// An X display of a test's own: Xvfb, a tray host and a window manager, and
// queries of its windows through Xlib.

// The test support first: Xlib's macros (None, Bool, Status) clash with
// GoogleTest's names.
#include "ovtest.h"
#include "ovtest_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace ovtest {
namespace {

// XDisplay keeps its connection as void*; this turns it back into Xlib's Display*.
Display* dpy(void* x) {
    return static_cast<Display*>(x);
}

// A property of 32-bit items (CARDINAL, WINDOW, ATOM); empty when missing.
std::vector<unsigned long> property(Display* d, Window w, const char* name, Atom type) {
    std::vector<unsigned long> items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 1024 items; any other type or format leaves the result empty. Xlib hands
    // 32-bit items over as unsigned long, hence the cast.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        actual == type && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            items.push_back(reinterpret_cast<unsigned long*>(data)[i]);
    if (data) XFree(data);
    return items;
}

// -1 when the window has no _NET_WM_PID.
long pidOf(Display* d, Window w) {
    std::vector<unsigned long> p = property(d, w, "_NET_WM_PID", XA_CARDINAL);
    return p.empty() ? -1 : static_cast<long>(p[0]);
}

// 0 when the query fails, as for a window that is gone; the root's parent is 0 as well.
Window parentOf(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return parent;
}

// Visits each descendant of w, depth first, but not w itself; the children are copied and freed
// before the recursion.
void everyWindow(Display* d, Window w, const std::function<void(Window)>& visit) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    std::vector<Window> list(children, children + n);
    if (children) XFree(children);
    for (Window c : list) {
        visit(c);
        everyWindow(d, c, visit);
    }
}

// Windows may go away between two requests: that is no failure of a query.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The last 600 characters of a log, for failure messages.
std::string tail(const std::string& path) {
    std::string text = readFile(path);
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

}  // namespace

// Starts a private Xvfb, connects to it and points this process's DISPLAY at it; on failure
// problem_ is set and the remaining steps are skipped.
XDisplay::XDisplay() {
    // The logs in the test program's own folder, which its main removes,
    // also when the display lives to the end of the process.
    const char* root = std::getenv(programRootVariable);
    const char* tmp = std::getenv("TMPDIR");
    // The folder goes under the program root, else TMPDIR, else /tmp; mkdtemp rewrites XXXXXX in
    // place, so it needs a writable NUL-terminated buffer.
    std::string pattern = std::string(root && *root ? root : tmp && *tmp ? tmp : "/tmp") + "/x-display-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        problem_ = "cannot make a folder for the display's logs";
        return;
    }
    folder_ = buffer.data();
    // Saved before any of them changes, so the destructor can put back exactly what was there; a
    // null pointer stands for a variable that was unset.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v ? std::make_unique<std::string>(v) : nullptr);
    }
    if (!haveProgram("Xvfb")) {
        problem_ = "Xvfb is not installed (scripts/deps.sh)";
        return;
    }
    // The server writes its display number into the pipe once it listens.
    int fds[2];
    if (pipe(fds) != 0) {
        problem_ = "no pipe";
        return;
    }
    pid_t pid = fork();
    // In the child the pipe's write end becomes descriptor 3, which -displayfd 3 names;
    // PR_SET_PDEATHSIG kills Xvfb when this process dies.
    if (pid == 0) {
        dup2(fds[1], 3);
        if (fds[0] != 3) close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int log = open((folder_ + "/Xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    server_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    // Collects characters up to a newline, end of file or 20 s without data; with the parent's
    // write end closed, end of file comes once Xvfb exits.
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start: " + tail(folder_ + "/Xvfb.log");
        return;
    }
    // A display number "1" becomes the name ":1".
    name_ = ":" + number;
    x_ = XOpenDisplay(name_.c_str());
    if (!x_) {
        problem_ = "cannot connect to " + name_;
        return;
    }
    // The handler is process-wide, so errors from windows that vanish between requests never end a
    // query.
    XSetErrorHandler(ignoreErrors);
    setenv("DISPLAY", name_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // An address of no transport: no session bus, and none started for it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Ends the display's clients first, then the connection and the server, and only then restores the
// environment and removes the log folder.
XDisplay::~XDisplay() {
    end(&tray_);
    end(&windowManager_);
    if (x_) XCloseDisplay(dpy(x_));
    end(&server_);
    for (auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

// The program is searched on PATH, reads /dev/null and writes to <argv[0]>.log in the folder. Only
// a failed fork returns false; a failed exec shows up as exit status 127.
bool XDisplay::spawn(const std::vector<std::string>& argv, pid_t* pid) {
    std::string log = folder_ + "/" + argv[0] + ".log";
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Ends with the test, whatever way the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    *pid = child;
    return true;
}

// SIGTERM, up to 5 s for the child to be reaped, then SIGKILL and a blocking wait; setting -1
// makes a second end do nothing.
void XDisplay::end(pid_t* pid) {
    if (*pid <= 0) return;
    kill(*pid, SIGTERM);
    int status = 0;
    if (!waitFor([&] { return waitpid(*pid, &status, WNOHANG) == *pid; }, 5000)) {
        kill(*pid, SIGKILL);
        waitpid(*pid, &status, 0);
    }
    *pid = -1;
}

bool XDisplay::hasTray() const {
    if (!x_) return false;
    Display* d = dpy(x_);
    // The tray host of screen 0 owns this selection.
    return XGetSelectionOwner(d, XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False)) != None;
}

bool XDisplay::startTray() {
    if (!running()) return false;
    if (!haveProgram("trayer")) {
        problem_ = "trayer is not installed (scripts/deps.sh --test)";
        return false;
    }
    // A panel at the top right that grows with its icons, with no window
    // manager needed.
    if (!spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                "--SetDockType", "false", "--SetPartialStrut", "false"},
               &tray_))
        return false;
    // Ready once the tray selection has an owner, within 10 s.
    if (waitFor([&] { return hasTray(); }, 10000)) return true;
    problem_ = "the tray host did not take the tray: " + tail(folder_ + "/trayer.log");
    return false;
}

void XDisplay::endTray() {
    end(&tray_);
    // Waits for the selection to lose its owner, so that code after this does not still see a
    // tray.
    waitFor([&] { return !hasTray(); }, 5000);
}

bool XDisplay::startWindowManager() {
    if (!running()) return false;
    if (!haveProgram("openbox")) {
        problem_ = "openbox is not installed (scripts/deps.sh --test)";
        return false;
    }
    if (!spawn({"openbox", "--sm-disable"}, &windowManager_)) return false;
    // Ready when it takes on a window: it announces itself before it has
    // done with its start.
    Display* d = dpy(x_);
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    XFlush(d);
    // A window manager sets WM_STATE on each window it manages, so a nonzero state shows it has
    // taken the probe.
    bool managed = waitFor([&] { return wmState(probe) != 0; }, 10000);
    XDestroyWindow(d, probe);
    XFlush(d);
    if (managed) return true;
    problem_ = "the window manager did not start: " + tail(folder_ + "/openbox.log");
    return false;
}

void XDisplay::endWindowManager() {
    end(&windowManager_);
}

// Each window in the tree whose _NET_WM_PID equals pid, in depth-first order.
std::vector<unsigned long> XDisplay::windowsOf(pid_t pid) const {
    std::vector<unsigned long> out;
    if (!x_) return out;
    Display* d = dpy(x_);
    everyWindow(d, DefaultRootWindow(d), [&](Window w) {
        if (pidOf(d, w) == pid) out.push_back(w);
    });
    return out;
}

// The first of pid's windows whose name equals title exactly; 0 when none does.
unsigned long XDisplay::windowNamed(pid_t pid, const std::string& title) const {
    Display* d = dpy(x_);
    for (unsigned long w : windowsOf(pid)) {
        char* name = nullptr;
        bool match = XFetchName(d, w, &name) && name && title == name;
        if (name) XFree(name);
        if (match) return w;
    }
    return 0;
}

// The pid's windows that are viewable and have an ancestor whose _NET_WM_PID is the tray process;
// empty while no tray runs.
std::vector<unsigned long> XDisplay::trayIconsOf(pid_t pid) const {
    std::vector<unsigned long> out;
    if (!x_ || tray_ <= 0) return out;
    Display* d = dpy(x_);
    for (unsigned long w : windowsOf(pid)) {
        bool inTray = false;
        // Walks up the parents until the root or a failed query.
        for (Window a = parentOf(d, w); a && a != DefaultRootWindow(d); a = parentOf(d, a))
            if (pidOf(d, a) == tray_) inTray = true;
        if (inTray && viewable(w)) out.push_back(w);
    }
    return out;
}

bool XDisplay::viewable(unsigned long window) const {
    XWindowAttributes a;
    return x_ && XGetWindowAttributes(dpy(x_), window, &a) && a.map_state == IsViewable;
}

// The window's 0,0 translated into root coordinates; g stays as constructed when the window's
// attributes cannot be read.
XGeometry XDisplay::geometry(unsigned long window) const {
    XGeometry g;
    XWindowAttributes a;
    Display* d = dpy(x_);
    if (!x_ || !XGetWindowAttributes(d, window, &a)) return g;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

std::string XDisplay::wmClass(unsigned long window) const {
    XClassHint hint{};
    if (!x_ || !XGetClassHint(dpy(x_), window, &hint)) return {};
    // "name/class", either side empty when missing; no hint at all gives an empty string.
    std::string text = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return text;
}

unsigned long XDisplay::transientFor(unsigned long window) const {
    Window owner = 0;
    if (!x_ || !XGetTransientForHint(dpy(x_), window, &owner)) return 0;
    return owner;
}

long XDisplay::wmState(unsigned long window) const {
    if (!x_) return 0;
    Display* d = dpy(x_);
    // WM_STATE's type is the atom WM_STATE itself; the first item is the state (1 normal, 3
    // iconic), 0 when absent.
    std::vector<unsigned long> s = property(d, window, "WM_STATE", XInternAtom(d, "WM_STATE", False));
    return s.empty() ? 0 : static_cast<long>(s[0]);
}

bool XDisplay::hasNetWmState(unsigned long window, const char* state) const {
    if (!x_) return false;
    Display* d = dpy(x_);
    Atom wanted = XInternAtom(d, state, False);
    // True when the atom named by state, such as _NET_WM_STATE_HIDDEN, is among the window's
    // states.
    for (unsigned long a : property(d, window, "_NET_WM_STATE", XA_ATOM))
        if (a == wanted) return true;
    return false;
}

bool XDisplay::listedAsClient(unsigned long window) const {
    if (!x_) return false;
    Display* d = dpy(x_);
    // A window manager lists the windows it manages in the root's _NET_CLIENT_LIST.
    for (unsigned long w : property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW))
        if (w == window) return true;
    return false;
}

bool XDisplay::hasFocus(unsigned long window) const {
    if (!x_) return false;
    Display* d = dpy(x_);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // Walks up from the focus window, so a window counts as focused when it or one of its
    // descendants has the focus; PointerRoot and the root stop the walk.
    for (Window w = focus; w && w != PointerRoot && w != DefaultRootWindow(d); w = parentOf(d, w))
        if (w == window) return true;
    return false;
}

void XDisplay::click(unsigned long window, int button) const {
    XGeometry g = geometry(window);
    // Moves the pointer to the window's centre in root coordinates and clicks there with xdotool.
    runShell("xdotool mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2) +
             " click " + std::to_string(button));
}

bool useDesktopFont(int points, std::string* problem) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder =
        std::string(config && *config ? config : std::string(std::getenv("HOME")) + "/.config") + "/gtk-3.0";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *problem = folder + ": " + ec.message();
        return false;
    }
    // GTK 3 reads the font from settings.ini, and Qt follows it through the gtk3 platform theme,
    // so both kinds of program use DejaVu Sans at the given size.
    writeFile(folder + "/settings.ini", "[Settings]\ngtk-font-name=DejaVu Sans " + std::to_string(points) + "\n");
    setenv("QT_QPA_PLATFORMTHEME", "gtk3", 1);
    return true;
}

bool startDesktopFromEnvironment() {
    const char* size = std::getenv("OVTEST_DESKTOP_FONT");
    if (!size || !*size) return false;
    // Static, so the display lasts to the end of the process; a second call ends the first display
    // when it assigns the new one.
    static std::unique_ptr<XDisplay> display;
    display = std::make_unique<XDisplay>();
    std::string problem = display->problem();
    if (display->running() && useDesktopFont(std::atoi(size), &problem)) return true;
    ADD_FAILURE() << "no desktop with a " << size << " pt font: " << problem;
    return false;
}

}  // namespace ovtest
