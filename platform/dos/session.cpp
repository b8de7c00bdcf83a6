// Sessions: DosStartSession and the program look-up it shares with the
// command processor.
//
// A session is a process of its own process session (setsid), started
// through a double fork: the intermediate child exits at once and is reaped
// here, so the session is never this process's child and never becomes its
// zombie, and other children of the caller are left alone. A close-on-exec
// pipe tells whether the exec succeeded, so a program that cannot start is
// reported at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dos_internal.h"
#include "os2dostest.h"
#include "os2host.h"

extern char** environ;

using namespace os2dos;

namespace {

std::mutex observerMutex;
std::function<void(const STARTDATA&, ULONG)> sessionObserver;
std::atomic<ULONG> lastSessionId{0};

// Fields up to these OS/2 record offsets count when Length reaches them.
constexpr USHORT kLengthMinimum = 24;      // up to TermQ
constexpr USHORT kLengthEnvironment = 28;  // Environment
constexpr USHORT kLengthInherit = 30;      // InheritOpt
constexpr USHORT kLengthType = 32;         // SessionType

bool hasFolderOrDrive(const std::string& name) {
    if (name.size() >= 2 && name[1] == ':') return true;
    return name.find_first_of("\\/") != std::string::npos;
}

std::string lastComponent(const std::string& name) {
    auto cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = list.find(':', start);
        std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && folder[0] == '/') {
            std::string found = findProgramIn(folder, name);
            if (!found.empty()) return found;
        }
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// What the session's process is to run, or why it cannot.
struct Launch {
    APIRET error = NO_ERROR;
    std::vector<std::string> argv;
    bool text = false;
    std::string temporaryCopy;  // the command processor's copy it runs, if any
};

std::string commandProcessor(std::string* temporaryCopy);

Launch planLaunch(const STARTDATA& sd) {
    Launch launch;
    std::string name;
    if (sd.PgmName != nullptr) {
        for (const char* p = sd.PgmName; *p != '\0'; ++p) {
            if (*p != '"') name += *p;
        }
    }
    auto args = os2SplitArguments(sd.PgmInputs != nullptr ? reinterpret_cast<const char*>(sd.PgmInputs) : "");
    bool script = endsWithCaseless(name, ".cmd") || endsWithCaseless(name, ".bat");
    if (name.empty() || equalsCaseless(lastComponent(name), "cmd.exe") || script) {
        // The script goes by its full OS/2 name, so the command processor
        // finds it from whatever folder it starts in.
        Resolved r;
        if (script) {
            r = resolve(name.c_str(), LastName::Find);
            if (r.error != NO_ERROR || !r.exists) {
                launch.error = r.error != NO_ERROR ? r.error : r.notFound();
                return launch;
            }
        }
        std::string processor = commandProcessor(&launch.temporaryCopy);
        if (processor.empty()) {
            launch.error = ERROR_FILE_NOT_FOUND;
            return launch;
        }
        launch.argv.push_back(processor);
        if (script) {
            launch.argv.push_back("/C");
            launch.argv.push_back(r.os2Name());
        }
        launch.text = true;
    } else {
        std::string program = os2FindProgram(name.c_str());
        if (program.empty()) {
            if (!hasFolderOrDrive(name)) {
                launch.error = ERROR_FILE_NOT_FOUND;
                return launch;
            }
            Resolved r = resolve(name.c_str(), LastName::Find);
            launch.error = r.error != NO_ERROR ? r.error : !r.exists ? r.notFound() : ERROR_ACCESS_DENIED;
            return launch;
        }
        launch.argv.push_back(program);
        launch.text = sd.Length >= kLengthType && (sd.SessionType == 1 || sd.SessionType == 2);
    }
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    return launch;
}

std::vector<std::string> sessionEnvironment(const STARTDATA& sd, const std::string& curDir,
                                            const std::string& temporaryCopy) {
    std::vector<std::string> env;
    if (sd.Length >= kLengthEnvironment && sd.Environment != nullptr) {
        for (const char* p = reinterpret_cast<const char*>(sd.Environment); *p != '\0'; p += std::strlen(p) + 1) {
            env.emplace_back(p);
        }
    } else {
        for (char** p = environ; *p != nullptr; ++p)
            env.emplace_back(*p);
    }
    std::string prefix = std::string(kCurDirVariable) + "=";
    std::string copyPrefix = std::string(kCommandCopyVariable) + "=";
    std::erase_if(env, [&](const std::string& entry) {
        return entry.compare(0, prefix.size(), prefix) == 0 || entry.compare(0, copyPrefix.size(), copyPrefix) == 0;
    });
    env.push_back(prefix + curDir);
    // A temporary copy of the command processor removes itself once it runs.
    if (!temporaryCopy.empty()) env.push_back(copyPrefix + temporaryCopy);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// What the two children tell the caller through the pipe.
struct Report {
    int kind;
    int value;
};
constexpr int kReportPid = 1;
constexpr int kReportError = 2;

void report(int fd, int kind, int value) {
    Report r{kind, value};
    ssize_t ignored = write(fd, &r, sizeof r);
    (void)ignored;
}

// Only async-signal-safe calls from here to the exec: the caller may have
// threads.
[[noreturn]] void runSession(int reportFd, int input, const char* folder, char** argv, char** envp) {
    setsid();
    pid_t pid = fork();
    if (pid < 0) {
        report(reportFd, kReportError, errno);
        _exit(1);
    }
    if (pid > 0) {
        report(reportFd, kReportPid, pid);
        _exit(0);
    }
    if (folder != nullptr && chdir(folder) != 0) {
        report(reportFd, kReportError, errno);
        _exit(127);
    }
    if (input >= 0) dup2(input, STDIN_FILENO);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The caller's other descriptors (windows, sound, files) stay behind.
    if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
        long max = sysconf(_SC_OPEN_MAX);
        if (max < 0 || max > 65536) max = 65536;
        for (int fd = 3; fd < max; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    execve(argv[0], argv, envp);
    report(reportFd, kReportError, errno);
    _exit(127);
}

APIRET startSession(const STARTDATA& sd, const Launch& launch, pid_t* started);

APIRET startSession(const STARTDATA& sd, pid_t* started) {
    if (sd.Length < kLengthMinimum) return ERROR_INVALID_PARAMETER;
    Launch launch = planLaunch(sd);
    if (launch.error != NO_ERROR) return launch.error;
    APIRET rc = startSession(sd, launch, started);
    // A copy that no command processor runs would stay behind.
    if (rc != NO_ERROR && !launch.temporaryCopy.empty()) unlink(launch.temporaryCopy.c_str());
    return rc;
}

APIRET startSession(const STARTDATA& sd, const Launch& plan, pid_t* started) {
    Launch launch = plan;

    bool inherit = sd.Length >= kLengthInherit && sd.InheritOpt == SSF_INHERTOPT_PARENT;
    std::string folder;
    std::string curDir = os2CurrentDirName();
    if (!inherit) {
        folder = driveRoot(3);
        curDir = "C:\\";
    }

    bool terminal = false;
    const char* display = std::getenv("DISPLAY");
    if (launch.text && sd.FgBg == SSF_FGBG_FORE && display != nullptr && display[0] != '\0') {
        std::string emulator = findInPath("x-terminal-emulator");
        if (emulator.empty()) emulator = findInPath("xterm");
        if (!emulator.empty()) {
            std::string title = sd.PgmTitle != nullptr && sd.PgmTitle[0] != '\0' ? sd.PgmTitle
                                : sd.PgmName != nullptr && sd.PgmName[0] != '\0' ? sd.PgmName
                                                                                 : "CMD.EXE";
            launch.argv.insert(launch.argv.begin(), {emulator, "-T", title, "-e"});
            terminal = true;
        }
    }

    auto env = sessionEnvironment(sd, curDir, launch.temporaryCopy);
    auto argv = pointers(launch.argv);
    auto envp = pointers(env);
    int input = -1;
    if (!terminal) {
        input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (input < 0) return errorFromErrno(errno);
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        int err = errno;
        if (input >= 0) close(input);
        return errorFromErrno(err);
    }
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        runSession(pipeFds[1], input, folder.empty() ? nullptr : folder.c_str(), argv.data(), envp.data());
    }
    int forkErrno = errno;
    close(pipeFds[1]);
    if (input >= 0) close(input);
    if (child < 0) {
        close(pipeFds[0]);
        return errorFromErrno(forkErrno);
    }
    // The intermediate child ends at once; reaping it leaves no zombie.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    APIRET rc = NO_ERROR;
    Report r;
    for (;;) {
        ssize_t n = read(pipeFds[0], &r, sizeof r);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof r)) break;
        if (r.kind == kReportPid) *started = r.value;
        if (r.kind == kReportError && rc == NO_ERROR) rc = errorFromErrno(r.value);
    }
    close(pipeFds[0]);
    if (rc == NO_ERROR && *started == 0) rc = ERROR_GEN_FAILURE;
    return rc;
}

}  // namespace

std::vector<std::string> os2SplitArguments(PCSZ line) {
    std::vector<std::string> args;
    if (line == nullptr) return args;
    std::string arg;
    bool inArg = false;
    bool quoted = false;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += *p;
            inArg = true;
        }
    }
    if (inArg) args.push_back(arg);
    return args;
}

std::string os2FindProgram(PCSZ name) {
    if (name == nullptr || name[0] == '\0') return {};
    Resolved r = resolve(name, LastName::Find);
    if (r.error == NO_ERROR && r.exists) {
        struct stat st;
        if (stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0) return r.host;
    }
    if (hasFolderOrDrive(name)) return {};
    return findInPath(name);
}

namespace {

// The command processor beside this program, held open from the start. The
// uninstallation deletes the program folder's files, the command processor
// among them, before it starts the removal script under that very command
// processor; the open descriptor keeps the program's bytes reachable.
int openCommandProcessorBesideProgram() {
    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return -1;
    exe[length] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash == nullptr) return -1;
    std::strcpy(slash + 1, "os2cmd");
    if (access(exe, X_OK) != 0) return -1;
    return open(exe, O_RDONLY | O_CLOEXEC);
}

const int keptCommandProcessor = openCommandProcessorBesideProgram();

// A fresh copy of the held command processor in the user's runtime folder
// (or /tmp), or an empty text when there is none.
std::string copyOfKeptCommandProcessor() {
    if (keptCommandProcessor < 0) return {};
    std::string path = os2host::runtimeFolder() + "/os2cmd.XXXXXX";
    int out = mkstemp(path.data());
    if (out < 0) return {};
    struct stat st {};
    bool copied = os2host::copyDescriptor(keptCommandProcessor, 0, out, nullptr) && fstat(out, &st) == 0;
    off_t offset = st.st_size;
    copied = copied && offset > 0 && fchmod(out, 0700) == 0;
    if (close(out) != 0 || !copied) {
        unlink(path.c_str());
        return {};
    }
    return path;
}

// The command processor; *temporaryCopy names it when it is a fresh copy of
// the kept one, which its caller must see removed.
std::string commandProcessor(std::string* temporaryCopy) {
    temporaryCopy->clear();
    std::string beside = findProgramIn(ownProgramFolder(), "os2cmd");
    if (!beside.empty()) return beside;
    std::string inPath = findInPath("os2cmd");
    if (!inPath.empty()) return inPath;
    *temporaryCopy = copyOfKeptCommandProcessor();
    return *temporaryCopy;
}

}  // namespace

std::string os2CommandProcessor() {
    std::string temporaryCopy;
    return commandProcessor(&temporaryCopy);
}

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PULONG ppid) {
    if (psd == nullptr) return ERROR_INVALID_PARAMETER;
    pid_t started = 0;
    APIRET rc = startSession(*psd, &started);
    if (rc == NO_ERROR) {
        if (pidSession != nullptr) *pidSession = ++lastSessionId;
        if (ppid != nullptr) *ppid = static_cast<ULONG>(started);
    }
    std::function<void(const STARTDATA&, ULONG)> observer;
    {
        std::lock_guard<std::mutex> lock(observerMutex);
        observer = sessionObserver;
    }
    if (observer) observer(*psd, rc);
    return rc;
}

void os2SetSessionObserver(std::function<void(const STARTDATA& request, ULONG rc)> observer) {
    std::lock_guard<std::mutex> lock(observerMutex);
    sessionObserver = std::move(observer);
}
