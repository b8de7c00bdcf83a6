// The host side of the desktop objects: XDG folders, OS/2 names of host
// paths, safe file writes, helper programs and the mapping of program
// objects to commands.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "os2appid.h"
#include "os2dos.h"
#include "os2wps.h"
#include "wps_internal.h"

// The process environment, handed unchanged to the programs runQuiet starts.
extern char** environ;

namespace os2wps {

namespace {

// HOME wins when it is set and non-empty, then the password entry of the real user, and / when
// even that is missing.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// Collapses repeated slashes and drops a trailing one (except for "/").
std::string cleanPath(const std::string& path) {
    // Example: //home//u/ gives /home/u; / stays /, an empty path stays empty, and dot components
    // are left as they are.
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// An absolute XDG base folder from the environment, or the default below home.
std::string xdgFolder(const char* variable, const char* belowHome) {
    // Relative values are ignored, as the XDG base directory rules require, so the default below
    // home is used.
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return cleanPath(value);
    return cleanPath(homeFolder() + "/" + belowHome);
}

// Only the text side is lowered, so the ending must be given in lowercase, as ".exe" is at every
// call here.
bool endsWithNoCase(const std::string& text, const char* ending) {
    std::size_t n = std::strlen(ending);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i]) return false;
    }
    return true;
}

// stat follows symbolic links, so a dangling link counts as missing.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An OS/2 file URL ("file:///C:\dir\page.html", or "file:///dir\page.html"
// on the current drive) as a host file URL; the argument unchanged when its
// drive is not mapped.
std::string hostFileUrl(const std::string& url) {
    // The caller has already checked that the URL starts with file: in any case; the first five
    // characters are cut off without another check.
    std::string rest = url.substr(5);
    std::string fragment;
    // The fragment stays undecoded and is appended again to the host URL.
    std::size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        fragment = rest.substr(hash);
        rest.erase(hash);
    }
    std::size_t start = rest.find_first_not_of("/\\");
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Only a complete %XX with two hex digits is decoded; anything else, such as a lone
        // percent, is kept as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 && hexDigit(rest[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    bool hasDrive = decoded.size() >= 2 && std::isalpha(static_cast<unsigned char>(decoded[0])) && decoded[1] == ':';
    std::string os2Name = hasDrive ? decoded : "\\" + decoded;
    std::string host = os2HostPath(os2Name.c_str());
    if (host.empty()) return url;
    return fileUrl(host) + fragment;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Reads XDG_DESKTOP_DIR from user-dirs.dirs in the config home, and the last valid line wins. The
// value between the first and last double quote has its backslash escapes removed, and only
// $HOME/... or an absolute value counts. Without such a line, the environment variable is used
// when absolute, and ~/Desktop otherwise. A missing file just yields no lines.
std::string desktopFolder() {
    std::string home = homeFolder();
    std::ifstream in(xdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 16, "XDG_DESKTOP_DIR=") != 0) continue;
        std::string value = line.substr(start + 16);
        if (value.size() < 2 || value.front() != '"') continue;
        std::size_t close = value.rfind('"');
        // The value starts with a quote, so rfind always finds one; a find at index 0 means there
        // is no closing quote.
        if (close == 0) continue;
        std::string raw = value.substr(1, close - 1);
        std::string text;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            text += raw[i];
        }
        // The file's format allows "$HOME/..." or an absolute path.
        if (text.compare(0, 5, "$HOME") == 0 && (text.size() == 5 || text[5] == '/')) {
            found = home + text.substr(5);
        } else if (!text.empty() && text[0] == '/') {
            found = text;
        }
    }
    if (found.empty()) {
        const char* env = std::getenv("XDG_DESKTOP_DIR");
        found = env && env[0] == '/' ? env : home + "/Desktop";
    }
    return cleanPath(found);
}

std::string dataHome() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string configHome() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace os2wps

std::string os2ConfigHome() {
    return os2wps::configHome();
}

namespace os2wps {

// A prefix such as gnome- gives menus/gnome-applications-merged below the config home; a prefix
// holding '/' is replaced by an empty one.
std::string mergedMenuFolder() {
    const char* prefix = std::getenv("XDG_MENU_PREFIX");
    std::string name = prefix && std::strchr(prefix, '/') == nullptr ? prefix : "";
    return configHome() + "/menus/" + name + "applications-merged";
}

// Finds the drive whose mapped root holds the path, taking the longest root when several do, then
// writes the rest with backslashes. Example: with C: at /home/u/os2 and D: at /home/u/os2/data,
// /home/u/os2/data/x/y gives D:\x\y, and the root itself gives D:\. No matching drive gives an
// empty string.
std::string os2NameOf(const std::string& hostPath) {
    std::string path = cleanPath(hostPath);
    std::string bestRoot;
    char bestDrive = 0;
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        char name[4] = {drive, ':', '\\', '\0'};
        std::string root = os2HostPath(name);
        if (root.empty()) continue;
        root = cleanPath(root);
        // A root of / holds every absolute path; any other root must match whole components, so
        // /data2 is not inside /data.
        bool inside = root == "/"
                          ? path[0] == '/'
                          : path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                             path[root.size()] == '/');
        if (inside && (bestDrive == 0 || root.size() > bestRoot.size())) {
            bestRoot = root;
            bestDrive = drive;
        }
    }
    if (!bestDrive) return std::string();
    std::string rest = path.substr(bestRoot == "/" ? 1 : bestRoot.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    for (char& c : rest) {
        if (c == '/') c = '\\';
    }
    return std::string(1, bestDrive) + ":\\" + rest;
}

// Creates the folder and its missing parents, parents first by recursion, with mode 0755 less the
// umask. It fails on an empty path or when any part exists but is not a folder; an EEXIST for a
// folder made meanwhile still counts as success.
bool makeFolders(const std::string& path) {
    struct stat st;
    if (path.empty()) return false;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) return false;
    return ::mkdir(path.c_str(), 0755) == 0 ||
           (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Writes into a hidden temporary file beside the target and renames it over the target, so the
// target holds either the old or the complete new content. fchmod sets the mode without the umask,
// and fdatasync runs before the rename. On any failure the temporary file is removed and the
// target is untouched. Example: /a/b.txt uses /a/.b.txt.XXXXXX; a name without a slash uses the
// current folder.
bool writeFileAtomic(const std::string& path, const std::string& content, unsigned mode) {
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + "/." + base + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        // An interrupted write is retried, and a write of zero bytes counts as failure so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok) ok = ::fdatasync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Starts the program through the search path with all three standard streams on /dev/null and
// polls it every 2 ms. It returns the exit status, or -1 when argv is empty, the spawn fails, the
// program dies by a signal, it cannot be reaped, or it outlives timeoutMs, in which case it is
// killed and reaped. Only sleep time is counted, so the real wait can run longer.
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

// Turns a program object's setup into a host command. EXENAME is required; the browser becomes
// xdg-open with its page, and any other program is either a bare name left to the search path or
// mapped through its drive. The entry is reset first and may be partly filled when false is
// returned.
bool mapProgram(const SetupPairs& setup, ProgramEntry* entry) {
    *entry = ProgramEntry();
    std::string exeName = setupValue(setup, "EXENAME");
    if (exeName.empty()) return false;
    // The base name follows the last backslash, slash or drive colon, so both C:\APPS\EXPLORE.EXE
    // and EXPLORE count as the browser.
    std::size_t cut = exeName.find_last_of("\\/:");
    std::string base = cut == std::string::npos ? exeName : exeName.substr(cut + 1);
    std::string parameters = setupValue(setup, "PARAMETERS");
    std::vector<std::string> arguments = splitParameters(parameters);
    bool isBrowser = false;

    if (upper(base) == "EXPLORE.EXE" || upper(base) == "EXPLORE") {
        // The web browser: leading options ("-q") are its own; the rest is the
        // page, an OS/2 file URL or any other URL, for the user's browser. A
        // URL holds no blanks, so blanks in the rest belong to its path.
        isBrowser = true;
        entry->argv.push_back("xdg-open");
        std::string page;
        std::size_t first = 0;
        while (first < arguments.size() && !arguments[first].empty() && arguments[first][0] == '-')
            ++first;
        for (std::size_t i = first; i < arguments.size(); ++i)
            page += (i > first ? " " : "") + arguments[i];
        if (!page.empty()) {
            bool isFile = page.size() >= 5 && upper(page.substr(0, 5)) == "FILE:";
            entry->argv.push_back(isFile ? hostFileUrl(page) : page);
        } else {
            // With no page, the entry takes the URLs passed or dropped on it.
            entry->fieldCode = "%u";
        }
        entry->icon = "text-html";
    } else {
        std::string program;
        if (cut == std::string::npos) {
            // A bare name is found through the search path.
            program = endsWithNoCase(exeName, ".exe") ? exeName.substr(0, exeName.size() - 4) : exeName;
        } else {
            program = os2HostPath(exeName.c_str());
            if (program.empty()) return false;
            // When the mapped name does not exist, the same name without .exe is used.
            if (!exists(program) && endsWithNoCase(program, ".exe")) program.resize(program.size() - 4);
        }
        entry->argv.push_back(program);
        entry->argv.insert(entry->argv.end(), arguments.begin(), arguments.end());
        // Without parameters a program takes the file dropped on it.
        if (arguments.empty()) entry->fieldCode = "%f";
        entry->icon = "application-x-executable";
        // An icon file beside an absolute program with the same stem is looked for as PNG, SVG,
        // XPM, then ICO, and the first one found wins.
        if (program[0] == '/') {
            std::string stem = endsWithNoCase(program, ".exe") ? program.substr(0, program.size() - 4) : program;
            for (const char* ext : {".png", ".svg", ".xpm", ".ico"}) {
                if (exists(stem + ext)) {
                    entry->icon = stem + ext;
                    break;
                }
            }
        }
    }

    std::string startupDir = setupValue(setup, "STARTUPDIR");
    if (!startupDir.empty()) {
        entry->workingDir = cleanPath(os2HostPath(startupDir.c_str()));
        // A start folder that cannot be mapped fails the whole mapping, whereas an ICONFILE that
        // cannot be mapped just leaves the derived icon.
        if (entry->workingDir.empty()) return false;
    }
    std::string iconFile = setupValue(setup, "ICONFILE");
    if (!iconFile.empty()) {
        std::string icon = os2HostPath(iconFile.c_str());
        if (!icon.empty()) entry->icon = icon;
    }
    std::string type = upper(setupValue(setup, "PROGTYPE"));
    // Text-mode and DOS session types run in a terminal; the browser never does, whatever PROGTYPE
    // says.
    entry->terminal =
        !isBrowser && (type == "WINDOWABLEVIO" || type == "FULLSCREEN" || type == "VDM" || type == "WINDOWEDVDM");
    // A PM program runs over the window system, whose windows carry the
    // program's application id: docks match them to the entry by it.
    if (!isBrowser && type == "PM") entry->windowClass = os2ApplicationId(entry->argv.front());
    return true;
}

}  // namespace os2wps
