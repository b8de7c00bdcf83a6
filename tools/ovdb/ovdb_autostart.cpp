// Starting the notifier at login: an XDG autostart entry, which every
// common Linux desktop runs when the user logs in.
//
// The entry runs the notifier that stands beside ovdb (in the folder of the
// running program) with the database as its one argument. The argument is
// the database's absolute path when the notifier's own file names reach the
// file through it, else its OS/2 name (such as C:\birthdays.ov); the entry
// quotes it whole, whatever it holds, so the desktop passes it on intact.
//
// The entry carries ovdb's mark (OWN_MARK). An entry of that name that is
// not ovdb's (written by hand, or by another program) is neither replaced
// nor removed unless the user says --force; entries that ovdb wrote before
// it set the mark are recognised by their lines, which are all its own.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os2appid.h"
#include "os2cp437.h"
#include "os2dos.h"
#include "os2host.h"
#include "os2wps.h"
#include "ovdb.h"

namespace ovdb {
namespace {

const char NOTIFIER_NAME[] = "OVNotify";
const char OWN_MARK[] = "X-Orvendel-Written-By=ovdb";
const char COMMENT[] = "Comment=Shows the upcoming birthdays of an address-book database and reminds you of them";
// An autostart entry is a few hundred bytes; more is not ovdb's.
const size_t MAX_ENTRY_SIZE = 64 * 1024;

// Whether the entry at path is one that ovdb wrote: a regular file with
// ovdb's mark, or with nothing but the lines ovdb wrote before it set one.
// False when there is none.
bool isOwnEntry(const std::string& path) {
    std::FILE* file = os2host::openFile(path, "r");
    if (file == nullptr) return false;
    std::string text(MAX_ENTRY_SIZE + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    if (text.size() > MAX_ENTRY_SIZE) return false;
    bool marked = false, named = false, described = false, onlyOwnLines = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        marked = marked || line == OWN_MARK;
        named = named || line == "Name=OVNotify";
        described = described || line == COMMENT;
        onlyOwnLines = onlyOwnLines && (line == "[Desktop Entry]" || line == "Type=Application" ||
                                        line == "Version=1.0" || line == "Name=OVNotify" || line == COMMENT ||
                                        line == "Terminal=false" || line.rfind("Exec=", 0) == 0 ||
                                        line.rfind("Icon=", 0) == 0 || line.rfind("StartupWMClass=", 0) == 0);
    }
    return marked || (onlyOwnLines && named && described);
}

// Refuses an entry at the path that is not ovdb's (a symbolic link never
// is), unless forced; hint says how to force it.
bool mayReplace(const std::string& path, bool force, const char* hint, std::string* error) {
    struct stat st {};
    if (force || ::lstat(path.c_str(), &st) != 0 || (!S_ISLNK(st.st_mode) && isOwnEntry(path))) return true;
    *error = escapeText(path) + ": an autostart entry that ovdb did not write is there; it is left as it is (" + hint +
             ")";
    return false;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    return !a.empty() && ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool isUtf8(const std::string& text) {
    return os2cp437::isValidUtf8(text.data(), text.size());
}

}  // namespace

std::string autostartEntryPath() {
    return os2host::configHome() + "/autostart/" + NOTIFIER_NAME + ".desktop";
}

std::string notifierBesideThisProgram() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return NOTIFIER_NAME;
    self[n] = '\0';
    return std::filesystem::path(self).parent_path() / NOTIFIER_NAME;
}

bool writeAutostart(const std::string& database, const std::string& notifier, bool force, std::string* entryPath,
                    std::string* error) {
    struct stat st {};
    if (::stat(notifier.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(notifier.c_str(), X_OK) != 0) {
        *error = "there is no notifier program beside ovdb (" + escapeText(notifier) + ")";
        return false;
    }
    std::vector<BirthdayEntry> list;
    if (!readBirthdayList(database, &list, error)) {
        *error = escapeText(database) + ": " + *error;
        return false;
    }

    // The name under which the notifier opens the database.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(database, ec).lexically_normal().string();
    std::string argument;
    std::string os2Name, problem;
    if (!ec && sameFile(os2HostPath(absolute.c_str()), absolute)) {
        argument = absolute;
    } else if (!ec && os2NameOf(absolute, &os2Name, &problem) && sameFile(os2HostPath(os2Name.c_str()), absolute)) {
        argument = os2Name;
    } else {
        *error = escapeText(database) + ": the notifier's file names cannot reach this file (a backslash in a folder's name?)";
        return false;
    }
    if (!isUtf8(argument) || !isUtf8(notifier)) {
        *error = escapeText(isUtf8(notifier) ? argument : notifier) +
                 ": the name is not UTF-8 text, which a desktop entry cannot hold";
        return false;
    }

    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=OVNotify\n" +
        std::string(COMMENT) + "\n";
    text += "Exec=" + os2DesktopExec({notifier, argument}) + "\n";
    const std::string icon = std::filesystem::path(notifier).parent_path() / "OVNotify.png";
    if (::access(icon.c_str(), R_OK) == 0 && isUtf8(icon)) text += "Icon=" + os2DesktopValue(icon) + "\n";
    text += "Terminal=false\n";
    // The notifier's windows carry its application id: the entry's window class.
    text += "StartupWMClass=" + os2ApplicationId(notifier) + "\n";
    text += std::string(OWN_MARK) + "\n";

    *entryPath = autostartEntryPath();
    if (!mayReplace(*entryPath, force, "--force replaces it", error)) return false;
    std::filesystem::create_directories(std::filesystem::path(*entryPath).parent_path(), ec);
    if (!os2host::replaceFile(*entryPath, text, os2host::ReplaceOptions{}, error)) {
        *error = escapeText(*entryPath) + ": " + *error;
        return false;
    }
    return true;
}

bool removeAutostart(bool force, bool* removed, std::string* error) {
    const std::string path = autostartEntryPath();
    *removed = false;
    if (!mayReplace(path, force, "--off --force removes it", error)) return false;
    *removed = ::unlink(path.c_str()) == 0;
    if (!*removed && errno != ENOENT) {
        *error = escapeText(path) + ": cannot remove: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace ovdb
