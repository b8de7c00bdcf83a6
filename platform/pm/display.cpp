// The display that the programs' windows go to.
//
// With an X display (DISPLAY) Qt's xcb platform shows them, also on a
// Wayland desktop through its X server, since only there can programs place
// their windows; then Wayland. With a Wayland display alone (WAYLAND_DISPLAY)
// Wayland. A Qt platform asked for in QT_QPA_PLATFORM is taken as it is (the
// tests ask for "offscreen").
//
// Without a display, or when none of them can be reached, a program has
// nowhere to show its windows: it says so on standard error, in one line
// that tells how to run it on a virtual display, and ends at once with
// status 1. It never runs on an invisible screen, where its boxes would
// wait for an answer that nobody can give.

#include <QApplication>
#include <QString>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os2appid.h"
#include "pm.h"

namespace os2pm {
namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The text as a shell reads it back as one word.
std::string shellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::string("@%+=:,./_-").find(c) == std::string::npos)
            plain = false;
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// This process's command line, ready to be typed again.
std::string commandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        if (!line.empty()) line += ' ';
        line += shellWord(all.substr(start, end - start));
        start = end + 1;
    }
    return line.empty() ? std::string(program_invocation_short_name) : line;
}

[[noreturn]] void endWithoutDisplay(const std::string& what) {
    std::string line = std::string(program_invocation_short_name) + ": " + what +
                       "; run it in a desktop session, or on a virtual display: xvfb-run -a " + commandLine() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

// Qt's messages while the platform starts are held back: a platform that
// cannot connect explains itself in several lines of its own. They are
// passed on when the platform started.
struct HeldMessage {
    QtMsgType type;
    std::string category, file, function;
    int line;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

void passOn() {
    for (const HeldMessage& m : heldMessages) {
        QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                   m.function.empty() ? nullptr : m.function.c_str(),
                                   m.category.empty() ? nullptr : m.category.c_str());
        previousHandler(m.type, context, m.text);
    }
    heldMessages.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The process ends after this message (a platform asked for that
        // cannot start): what led to it goes out first.
        passOn();
        previousHandler(type, context, text);
        return;
    }
    heldMessages.push_back(HeldMessage{type, context.category ? context.category : "", context.file ? context.file : "",
                                       context.function ? context.function : "", context.line, text});
}

}  // namespace

const std::string& applicationId() {
    static const std::string id = os2ApplicationId(program_invocation_short_name);
    return id;
}

std::string programName() {
    return applicationId().substr(applicationId().rfind('.') + 1);
}

void createApplication() {
    static int argc = 1;
    // The program's application id is its name to the desktop: X11 takes
    // the instance part of WM_CLASS from the first argument and the class
    // part from the application's name, Wayland the app id from the desktop
    // file name.
    const std::string& id = applicationId();
    static char name[128];
    std::snprintf(name, sizeof name, "%s", id.c_str());
    static char platformOption[] = "-platform";
    static char platform[64] = "";
    static char* argv[] = {name, nullptr, nullptr, nullptr};

    const char* display = variable("DISPLAY");
    const char* wayland = variable("WAYLAND_DISPLAY");
    const bool chosenHere = !variable("QT_QPA_PLATFORM");
    if (chosenHere) {
        if (!display && !wayland)
            endWithoutDisplay(
                "there is no display to show its windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        // Each falls back to offscreen, which is then refused below: xcb
        // alone aborts the process when it cannot connect.
        std::snprintf(platform, sizeof platform, "%s",
                      display ? (wayland ? "xcb;wayland;offscreen" : "xcb;offscreen") : "wayland;offscreen");
        // An option rather than QT_QPA_PLATFORM, which the programs' own
        // sessions would inherit as if someone had asked for it.
        argv[1] = platformOption;
        argv[2] = platform;
        argc = 3;
    }

    // A GTK platform theme starts GTK inside the program, whose own
    // accessibility bridge would show screen readers a second, empty
    // application of the program's name beside Qt's: it is kept off while
    // the theme starts (and the variable restored for the program's
    // sessions).
    const char* noBridge = std::getenv("NO_AT_BRIDGE");
    const std::string savedNoBridge = noBridge ? noBridge : "";
    setenv("NO_AT_BRIDGE", "1", 1);
    previousHandler = qInstallMessageHandler(holdMessage);
    new QApplication(argc, argv);
    qInstallMessageHandler(previousHandler);
    if (noBridge)
        setenv("NO_AT_BRIDGE", savedNoBridge.c_str(), 1);
    else
        unsetenv("NO_AT_BRIDGE");
    QCoreApplication::setApplicationName(QString::fromStdString(id));
    QGuiApplication::setDesktopFileName(QString::fromStdString(id));
    if (chosenHere && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::string names;
        if (display) names = std::string("DISPLAY=") + display;
        if (wayland) names += std::string(names.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
        endWithoutDisplay("cannot show its windows on the display (" + names + ")");
    }
    passOn();
}

}  // namespace os2pm
