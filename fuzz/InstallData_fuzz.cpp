// The reader of "Install.dat", driven as the installer drives it, on any
// file.
//
// The input is Install.dat in the working folder. It is read once for every
// choice of what to install (program, documentation, notifier, desktop
// objects: the sections [Orvendel], [Doc], [OVNotify] in that order, then
// the keys of [WPInstall]), and once as the uninstaller reads [Files]. Each
// line the reader gives must be a line it may give, and every entry that
// the installer would copy or delete (one that does not lead outside the
// program directory) must name a place in the program directory.

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "InstallData.h"
#include "fuzz_support.h"
#include "os2dos.h"

namespace {

std::string home;
const char programDirectory[] = "C:\\Orvendel\\";
std::string programFolder;       // its host path, with a trailing slash
std::set<std::string> resolved;  // the entries of this input resolved so far

void checkLine(const InstallDataReader& reader) {
    const char* line = reader.currentLine();
    FUZZ_CHECK(std::strlen(line) <= InstallDataReader::maxLineLength);
    FUZZ_CHECK(std::strchr(line, '\n') == nullptr);
}

// An entry the installer copies or deletes in the program directory.
void checkEntry(const InstallDataReader& reader, const char* entry) {
    checkLine(reader);
    FUZZ_CHECK(entry == reader.currentLine());
    FUZZ_CHECK(static_cast<unsigned char>(entry[0]) > 32);
    if (entryLeavesDirectory(entry) || !resolved.insert(entry).second) return;
    // The folder itself ("." names it) or a place below it.
    const std::string host = os2HostPath((std::string(programDirectory) + entry).c_str()) + "/";
    FUZZ_CHECK(host.compare(0, programFolder.size(), programFolder) == 0);
}

// The reads of an installation with the given choices.
void install(bool program, bool documentation, bool notifier, bool objects) {
    InstallDataReader reader;
    FUZZ_CHECK(reader.open());
    const struct {
        bool chosen;
        const char* header;
    } lists[] = {{program, "[Orvendel]"}, {documentation, "[Doc]"}, {notifier, "[OVNotify]"}};
    for (const auto& list : lists) {
        if (!list.chosen) continue;
        if (!reader.findSection(list.header)) return;  // the installation stops here
        FUZZ_CHECK(std::strcmp(reader.currentLine(), list.header) == 0);
        while (const char* entry = reader.nextEntry(InstallDataReader::InstallList)) {
            checkEntry(reader, entry);
            FUZZ_CHECK(entry[0] != '[');
        }
        checkLine(reader);
    }
    if (!objects || !reader.findSection("[WPInstall]")) return;
    for (const char* key : {"Orvendel=", "Install=", "Doc=", "OVNotify="}) {
        const char* value = reader.findKey(key);
        if (value == nullptr) return;
        checkLine(reader);
        FUZZ_CHECK(value == reader.currentLine() + std::strlen(key));
        FUZZ_CHECK(std::strncmp(reader.currentLine(), key, std::strlen(key)) == 0);
    }
}

// The reads of an uninstallation.
void uninstall() {
    InstallDataReader reader;
    FUZZ_CHECK(reader.open());
    if (!reader.findSection("[Files]")) return;
    while (const char* entry = reader.nextEntry(InstallDataReader::FilesList)) {
        checkEntry(reader, entry);
        FUZZ_CHECK(std::strcmp(entry, "[WPInstall]") != 0);
    }
    checkLine(reader);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    home = fuzz::makeSandboxHome("InstallData");
    programFolder = home + "/Orvendel/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovtest::writeFile(home + "/Install.dat", fuzz::bytes(data, size));
    const fuzz::InFolder inHome(home);
    resolved.clear();
    for (unsigned choice = 0; choice < 16; ++choice)
        install(choice & 1, choice & 2, choice & 4, choice & 8);
    uninstall();
    return 0;
}
