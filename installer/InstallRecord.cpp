// The record of what the installations wrote into a program directory.
#include "InstallRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os2dos.h"

namespace {

const char header[] = "Orvendel installation record";

// digestFile starts at the offset and, for each byte, xors it in and multiplies by the prime,
// wrapping modulo 2^64.
constexpr unsigned long long fnvOffset = 0xcbf29ce484222325ull;
constexpr unsigned long long fnvPrime = 0x100000001b3ull;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Either letter case reads as hex, so digits written in upper case still match; -1 makes
// parseVersion reject the line.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line "SIZE DIGEST ENTRY"; false when it is not one.
bool parseVersion(const std::string& line, std::string* entry, FileDigest* version) {
    size_t at = 0;
    unsigned long long size = 0;
    for (; at < line.size() && isDigit(line[at]); ++at) {
        // At most 19 digits are taken: 9999999999999999999 is below 2^64, so size cannot wrap; a
        // twentieth digit rejects the line.
        if (at >= 19) return false;  // more than fits
        size = size * 10 + static_cast<unsigned>(line[at] - '0');
    }
    if (at == 0 || at >= line.size() || line[at] != ' ') return false;
    ++at;
    unsigned long long digest = 0;
    // Exactly 16 digits, shifted in from the right; a seventeenth digit fails the blank test after
    // the loop.
    for (size_t digits = 0; digits < 16; ++digits, ++at) {
        int value = at < line.size() ? hexValue(line[at]) : -1;
        if (value < 0) return false;
        digest = digest << 4 | static_cast<unsigned>(value);
    }
    if (at >= line.size() || line[at] != ' ' || at + 1 >= line.size()) return false;
    *entry = line.substr(at + 1);
    version->size = size;
    version->digest = digest;
    return true;
}

std::string recordName(const std::string& prefix) {
    return prefix + InstallRecord::fileName;
}

}  // namespace

// The size counts the bytes read; out is set only after a read without error.
bool digestFile(PCSZ name, FileDigest* out) {
    std::FILE* file = os2Fopen(name, "rb");
    if (file == nullptr) return false;
    FileDigest result;
    result.digest = fnvOffset;
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; i < n; ++i)
            result.digest = (result.digest ^ buffer[i]) * fnvPrime;
        result.size += n;
    }
    bool read = !std::ferror(file);
    std::fclose(file);
    if (read) *out = result;
    return read;
}

// Only the first line must be the header; later lines that fail parseVersion are skipped, so a
// record with a torn last line still loads.
bool InstallRecord::parse(const std::string& text, std::multimap<std::string, FileDigest>* versions) {
    versions->clear();
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Dropping one trailing CR lets a record saved with CR LF endings read the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (first) {
            if (line != header) return false;
            first = false;
            continue;
        }
        std::string entry;
        FileDigest version;
        if (parseVersion(line, &entry, &version)) versions->emplace(entry, version);
    }
    return !first;
}

// Every field is reset first, so a failed load leaves no versions of an earlier directory behind.
InstallRecord::Kind InstallRecord::load(PCSZ prefix) {
    prefix_ = prefix;
    versions_.clear();
    endsWithLine_ = true;
    std::string name = recordName(prefix_);
    FILESTATUS3 status;
    APIRET rc = DosQueryPathInfo(name.c_str(), FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR) {
        // Nothing there, or a program directory that is not there either.
        kind_ = NoRecord;
        return kind_;
    }
    kind_ = NotARecord;
    // A folder, system file or oversized file stays NotARecord, which makes add refuse to write to
    // it.
    if ((status.attrFile & (FILE_DIRECTORY | FILE_SYSTEM)) != 0 || status.cbFile > maxSize) return kind_;
    std::FILE* file = os2Fopen(name.c_str(), "rb");
    if (file == nullptr) return kind_;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reading stops past maxSize, so a file grown since the size query is rejected without being
    // read in full.
    while (text.size() <= maxSize && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    bool read = !std::ferror(file);
    std::fclose(file);
    if (read && text.size() <= maxSize && parse(text, &versions_)) kind_ = Record;
    endsWithLine_ = text.empty() || text.back() == '\n';
    return kind_;
}

InstallRecord::FileState InstallRecord::state(PCSZ entry) const {
    std::string name = prefix_ + entry;
    FILESTATUS3 status;
    if (DosQueryPathInfo(name.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR) return Absent;
    if (status.attrFile & FILE_DIRECTORY) return Folder;
    auto versions = versions_.equal_range(entry);
    if (status.attrFile & FILE_SYSTEM || versions.first == versions.second) return NotWritten;
    FileDigest digest;
    // An unreadable file counts as Changed, so it is treated as altered rather than as the
    // installations' own.
    if (!digestFile(name.c_str(), &digest)) return Changed;
    for (auto it = versions.first; it != versions.second; ++it)
        if (it->second == digest) return Written;
    return Changed;
}

bool InstallRecord::add(PCSZ entry, const FileDigest& digest) {
    if (kind_ == NotARecord) {
        // The user's file of the record's name is never written to.
        errno = EEXIST;
        return false;
    }
    std::FILE* file = os2Fopen(recordName(prefix_).c_str(), "ab");
    if (file == nullptr) return false;
    // A torn last line gets its line feed first, so the new version starts a line of its own.
    if (!endsWithLine_) std::fputc('\n', file);
    // Only with no record yet (NoRecord) is the header written, making the file a record.
    if (kind_ != Record) std::fprintf(file, "%s\n", header);
    std::fprintf(file, "%llu %016llx %s\n", digest.size, digest.digest, entry);
    bool written = !std::ferror(file);
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        if (errno == 0) errno = EIO;
        return false;
    }
    // The new version counts at once: state sees it without a reload.
    kind_ = Record;
    endsWithLine_ = true;
    versions_.emplace(entry, digest);
    return true;
}
