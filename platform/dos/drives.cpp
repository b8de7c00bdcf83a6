// Drives, current folders and OS/2 names: DosQueryCurrentDisk,
// DosSetDefaultDisk, DosQueryCurrentDir, DosSetCurrentDir, DosQueryPathInfo,
// os2HostPath, os2NameOfHostPath, os2Fopen, os2UserOwnsDriveRoot,
// os2QueryFolderRole.
//
// An OS/2 name is split into drive, folder components and file name; the
// drive maps to a host folder and each component is looked up in the host
// folder above it, first as written and then whatever its case, so that
// programs written for a case-insensitive file system find their files.

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "dos_internal.h"
#include "os2dostest.h"
#include "os2host.h"
#include "os2prf.h"

namespace os2dos {
namespace {

// Drive numbers count from 1 for A:, so C: is 3 and Z: is 26; C: is where a process starts when
// nothing else matches, and Z: is tried after it.
constexpr ULONG kDriveC = 3;
constexpr ULONG kDriveZ = 26;
// The profile application whose one-letter keys, such as "D", hold the host folder each drive maps
// to; driveRoot reads it.
constexpr const char* kDriveApp = "OS2Drives";

// The process's current drive and the current folder of every drive, as
// components in their host spelling.
struct DriveState {
    // Set on the first call to ensureReady, so the host working folder is matched to a drive only
    // once; os2ResetDriveState clears it.
    bool ready = false;
    ULONG current = kDriveC;
    // 27 entries so a drive number indexes it directly, entry 0 unused; each is the current folder
    // below that drive's root, empty for the root itself.
    std::array<std::vector<std::string>, 27> dirs;
};

// Guards state only; driveRoot and the file-system lookups in resolve run outside it.
std::mutex stateMutex;
DriveState state;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A lone "/" is kept so the host root stays a path; "/srv/x//" becomes "/srv/x".
std::string trimTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Joining onto the root gives "/name" rather than "//name".
std::string join(const std::string& folder, const std::string& name) {
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

std::string joinParts(const std::string& root, const std::vector<std::string>& parts) {
    std::string host = root;
    for (const auto& part : parts)
        host = join(host, part);
    return host;
}

// Both separators split and empty parts are dropped, so "\a//b\" gives {"a", "b"}; a leading
// separator leaves no trace, so callers test for it themselves.
std::vector<std::string> splitName(const char* text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || isSeparator(*p)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return parts;
}

// A path that cannot be resolved, such as a missing one, comes back as given.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf) != nullptr) return buf;
    return path;
}

// stat follows links; any one execute bit on a regular file is enough.
bool isExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// The entries of a folder equal to name whatever their case, in byte order
// so that the choice among several is always the same.
std::vector<std::string> caselessMatches(const std::string& folder, const std::string& name) {
    std::vector<std::string> matches;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return matches;
    while (struct dirent* entry = readdir(dir)) {
        if (equalsCaseless(entry->d_name, name)) matches.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Looks a component up in a folder: as written, then whatever its case; for
// the last component of a program also without its ".exe". Gives the host
// spelling, or an empty string with the reason in *err.
std::string findEntry(const std::string& folder, const std::string& name, bool programToo, int* err) {
    struct stat st;
    // lstat, so the name as written wins even as a dangling link; only ENOENT goes on to the
    // caseless search, so EACCES or ENOTDIR reach the caller as the reason.
    if (lstat(join(folder, name).c_str(), &st) == 0) return name;
    *err = errno;
    if (*err != ENOENT) return {};
    auto matches = caselessMatches(folder, name);
    // The first in byte order: of "README", "Readme" and "readme" the first is taken.
    if (!matches.empty()) return matches.front();
    // "Tool.exe" finds an executable "tool", first with the bare name as written, then whatever
    // its case.
    if (programToo && endsWithCaseless(name, ".exe")) {
        std::string bare = name.substr(0, name.size() - 4);
        if (isExecutableFile(join(folder, bare))) return bare;
        for (const auto& match : caselessMatches(folder, bare)) {
            if (isExecutableFile(join(folder, match))) return match;
        }
    }
    return {};
}

// Runs under stateMutex. If getcwd fails the state stays at the root of C:.
void ensureReady() {
    if (state.ready) return;
    state.ready = true;
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return;
    std::string cwd = buf;

    // A session started by DosStartSession names its drive and folder.
    const char* inherited = std::getenv(kCurDirVariable);
    // An inherited "C:\Orvendel" is taken only when that folder, looked up caselessly and
    // resolved, is the real working folder; otherwise the drives below are tried.
    if (inherited != nullptr && std::isalpha(static_cast<unsigned char>(inherited[0])) && inherited[1] == ':') {
        ULONG drive = static_cast<ULONG>(lowerAscii(inherited[0]) - 'a' + 1);
        std::string root = driveRoot(drive);
        auto parts = splitName(inherited + 2);
        std::string host = root;
        for (auto& part : parts) {
            int err = 0;
            std::string found = findEntry(host, part, false, &err);
            // A component that is not found keeps its spelling as written.
            if (!found.empty()) part = found;
            host = join(host, part);
        }
        if (!root.empty() && realPath(host) == cwd) {
            state.current = drive;
            state.dirs[drive] = parts;
            return;
        }
    }
    // C: is tried before Z:, so a working folder in the home gets a C: name. Example: C: is
    // "/home/ann", cwd "/home/ann/docs", so below is "docs" and dirs[3] is {"docs"}. When neither
    // drive holds the folder, the state stays at the root of C:.
    for (ULONG drive : {kDriveC, kDriveZ}) {
        std::string root = driveRoot(drive);
        if (root.empty()) continue;
        root = realPath(root);
        std::string below;
        if (cwd == root) {
        } else if (root == "/") {
            below = cwd.substr(1);
        } else if (cwd.compare(0, root.size() + 1, root + "/") == 0) {
            below = cwd.substr(root.size() + 1);
        } else {
            continue;
        }
        state.current = drive;
        state.dirs[drive] = splitName(below.c_str());
        return;
    }
}

// The drive number a name starts with, or 0.
ULONG driveOf(const char* name) {
    // Either case of letter: "d:" and "D:" both give 4.
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
        return static_cast<ULONG>(lowerAscii(name[0]) - 'a' + 1);
    }
    return 0;
}

}  // namespace

bool equalsCaseless(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool endsWithCaseless(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    // Strictly longer, so ".exe" alone has no name before the tail and does not match.
    return s.size() > n && equalsCaseless(s.substr(s.size() - n), tail);
}

std::string findProgramIn(const std::string& folder, const std::string& name) {
    int err = 0;
    std::string found = findEntry(folder, name, true, &err);
    if (found.empty()) return {};
    std::string path = join(folder, found);
    // findEntry may return a name as written that is a folder or lacks an execute bit, so the
    // result is checked again.
    return isExecutableFile(path) ? path : std::string();
}

std::string driveRoot(ULONG drive) {
    // 0 and numbers above 26 give an empty root, which callers take as an unmapped drive.
    if (drive < 1 || drive > 26) return {};
    char key[2] = {static_cast<char>('A' + drive - 1), '\0'};
    char folder[PATH_MAX] = "";
    PrfQueryProfileString(HINI_USERPROFILE, kDriveApp, key, "", folder, sizeof folder);
    // Only an absolute profile value counts; anything else falls back to the home for C:, "/" for
    // Z:, and no mapping for the rest.
    if (folder[0] == '/') return trimTrailingSlashes(folder);
    if (drive == kDriveC) return os2host::homeFolder();
    if (drive == kDriveZ) return "/";
    return {};
}

APIRET Resolved::notFound() const {
    // Example: parts {"a", "b"} with missingAt 1 gives ERROR_FILE_NOT_FOUND; missingAt 0 gives
    // ERROR_PATH_NOT_FOUND. Other errno values go through the one table.
    if (missingErrno == ENOENT) {
        return missingAt == static_cast<int>(parts.size()) - 1 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    return errorFromErrno(missingErrno);
}

std::string Resolved::os2Name() const {
    std::string name;
    // Expects drive 1 to 26; empty parts give "C:\".
    name += static_cast<char>('A' + drive - 1);
    name += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) name += '\\';
        name += parts[i];
    }
    return name;
}

Resolved resolve(PCSZ os2Name, LastName last) {
    Resolved r;
    if (os2Name == nullptr) {
        r.error = ERROR_INVALID_PARAMETER;
        return r;
    }
    const char* rest = os2Name;
    std::vector<std::string> start;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        ensureReady();
        // The drive letter and the current drive's folder are read under one lock, so both come
        // from the same state.
        r.drive = driveOf(os2Name);
        if (r.drive != 0) {
            rest += 2;
        } else {
            r.drive = state.current;
        }
        // A name without a leading separator, "D:x" included, continues from that drive's current
        // folder.
        if (!isSeparator(rest[0])) start = state.dirs[r.drive];
    }
    std::string root = driveRoot(r.drive);
    if (root.empty()) {
        r.error = ERROR_INVALID_DRIVE;
        return r;
    }
    // A Linux absolute path ("/home/ann/x.ov", as shells and file managers
    // pass them) is taken as a name on Z:, the host's root, when its first
    // folder exists there and not in the root of the current drive.
    if (driveOf(os2Name) == 0 && rest[0] == '/' && r.drive != kDriveZ) {
        std::vector<std::string> named = splitName(rest);
        int err = 0;
        if (!named.empty() && named.front() != "." && named.front() != ".." &&
            findEntry(root, named.front(), false, &err).empty() &&
            !findEntry("/", named.front(), false, &err).empty()) {
            r.drive = kDriveZ;
            root = driveRoot(kDriveZ);
        }
    }

    // Components, with "." and ".." taken away; ".." stops at the root.
    r.parts = std::move(start);
    // ".." also climbs out of the starting folder: from C:\a\b, "..\x" gives C:\a\x; at the root
    // it is dropped.
    for (auto& part : splitName(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!r.parts.empty()) r.parts.pop_back();
            continue;
        }
        r.parts.push_back(std::move(part));
    }

    r.host = root;
    r.exists = true;
    for (size_t i = 0; i < r.parts.size(); ++i) {
        // After the first miss the rest stay as written, yet host is still built in full, so
        // Create callers get a whole path and missingAt marks the first miss.
        if (r.exists) {
            bool isLast = i + 1 == r.parts.size();
            int err = 0;
            // The ".exe" fallback applies only to the last component, and only in Find mode.
            std::string found = findEntry(r.host, r.parts[i], isLast && last == LastName::Find, &err);
            if (found.empty()) {
                r.exists = false;
                r.missingAt = static_cast<int>(i);
                r.missingErrno = err;
            } else {
                r.parts[i] = found;
            }
        }
        r.host = join(r.host, r.parts[i]);
    }
    // With no components the loop checks nothing, so the drive root itself is stat'ed.
    if (r.parts.empty()) {
        struct stat st;
        if (stat(root.c_str(), &st) != 0) {
            r.exists = false;
            r.missingAt = 0;
            r.missingErrno = ENOTDIR;
        }
    }
    return r;
}

std::string ownProgramFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so its length is used; "/usr/bin/OVNotify" gives "/usr/bin",
    // "/OVNotify" gives "/".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace os2dos

using namespace os2dos;

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
    if (pdisknum == nullptr) return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        ensureReady();
        *pdisknum = state.current;
    }
    if (plogical != nullptr) {
        ULONG map = 0;
        // Bit 0 is A:; with the default mapping only C: and Z: are set, 0x2000004.
        for (ULONG drive = 1; drive <= 26; ++drive) {
            if (!driveRoot(drive).empty()) map |= 1u << (drive - 1);
        }
        *plogical = map;
    }
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG disknum) {
    std::string root = driveRoot(disknum);
    if (root.empty()) return ERROR_INVALID_DRIVE;
    std::lock_guard<std::mutex> lock(stateMutex);
    ensureReady();
    // The host has one working folder, so it moves to the folder remembered for the drive now made
    // current.
    if (chdir(joinParts(root, state.dirs[disknum]).c_str()) != 0) {
        // The drive's folder is gone: it starts over at its root.
        if (chdir(root.c_str()) != 0) return ERROR_INVALID_DRIVE;
        state.dirs[disknum].clear();
    }
    state.current = disknum;
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
    if (pcbBuf == nullptr) return ERROR_INVALID_PARAMETER;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        ensureReady();
        // 0 stands for the current drive.
        if (disknum == 0) disknum = state.current;
        // Checked before indexing dirs, which has 27 entries.
        if (disknum > 26) return ERROR_INVALID_DRIVE;
        const auto& parts = state.dirs[disknum];
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) text += '\\';
            text += parts[i];
        }
    }
    if (driveRoot(disknum).empty()) return ERROR_INVALID_DRIVE;
    // The folder without drive or leading backslash: C:\Orvendel\doc gives "Orvendel\doc"; the
    // root gives "", needing 1 byte.
    ULONG need = static_cast<ULONG>(text.size() + 1);
    // A null or short buffer gets the needed size, terminator included, written back.
    if (pBuf == nullptr || *pcbBuf < need) {
        *pcbBuf = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, text.c_str(), need);
    *pcbBuf = need;
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir) {
    if (pszDir == nullptr) return ERROR_INVALID_PARAMETER;
    if (pszDir[0] == '\0') return ERROR_PATH_NOT_FOUND;
    Resolved r = resolve(pszDir, LastName::Create);
    if (r.error != NO_ERROR) return r.error;
    if (!r.exists) {
        APIRET rc = r.notFound();
        // A missing last component is still a missing folder here, so both cases give
        // ERROR_PATH_NOT_FOUND.
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0) return errorFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    std::lock_guard<std::mutex> lock(stateMutex);
    // Only the current drive moves the host working folder; another drive's folder is just
    // remembered until DosSetDefaultDisk selects it.
    if (r.drive == state.current && chdir(r.host.c_str()) != 0) return errorFromErrno(errno);
    state.dirs[r.drive] = r.parts;
    return NO_ERROR;
}

std::string os2CurrentDirName() {
    Resolved r;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        ensureReady();
        r.drive = state.current;
        r.parts = state.dirs[state.current];
    }
    return r.os2Name();
}

namespace {

// A host time as the date and time of a FILESTATUS3, in local time; times
// before 1980 or after 2107 are clamped to the first or last one.
void fileDateTime(time_t when, FDATE* date, FTIME* time) {
    struct tm local {};
    localtime_r(&when, &local);
    int year = local.tm_year + 1900;
    // Fields run seconds, minutes, hours, day, month, year since 1900: 1 January 1980 00:00:00,
    // and 31 December 2107 23:59:58, the last time in two-second steps.
    if (year < 1980) local = tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
    if (year > 2107) local = tm{58, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr};
    date->day = static_cast<USHORT>(local.tm_mday);
    date->month = static_cast<USHORT>(local.tm_mon + 1);
    // Years count from 1980 and seconds are halved, so 59 seconds is stored as 29.
    date->year = static_cast<USHORT>(local.tm_year + 1900 - 1980);
    time->twosecs = static_cast<USHORT>(local.tm_sec / 2);
    time->minutes = static_cast<USHORT>(local.tm_min);
    time->hours = static_cast<USHORT>(local.tm_hour);
}

ULONG clampedSize(off_t size) {
    constexpr ULONG kLargest = ~ULONG{0};
    // A size above the largest ULONG reports that largest value.
    return static_cast<unsigned long long>(size) > kLargest ? kLargest : static_cast<ULONG>(size);
}

APIRET queryStatus(const Resolved& r, PFILESTATUS3 status) {
    if (!r.exists) return r.notFound();
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0) return errorFromErrno(errno);
    *status = FILESTATUS3{};
    // The creation time is the modification time.
    fileDateTime(st.st_mtime, &status->fdateCreation, &status->ftimeCreation);
    fileDateTime(st.st_atime, &status->fdateLastAccess, &status->ftimeLastAccess);
    fileDateTime(st.st_mtime, &status->fdateLastWrite, &status->ftimeLastWrite);
    // Folders and devices report size 0; the allocation comes from st_blocks in 512-byte units.
    status->cbFile = S_ISREG(st.st_mode) ? clampedSize(st.st_size) : 0;
    status->cbFileAlloc = clampedSize(st.st_blocks * 512);
    if (S_ISDIR(st.st_mode)) {
        status->attrFile |= FILE_DIRECTORY;
    } else if (!S_ISREG(st.st_mode)) {
        status->attrFile |= FILE_SYSTEM;
    }
    // Read-only when there is no write bit or the calling process cannot write it.
    if ((st.st_mode & 0222) == 0 || access(r.host.c_str(), W_OK) != 0) status->attrFile |= FILE_READONLY;
    // Dot names are hidden, as Unix listings treat them.
    if (!r.parts.empty() && r.parts.back()[0] == '.') status->attrFile |= FILE_HIDDEN;
    return NO_ERROR;
}

}  // namespace

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    // The level is checked before the name and buffer.
    if (ulInfoLevel != FIL_QUERYFULLNAME && ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (pszPathName == nullptr || pszPathName[0] == '\0' || pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
    Resolved r = resolve(pszPathName, LastName::Create);
    if (r.error != NO_ERROR) return r.error;
    if (ulInfoLevel == FIL_STANDARD) {
        if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
        return queryStatus(r, static_cast<PFILESTATUS3>(pInfoBuf));
    }
    std::string name = r.os2Name();
    // The buffer must hold the name and its terminator.
    if (name.size() + 1 > cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pInfoBuf, name.c_str(), name.size() + 1);
    return NO_ERROR;
}

BOOL os2UserOwnsDriveRoot(ULONG disknum) {
    if (disknum == 0) {
        std::lock_guard<std::mutex> lock(stateMutex);
        ensureReady();
        disknum = state.current;
    }
    std::string root = driveRoot(disknum);
    if (root.empty()) return FALSE;
    root = realPath(root);
    std::string home = os2host::homeFolder();
    if (home.empty()) return FALSE;
    home = realPath(home);
    // A root of "/" on either side would put every path inside, so it never counts as owned.
    if (home == "/" || root == "/") return FALSE;
    // Inside means equal to the home or below it at a slash boundary, as in ensureReady; the root
    // must also be writable.
    bool inside = root == home || root.compare(0, home.size() + 1, home + "/") == 0;
    return inside && access(root.c_str(), W_OK) == 0 ? TRUE : FALSE;
}

ULONG os2QueryFolderRole(PCSZ os2Name) {
    Resolved r = resolve(os2Name, LastName::Create);
    struct stat folder;
    if (r.error != NO_ERROR || !r.exists || stat(r.host.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return OS2_FOLDER_OTHER;
    }
    // Device and inode are compared, so links and other spellings of the same folder match.
    auto same = [&folder](const std::string& path) {
        struct stat st;
        return !path.empty() && stat(path.c_str(), &st) == 0 && st.st_dev == folder.st_dev &&
               st.st_ino == folder.st_ino;
    };
    // Home is tested before root and current, so a current folder that is the home gives
    // OS2_FOLDER_HOME.
    if (same(os2host::homeFolder())) return OS2_FOLDER_HOME;
    if (same("/")) return OS2_FOLDER_ROOT;
    // The host working folder follows the current folder of the current
    // drive.
    if (same(".")) return OS2_FOLDER_CURRENT;
    return OS2_FOLDER_OTHER;
}

void os2ResetDriveState() {
    std::lock_guard<std::mutex> lock(stateMutex);
    // The next call re-reads the working folder and the inherited OS2 variable through
    // ensureReady.
    state = DriveState{};
}

std::string os2HostPath(PCSZ os2Name) {
    // Find mode; the host path comes back even when the file is missing, and is empty only for a
    // null name or an unmapped drive.
    Resolved r = resolve(os2Name, LastName::Find);
    return r.error == NO_ERROR ? r.host : std::string();
}

std::string os2NameOfHostPath(const std::string& hostPath) {
    if (hostPath.empty()) return {};
    std::string path = hostPath;
    // A relative host path is taken from the process's working folder.
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return {};
        path = join(cwd, path);
    }
    // The components with "." and ".." taken away.
    std::vector<std::string> parts;
    // Purely lexical: links are not resolved, so a path through a link is named where the link
    // sits.
    for (auto& part : splitName(path.c_str())) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    path = joinParts("/", parts);
    // The drive whose folder holds the path most closely.
    ULONG best = 0;
    std::string bestRoot;
    for (ULONG drive = 1; drive <= 26; ++drive) {
        std::string root = driveRoot(drive);
        if (root.empty()) continue;
        // The longest root wins: with C: "/home/ann" and Z: "/", "/home/ann/x" gives C:\x and
        // "/etc/x" gives Z:\etc\x; of equal roots the lower letter is kept.
        bool inside = root == "/" || path == root || path.compare(0, root.size() + 1, root + "/") == 0;
        if (inside && (best == 0 || root.size() > bestRoot.size())) {
            best = drive;
            bestRoot = root;
        }
    }
    if (best == 0) return {};
    Resolved r;
    r.drive = best;
    // With root "/" the whole path is the part list.
    r.parts = splitName(path.substr(bestRoot == "/" ? 0 : bestRoot.size()).c_str());
    return r.os2Name();
}

std::FILE* os2Fopen(PCSZ os2Name, PCSZ mode) {
    if (os2Name == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // Any "w" or "a" means writing; "r+" and "r" look the name up in Find mode.
    bool writing = std::strpbrk(mode, "wa") != nullptr;
    Resolved r = resolve(os2Name, writing ? LastName::Create : LastName::Find);
    if (r.error != NO_ERROR) {
        // An unmapped drive reads as a missing file; any other resolve error as an invalid
        // argument.
        errno = r.error == ERROR_INVALID_DRIVE ? ENOENT : EINVAL;
        return nullptr;
    }
    // Never waits on a FIFO or a device; "w" is a replacement that fclose
    // puts in place (os2host::openFile).
    std::FILE* f = os2host::openFile(r.host, mode);
    // A folder is not a file: OS/2 refuses to open one with "access
    // denied".
    if (f == nullptr && errno == EISDIR) errno = EACCES;
    return f;
}
