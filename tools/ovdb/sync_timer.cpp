// `ovdb sync ... --every INTERVAL`: a systemd user service that runs the
// sync and a timer that starts it a minute after login and then every
// INTERVAL. The units go into ${XDG_CONFIG_HOME:-~/.config}/systemd/user;
// the timer is enabled as `systemctl --user enable` does it (a link in
// timers.target.wants), so it runs from the next login even when no
// systemd of the user's runs now, and started at once when one does.
//
// The service's command line holds the database, the source and the
// options as written in systemd's own syntax: each argument in double
// quotes, with \\ and \" escaped and % and $ doubled (the program's $ not:
// its name takes no variables), so no specifier or variable is expanded in
// them. A password never goes into a unit: a timer
// takes it from ~/.netrc or from the --password-command it was given.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os2cp437.h"
#include "os2host.h"
#include "os2wps.h"
#include "sync.h"

extern char** environ;

namespace ovdb {
namespace {

const char unitPrefix[] = "ovdb-sync-";

std::string unitFolder() {
    return os2host::configHome() + "/systemd/user";
}

// An argument of ExecStart, quoted; false when a unit cannot hold it. The
// program's own name takes no variables, and systemd refuses one with a
// quote or a backslash.
bool unitArgument(const std::string& text, bool program, std::string* out, std::string* error) {
    if (!os2cp437::isValidUtf8(text.data(), text.size())) {
        *error = escapeText(text) + ": not UTF-8 text, which a systemd unit cannot hold";
        return false;
    }
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            *error = escapeText(text) + ": a control character, which a systemd unit cannot hold";
            return false;
        }
        if (program && (c == '\\' || c == '"' || c == '\'')) {
            *error = escapeText(text) + ": systemd runs no program whose name holds a quote or a backslash";
            return false;
        }
        if (c == '\\' || c == '"') quoted += '\\';
        if (c == '%' || (c == '$' && !program)) quoted += static_cast<char>(c);
        quoted += static_cast<char>(c);
    }
    *out += quoted + "\"";
    return true;
}

// Text for a unit's Description: specifiers doubled, control characters
// shown escaped.
std::string unitText(const std::string& text) {
    std::string out;
    for (char c : escapeText(text)) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// Runs systemctl --user with the arguments; false with its first line of
// complaint (or why it could not run) in *problem.
bool systemctl(const std::vector<std::string>& arguments, std::string* problem) {
    std::vector<std::string> words = {"systemctl", "--user"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[1024];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (output.size() < 4096) output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0) {
        *problem = std::string("cannot run systemctl: ") + std::strerror(spawned);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *problem = "systemctl --user " + arguments.front() + ": " + escapeText(output.substr(0, output.find('\n')));
    return false;
}

std::string databaseKey(const std::string& database) {
    return std::string(unitPrefix) + os2host::nameDigest(database).substr(0, 8) + "-";
}

}  // namespace

bool isSyncInterval(const std::string& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 6 || text[0] == '0') return false;
    const std::string unit = text.substr(digits);
    return unit == "min" || unit == "h" || unit == "d";
}

std::string syncTimerName(const std::string& database, const std::string& source) {
    return databaseKey(database) + os2host::nameDigest(source).substr(0, 8);
}

bool writeSyncTimer(const std::string& program, const std::string& database, const std::string& source,
                    const std::vector<std::string>& options, const std::string& interval, std::string* unit,
                    std::string* notes, std::string* error) {
    if (!isSyncInterval(interval)) {
        *error = "'" + escapeText(interval) + "' is not a time span such as 30min, 1h or 1d";
        return false;
    }
    std::string command;
    std::vector<std::string> words = {program, "sync", database, source};
    words.insert(words.end(), options.begin(), options.end());
    for (const std::string& word : words) {
        if (!command.empty()) command += ' ';
        if (!unitArgument(word, command.empty(), &command, error)) return false;
    }
    const std::string name = syncTimerName(database, source);
    const std::string what = unitText(database) + " from " + unitText(source);
    const std::string head =
        "# Written by ovdb sync --every; 'ovdb sync FILE SOURCE --every off' removes it.\n"
        "[Unit]\n";
    const std::string service = head + "Description=Birthdays of " + what +
                                " (ovdb sync)\n"
                                "Documentation=man:ovdb(1)\n"
                                "\n"
                                "[Service]\n"
                                "Type=oneshot\n"
                                "ExecStart=" +
                                command + "\n";
    const std::string timer = head + "Description=Birthdays of " + what + " every " + interval +
                              " (ovdb sync)\n"
                              "Documentation=man:ovdb(1)\n"
                              "\n"
                              "[Timer]\n"
                              "OnStartupSec=1min\n"
                              "OnUnitActiveSec=" +
                              interval +
                              "\n"
                              "\n"
                              "[Install]\n"
                              "WantedBy=timers.target\n";
    const std::string folder = unitFolder();
    const std::string wants = folder + "/timers.target.wants";
    std::error_code ec;
    std::filesystem::create_directories(wants, ec);
    if (ec) {
        *error = wants + ": cannot make the folder: " + ec.message();
        return false;
    }
    for (const auto& [file, text] :
         {std::pair{folder + "/" + name + ".service", service}, std::pair{folder + "/" + name + ".timer", timer}}) {
        if (!os2host::replaceFile(file, text, os2host::ReplaceOptions{}, error)) {
            *error = file + ": " + *error;
            return false;
        }
    }
    const std::string link = wants + "/" + name + ".timer";
    ::unlink(link.c_str());
    if (::symlink(("../" + name + ".timer").c_str(), link.c_str()) != 0) {
        *error = link + ": cannot link the timer: " + std::strerror(errno);
        return false;
    }
    *unit = name;
    std::string problem;
    if (!systemctl({"daemon-reload"}, &problem) || !systemctl({"restart", name + ".timer"}, &problem)) {
        *notes = "systemd was not told (" + problem + "); the timer starts at your next login, or now with: " +
                 "systemctl --user daemon-reload && systemctl --user start " + name + ".timer";
    }
    return true;
}

bool removeSyncTimers(const std::string& database, const std::string& source, std::vector<std::string>* removed,
                      std::string* notes, std::string* error) {
    const std::string prefix = source.empty() ? databaseKey(database) : syncTimerName(database, source);
    const std::string folder = unitFolder();
    std::error_code ec;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const std::string ending = ".timer";
        if (file.compare(0, prefix.size(), prefix) == 0 && file.size() > ending.size() &&
            file.compare(file.size() - ending.size(), ending.size(), ending) == 0) {
            names.push_back(file.substr(0, file.size() - ending.size()));
        }
    }
    std::string problem;
    for (const std::string& name : names) {
        systemctl({"stop", name + ".timer"}, &problem);
        for (const std::string& file : {folder + "/timers.target.wants/" + name + ".timer",
                                        folder + "/" + name + ".timer", folder + "/" + name + ".service"}) {
            if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
                *error = file + ": cannot remove: " + std::strerror(errno);
                return false;
            }
        }
        removed->push_back(name);
    }
    if (!names.empty() && !systemctl({"daemon-reload"}, &problem))
        *notes = "systemd was not told (" + problem + "); it forgets the timer at your next login";
    return true;
}

}  // namespace ovdb
