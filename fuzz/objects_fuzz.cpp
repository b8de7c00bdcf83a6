// The removal of a desktop object by its record in the profile
// (platform/wps/objects.cpp: WinQueryObject, WinDestroyObject), which is
// how an uninstallation deletes what the installation made.
//
// The input is an object record as the profile holds it. Its paths are
// moved into a sandbox folder (so that nothing of the machine is ever
// touched), the files and folders it lists are made there, with files of
// someone else's beside and inside them; then the object is destroyed by
// its id. Whatever the record says, nothing that it does not list is
// deleted, a folder that holds anything it does not list stays, and the
// call says TRUE only when everything listed is gone.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "os2prf.h"
#include "os2wps.h"
#include "wps_internal.h"

namespace {

namespace fs = std::filesystem;

std::string sandbox;
const char OBJECT_ID[] = "<FuzzObject>";

// The path inside the sandbox that stands for a recorded one: its
// components without "." and "..", at most a few deep.
std::string inSandbox(const std::string& path) {
    std::string out = sandbox;
    size_t start = 0;
    int depth = 0;
    while (start <= path.size() && depth < 4) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == "." || part == ".." || part.size() > 40) continue;
        if (part.find('\0') != std::string::npos) continue;
        out += "/" + part;
        ++depth;
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes a file where its folder can be made; a record may list a file
// where it lists a folder's parent, and then there is none.
void makeFile(const std::string& path, const char* content) {
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    if (std::FILE* file = std::fopen(path.c_str(), "wx")) {
        std::fputs(content, file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sandbox = fuzz::makeSandboxHome("objects") + "/made";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os2wps::ObjectRecord record;
    if (!os2wps::parseRecord(fuzz::bytes(data, size), &record) || record.made.size() > 16) return 0;
    std::error_code ignored;
    fs::remove_all(sandbox, ignored);
    fs::create_directories(sandbox);

    // The record's things in the sandbox. Only folders and files: the other
    // kinds run the desktop's helper programs, which are not the point here.
    std::set<std::string> listed;
    for (os2wps::MadeItem& item : record.made) {
        item.path = inSandbox(item.path);
        if (item.kind != "dir") item.kind = "file";
        listed.insert(item.path);
    }
    for (const os2wps::MadeItem& item : record.made) {
        if (item.path == sandbox || exists(item.path)) continue;
        if (item.kind == "dir") {
            fs::create_directories(item.path, ignored);
        } else {
            makeFile(item.path, "made");
        }
    }
    // Someone else's files: beside the sandbox's entries and inside every
    // folder the record lists.
    std::vector<std::string> foreign = {sandbox + "/someone-else's"};
    for (const os2wps::MadeItem& item : record.made) {
        if (item.kind == "dir" && fs::is_directory(item.path, ignored)) foreign.push_back(item.path + "/theirs");
    }
    for (const std::string& path : foreign) {
        if (!listed.count(path) && !exists(path)) makeFile(path, "theirs");
    }
    std::vector<std::string> before;
    for (auto it = fs::recursive_directory_iterator(sandbox, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        before.push_back(it->path().string());

    const std::string text = os2wps::recordText(record);
    FUZZ_CHECK(PrfWriteProfileData(HINI_USERPROFILE, os2wps::RECORD_APP, OBJECT_ID, const_cast<char*>(text.data()),
                                   static_cast<ULONG>(text.size())));
    HOBJECT object = WinQueryObject(OBJECT_ID);
    const BOOL destroyed = object != 0 ? WinDestroyObject(object) : FALSE;

    bool allGone = true;
    for (const std::string& path : before) {
        if (!listed.count(path) && !exists(path)) fuzz::fail("%s was deleted, which the record does not list", path.c_str());
        if (listed.count(path) && exists(path)) allGone = false;
    }
    if (destroyed) FUZZ_CHECK(allGone);
    PrfWriteProfileString(HINI_USERPROFILE, os2wps::RECORD_APP, OBJECT_ID, nullptr);
    return 0;
}
