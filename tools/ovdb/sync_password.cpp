// Passwords for ovdb sync: from a command of the user's (a password
// manager, the desktop keyring's secret-tool) or asked on the terminal.
// ovdb never stores one, never passes one on a command line and overwrites
// its copies when it is done with them.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "sync.h"

extern char** environ;

namespace ovdb {
namespace {

// What a password command may print: far more than any password.
const size_t OUTPUT_LIMIT = 64 * 1024;

// The terminal's settings while echo is off, given back when a signal ends
// the program during the question.
int terminalFd = -1;
struct termios savedTerminal;

void restoreTerminal(int signal) {
    if (terminalFd >= 0) ::tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void wipeSecret(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

bool runPasswordCommand(const std::string& command, std::string* password, std::string* error) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::string("cannot run the password command: ") + std::strerror(errno);
        return false;
    }
    // Its standard input and error stay the terminal's, so that it can ask
    // for a passphrase itself.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        *error = std::string("cannot run the password command: ") + std::strerror(spawned);
        return false;
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < OUTPUT_LIMIT) output.append(buffer, static_cast<size_t>(n));
    }
    std::memset(buffer, 0, sizeof buffer);
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const size_t end = output.find_first_of("\r\n");
    std::string line = output.substr(0, end);
    wipeSecret(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        wipeSecret(line);
        *error = WIFEXITED(status)
                     ? "the password command failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                     : "the password command was ended by signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    if (line.empty()) {
        *error = "the password command printed no password";
        return false;
    }
    *password = std::move(line);
    return true;
}

bool askOnTerminal(const std::string& prompt, bool echo, std::string* answer) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct termios settings {};
    const bool isTerminal = ::tcgetattr(fd, &settings) == 0;
    if (!isTerminal) {
        ::close(fd);
        return false;
    }
    struct sigaction restore {
    }, oldInt{}, oldTerm{}, oldHup{};
    if (!echo) {
        savedTerminal = settings;
        terminalFd = fd;
        restore.sa_handler = restoreTerminal;
        ::sigaction(SIGINT, &restore, &oldInt);
        ::sigaction(SIGTERM, &restore, &oldTerm);
        ::sigaction(SIGHUP, &restore, &oldHup);
        struct termios quiet = settings;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    // The question comes once echo is off: an answer typed as soon as it
    // shows is neither echoed nor flushed away.
    ssize_t ignored = ::write(fd, prompt.data(), prompt.size());
    std::string line;
    line.reserve(1024);  // no copies of a part of the answer left behind as it grows
    char c = 0;
    bool ended = false;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c != '\r') line += c;
    }
    c = 0;
    if (!echo) {
        ::tcsetattr(fd, TCSAFLUSH, &settings);
        terminalFd = -1;
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGTERM, &oldTerm, nullptr);
        ::sigaction(SIGHUP, &oldHup, nullptr);
    }
    (void)ignored;
    ::close(fd);
    if (!ended && line.empty()) return false;
    *answer = std::move(line);
    return true;
}

}  // namespace ovdb
