// The command processor: commands, scripts and what they do.

#include <iconv.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os2cp437.h"
#include "os2dos.h"
#include "os2host.h"
#include "processor.h"

extern char** environ;

namespace os2cmd {
namespace {

constexpr int kMaxScriptDepth = 16;

bool echoOn = true;
int scriptDepth = 0;
// ERRORLEVEL: the result of the last program, script or command that acts
// on files, folders or drives (0 done, 1 failed).
int errorLevel = 0;
bool exitSeen = false;
int exitValue = 0;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool endsWithCaseless(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() > n && upper(s.substr(s.size() - n)) == upper(tail);
}

std::string withoutQuotes(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '"') out += c;
    }
    return out;
}

bool isUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// Text for the terminal: UTF-8 as it is, anything else read as code page
// 437, whose byte 0xFF, for one, is a no-break space.
std::string forDisplay(const std::string& text) {
    if (isUtf8(text)) return text;
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string in = text;
    std::string out(in.size() * 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return text;
    out.resize(out.size() - outLeft);
    return out;
}

void say(const std::string& line) {
    std::string text = forDisplay(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// A complaint names what a script named: its control characters are
// escaped (os2cp437::escapeText), so none reaches the terminal; the
// backslashes of OS/2 names stay.
void complain(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", os2cp437::escapeText(forDisplay(message), true).c_str());
}

std::string sysCode(unsigned code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "SYS%04u: ", code);
    return buf;
}

// Reports a failed file operation on name.
void reportError(APIRET rc, const std::string& name) {
    std::string text;
    switch (rc) {
        case ERROR_FILE_NOT_FOUND:
            text = "The file " + name + " was not found.";
            break;
        case ERROR_PATH_NOT_FOUND:
            text = "The path " + name + " was not found.";
            break;
        case ERROR_ACCESS_DENIED:
            text = "Access to " + name + " was denied.";
            break;
        case ERROR_INVALID_DRIVE:
            text = "The drive of " + name + " is not available.";
            break;
        case ERROR_CURRENT_DIRECTORY:
            text = name + " is the current directory and cannot be removed.";
            break;
        case ERROR_SHARING_VIOLATION:
            text = name + " is in use.";
            break;
        case ERROR_DISK_FULL:
            text = "The disk is full; " + name + " was not written.";
            break;
        case ERROR_DIR_NOT_EMPTY:
            text = "The directory " + name + " is not empty.";
            break;
        default:
            text = "The command could not be carried out on " + name + ".";
            break;
    }
    complain(sysCode(rc) + text);
}

void reportUnknown(const std::string& name) {
    complain(sysCode(1041) + "The name " + name +
             " is neither a command nor a program or command script that can be found.");
}

// PAUSE waits for one key. On a terminal the key is read without waiting for
// Enter; an interrupt restores the terminal before the processor ends.
termios savedTerminal;

void restoreTerminalAndDie(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    signal(sig, SIG_DFL);
    raise(sig);
}

void pause() {
    std::fputs("Press any key when ready . . .", stdout);
    std::fflush(stdout);
    char key;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        termios raw = savedTerminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        struct sigaction restore {};
        restore.sa_handler = restoreTerminalAndDie;
        struct sigaction oldInt, oldTerm, oldHup;
        sigaction(SIGINT, &restore, &oldInt);
        sigaction(SIGTERM, &restore, &oldTerm);
        sigaction(SIGHUP, &restore, &oldHup);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        // The rest of a key that sends several bytes is not a second key.
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGHUP, &oldHup, nullptr);
    } else {
        // No terminal: one byte of input is the key; at the end of the
        // input the script goes on at once.
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
    }
    std::fputs("\n", stdout);
}

int spawnProgram(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    // A program of the suite starts where this processor stands.
    setenv("OS2CURDIR", os2CurrentDirName().c_str(), 1);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid;
    int err = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        reportError(os2ErrorFromErrno(err), path);
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

int runScript(const std::string& name);

int runCommand(std::string line, bool inScript);

// ECHO: shows its text, or switches the echo of script lines.
int echoCommand(const std::string& rest) {
    if (rest.empty()) {
        say(echoOn ? "ECHO is on." : "ECHO is off.");
        return 0;
    }
    std::string text = rest.substr(1);  // the blank or "." after the word
    std::string word = upper(trim(text));
    if (rest[0] != '.' && word == "ON") {
        echoOn = true;
    } else if (rest[0] != '.' && word == "OFF") {
        echoOn = false;
    } else if (rest[0] != '.' && trim(text).empty()) {
        say(echoOn ? "ECHO is on." : "ECHO is off.");
    } else {
        say(text);
    }
    return 0;
}

int cdCommand(const std::string& rest) {
    std::string folder = withoutQuotes(trim(rest));
    if (folder.empty()) {
        say(os2CurrentDirName());
        return 0;
    }
    if (folder.size() == 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0]))) {
        ULONG drive = static_cast<ULONG>(std::toupper(static_cast<unsigned char>(folder[0])) - 'A' + 1);
        BYTE buf[4096];
        ULONG size = sizeof buf;
        APIRET rc = DosQueryCurrentDir(drive, buf, &size);
        if (rc != NO_ERROR) {
            reportError(rc, folder);
            return 1;
        }
        say(upper(folder) + "\\" + reinterpret_cast<char*>(buf));
        return 0;
    }
    APIRET rc = DosSetCurrentDir(folder.c_str());
    if (rc != NO_ERROR) {
        reportError(rc, folder);
        return 1;
    }
    return 0;
}

// DEL, MD, RD: the operation on every name; switches of DEL are accepted and
// have no effect.
int eachName(const std::string& rest, APIRET (*operation)(PCSZ), bool deleteSwitches) {
    int result = 0;
    auto names = os2SplitArguments(rest.c_str());
    if (names.empty()) {
        complain(sysCode(1003) + "The syntax of the command is incorrect.");
        return 1;
    }
    for (const auto& name : names) {
        if (deleteSwitches && name.size() == 2 && name[0] == '/' && std::strchr("NnPpFfQq", name[1]) != nullptr) {
            continue;
        }
        APIRET rc = operation(name.c_str());
        if (rc != NO_ERROR) {
            reportError(rc, name);
            result = 1;
        }
    }
    return result;
}

APIRET makeDir(PCSZ name) {
    return DosCreateDir(name, nullptr);
}

const Actions kRealActions = {spawnProgram, DosDelete, DosDeleteDir, makeDir};
Actions actions = kRealActions;

int programCommand(const std::string& line) {
    auto words = os2SplitArguments(line.c_str());
    if (words.empty()) return 0;
    std::string name = words.front();
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (endsWithCaseless(name, ".cmd") || endsWithCaseless(name, ".bat")) {
        struct stat st;
        std::string host = os2HostPath(name.c_str());
        if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            reportUnknown(name);
            return 1;
        }
        return runScript(name);
    }
    std::string last = name.substr(name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1);
    std::string program;
    if (upper(last) == "CMD.EXE" || upper(last) == "CMD") {
        // This very program, also when its file has been removed.
        program = "/proc/self/exe";
    } else {
        program = os2FindProgram(name.c_str());
    }
    if (program.empty()) {
        reportUnknown(name);
        return 1;
    }
    return actions.runProgram(program, args);
}

int execute(const std::string& line);

// IF [NOT] ERRORLEVEL number command: runs the command when ERRORLEVEL is
// number or more (with NOT: less). Gives the command's result, or 0 when it
// does not run.
int ifCommand(const std::string& rest) {
    std::string text = trim(rest);
    auto nextWord = [&text]() {
        size_t end = text.find_first_of(" \t");
        std::string word = text.substr(0, end);
        text = end == std::string::npos ? std::string() : trim(text.substr(end));
        return word;
    };
    std::string word = upper(nextWord());
    bool negated = word == "NOT";
    if (negated) word = upper(nextWord());
    std::string number = nextWord();
    bool digits = !number.empty() && number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos;
    if (word != "ERRORLEVEL" || !digits || text.empty()) {
        complain(sysCode(1003) + "The syntax of the command is incorrect.");
        return 1;
    }
    bool reached = errorLevel >= std::atoi(number.c_str());
    return reached != negated ? execute(text) : 0;
}

int runCommand(std::string line, bool inScript) {
    line = trim(line);
    bool quiet = false;
    while (!line.empty() && line[0] == '@') {
        quiet = true;
        line = trim(line.substr(1));
    }
    if (line.empty()) return 0;
    if (inScript && echoOn && !quiet) say("[" + os2CurrentDirName() + "]" + line);
    if (line[0] == ':') return 0;
    return execute(line);
}

// Runs one command line, already echoed. ECHO, REM, PAUSE and IF itself
// leave ERRORLEVEL as it was; every other command sets it.
int execute(const std::string& line) {
    // The command word ends at a blank, a separator, "." or a quote, so that
    // "CD\" and "ECHO." work as they do on OS/2.
    size_t end = line.find_first_of(" \t\\/.\"");
    std::string word = upper(line.substr(0, end));
    std::string rest = end == std::string::npos ? std::string() : line.substr(end);

    if (word == "REM") return 0;
    if (word == "ECHO") return echoCommand(rest);
    if (word == "PAUSE") {
        pause();
        return 0;
    }
    if (word == "IF") return ifCommand(rest);
    int result;
    if (word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0])) && trim(rest).empty()) {
        APIRET rc = DosSetDefaultDisk(static_cast<ULONG>(word[0] - 'A' + 1));
        if (rc != NO_ERROR) reportError(rc, word);
        result = rc == NO_ERROR ? 0 : 1;
    } else if (word == "CD" || word == "CHDIR") {
        result = cdCommand(rest);
    } else if (word == "DEL" || word == "ERASE") {
        result = eachName(rest, actions.deleteFile, true);
    } else if (word == "RD" || word == "RMDIR") {
        result = eachName(rest, actions.deleteDir, false);
    } else if (word == "MD" || word == "MKDIR") {
        result = eachName(rest, actions.makeDir, false);
    } else if (word == "EXIT") {
        exitSeen = true;
        exitValue = std::atoi(trim(rest).c_str());
        result = exitValue;
    } else {
        result = programCommand(line);
    }
    errorLevel = result;
    return result;
}

// Reads the line at *offset from the script and moves the offset past it.
// Gives false at the end of the script, and sets *gone when the script
// cannot be opened any more.
bool readScriptLine(const std::string& host, long* offset, std::string* line, bool* gone) {
    // Never waits: a script replaced by a FIFO or a device meanwhile is gone.
    std::FILE* f = os2host::openFile(host, "rb");
    if (f == nullptr) {
        *gone = true;
        return false;
    }
    line->clear();
    bool any = false;
    if (std::fseek(f, *offset, SEEK_SET) == 0) {
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            any = true;
            ++*offset;
            if (c == '\n') break;
            *line += static_cast<char>(c);
        }
    }
    std::fclose(f);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

int runScript(const std::string& name) {
    if (scriptDepth >= kMaxScriptDepth) {
        complain(sysCode(1041) + "Command scripts are nested too deeply at " + name + ".");
        return 1;
    }
    // The script stays where it was found, whatever folder it moves to.
    std::string host = os2HostPath(name.c_str());
    ++scriptDepth;
    int result = 0;
    long offset = 0;
    std::string line;
    for (;;) {
        bool gone = false;
        if (!readScriptLine(host, &offset, &line, &gone)) {
            if (gone) {
                complain(sysCode(1816) + "The command script " + name + " cannot be found any more.");
                result = 1;
            }
            break;
        }
        // Ctrl+Z marks the end of a script.
        auto eof = line.find('\x1a');
        if (eof != std::string::npos) {
            line.resize(eof);
            result = runCommand(line, true);
            break;
        }
        result = runCommand(line, true);
        if (exitSeen) break;
    }
    --scriptDepth;
    return result;
}

}  // namespace

Actions realActions() {
    return kRealActions;
}

void reset(const Actions& given) {
    actions = given;
    echoOn = true;
    scriptDepth = 0;
    errorLevel = 0;
    exitSeen = false;
    exitValue = 0;
}

int runLine(const std::string& line) {
    return runCommand(line, false);
}

bool exitRequested() {
    return exitSeen;
}

int exitCode() {
    return exitValue;
}

int interactive() {
    bool terminal = isatty(STDIN_FILENO) != 0;
    char* buffer = nullptr;
    size_t size = 0;
    int result = 0;
    for (;;) {
        if (terminal) {
            std::printf("[%s]", os2CurrentDirName().c_str());
            std::fflush(stdout);
        }
        ssize_t n = getline(&buffer, &size, stdin);
        if (n < 0) break;
        std::string line(buffer, static_cast<size_t>(n));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        result = runCommand(line, false);
        if (exitSeen) break;
    }
    std::free(buffer);
    return exitSeen ? exitValue : result;
}

}  // namespace os2cmd
