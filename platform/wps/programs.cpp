// Program objects as commands: what a WPProgram's setup string runs on the
// host, with the well-known OS/2 programs mapped to their Linux
// counterparts.
#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "os2appid.h"
#include "os2dos.h"
#include "os2host.h"
#include "wps_internal.h"

namespace os2wps {

namespace {

bool endsWithNoCase(const std::string& text, const char* ending) {
    std::size_t n = std::strlen(ending);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i]) return false;
    }
    return true;
}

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
    std::string rest = url.substr(5);
    std::string fragment;
    std::size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        fragment = rest.substr(hash);
        rest.erase(hash);
    }
    std::size_t start = rest.find_first_not_of("/\\");
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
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

bool mapProgram(const SetupPairs& setup, ProgramEntry* entry) {
    *entry = ProgramEntry();
    std::string exeName = setupValue(setup, "EXENAME");
    if (exeName.empty()) return false;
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
            if (!exists(program) && endsWithNoCase(program, ".exe")) program.resize(program.size() - 4);
        }
        entry->argv.push_back(program);
        entry->argv.insert(entry->argv.end(), arguments.begin(), arguments.end());
        // Without parameters a program takes the file dropped on it.
        if (arguments.empty()) entry->fieldCode = "%f";
        entry->icon = "application-x-executable";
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
        entry->workingDir = os2host::cleanPath(os2HostPath(startupDir.c_str()));
        if (entry->workingDir.empty()) return false;
    }
    std::string iconFile = setupValue(setup, "ICONFILE");
    if (!iconFile.empty()) {
        std::string icon = os2HostPath(iconFile.c_str());
        if (!icon.empty()) entry->icon = icon;
    }
    std::string type = upper(setupValue(setup, "PROGTYPE"));
    entry->terminal =
        !isBrowser && (type == "WINDOWABLEVIO" || type == "FULLSCREEN" || type == "VDM" || type == "WINDOWEDVDM");
    // A PM program runs over the window system, whose windows carry the
    // program's application id: docks match them to the entry by it.
    if (!isBrowser && type == "PM") entry->windowClass = os2ApplicationId(entry->argv.front());
    return true;
}

}  // namespace os2wps
