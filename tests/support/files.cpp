// Files, and programs run from tests.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "ovtest.h"

namespace ovtest {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode) {
    fs::path file(path);
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        // Each by its own name: a symbolic link is named as itself, not as
        // the file it leads to.
        if (!entry.is_directory()) names.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

void expectValidDesktopEntry(const std::string& path) {
    std::string output;
    EXPECT_EQ(runShell("desktop-file-validate " + shellQuote(path), &output), 0) << path << "\n" << output;
    EXPECT_EQ(output, "") << path;
}

namespace {

// Starts the program in a child process: standard input from inPath (or
// /dev/null), output and error into their files (error into the output file
// with errorsToOutput), the options' folder, limits and variables; in a
// process group of its own with newGroup. Gives the child's process id.
pid_t startChild(const std::vector<std::string>& argv, const char* inPath, const std::string& outPath,
                 const std::string& errPath, const RunOptions& options, bool newGroup) {
    // Everything the child needs is made before the fork: a child of a
    // program with threads must not allocate.
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (std::string& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (newGroup) setsid();
        if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(120);
        const int in = open(inPath != nullptr ? inPath : "/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = options.errorsToOutput ? out : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (options.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        signal(SIGXFSZ, options.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
        for (const auto& [name, value] : options.setEnv)
            setenv(name.c_str(), value.c_str(), 1);
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    if (argv.empty()) return result;
    // Output goes through files, so a program that writes much never blocks
    // on a pipe nobody reads yet. They lie in the runtime folder, the test's
    // own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = std::string(runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp") + "/run-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return result;
    const std::string outPath = folder + "/out", errPath = folder + "/err", inPath = folder + "/in";
    if (options.input != nullptr) writeFile(inPath, options.input);

    const pid_t pid =
        startChild(argv, options.input != nullptr ? inPath.c_str() : nullptr, outPath, errPath, options, false);
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.maxResidentKiB = usage.ru_maxrss;
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

pid_t startProgram(const std::vector<std::string>& argv, const std::string& outPath, const RunOptions& options,
                   bool newGroup) {
    if (argv.empty()) return -1;
    return startChild(argv, nullptr, outPath, outPath + ".err", options, newGroup);
}

void endProgram(pid_t pid, bool group) {
    if (pid <= 0) return;
    kill(group ? -pid : pid, SIGTERM);
    int status = 0;
    if (!waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000)) {
        kill(group ? -pid : pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (group) kill(-pid, SIGKILL);  // what is left of the group
}

void expectEndsWithoutDisplay(const std::string& program, const std::string& name) {
    // An X display number that no server holds, as xvfb-run -a looks for one.
    int unused = 990;
    while (unused > 900 && (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused)) ||
                            fs::exists("/tmp/.X" + std::to_string(unused) + "-lock")))
        --unused;
    const std::string x = ":" + std::to_string(unused);
    struct Case {
        std::vector<std::string> variables;  // set for the program; the others are unset
        std::string said;                    // what the line names
    } cases[] = {
        {{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"DISPLAY=" + x}, "(DISPLAY=" + x + ")"},
        {{"WAYLAND_DISPLAY=no-such-wayland-display"}, "(WAYLAND_DISPLAY=no-such-wayland-display)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", qtPlatformVariable};
        argv.insert(argv.end(), c.variables.begin(), c.variables.end());
        argv.insert(argv.end(), {"timeout", "60", program, "people.ov"});
        const RunResult r = runProgram(argv);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind(name + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("xvfb-run -a " + program + " people.ov\n"), std::string::npos) << r.err;
    }
}

int runShell(const std::string& command, std::string* output, bool errorsToo) {
    std::FILE* pipe = popen((errorsToo ? command + " 2>&1" : command).c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    std::string text;
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool haveProgram(const std::string& name) {
    return runShell("command -v " + shellQuote(name)) == 0;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

}  // namespace ovtest
