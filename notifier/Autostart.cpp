// Starting the notifier at login: an XDG autostart entry (see Autostart.h).
//
// The entry runs the notifier with --login and the database as its one
// argument (none for the user's own list). The argument is the database's
// absolute path when the notifier's own file names reach the file through
// it, else its OS/2 name (such as C:\birthdays.ov); the entry quotes it
// whole, whatever it holds, so the desktop passes it on intact.
//
// The entry carries the suite's mark (OWN_MARK, ovdb's name in it from
// when only ovdb wrote it). An entry of that name that is not the suite's
// (written by hand, or by another program) is neither replaced nor removed
// unless forced; entries written before the mark was set are recognised by
// their lines, which are all the suite's own.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "AddressBook.h"
#include "Autostart.h"
#include "os2appid.h"
#include "os2cp437.h"
#include "os2dos.h"
#include "os2host.h"
#include "os2wps.h"

namespace ovdb {
namespace {

const char notifierName[] = "OVNotify";
const char ownMark[] = "X-Orvendel-Written-By=ovdb";
const char comment[] = "Comment=Shows the upcoming birthdays of an address-book database and reminds you of them";
// An autostart entry is a few hundred bytes; more is not the suite's.
const size_t maxEntrySize = 64 * 1024;

// Whether the entry at path is one that the suite wrote: a regular file
// with its mark, or with nothing but the lines ovdb wrote before it set one.
// False when there is none.
bool isOwnEntry(const std::string& path) {
    std::FILE* file = os2host::openFile(path, "r");
    if (file == nullptr) return false;
    std::string text(maxEntrySize + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    if (text.size() > maxEntrySize) return false;
    bool marked = false, named = false, described = false, onlyOwnLines = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        marked = marked || line == ownMark;
        named = named || line == "Name=OVNotify";
        described = described || line == comment;
        onlyOwnLines = onlyOwnLines && (line == "[Desktop Entry]" || line == "Type=Application" ||
                                        line == "Version=1.0" || line == "Name=OVNotify" || line == comment ||
                                        line == "Terminal=false" || line.rfind("Exec=", 0) == 0 ||
                                        line.rfind("TryExec=", 0) == 0 || line.rfind("Icon=", 0) == 0 ||
                                        line.rfind("StartupWMClass=", 0) == 0);
    }
    return marked || (onlyOwnLines && named && described);
}

namespace fs = std::filesystem;

// Whether an entry that is not the suite's stands at the path (a symbolic
// link never is the suite's).
bool foreignAt(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return false;
    return fs::is_symlink(status) || !isOwnEntry(path);
}

// Refuses an entry at the path that is not the suite's, unless forced.
bool mayReplace(const std::string& path, bool force, std::string* error) {
    if (force || !foreignAt(path)) return true;
    *error = escapeText(path) + ": an autostart entry that Orvendel did not write is there; it is left as it is";
    return false;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && fs::equivalent(a, b, ec) && !ec;
}

// An executable regular file.
bool isProgram(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
               fs::perms::none;
}

bool isUtf8(const std::string& text) {
    return os2cp437::isValidUtf8(text.data(), text.size());
}

}  // namespace

std::string autostartEntryPath() {
    return os2host::configHome() + "/autostart/" + notifierName + ".desktop";
}

bool autostartIsOn() {
    const std::string path = autostartEntryPath();
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec)) && isOwnEntry(path);
}

bool foreignAutostartEntry() {
    return foreignAt(autostartEntryPath());
}

bool writeAutostart(const std::string& database, const std::string& notifier, bool force, std::string* entryPath,
                    std::string* error) {
    if (!isProgram(notifier)) {
        *error = "there is no notifier program (" + escapeText(notifier) + ")";
        return false;
    }
    std::vector<std::string> argv = {notifier, "--login"};
    if (database.empty()) {
        std::string own;
        if (!makeOwnBirthdayList(&own, error)) return false;
    } else {
        std::vector<BirthdayEntry> list;
        if (!readBirthdayList(database, &list, error)) {
            *error = escapeText(database) + ": " + *error;
            return false;
        }
        // The name under which the notifier opens the database.
        std::error_code ec;
        const std::string absolute = fs::absolute(database, ec).lexically_normal().string();
        const std::string os2Name = ec ? std::string() : os2NameOfHostPath(absolute);
        if (!ec && sameFile(os2HostPath(absolute.c_str()), absolute)) {
            argv.push_back(absolute);
        } else if (!os2Name.empty() && sameFile(os2HostPath(os2Name.c_str()), absolute)) {
            argv.push_back(os2Name);
        } else {
            *error = escapeText(database) +
                     ": the notifier's file names cannot reach this file (a backslash in a folder's name?)";
            return false;
        }
    }
    for (const std::string& text : argv) {
        if (!isUtf8(text)) {
            *error = escapeText(text) + ": the name is not UTF-8 text, which a desktop entry cannot hold";
            return false;
        }
    }

    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=OVNotify\n" +
        std::string(comment) + "\n";
    // The desktop runs it only while the notifier is there.
    text += "TryExec=" + os2DesktopValue(notifier) + "\n";
    text += "Exec=" + os2DesktopExec(argv) + "\n";
    const std::string icon = (fs::path(notifier).parent_path() / "OVNotify.png").string();
    std::error_code ec;
    if (fs::is_regular_file(icon, ec) && isUtf8(icon)) text += "Icon=" + os2DesktopValue(icon) + "\n";
    text += "Terminal=false\n";
    // The notifier's windows carry its application id: the entry's window class.
    text += "StartupWMClass=" + os2ApplicationId(notifier) + "\n";
    text += std::string(ownMark) + "\n";

    *entryPath = autostartEntryPath();
    if (!mayReplace(*entryPath, force, error)) return false;
    std::string problem;
    if (!os2host::makeFolders(fs::path(*entryPath).parent_path().string(), 0755, &problem) ||
        !os2host::replaceFile(*entryPath, text, os2host::ReplaceOptions{}, &problem)) {
        *error = escapeText(*entryPath) + ": " + problem;
        return false;
    }
    return true;
}

bool removeAutostart(bool force, bool* removed, std::string* error) {
    const std::string path = autostartEntryPath();
    *removed = false;
    if (!mayReplace(path, force, error)) return false;
    std::error_code ec;
    *removed = fs::remove(path, ec);
    if (ec) {
        *error = escapeText(path) + ": cannot remove: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace ovdb
