// The record of what the installations wrote into a program directory
// (InstallRecord), read from its file as the installer reads it, and added
// to as a copy adds to it.
//
// The input is C:\Orvendel\Install.rec. It is loaded as the installation and
// the uninstallation load it: a file must read as a record exactly when its
// text parses as one, with the same versions. Then one version is added, as
// a copy adds it before it is made, and the record is read again: a record
// must still hold every version it held and the new one (also when the file
// ends in a part of a line, as an append killed midway leaves it); a file
// that is no record must be refused and left as it was.

#include <cstdint>
#include <map>
#include <string>

#include "InstallRecord.h"
#include "fuzz_support.h"

namespace {

std::string home;
const char kPrefix[] = "C:\\Orvendel\\";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    home = fuzz::makeSandboxHome("InstallRecord");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = home + "/Orvendel/Install.rec";
    const std::string text = fuzz::bytes(data, size);
    ovtest::writeFile(file, text);

    InstallRecord record;
    InstallRecord::Kind kind = record.load(kPrefix);
    std::multimap<std::string, FileDigest> parsed;
    bool isRecord = InstallRecord::parse(text, &parsed);
    FUZZ_CHECK(kind == (isRecord ? InstallRecord::Record : InstallRecord::NotARecord));

    FileDigest added;
    added.size = size;
    added.digest = size * 0x9e3779b97f4a7c15ull;
    const char* entry = "doc\\Added entry.txt";
    bool written = record.add(entry, added);
    FUZZ_CHECK(written == isRecord);
    if (!isRecord) {
        FUZZ_CHECK(ovtest::readFile(file) == text);
        return 0;
    }
    InstallRecord again;
    FUZZ_CHECK(again.load(kPrefix) == InstallRecord::Record);
    std::multimap<std::string, FileDigest> after;
    FUZZ_CHECK(InstallRecord::parse(ovtest::readFile(file), &after));
    parsed.emplace(entry, added);
    FUZZ_CHECK(after.size() >= parsed.size());
    for (const auto& [name, version] : parsed) {
        auto range = after.equal_range(name);
        bool found = false;
        for (auto it = range.first; it != range.second && !found; ++it)
            found = it->second == version;
        FUZZ_CHECK(found);
    }
    return 0;
}
