// The texts of the desktop objects (platform/wps/entry_text.cpp): the Exec
// line of a desktop entry, whole program entries, and the object records
// that the profile keeps (which list what an object's removal deletes).
//
// The input is read three ways:
// - as arguments separated by NUL bytes: when they are UTF-8 text, the
//   Exec line written for them reads back, by the desktop entry
//   format's rules (string escapes, then quoting), to the very same
//   arguments; the program entry written with them is one "Key=Value" a
//   line, with that Exec line and its title on one line;
// - as an object record: a record that parses is written again as text that
//   parses to the same record, and that text is written the same again;
// - as a setup string: its pairs joined and split again are the same pairs;
//   a folder's .directory file and its submenu's file made with its parts
//   are one "Key=Value" a line, the menu file and the MIME package are XML
//   whose every "&" starts an entity, and the file and object names made of
//   it hold no slash and no control character.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "os2wps.h"
#include "wps_internal.h"

namespace {

using os2wps::ObjectRecord;

// A desktop entry's string value as its reader unescapes it: \s \n \t \r
// and \\ stand for their characters.
std::string unescapeString(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == '\\' ? '\\' : '?';
        if (c != 's' && c != 'n' && c != 't' && c != 'r' && c != '\\') fuzz::fail("an unknown string escape \\%c", c);
    }
    return out;
}

// The arguments of an (unescaped) Exec value, as a desktop starts them: a
// blank separates, double quotes group with \" \` \$ \\ inside them, %% is a
// literal %, and a field code such as %f stands for the files (left out).
std::vector<std::string> execArguments(const std::string& exec) {
    std::vector<std::string> args;
    std::string arg;
    bool inArgument = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ') {
            if (inArgument) args.push_back(arg);
            arg.clear();
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            for (++i;; ++i) {
                if (i >= exec.size()) fuzz::fail("an unterminated quote in Exec");
                if (exec[i] == '"') break;
                if (exec[i] == '\\') {
                    if (i + 1 >= exec.size() || std::string("\"`$\\").find(exec[i + 1]) == std::string::npos) {
                        fuzz::fail("a backslash that escapes nothing in a quoted argument");
                    }
                    ++i;
                }
                if (exec[i] == '%') {
                    if (i + 1 >= exec.size() || exec[i + 1] != '%') fuzz::fail("a lone %% in a quoted argument");
                    ++i;
                }
                arg += exec[i];
            }
        } else if (c == '%') {
            if (i + 1 >= exec.size()) fuzz::fail("Exec ends in %%");
            if (exec[i + 1] == '%') {
                arg += '%';
                inArgument = true;
            }
            ++i;  // a field code: the files a desktop passes
        } else {
            if (std::string("\t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos) {
                fuzz::fail("a reserved character %02x outside quotes in Exec", static_cast<unsigned char>(c));
            }
            arg += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(arg);
    return args;
}

// A desktop entry or .directory text: "[Desktop Entry]", then one
// "Key=Value" a line, each key once. Gives the values by key.
std::map<std::string, std::string> entryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "[Desktop Entry]") continue;
        const size_t equals = line.find('=');
        FUZZ_CHECK(equals != std::string::npos && equals > 0);
        FUZZ_CHECK(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second);
    }
    return keys;
}

// XML as the menu and MIME files are written: a comment holds no "--", and
// outside comments every "&" starts an entity.
void checkXml(std::string text) {
    for (size_t open = text.find("<!--"); open != std::string::npos; open = text.find("<!--", open)) {
        const size_t close = text.find("-->", open + 4);
        FUZZ_CHECK(close != std::string::npos);
        FUZZ_CHECK(text.substr(open + 4, close - open - 4).find("--") == std::string::npos);
        text.erase(open, close + 3 - open);
    }
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        bool entity = false;
        for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            entity = entity || text.compare(at, std::strlen(name), name) == 0;
        FUZZ_CHECK(entity);
    }
}

void checkSetup(const std::string& text) {
    const os2wps::SetupPairs pairs = os2wps::parseSetup(text);
    const os2wps::SetupPairs again = os2wps::parseSetup(os2wps::joinSetup(pairs));
    FUZZ_CHECK(again.size() == pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        FUZZ_CHECK(again[i].key == pairs[i].key && again[i].value == pairs[i].value);
    const std::string title = os2wps::setupValue(pairs, "TITLE");
    const std::string id = os2wps::setupValue(pairs, "OBJECTID");
    const std::string icon = os2wps::setupValue(pairs, "ICONFILE");
    entryKeys(os2wps::folderDirectoryText(title, id, text, icon, os2wps::setupValue(pairs, "ICONNFILE")));
    entryKeys(os2wps::menuDirectoryText(title, icon, id));
    checkXml(os2wps::menuFileText(title, os2wps::fileNameFor(title) + ".desktop", id));
    const std::string filter = os2wps::setupValue(pairs, "ASSOCFILTER");
    checkXml(os2wps::mimePackageText(os2wps::mimeTypeForFilter(filter, os2wps::objectName(id)), title,
                                     os2wps::splitParameters(filter)));
    for (unsigned char c : os2wps::fileNameFor(title))
        FUZZ_CHECK(c != '/' && c >= 0x20 && c != 0x7F);
    for (unsigned char c : os2wps::objectName(id))
        FUZZ_CHECK(std::isalnum(c) || c == '_' || c == '.' || c == '-');
    FUZZ_CHECK(os2wps::oneLineTitle(title).find_first_of("\n\r") == std::string::npos);
}

void checkExec(const std::vector<std::string>& argv) {
    for (const std::string& arg : argv) {
        if (!os2wps::isUtf8(arg)) return;  // no desktop entry holds it
    }
    const std::string value = os2DesktopExec(argv);
    FUZZ_CHECK(value.find_first_of("\n\r") == std::string::npos);
    if (execArguments(unescapeString(value)) != argv) fuzz::fail("the Exec line does not give back its arguments");

    // A whole program entry with them.
    os2wps::ProgramEntry entry;
    entry.argv = argv;
    entry.fieldCode = argv.size() % 2 == 0 ? "%f" : "";
    entry.workingDir = argv.back();
    entry.icon = argv.front();
    const std::string text =
        os2wps::programEntryText(argv.front(), "<FuzzObject>", argv.back(), entry, "application/x-os2-fuzz", false);
    const std::map<std::string, std::string> keys = entryKeys(text);
    std::vector<std::string> withFiles = execArguments(unescapeString(keys.at("Exec")));
    FUZZ_CHECK(withFiles == argv);
    if (!argv.back().empty()) FUZZ_CHECK(unescapeString(keys.at("Path")) == argv.back());
    FUZZ_CHECK(unescapeString(keys.at("Name")).find_first_of("\n\r") == std::string::npos);
}

bool sameRecord(const ObjectRecord& a, const ObjectRecord& b) {
    if (a.objectClass != b.objectClass || a.title != b.title || a.setup != b.setup || a.location != b.location ||
        a.path != b.path || a.mimeType != b.mimeType || a.made.size() != b.made.size()) {
        return false;
    }
    for (size_t i = 0; i < a.made.size(); ++i) {
        if (a.made[i].kind != b.made[i].kind || a.made[i].path != b.made[i].path) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::bytes(data, size);

    std::vector<std::string> argv;
    size_t start = 0;
    for (;;) {
        const size_t end = input.find('\0', start);
        argv.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!argv.front().empty()) checkExec(argv);

    checkSetup(input);

    ObjectRecord record;
    if (os2wps::parseRecord(input, &record)) {
        const std::string text = os2wps::recordText(record);
        ObjectRecord again;
        FUZZ_CHECK(os2wps::parseRecord(text, &again));
        if (!sameRecord(record, again)) fuzz::fail("a record written and read again is another record");
        FUZZ_CHECK(os2wps::recordText(again) == text);
    }
    return 0;
}
