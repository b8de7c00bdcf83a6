// Helper programs of the desktop (update-mime-database, gio, ...), run
// quietly and waited for a bounded time.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "os2host.h"

extern char** environ;

namespace os2host {

// The child is looked up on PATH, with stdin, stdout and stderr on /dev/null, and is polled every
// 2 ms. The result is its exit status, or -1 when it could not start, died from a signal, was
// lost, or ran past timeoutMs.
int runQuiet(const std::vector<std::string>& argv, int timeoutMs) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;

    const struct timespec step = {0, 2000000};
    // Time is counted from the sleeps alone, so the real wait can run longer than timeoutMs; a
    // timeout of 0 or less checks once and then kills.
    for (int waited = 0;; waited += 2) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Reaped elsewhere (SIGCHLD ignored): finished, status unknown.
        if (done < 0 && errno != EINTR) return -1;
        if (waited >= timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::nanosleep(&step, nullptr);
    }
}

}  // namespace os2host
