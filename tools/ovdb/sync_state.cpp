// The state of ovdb sync: for each database and source, which contacts the
// source had at the last sync, which of them are in the database as whom,
// and how far the source's changes were taken (sync token, ctag, etags).
//
// It is kept in the user's state folder,
// ${XDG_STATE_HOME:-$HOME/.local/state}/orvendel/sync/, one text file per
// database and source, never beside or in the database: the database stays
// the file the notifier reads. A file is named after a hash of the
// database's path and the source, and says both inside. Text in it is
// written with %HH for control characters and the per cent sign, so each
// contact is one line of tab-separated fields:
//
//   ovdb-sync 1
//   database <TAB> /home/ada/birthdays.ov
//   source   <TAB> https://dav.example.org/ada/contacts/
//   location <TAB> https://dav.example.org/ada/contacts/
//   token    <TAB> the sync token     (or empty)
//   ctag     <TAB> the ctag           (or empty)
//   contact  <TAB> owned|skipped|released <TAB> identity <TAB> resource <TAB> etag
//            <TAB> birthday (day number, 0 for none) <TAB> name <TAB> problem

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os2host.h"
#include "sync.h"

namespace ovdb {
namespace {

const char magic[] = "ovdb-sync 1";

std::string escape(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

const char* stateName(Tracked state) {
    switch (state) {
        case Tracked::Owned:
            return "owned";
        case Tracked::Released:
            return "released";
        case Tracked::Skipped:
            break;
    }
    return "skipped";
}


}  // namespace

std::string recordsDigest(const Database& database) {
    std::string all = std::to_string(database.records.size()) + "\n";
    for (const Record& r : database.records)
        all += recordName(r) + '\0' + std::to_string(recordBirthday(r)) + '\n';
    return os2host::nameDigest(all);
}

std::string syncStateFolder() {
    return os2host::stateHome() + "/orvendel/sync";
}

std::string syncStatePath(const std::string& database, const std::string& source) {
    return syncStateFolder() + "/" + os2host::nameDigest(database + '\n' + source) + ".state";
}

std::string syncStateText(const SyncState& state, const std::string& digest) {
    std::string text = std::string(magic) + "\n";
    text += "# What 'ovdb sync' took from a source into a database. Without this file\n";
    text += "# the people it added are no longer its own: they stay as if added by hand.\n";
    text += "database\t" + escape(state.database) + "\n";
    text += "source\t" + escape(state.source) + "\n";
    text += "location\t" + escape(state.location) + "\n";
    text += "token\t" + escape(state.token) + "\n";
    text += "ctag\t" + escape(state.ctag) + "\n";
    if (!digest.empty()) text += "digest\t" + digest + "\n";
    for (const TrackedContact& t : state.contacts) {
        const SourceContact& c = t.contact;
        text += std::string("contact\t") + stateName(t.state) + "\t" + escape(c.identity) + "\t" + escape(c.resource) +
                "\t" + escape(c.etag) + "\t" + std::to_string(c.birthday) + "\t" + escape(c.name) + "\t" +
                escape(c.problem) + "\n";
    }
    return text;
}

bool readSyncState(const std::string& path, SyncState* state, std::string* digest, std::string* error) {
    *state = SyncState();
    digest->clear();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    if (!file.is_open() || file.bad()) {
        *error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    const std::string text = content.str();
    size_t start = 0;
    long number = 0;
    auto bad = [&](const std::string& what) {
        *error = path + ": line " + std::to_string(number) + ": " + what +
                 "; remove the file to start afresh (the people it added then stay as if added by hand)";
        return false;
    };
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1) {
            if (line != magic) return bad("not a state file of ovdb sync");
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = split(line);
        std::vector<std::string> values(f.size());
        for (size_t i = 1; i < f.size(); ++i) {
            if (!unescape(f[i], &values[i])) return bad("a broken %HH escape");
        }
        if (f[0] == "contact") {
            if (f.size() != 8) return bad("a contact needs 7 fields");
            TrackedContact t;
            if (values[1] == "owned") {
                t.state = Tracked::Owned;
            } else if (values[1] == "released") {
                t.state = Tracked::Released;
            } else if (values[1] != "skipped") {
                return bad("unknown contact state '" + values[1] + "'");
            }
            t.contact.identity = values[2];
            t.contact.resource = values[3];
            t.contact.etag = values[4];
            char* after = nullptr;
            const long birthday = std::strtol(values[5].c_str(), &after, 10);
            if (values[5].empty() || *after != '\0' || birthday < 0) return bad("a birthday that is no day number");
            t.contact.birthday = static_cast<DayNumber>(birthday);
            t.contact.name = values[6];
            t.contact.problem = values[7];
            state->contacts.push_back(std::move(t));
            continue;
        }
        if (f.size() != 2) return bad("'" + f[0] + "' needs one value");
        if (f[0] == "database") {
            state->database = values[1];
        } else if (f[0] == "source") {
            state->source = values[1];
        } else if (f[0] == "location") {
            state->location = values[1];
        } else if (f[0] == "token") {
            state->token = values[1];
        } else if (f[0] == "ctag") {
            state->ctag = values[1];
        } else if (f[0] == "digest") {
            *digest = values[1];
        } else {
            return bad("unknown key '" + f[0] + "'");
        }
    }
    if (number == 0) return bad("the file is empty");
    return true;
}

}  // namespace ovdb
