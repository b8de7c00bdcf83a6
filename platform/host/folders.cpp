// The user's home and XDG folders, resolved one way for the whole layer.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "os2host.h"

namespace os2host {

namespace {

// Says once per process why there is no home folder.
void sayNoHome(const char* why) {
    // The atomic exchange returns the earlier value, so only the first caller in any thread
    // prints; a later, different reason (unset, then relative) is not reported.
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    std::fprintf(stderr, "%s: no home folder: %s\n", program_invocation_short_name, why);
}

// An absolute XDG base folder from the environment, or the default below
// home.
std::string xdgFolder(const char* variable, const char* belowHome) {
    // Only an absolute value counts: an unset, empty or relative variable falls back to the folder
    // below home, so XDG_CONFIG_HOME="relative/config" gives home + "/.config".
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return cleanPath(value);
    std::string home = homeFolder();
    // Without a usable home there is no default either, and the empty result tells callers there
    // is no folder, rather than handing them a relative path.
    if (home.empty()) return {};
    return cleanPath(home + "/" + belowHome);
}

}  // namespace

// Collapses each run of slashes to one and drops trailing slashes, keeping a lone root: "/a//x/"
// gives "/a/x" and "///" gives "/"; "." and ".." parts are left as they are.
std::string cleanPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string nameDigest(const std::string& text) {
    // Each byte is xored into a 64-bit value that is then multiplied by the second constant, so
    // equal text always gives an equal digest.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // Sixteen hex digits and the terminating NUL fill exactly 17 bytes.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME is treated as unset, so "" and a missing variable both give an empty result.
    if (home == nullptr || home[0] == '\0') {
        sayNoHome("HOME is not set (set it to the absolute path of your home folder)");
        return {};
    }
    if (home[0] != '/') {
        sayNoHome("HOME is not an absolute path (set it to the absolute path of your home folder)");
        return {};
    }
    return cleanPath(home);
}

std::string configHome() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string dataHome() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string stateHome() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string runtimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    // Unlike the other XDG folders this never comes back empty: a missing or relative value gives
    // "/tmp".
    return value != nullptr && value[0] == '/' ? cleanPath(value) : "/tmp";
}

std::string desktopFolder() {
    std::string home = homeFolder();
    if (home.empty()) return {};
    std::string config = configHome();
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    // A file that cannot be opened makes getline fail at once, so the defaults below apply. Every
    // matching line overwrites found, so the last valid one wins.
    while (!config.empty() && std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        // Leading blanks are skipped, and 16 is the length of "XDG_DESKTOP_DIR=", so the value
        // starts just after the equals sign.
        if (start == std::string::npos || line.compare(start, 16, "XDG_DESKTOP_DIR=") != 0) continue;
        std::string value = line.substr(start + 16);
        if (value.size() < 2 || value.front() != '"') continue;
        // The last quote closes the value, and anything after it is ignored; close == 0 means the
        // only quote is the opening one.
        std::size_t close = value.rfind('"');
        if (close == 0) continue;
        std::string raw = value.substr(1, close - 1);
        std::string text;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A backslash makes the next character literal, so "$HOME/Schreib\"tisch/" becomes
            // home + "/Schreib\"tisch" after cleanPath; a trailing lone backslash is kept as it
            // is.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            text += raw[i];
        }
        // The file's format allows "$HOME/..." or an absolute path.
        if (text.compare(0, 5, "$HOME") == 0 && (text.size() == 5 || text[5] == '/')) {
            // "$HOME" alone gives home itself, while "$HOMEX/..." matches neither branch and
            // leaves found unchanged.
            found = home + text.substr(5);
        } else if (!text.empty() && text[0] == '/') {
            found = text;
        }
    }
    if (found.empty()) {
        const char* env = std::getenv("XDG_DESKTOP_DIR");
        // The environment variable is used only when it is absolute; otherwise the desktop is home
        // + "/Desktop".
        found = env != nullptr && env[0] == '/' ? env : home + "/Desktop";
    }
    return cleanPath(found);
}

// Parents are made first, by recursion on the part before the last slash, and each created level
// gets mode (less the umask). On failure, error holds the text and errno is set.
bool makeFolders(const std::string& path, unsigned mode, std::string* error) {
    auto fail = [&](const std::string& what, const std::string& folder, int err) {
        if (error != nullptr) *error = what + " " + folder + ": " + std::strerror(err);
        errno = err;
        return false;
    };
    if (path.empty()) return fail("cannot create folder", "''", ENOENT);
    struct stat st {};
    // An existing folder is success with nothing made; anything else standing at the name fails
    // with ENOTDIR.
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? true : fail("cannot use folder", path, ENOTDIR);
    std::size_t slash = path.rfind('/');
    // slash > 0 stops "/a" from recursing on an empty string; a relative "a/b" recurses on "a",
    // which has no slash and ends the chain.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), mode, error)) return false;
    if (::mkdir(path.c_str(), mode) == 0) return true;
    int err = errno;
    // EEXIST can come from another process creating the same folder meanwhile; it counts as
    // success only if a folder now stands there.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    return fail("cannot create folder", path, err == EEXIST ? ENOTDIR : err);
}

}  // namespace os2host
