// A desktop session's services of a test's own: a session bus, and a real
// notification server on it (dunst or notification-daemon, both from
// Debian) drawing on the test's X display (ovtest_x11.h), with every call
// made to it read back from the bus by dbus-monitor. They need the
// test-only packages (scripts/deps.sh --test). Whatever is started here
// ends with the object, and with the process that started it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ovtest {

// A session bus of the test's own (dbus-daemon), in the test's runtime
// folder. Nothing on it is started on demand unless the test gives a folder
// of service files. DBUS_SESSION_BUS_ADDRESS points at it, for this process
// and the programs it starts, until the object goes.
class SessionBus {
  public:
    // serviceFolder: D-Bus service files the bus may start services from;
    // empty for none.
    explicit SessionBus(const std::string& serviceFolder = {});
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool running() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::string& address() const { return address_; }

  private:
    std::string folder_, address_, problem_;
    pid_t daemon_ = -1;
    bool hadAddress_ = false;
    std::string savedAddress_;
};

// One Notify call as it went over the bus.
struct NotifyCall {
    std::string appName;
    unsigned replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;  // key, label, key, label, ...
    std::vector<std::string> hints;    // the hints' names
    int timeout = 0;
};

// A notification server on the running session bus and X display, and a
// recorder of the calls made to it.
class NotificationServer {
  public:
    enum class Kind { Dunst, NotificationDaemon };
    explicit NotificationServer(Kind kind);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    bool running() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const char* name() const;

    // The Notify calls made so far, oldest first.
    std::vector<NotifyCall> calls() const;
    // Waits until at least count calls were made (false after timeoutMs).
    bool waitForCalls(std::size_t count, int timeoutMs = 20000) const;
    // How many notifications the server shows now (dunst only; -1 else).
    int shown() const;
    // Chooses the action of the notification on top, as a user does: a click
    // on notification-daemon's bubble, dunst's "do action" command.
    bool chooseAction() const;
    // Closes the notifications shown, as a user does: a click on the close
    // button of each of notification-daemon's bubbles, dunst's "close all"
    // command.
    bool closeAll() const;
    // Ends the server: its name leaves the bus.
    void end();

  private:
    Kind kind_;
    std::string folder_, problem_;
    pid_t server_ = -1, monitor_ = -1;
};

}  // namespace ovtest
