// The sources of ovdb sync on this machine: a vdir folder, which holds one
// contact per .vcf file (as vdirsyncer and khard keep it), and a single
// vCard file; and what every source shares: the contacts of a vCard
// resource and their identities.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Contacts.h"
#include "sync.h"

namespace ovdb {
namespace {

// A .vcf file of a folder holds one contact: this is far more.
const size_t resourceLimit = 16u << 20;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the text starts as a vCard does (after a byte order mark and
// blank lines).
bool startsAsVcard(std::string text) {
    // text is a copy, so dropping the UTF-8 byte order mark leaves the caller's string as it was.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return false;
    // Eleven bytes are the length of BEGIN:VCARD. They are upper-cased in ASCII, so begin:vcard
    // matches; a shorter rest gives a shorter head, which never matches.
    std::string head = text.substr(start, 11);
    for (char& c : head) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return head == "BEGIN:VCARD";
}

// Why a text that does not end with END:VCARD cannot be read.
std::string whyUnreadable(const std::string& head, bool empty) {
    if (empty) return "it is empty";
    // For example, BEGIN:VCARD then FN:Ada with no end is cut off, while a text of only blanks is
    // empty.
    return startsAsVcard(head) ? "it is cut off before its last END:VCARD" : "it is no vCard";
}

// A file's version: it changes whenever the file is written or replaced.
std::string signature(const struct stat& st) {
    // Modified at 12 s and 500 ns, 312 bytes long, inode 77 gives 12.500-312-77. A replacement by
    // rename changes the inode; a rewrite within the same second changes the nanoseconds.
    return std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long>(st.st_mtim.tv_nsec)) + "-" +
           std::to_string(static_cast<long long>(st.st_size)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

SourceContact sourceContact(const Contact& c, const std::string& resource, const std::string& etag,
                            const std::string& where) {
    SourceContact s;
    s.resource = resource;
    s.etag = etag;
    s.name = c.name;
    s.birthday = c.hasBirthday() ? c.birthday.dayNumber : 0;
    s.problem = c.problem;
    s.where = where;
    // The identity prefers the UID, then the resource, then the name, then the line: a card in
    // ada.vcf without a UID is res:ada.vcf, and one in a single file named Ada is name:Ada.
    if (!c.uid.empty()) {
        s.identity = "uid:" + c.uid;
    } else if (!resource.empty()) {
        s.identity = "res:" + resource;
    } else {
        // A card of a single file without a UID is known by its name.
        s.identity = c.name.empty() ? "line:" + std::to_string(c.line) : "name:" + c.name;
    }
    return s;
}

bool openRegular(const std::string& path, int* fd, struct stat* st, std::string* error) {
    *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (*fd < 0) {
        *error = "cannot open: " + std::string(std::strerror(errno));
        return false;
    }
    if (::fstat(*fd, st) != 0 || !S_ISREG(st->st_mode)) {
        *error = S_ISDIR(st->st_mode) ? "cannot read: " + std::string(std::strerror(EISDIR))
                                      : std::string("not a regular file");
        ::close(*fd);
        return false;
    }
    ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// The last bytes of a file, up to n.
std::string fileTail(int fd, off_t size, size_t n) {
    // At most n bytes, read from size minus their count; a short or failed pread shrinks the
    // result.
    std::string tail(static_cast<size_t>(std::min<off_t>(size, static_cast<off_t>(n))), '\0');
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size()));
    tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return tail;
}

// The contacts of the last sync, by resource, when it was of this place.
std::map<std::string, std::vector<const TrackedContact*>> lastByResource(const SyncState& last,
                                                                         const std::string& location) {
    std::map<std::string, std::vector<const TrackedContact*>> out;
    // A state of another location yields an empty map, so nothing is reused. The pointers stay
    // valid only as long as last does.
    if (last.location != location) return out;
    for (const TrackedContact& t : last.contacts)
        out[t.contact.resource].push_back(&t);
    return out;
}

}  // namespace

bool endsWithEndVcard(const char* text, size_t size) {
    static const char end[] = "END:VCARD";
    const size_t n = sizeof end - 1;
    // Blanks after the last card are ignored and letters are compared without case. END:VCARD must
    // start a line, so end:vcard after a newline counts and XEND:VCARD does not.
    while (size > 0 && isBlank(text[size - 1]))
        --size;
    if (size < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[size - n + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != end[i]) return false;
    }
    return size == n || text[size - n - 1] == '\n' || text[size - n - 1] == '\r';
}

bool resourceContacts(const std::string& resource, const std::string& etag, const std::string& where,
                      const std::string& text, std::vector<SourceContact>* contacts, std::string* error) {
    // The end is checked before parsing, so a truncated text is reported as cut off or empty
    // rather than as a parse error.
    if (!endsWithEndVcard(text.data(), text.size())) {
        *error = whyUnreadable(text.substr(0, 256), text.find_first_not_of(" \t\r\n") == std::string::npos);
        return false;
    }
    ByteSource in(text.data(), text.size());
    const size_t before = contacts->size();
    const bool read = readVCards(
        in,
        [&](const Contact& c) {
            contacts->push_back(sourceContact(c, resource, etag, where));
            return true;
        },
        error);
    if (!read) {
        // The contacts this call added are dropped again, leaving the vector as the earlier
        // resources filled it.
        contacts->resize(before);
        return false;
    }
    if (contacts->size() == before) {
        *error = "it holds no vCard";
        return false;
    }
    // Several cards in one resource without UIDs: each its own identity.
    for (size_t i = before + 1; i < contacts->size(); ++i) {
        SourceContact& c = (*contacts)[i];
        // The first card keeps res:NAME; the third card of a.vcf becomes res:a.vcf#3.
        if (c.identity == "res:" + resource) c.identity += "#" + std::to_string(i - before + 1);
    }
    return true;
}

void makeIdentitiesUnique(std::vector<SourceContact>* contacts) {
    std::set<std::string> seen;
    for (SourceContact& c : *contacts) {
        // The first holder of an identity keeps it, so the result depends on order; fetchFolder
        // sorts its names to keep that order stable.
        if (seen.insert(c.identity).second) continue;
        // A UID met twice: the second is known by its resource.
        if (!c.resource.empty() && seen.insert("res:" + c.resource).second) {
            // For example, uid:x in a.vcf and again in b.vcf: the second becomes res:b.vcf.
            c.identity = "res:" + c.resource;
            continue;
        }
        const std::string base = c.identity;
        // Otherwise numbers are tried from 2 upward: a second name:Ada in one file becomes
        // name:Ada#2.
        for (int n = 2;; ++n) {
            c.identity = base + "#" + std::to_string(n);
            if (seen.insert(c.identity).second) break;
        }
    }
}

bool fetchFolder(const std::string& folder, const SyncState& last, SourceListing* now, std::string* error) {
    std::error_code ec;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden files are skipped, and a name needs at least one byte before .vcf.
        if (name.empty() || name[0] == '.' || name.size() < 5) continue;
        std::string ending = name.substr(name.size() - 4);
        // OR with 0x20 lowers ASCII letters and leaves the dot as it is, so A.VCF counts.
        std::transform(ending.begin(), ending.end(), ending.begin(), [](char c) { return c | 0x20; });
        if (ending == ".vcf") names.push_back(name);
    }
    if (ec) {
        *error = folder + ": cannot read the folder: " + ec.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    const auto lastContacts = lastByResource(last, folder);
    now->location = folder;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;  // removed while listed
            *error = path + ": cannot read: " + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const std::string etag = signature(st);
        const auto known = lastContacts.find(name);
        // An unchanged signature reuses every contact the last sync took from that file, without
        // reading it; all of one file's contacts share its etag, so the first stands for them all.
        if (known != lastContacts.end() && known->second.front()->contact.etag == etag) {
            for (const TrackedContact* t : known->second)
                now->contacts.push_back(t->contact);
            continue;
        }
        int fd = -1;
        std::string problem;
        if (!openRegular(path, &fd, &st, &problem)) {
            // A file removed between stat and open is skipped, like one removed while the folder
            // was listed.
            if (problem.find(std::strerror(ENOENT)) != std::string::npos) continue;
            *error = path + ": " + problem;
            return false;
        }
        std::string text;
        // 16u << 20 is 16 MiB; the size from fstat is checked before anything is read.
        if (st.st_size > static_cast<off_t>(resourceLimit)) {
            ::close(fd);
            *error = path + ": the file is larger than " + std::to_string(resourceLimit >> 20) +
                     " MiB, more than one contact takes";
            return false;
        }
        text.resize(static_cast<size_t>(st.st_size));
        // A single pread. A short read is kept as the text; an empty file reads nothing, which
        // resourceContacts then reports as empty.
        const ssize_t got = st.st_size > 0 ? ::pread(fd, text.data(), text.size(), 0) : 0;
        // errno is saved before close can change it.
        const int readError = errno;
        ::close(fd);
        if (got < 0) {
            *error = path + ": cannot read: " + std::strerror(readError);
            return false;
        }
        text.resize(static_cast<size_t>(got));
        // The etag comes from the fstat of the opened file, so it describes the version actually
        // read, even if the file was replaced after the first stat.
        if (!resourceContacts(name, signature(st), name, text, &now->contacts, &problem)) {
            *error = path + ": the card cannot be read: " + problem;
            return false;
        }
    }
    makeIdentitiesUnique(&now->contacts);
    return true;
}

bool fetchFile(const std::string& file, const SyncState& last, SourceListing* now, std::string* error) {
    int fd = -1;
    struct stat st {};
    if (!openRegular(file, &fd, &st, error)) {
        *error = file + ": " + *error;
        return false;
    }
    now->location = file;
    // The file's signature serves as its ctag and as every card's etag; when it is unchanged, all
    // of the last contacts are reused without reading.
    now->ctag = signature(st);
    if (last.location == file && last.ctag == now->ctag) {
        ::close(fd);
        for (const TrackedContact& t : last.contacts)
            now->contacts.push_back(t.contact);
        return true;
    }
    // The file is read as it streams by; only its end is looked at first.
    const std::string tail = fileTail(fd, st.st_size, 256);
    // Only the last 256 bytes are checked, so a cut-off file fails before any parsing; the first
    // 256 are read only to word the error.
    if (!endsWithEndVcard(tail.data(), tail.size())) {
        std::string head(256, '\0');
        const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
        head.resize(got > 0 ? static_cast<size_t>(got) : 0);
        ::close(fd);
        *error = file + ": " + whyUnreadable(head, tail.find_first_not_of(" \t\r\n") == std::string::npos);
        return false;
    }
    // fdopen takes over fd, so fclose closes it; only when fdopen fails is fd closed directly.
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        *error = file + ": cannot read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    ByteSource in(stream);
    std::string problem;
    const bool read = readVCards(
        in,
        [&](const Contact& c) {
            // The resource is empty, so identities go by UID, name or line, and where names the
            // card's line.
            now->contacts.push_back(sourceContact(c, "", now->ctag, "line " + std::to_string(c.line)));
            return true;
        },
        &problem);
    std::fclose(stream);
    if (!read) {
        *error = file + ": " + problem;
        return false;
    }
    makeIdentitiesUnique(&now->contacts);
    return true;
}

}  // namespace ovdb
