// The command processor running any script, confined to a sandbox.
//
// The input is the script C:\FUZZ.CMD, run as "os2cmd FUZZ.CMD" runs it.
// Every drive letter A: to Z: is mapped to a folder of the sandbox, which is
// laid out afresh for every input (a few folders, files, programs and a
// second script), and PATH names only a sandbox folder. No program is ever
// started: the processor's action for that returns at once. Every
// delete, folder removal and folder creation is first resolved as the
// platform resolves it; one that lands outside the drives' folders aborts,
// and so does a file outside them that is gone afterwards.
//
// Scripts may call scripts (themselves too, 16 deep): an input that names a
// script more than once is skipped, so that no input multiplies its own
// work beyond reason.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "os2dos.h"
#include "os2prf.h"
#include "processor.h"

namespace fs = std::filesystem;

namespace {

std::string drives;     // the folder of the drives' folders, canonical
std::string sentinel;   // a file beside that folder, outside every drive
std::string innerKeep;  // a file in that folder, outside every drive

// The place an OS/2 name resolves to must lie in a drive's folder.
void requireInside(PCSZ name, const char* what) {
    const std::string host = os2HostPath(name);
    if (host.empty()) return;  // no such drive: the action fails by itself
    std::error_code ec;
    const std::string place = fs::weakly_canonical(host, ec).string();
    if (ec) return;
    // drives/X or a place below it, X a drive letter.
    const size_t at = drives.size() + 1;
    const bool inside = place.compare(0, at, drives + "/") == 0 && place.size() > at && place[at] >= 'A' &&
                        place[at] <= 'Z' && (place.size() == at + 1 || place[at + 1] == '/');
    if (!inside) fuzz::fail("%s \"%s\" resolves to %s, outside the drives' folders", what, name, place.c_str());
}

const os2cmd::Actions confined = {
    // A program "runs" and ends at once with exit code 0.
    [](const std::string&, const std::vector<std::string>&) { return 0; },
    [](PCSZ name) {
        requireInside(name, "DEL");
        return DosDelete(name);
    },
    [](PCSZ name) {
        requireInside(name, "RD");
        return DosDeleteDir(name);
    },
    [](PCSZ name) {
        requireInside(name, "MD");
        return DosCreateDir(name, nullptr);
    },
};

void put(const std::string& path, const std::string& content, mode_t mode = 0600) {
    ovtest::writeFile(path, content, mode);
}

// The drives' folders and what they hold at the start of every run.
void layOut(const std::string& script) {
    std::error_code ec;
    fs::remove_all(drives, ec);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        fs::create_directories(drives + "/" + letter);
    const std::string c = drives + "/C";
    const mode_t program = 0700;
    put(c + "/FUZZ.CMD", script);
    put(c + "/GONE.TXT", "to be deleted\r\n");
    put(c + "/Read Me.txt", "a name with a blank\r\n");
    put(c + "/Orvendel/OVNotify", "#!/bin/sh\n", program);
    put(c + "/Orvendel/Install.dat", "[Files]\r\nOVNotify\r\n");
    put(c + "/Orvendel/doc/Orvendel.html", "<html></html>\n");
    put(c + "/Orvendel/SUB.CMD", "@ECHO OFF\r\nECHO In SUB.CMD\r\nDEL ..\\GONE.TXT\r\nRD doc\r\nEXIT 3\r\n");
    put(drives + "/D/Data/people.ov", std::string(12, '\0'));
    put(drives + "/Z/bin/tool", "#!/bin/sh\n", program);
    put(innerKeep, "outside every drive\n");
}

// How many times the script names a script (".cmd" or ".bat", quotes
// aside, whatever the case).
int scriptNames(std::string_view script) {
    std::string text;
    for (char c : script)
        if (c != '"') text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int count = 0;
    for (const char* ending : {".cmd", ".bat"})
        for (size_t at = text.find(ending); at != std::string::npos; at = text.find(ending, at + 1))
            ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string home = fuzz::makeSandboxHome("os2cmd");
    const std::string root = fs::canonical(fs::path(home).parent_path()).string();
    drives = root + "/drives";
    sentinel = root + "/KEEP.TXT";
    innerKeep = drives + "/KEEP.TXT";
    ovtest::writeFile(sentinel, "outside the sandbox's drives\n");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char key[2] = {letter, '\0'};
        if (!PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", key, (drives + "/" + letter).c_str()))
            fuzz::fail("cannot map drive %c:", letter);
    }
    setenv("PATH", (drives + "/Z/bin").c_str(), 1);
    // PAUSE reads a key: there is none.
    const int none = open("/dev/null", O_RDONLY);
    if (none < 0 || dup2(none, 0) < 0) fuzz::fail("cannot give the processor an empty input");
    close(none);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script = fuzz::bytes(data, size);
    if (scriptNames(script) > 1) return -1;
    layOut(script);
    const fuzz::InFolder onDriveC(drives + "/C");
    os2cmd::reset(confined);
    os2cmd::runLine("FUZZ.CMD");
    std::fflush(stdout);
    FUZZ_CHECK(fs::exists(sentinel));
    FUZZ_CHECK(fs::exists(innerKeep));
    return 0;
}
