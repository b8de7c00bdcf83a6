// A session bus and a notification server of a test's own, and the Notify
// calls read back from dbus-monitor's account of the bus.

#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "ovtest.h"
#include "ovtest_session.h"

namespace ovtest {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the trailing XXXXXX in pattern's own buffer, so pattern then names the folder
// it made; it returns empty on failure. Without an absolute XDG_RUNTIME_DIR the folder goes under
// /tmp.
std::string makeFolder(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string pattern = std::string(runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp") + "/" + name;
    pattern += "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::string firstLine(const std::string& text) {
    // With no line break, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\n'));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of a quoted value that starts on lines[i] after `prefix"`; a
// text with line breaks goes on over the following lines up to the one that
// ends with the closing quote. Leaves i on the last line of the value.
std::string quoted(const std::vector<std::string>& lines, std::size_t& i, std::size_t start) {
    // start is the index just after the opening quote. An empty value `   string ""` gives `"`
    // here, which already ends with a quote, and becomes empty. A value split over lines is joined
    // with "\n" until a line ends with a quote or the lines run out.
    std::string value = lines[i].substr(start);
    while (!(value.size() >= 1 && value.back() == '"') && i + 1 < lines.size())
        value += "\n" + lines[++i];
    if (!value.empty() && value.back() == '"') value.pop_back();
    return value;
}

bool startsWith(const std::string& text, const std::string& start) {
    // rfind from position 0 can only match at position 0, so this tests only the start.
    return text.rfind(start, 0) == 0;
}

// The Notify calls in dbus-monitor's text. Its arguments are printed one a
// line, three blanks in; what an array holds is indented further, and the
// array ends with "   ]".
std::vector<NotifyCall> parseCalls(const std::string& text) {
    // Each "method call" line for Notify starts one call, and its arguments are the following
    // lines indented by exactly three blanks. Strings are placed by their position: 0 app name, 2
    // icon, 3 summary, 4 body. The uint32 and int32 lines are placed by their type instead.
    const std::vector<std::string> lines = linesOf(text);
    std::vector<NotifyCall> calls;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!startsWith(lines[i], "method call") || lines[i].find("member=Notify") == std::string::npos) continue;
        NotifyCall call;
        int argument = 0;
        while (i + 1 < lines.size() && startsWith(lines[i + 1], "   ") && lines[i + 1][3] != ' ') {
            ++i;
            const std::string& line = lines[i];
            if (startsWith(line, "   string \"")) {
                const std::string value = quoted(lines, i, 11);
                if (argument == 0) call.appName = value;
                if (argument == 2) call.icon = value;
                if (argument == 3) call.summary = value;
                if (argument == 4) call.body = value;
            } else if (startsWith(line, "   uint32 ")) {
                call.replacesId = static_cast<unsigned>(std::stoul(line.substr(10)));
            } else if (startsWith(line, "   int32 ")) {
                call.timeout = std::stoi(line.substr(9));
            } else if (startsWith(line, "   array [")) {
                // Reads the array up to its closing "   ]" line and leaves i there, so the outer
                // loop goes on after it. For argument 5, each string is taken in order, keeping
                // the key, label, key, label layout. For argument 6, only the first string of each
                // dict entry, the hint's name, is taken; the value lines are passed over.
                for (++i; i < lines.size() && lines[i] != "   ]"; ++i) {
                    if (argument == 5 && startsWith(lines[i], "      string \""))
                        call.actions.push_back(quoted(lines, i, 14));
                    if (argument == 6 && lines[i] == "      dict entry(" && i + 1 < lines.size() &&
                        startsWith(lines[i + 1], "         string \""))
                        call.hints.push_back(quoted(lines, ++i, 17));
                }
            }
            // Every argument line, of whatever type, advances the position, so the positions of
            // later strings stay right.
            ++argument;
        }
        calls.push_back(call);
    }
    return calls;
}

}  // namespace

SessionBus::SessionBus(const std::string& serviceFolder) {
    // The previous address is saved first, so the destructor can put it back even when the start
    // fails later on.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        hadAddress_ = true;
        savedAddress_ = address;
    }
    if (!haveProgram("dbus-daemon")) {
        problem_ = "dbus-daemon is not installed (scripts/deps.sh --test installs it)";
        return;
    }
    folder_ = makeFolder("session-bus");
    if (folder_.empty()) {
        problem_ = "cannot make a folder for the session bus";
        return;
    }
    // Anyone of this user may do anything on it, watching included.
    std::string config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" +
        folder_ + "</listen>\n  <auth>EXTERNAL</auth>\n";
    // Without a servicedir the bus has nowhere to start services from, so nothing is started on
    // demand.
    if (!serviceFolder.empty()) config += "  <servicedir>" + serviceFolder + "</servicedir>\n";
    // The eavesdrop permissions let dbus-monitor see Notify calls addressed to other connections.
    config +=
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    writeFile(folder_ + "/bus.conf", config);
    // --print-address=1 writes the address to standard output, which goes to folder_/address, and
    // errors go to address.err.
    daemon_ = startProgram({"dbus-daemon", "--config-file=" + folder_ + "/bus.conf", "--nofork", "--print-address=1"},
                           folder_ + "/address", {}, true);
    // The address counts as complete only once its line has ended.
    if (!waitFor([&] { return readFile(folder_ + "/address").find('\n') != std::string::npos; }, 15000)) {
        problem_ = "the session bus did not start: " + readFile(folder_ + "/address.err");
        return;
    }
    address_ = firstLine(readFile(folder_ + "/address"));
    // Set only after the bus has started; on failure the environment keeps whatever address was
    // there before.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus() {
    endProgram(daemon_, true);
    // The variable is put back as it was before: the saved value is restored, or the variable is
    // removed when there was none.
    if (hadAddress_)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

NotificationServer::NotificationServer(Kind kind) : kind_(kind) {
    const char* program = kind == Kind::Dunst ? "dunst" : "/usr/lib/notification-daemon/notification-daemon";
    // A program is accepted when it is found on PATH or at the given absolute path, as
    // notification-daemon's path is given.
    if (!haveProgram(program) && !fs::exists(program)) {
        problem_ = std::string(program) + " is not installed (scripts/deps.sh --test installs it)";
        return;
    }
    if (!haveProgram("dbus-monitor")) {
        problem_ = "dbus-monitor is not installed (scripts/deps.sh --test installs it)";
        return;
    }
    folder_ = makeFolder("notification-server");
    if (folder_.empty()) {
        problem_ = "cannot make a folder for the notification server";
        return;
    }
    // Every call to the server, as the bus saw it.
    monitor_ = startProgram(
        {"dbus-monitor", "--session", "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"},
        folder_ + "/calls", {}, true);
    // Any output in the calls file is taken as the sign that dbus-monitor has connected.
    if (!waitFor([&] { return !readFile(folder_ + "/calls").empty(); }, 15000)) {
        problem_ = "dbus-monitor did not start: " + readFile(folder_ + "/calls.err");
        return;
    }
    // dunst reads no configuration of the user's: the test's home has none.
    server_ = startProgram({program}, folder_ + "/server.log", {}, true);
    int status = -1;
    // The name has an owner only once the server has registered on the bus; it is asked again
    // every 50 ms for up to 15000 ms.
    if (!waitFor(
            [&] {
                status = runShell(
                    "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                    "org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications "
                    ">/dev/null 2>&1");
                return status == 0;
            },
            15000, 50))
        problem_ = std::string(name()) + " did not take the name: " + readFile(folder_ + "/server.log.err");
}

// The server is ended before the monitor, and the folder holding both processes' files is removed
// last.
NotificationServer::~NotificationServer() {
    end();
    endProgram(monitor_, true);
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

const char* NotificationServer::name() const {
    return kind_ == Kind::Dunst ? "dunst" : "notification-daemon";
}

std::vector<NotifyCall> NotificationServer::calls() const {
    // The whole file is read and parsed again on every call, so the result grows as new calls are
    // written.
    return parseCalls(readFile(folder_ + "/calls"));
}

bool NotificationServer::waitForCalls(std::size_t count, int timeoutMs) const {
    // Polls every 50 ms, parsing the file again each time.
    return waitFor([&] { return calls().size() >= count; }, timeoutMs, 50);
}

int NotificationServer::shown() const {
    if (kind_ != Kind::Dunst) return -1;
    std::string out;
    // Returns -1 when dunstctl fails; otherwise atoi reads the count at the start of its output.
    if (runShell("dunstctl count displayed", &out, false) != 0) return -1;
    return std::atoi(out.c_str());
}

bool NotificationServer::chooseAction() const {
    if (kind_ == Kind::Dunst) return runShell("dunstctl action 0") == 0;
    // notification-daemon: a click on the bubble. Its window is the
    // server's newest one that is viewable.
    std::string windows;
    // xdotool prints one window id per line; its exit status is ignored, so finding no window
    // gives empty output and returns false.
    runShell("xdotool search --onlyvisible --pid " + std::to_string(server_) + " 2>/dev/null", &windows, false);
    std::vector<std::string> found = linesOf(windows);
    if (found.empty()) return false;
    // The pointer then leaves it: a bubble under the pointer does not expire.
    return runShell("xdotool mousemove --window " + found.back() + " 40 30 click 1 mousemove 0 1000") == 0;
}

bool NotificationServer::closeAll() const {
    if (kind_ == Kind::Dunst) return runShell("dunstctl close-all") == 0;
    // The close button sits in the bubble's top right corner.
    std::string windows;
    runShell("xdotool search --onlyvisible --pid " + std::to_string(server_) + " 2>/dev/null", &windows, false);
    bool closed = false;
    for (const std::string& window : linesOf(windows)) {
        std::string geometry;
        runShell("xdotool getwindowgeometry --shell " + window, &geometry, false);
        std::size_t at = geometry.find("WIDTH=");
        if (at == std::string::npos) continue;
        const int width = std::atoi(geometry.c_str() + at + 6);
        // The x position is counted from the window's width, so it follows bubbles of any size.
        // Because `|| closed` comes after the call, every window is clicked even once one click
        // has succeeded.
        closed = runShell("xdotool mousemove --window " + window + " " + std::to_string(width - 22) +
                          " 26 click 1 mousemove 0 1000") == 0 ||
                 closed;
    }
    return closed;
}

void NotificationServer::end() {
    endProgram(server_, true);
    // Reset so that a second call, such as the destructor's, passes -1 rather than the ended
    // process.
    server_ = -1;
}

}  // namespace ovtest
