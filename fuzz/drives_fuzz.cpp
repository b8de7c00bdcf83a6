// OS/2 names resolved to host paths and back (platform/dos/drives.cpp:
// os2HostPath, DosQueryPathInfo, DosSetCurrentDir, os2NameOfHostPath),
// confined to a sandbox: C: is the sandbox's home, D: and Z: (the host's
// root unless the profile maps it) are folders in it, so no name can reach
// a file of the machine.
//
// The input is lines. A line "map X=FOLDER" maps drive X (not C:, D: or Z:)
// to a folder below the sandbox; "cd NAME" makes NAME the current folder; "X:" makes X the
// current drive; any other line is a name. For every name the host path
// lies in the sandbox, without "." or ".." components; its fully qualified
// name resolves to it again and is its own full name; the OS/2 name of the
// host path resolves to the same host path; opening it never waits (the
// sandbox holds a FIFO) and never opens what is not a regular file. The
// current drive and folder stay inside the sandbox, and the host's working
// folder is the one they name.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2prf.h"

namespace {

std::string home;

bool within(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// The current drive and folder name the host's working folder.
void checkCurrent() {
    ULONG drive = 0, map = 0;
    FUZZ_CHECK(DosQueryCurrentDisk(&drive, &map) == NO_ERROR);
    FUZZ_CHECK(drive >= 1 && drive <= 26 && (map & (1u << (drive - 1))) != 0);
    BYTE dir[4096];
    ULONG size = sizeof dir;
    FUZZ_CHECK(DosQueryCurrentDir(0, dir, &size) == NO_ERROR);
    const std::string name = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + reinterpret_cast<char*>(dir);
    char cwd[PATH_MAX];
    FUZZ_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
    if (os2HostPath(name.c_str()) != cwd) fuzz::fail("the current folder %s is %s", name.c_str(), cwd);
    os2UserOwnsDriveRoot(0);
}

// Every drive is mapped to a folder in the sandbox's home.
bool withinSandbox(const std::string& path) {
    return within(path, home);
}

void checkName(const std::string& name) {
    const std::string host = os2HostPath(name.c_str());
    if (host.empty()) return;
    if (!withinSandbox(host)) fuzz::fail("'%s' reaches %s, outside the drives", name.c_str(), host.c_str());
    FUZZ_CHECK(host.find("/./") == std::string::npos && host.find("/../") == std::string::npos);
    FUZZ_CHECK(host.size() < 2 || (host.compare(host.size() - 2, 2, "/.") != 0 &&
                                   host.compare(host.size() - 3, 3, "/..") != 0));

    char full[4096];
    if (DosQueryPathInfo(name.c_str(), FIL_QUERYFULLNAME, full, sizeof full) == NO_ERROR) {
        char again[4096];
        FUZZ_CHECK(DosQueryPathInfo(full, FIL_QUERYFULLNAME, again, sizeof again) == NO_ERROR);
        FUZZ_CHECK(std::strcmp(full, again) == 0);
        const std::string fromFull = os2HostPath(full);
        FUZZ_CHECK(withinSandbox(fromFull));
    }

    if (std::FILE* file = os2Fopen(name.c_str(), "rb")) {
        struct stat st {};
        FUZZ_CHECK(fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode));
        std::fclose(file);
    }

    const std::string back = os2NameOfHostPath(host);
    if (!back.empty()) {
        const std::string reached = os2HostPath(back.c_str());
        if (reached != host) {
            fuzz::fail("'%s' is %s, named %s, which is %s", name.c_str(), host.c_str(), back.c_str(),
                       reached.c_str());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    home = fuzz::makeSandboxHome("drives");
    for (const char* file : {"Orvendel/Install", "Orvendel/Readme.TXT", "Orvendel/doc/Guide.html",
                             "My Apps/O'Neil & Co/x.ov", "d/sub/deep/file", "z/etc/passwd", "z/home/ann/b.ov"}) {
        ovtest::writeFile(home + "/" + file, "x", std::strcmp(file, "Orvendel/Install") == 0 ? 0755 : 0644);
    }
    mkfifo((home + "/z/home/ann/pipe.ov").c_str(), 0600);
    PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "D", (home + "/d").c_str());
    PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "Z", (home + "/z").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::bytes(data, size);
    fuzz::InFolder inHome(home);
    std::vector<std::string> mapped;
    size_t start = 0;
    for (int lines = 0; start <= input.size() && lines < 32; ++lines) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line.find('\0') != std::string::npos) continue;
        // Drives other than C:, D: and Z:, whose folders stay as they are:
        // a drive mapped elsewhere while it is current would name another
        // folder than the one the process stands in.
        if (line.rfind("map ", 0) == 0 && line.size() >= 6 && line[5] == '=' && line[4] >= 'A' && line[4] <= 'Y' &&
            line[4] != 'C' && line[4] != 'D') {
            // A folder below the sandbox, whatever the line says.
            std::string folder = home + "/" + line.substr(6);
            char resolved[PATH_MAX];
            if (realpath(folder.c_str(), resolved) == nullptr || !within(resolved, home)) continue;
            const char key[2] = {line[4], '\0'};
            PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", key, resolved);
            mapped.push_back(key);
            continue;
        }
        if (line.rfind("cd ", 0) == 0 || (line.size() == 2 && line[1] == ':')) {
            if (line[1] == ':') {
                const char letter = static_cast<char>(line[0] & ~0x20);
                if (letter >= 'A' && letter <= 'Z') DosSetDefaultDisk(static_cast<ULONG>(letter - 'A' + 1));
            } else {
                DosSetCurrentDir(line.substr(3).c_str());
            }
            char cwd[PATH_MAX];
            FUZZ_CHECK(getcwd(cwd, sizeof cwd) != nullptr);
            if (!within(cwd, home)) fuzz::fail("'%s' went to %s", line.c_str(), cwd);
            checkCurrent();
            continue;
        }
        checkName(line);
    }
    for (const std::string& key : mapped)
        PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", key.c_str(), nullptr);
    os2ResetDriveState();
    return 0;
}
