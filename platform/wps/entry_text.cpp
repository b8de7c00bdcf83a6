// SetupPairs strings, desktop entry texts and object records: pure text work.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "os2wps.h"
#include "wps_internal.h"

namespace os2wps {

namespace {

bool equalNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Latin-1 bytes as UTF-8, for titles that are not UTF-8 already.
std::string latin1ToUtf8(const std::string& text) {
    // Bytes below 0x80 are copied unchanged, so ASCII text comes out the same.
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Each byte from 0x80 to 0xFF becomes two bytes: 0xE9 gives 0xC3 (0xC0 | 3), then 0xA9
            // (0x80 | 0x29).
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Replaces the five XML special characters with entities, so the result fits both element text and
// a double-quoted attribute, as the menu and MIME package texts below use it; every other byte,
// UTF-8 included, is copied.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Record values: one per line, backslash and line feed escaped.
std::string recordEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Only these three characters are escaped, which is enough to keep every value on one
        // line; parseRecord relies on no raw line feed surviving inside a value.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses recordEscape: a backslash takes the next character, turning n and r back into line feed
// and carriage return and any other character, backslash included, into itself; a lone backslash
// at the very end is kept as it is.
std::string recordUnescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Splits at every semicolon and then at the first equals sign of each piece, so a value may hold
// further '=' signs but no ';'. Pieces without '=' or with an empty key are dropped, and keys keep
// their case and their duplicates. Example: EXENAME=a.exe;;X;=v;P=a=b gives EXENAME=a.exe and
// P=a=b.
SetupPairs parseSetup(const std::string& text) {
    SetupPairs setup;
    std::size_t start = 0;
    // The <= lets the piece after the last semicolon, or the whole text when there is none, be
    // read; an empty text yields one empty piece and no pairs.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        std::size_t equals = piece.find('=');
        if (equals != std::string::npos && equals > 0) {
            setup.push_back({piece.substr(0, equals), piece.substr(equals + 1)});
        }
        start = end + 1;
    }
    return setup;
}

// Rebuilds the key=value;key=value form in order, with no trailing semicolon; values are not
// escaped, so a value holding ';' would split on the next parseSetup.
std::string joinSetup(const SetupPairs& setup) {
    std::string text;
    for (const SetupPair& pair : setup) {
        if (!text.empty()) text += ';';
        text += pair.key + '=' + pair.value;
    }
    return text;
}

// Returns the first pair whose key matches without regard to case; the pointer points into the
// given vector and is valid only while that vector is unchanged, and it is nullptr when nothing
// matches.
const SetupPair* findSetup(const SetupPairs& setup, const char* key) {
    for (const SetupPair& pair : setup) {
        if (equalNoCase(pair.key, key)) return &pair;
    }
    return nullptr;
}

// An absent key and a key with an empty value both give an empty string, so callers cannot tell
// them apart.
std::string setupValue(const SetupPairs& setup, const char* key) {
    const SetupPair* pair = findSetup(setup, key);
    return pair ? pair->value : std::string();
}

// Each update pair overwrites the value of every old pair with the same key, ignoring case and
// keeping the old key's spelling and position; a key not found is appended. Appended pairs are
// searched by later updates, so a key repeated within the update leaves one pair holding its last
// value.
SetupPairs mergeSetup(const SetupPairs& old, const SetupPairs& update) {
    SetupPairs merged = old;
    for (const SetupPair& pair : update) {
        bool replaced = false;
        for (SetupPair& existing : merged) {
            if (equalNoCase(existing.key, pair.key.c_str())) {
                existing.value = pair.value;
                replaced = true;
            }
        }
        if (!replaced) merged.push_back(pair);
    }
    return merged;
}

// Escapes a value for a desktop entry line: backslash, line feed, tab and carriage return become
// two-character escapes, and only a blank at the very start becomes \s, since readers strip
// leading whitespace from values. Example: two blanks and then a\b give \s, one blank and a\\b.
std::string escapeValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Quotes an Exec argument when it is empty or holds a control character or a reserved character;
// inside the quotes a backslash goes before double quote, backtick, dollar and backslash. A
// percent sign is doubled whether quoted or not, so it is never read as a field code. Example: my
// file becomes "my file", while 100% stays unquoted as 100%%.
std::string quoteExecArgument(const std::string& argument) {
    static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = argument.empty();
    for (unsigned char c : argument) {
        if (c < 32 || c == 127 || std::strchr(reserved, c)) quote = true;
    }
    std::string out;
    if (quote) out += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

std::string fileUrl(const std::string& hostPath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : hostPath) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Splits OS/2 parameters at blanks and tabs outside double quotes. Quotes only toggle the state
// and are dropped, backslashes are plain characters, and an unclosed quote runs to the end. A pair
// of quotes sets inArgument, so it yields an empty argument: a "b c" "" gives a, b c and an empty
// string.
std::vector<std::string> splitParameters(const std::string& parameters) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

// Accepts only well-formed UTF-8 sequences of one to four bytes: continuation bytes must be
// 10xxxxxx, and the decoded value must not be overlong (below min), above 0x10FFFF or a surrogate.
// Example: C0 80 decodes to 0, which is below 0x80, so the text is rejected.
bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        int more;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            more = 1, min = 0x80, code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2, min = 0x800, code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, which must lie inside the text, so a
        // sequence cut off at the end is rejected.
        if (i + more >= text.size()) return false;
        for (int k = 1; k <= more; ++k) {
            unsigned char d = text[i + k];
            if ((d & 0xc0) != 0x80) return false;
            code = (code << 6) | (d & 0x3f);
        }
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += more + 1;
    }
    return true;
}

// Each argument is quoted on its own, the field code is appended unquoted so that its single
// percent survives, and the whole line then goes through escapeValue, which doubles the
// backslashes the quoting added.
std::string execLine(const ProgramEntry& entry) {
    std::string line;
    for (const std::string& argument : entry.argv) {
        if (!line.empty()) line += ' ';
        line += quoteExecArgument(argument);
    }
    if (!entry.fieldCode.empty()) line += ' ' + entry.fieldCode;
    return escapeValue(line);
}

}  // namespace os2wps

// Gives the Exec value for a plain argument list, with no field code and no other entry fields.
std::string os2DesktopExec(const std::vector<std::string>& argv) {
    os2wps::ProgramEntry entry;
    entry.argv = argv;
    return os2wps::execLine(entry);
}

// Makes escapeValue available outside the namespace, unchanged.
std::string os2DesktopValue(const std::string& text) {
    return os2wps::escapeValue(text);
}

namespace os2wps {

// Derives a type from the first comma-separated pattern of a filter: wildcards are dropped,
// letters are lowered, characters other than alphanumerics, '+', '-' and '.' become '-', and
// leading dots and dashes are stripped. Example: *.TXT,*.DOC gives application/x-os2-txt.
std::string mimeTypeForFilter(const std::string& filter, const std::string& objectName) {
    // The first pattern names the type: "*.ov" gives application/x-os2-ov.
    std::string first = filter.substr(0, filter.find(','));
    std::string name;
    for (unsigned char c : first) {
        if (c == '*' || c == '?') continue;
        if (std::isalnum(c) || c == '+' || c == '-' || c == '.') {
            name += static_cast<char>(std::tolower(c));
        } else {
            name += '-';
        }
    }
    while (!name.empty() && (name[0] == '.' || name[0] == '-'))
        name.erase(0, 1);
    // A pattern made only of wildcards, such as *, leaves nothing, so the object name is used
    // instead, lowered, with every non-alphanumeric byte turned into '-'.
    if (name.empty()) {
        for (unsigned char c : objectName)
            name += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
    }
    return "application/x-os2-" + name;
}

std::string programEntryText(const std::string& title, const std::string& objectId, const std::string& setupText,
                             const ProgramEntry& entry, const std::string& mimeType, bool noDisplay) {
    // The title is flattened to one line and read as Latin-1 when it is not valid UTF-8, because
    // entry values must be UTF-8.
    std::string name = oneLineTitle(title);
    if (!isUtf8(name)) name = latin1ToUtf8(name);
    // Optional keys are written only when their source is non-empty, while Exec, Terminal and the
    // setup string always appear, the setup string even when it is empty.
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + escapeValue(name) + "\n";
    text += "Exec=" + execLine(entry) + "\n";
    if (!entry.workingDir.empty()) text += "Path=" + escapeValue(entry.workingDir) + "\n";
    if (!entry.icon.empty()) text += "Icon=" + escapeValue(entry.icon) + "\n";
    text += std::string("Terminal=") + (entry.terminal ? "true" : "false") + "\n";
    if (!entry.windowClass.empty()) text += "StartupWMClass=" + escapeValue(entry.windowClass) + "\n";
    // The type is written raw, followed by the ';' list terminator that this key's list format
    // needs.
    if (!mimeType.empty()) text += "MimeType=" + mimeType + ";\n";
    if (noDisplay) text += "NoDisplay=true\n";
    if (!objectId.empty()) text += "X-OS2-ObjectId=" + escapeValue(objectId) + "\n";
    text += "X-OS2-SetupString=" + escapeValue(setupText) + "\n";
    return text;
}

std::string folderDirectoryText(const std::string& title, const std::string& objectId, const std::string& setupText,
                                const std::string& icon, const std::string& openIcon) {
    // Same title handling as programEntryText; the open icon gets its own key beside Icon.
    std::string name = oneLineTitle(title);
    if (!isUtf8(name)) name = latin1ToUtf8(name);
    std::string text = "[Desktop Entry]\nType=Directory\n";
    text += "Name=" + escapeValue(name) + "\n";
    if (!icon.empty()) text += "Icon=" + escapeValue(icon) + "\n";
    if (!openIcon.empty()) text += "X-OS2-IconOpen=" + escapeValue(openIcon) + "\n";
    if (!objectId.empty()) text += "X-OS2-ObjectId=" + escapeValue(objectId) + "\n";
    text += "X-OS2-SetupString=" + escapeValue(setupText) + "\n";
    return text;
}

// Builds a menu file that adds one submenu under Applications, named menuName, whose directory
// file is menuName.directory and which includes only the one entry file; every inserted text is
// XML-escaped.
std::string menuFileText(const std::string& menuName, const std::string& entryFile, const std::string& objectId) {
    std::string text =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n";
    // The object's mark, in a comment (which cannot hold "--").
    if (!objectId.empty() && objectId.find("--") == std::string::npos && objectId.back() != '-')
        text += "<!--\nX-OS2-ObjectId=" + escapeValue(objectId) + "\n-->\n";
    // The id comment above is skipped when the id holds "--" or ends in '-', since the closing
    // marker would then read as "--" inside the comment.
    text += "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n";
    text += "    <Name>" + xmlEscape(menuName) + "</Name>\n";
    text += "    <Directory>" + xmlEscape(menuName) + ".directory</Directory>\n";
    text += "    <Include>\n      <Filename>" + xmlEscape(entryFile) + "</Filename>\n    </Include>\n";
    text += "  </Menu>\n</Menu>\n";
    return text;
}

std::string menuDirectoryText(const std::string& title, const std::string& icon, const std::string& objectId) {
    // Same title handling as the other entry texts; unlike folderDirectoryText this one carries no
    // setup string and no open icon.
    std::string name = oneLineTitle(title);
    if (!isUtf8(name)) name = latin1ToUtf8(name);
    std::string text = "[Desktop Entry]\nType=Directory\n";
    text += "Name=" + escapeValue(name) + "\n";
    if (!icon.empty()) text += "Icon=" + escapeValue(icon) + "\n";
    if (!objectId.empty()) text += "X-OS2-ObjectId=" + escapeValue(objectId) + "\n";
    return text;
}

// Builds a shared-mime-info package for one type, with one comment and a glob element for each
// pattern in the given order; an empty pattern list gives a type with no globs.
std::string mimePackageText(const std::string& mimeType, const std::string& comment,
                            const std::vector<std::string>& patterns) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += "  <mime-type type=\"" + xmlEscape(mimeType) + "\">\n";
    text += "    <comment>" + xmlEscape(comment) + "</comment>\n";
    for (const std::string& pattern : patterns)
        text += "    <glob pattern=\"" + xmlEscape(pattern) + "\"/>\n";
    text += "  </mime-type>\n</mime-info>\n";
    return text;
}

// Carriage returns are dropped and every other control byte, line feed and tab included, becomes a
// blank, so A, CR, LF, B becomes A B; bytes from 128 up are kept, leaving UTF-8 intact.
std::string oneLineTitle(const std::string& title) {
    std::string line;
    for (unsigned char c : title) {
        if (c == '\r') continue;
        line += (c < 32 || c == 127) ? ' ' : static_cast<char>(c);
    }
    return line;
}

// Makes a single path component: the text is flattened with oneLineTitle, '/' becomes '-', and the
// names . and .. become _, since they cannot name a new file. An empty text stays empty.
std::string fileNameFor(const std::string& text) {
    std::string name;
    for (unsigned char c : oneLineTitle(text))
        name += c == '/' ? '-' : static_cast<char>(c);
    if (name == "." || name == "..") name = "_";
    return name;
}

// One pair of enclosing angle brackets is removed, then any byte other than alphanumerics, '_',
// '.' and '-' becomes '_': <WP_MY APP> gives WP_MY_APP.
std::string objectName(const std::string& objectId) {
    std::string id = objectId;
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    std::string name;
    for (unsigned char c : id)
        name += (std::isalnum(c) || c == '_' || c == '.' || c == '-') ? c : '_';
    return name;
}

// Writes one key=value line for each field in a fixed order; mimetype appears only when set, and
// each made item uses its kind as the key, which parseRecord accepts only for dir, file, mime, app
// and icon.
std::string recordText(const ObjectRecord& record) {
    std::string text;
    text += "class=" + recordEscape(record.objectClass) + "\n";
    text += "title=" + recordEscape(record.title) + "\n";
    text += "setup=" + recordEscape(record.setup) + "\n";
    text += "location=" + recordEscape(record.location) + "\n";
    text += "path=" + recordEscape(record.path) + "\n";
    if (!record.mimeType.empty()) text += "mimetype=" + recordEscape(record.mimeType) + "\n";
    for (const MadeItem& item : record.made)
        text += item.kind + "=" + recordEscape(item.path) + "\n";
    return text;
}

// Reads what recordText writes. The record is reset first and may be left partly filled on
// failure. A line without '=', an empty line inside the text included, or an unknown key makes it
// fail, while a final line feed is fine because the loop stops at the end. A repeated field keeps
// its last value.
bool parseRecord(const std::string& text, ObjectRecord* record) {
    *record = ObjectRecord();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) return false;
        std::string key = line.substr(0, equals);
        std::string value = recordUnescape(line.substr(equals + 1));
        if (key == "class") {
            record->objectClass = value;
        } else if (key == "title") {
            record->title = value;
        } else if (key == "setup") {
            record->setup = value;
        } else if (key == "location") {
            record->location = value;
        } else if (key == "path") {
            record->path = value;
        } else if (key == "mimetype") {
            record->mimeType = value;
        } else if (key == "dir" || key == "file" || key == "mime" || key == "app" || key == "icon") {
            record->made.push_back({key, value});
        } else {
            return false;
        }
    }
    // A record counts only with both a class and a path; the other fields may be missing.
    return !record->objectClass.empty() && !record->path.empty();
}

}  // namespace os2wps
