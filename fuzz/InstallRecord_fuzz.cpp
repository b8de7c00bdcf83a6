// The record of what the installations wrote into a program directory
// (InstallRecord), read from its file as the installer reads it, and added
// to as a copy adds to it.
//
// The input is C:\Orvendel\Install.rec. It is loaded as the installation and
// the uninstallation load it: a file must read as a record exactly when its
// text parses as one, with the same versions. Then one version is added, as
// a copy adds it before it is made (the digest of a file that the input's
// length chooses), and the record is read again: a record must still hold
// every version it held and the new one (also when the file ends in a part
// of a line, as an append killed midway leaves it), and the file it names
// must count as written, changed once it changes, and not written under a
// name the record does not hold; a file that is no record must be refused
// and left as it was.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "InstallRecord.h"
#include "fuzz_support.h"

namespace {

std::string home;
const char prefix[] = "C:\\Orvendel\\";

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
    InstallRecord::Kind kind = record.load(prefix);
    std::multimap<std::string, FileDigest> parsed;
    bool isRecord = InstallRecord::parse(text, &parsed);
    FUZZ_CHECK(kind == (isRecord ? InstallRecord::Record : InstallRecord::NotARecord));

    const char* entry = "doc\\Added entry.txt";
    const std::string copied = home + "/Orvendel/doc/Added entry.txt";
    ovtest::writeFile(copied, std::string(size % 97, 'c'));
    FileDigest added;
    FUZZ_CHECK(digestFile("C:\\Orvendel\\doc\\Added entry.txt", &added));
    FUZZ_CHECK(added.size == size % 97);
    bool written = record.add(entry, added);
    FUZZ_CHECK(written == isRecord);
    if (!isRecord) {
        FUZZ_CHECK(ovtest::readFile(file) == text);
        return 0;
    }
    InstallRecord again;
    FUZZ_CHECK(again.load(prefix) == InstallRecord::Record);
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
    FUZZ_CHECK(again.state(entry) == InstallRecord::Written);
    FUZZ_CHECK(again.state("doc") == InstallRecord::Folder);
    ovtest::writeFile(copied, std::string(size % 97, 'c') + "changed");
    FileDigest changed;
    FUZZ_CHECK(digestFile("C:\\Orvendel\\doc\\Added entry.txt", &changed));
    bool changedIsRecorded = false;  // the input may hold that version too
    for (auto [it, end] = after.equal_range(entry); it != end; ++it)
        changedIsRecorded = changedIsRecorded || it->second == changed;
    FUZZ_CHECK(again.state(entry) == (changedIsRecorded ? InstallRecord::Written : InstallRecord::Changed));
    // The same file under a name the record may not hold.
    InstallRecord::FileState other = again.state("doc\\Added entry.TXT");
    if (after.count("doc\\Added entry.TXT") == 0) FUZZ_CHECK(other == InstallRecord::NotWritten);
    std::filesystem::remove(copied);
    FUZZ_CHECK(again.state(entry) == InstallRecord::Absent);
    return 0;
}
