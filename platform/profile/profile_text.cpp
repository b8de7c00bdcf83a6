// Escaping, parsing and writing of the profile's text form.

#include "profile_text.h"

namespace os2profile {

namespace {

const char hexDigits[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence of two or more bytes that
// starts at s[i], or 0 when there is none there.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    auto cont = [&](size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    unsigned c = byte(i);
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned lo = 0x80, hi = 0xBF;  // second byte range: no overlong forms, no surrogates
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        return byte(i + 1) >= lo && byte(i + 1) <= hi && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned lo = 0x80, hi = 0xBF;  // no overlong forms, nothing above U+10FFFF
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
        return byte(i + 1) >= lo && byte(i + 1) <= hi && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

std::string escape(std::string_view s, bool name) {
    size_t first = s.find_first_not_of(' ');
    size_t last = s.find_last_not_of(' ');
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        } else if (c >= 0x80) {
            size_t n = utf8SequenceLength(s, i);
            if (n != 0) {
                out.append(s.substr(i, n));
                i += n - 1;
            } else {
                out += "\\x";
                out += hexDigits[c >> 4];
                out += hexDigits[c & 15];
            }
        } else if (c == ' ' && (first == std::string_view::npos || i < first || i > last)) {
            out += "\\s";
        } else if (name && (c == '=' || c == '[' || c == ']' || (i == 0 && (c == '#' || c == ';')))) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The position of the first unescaped c in s, or npos.
size_t findUnescaped(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool fail(std::string* error, size_t line, const std::string& reason) {
    if (error) *error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

}  // namespace

std::string escapeName(std::string_view name) {
    return escape(name, true);
}

std::string escapeValue(std::string_view value) {
    return escape(value, false);
}

bool unescape(std::string_view text, std::string& out, std::string* error) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            if (error) *error = "backslash at the end of a text";
            return false;
        }
        char d = text[++i];
        switch (d) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 's':
                out += ' ';
                break;
            case '\\':
            case '=':
            case '[':
            case ']':
            case '#':
            case ';':
                out += d;
                break;
            case 'x': {
                int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
                int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    if (error) *error = "\\x without two hexadecimal digits";
                    return false;
                }
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                if (error) *error = std::string("unknown escape \\") + d;
                return false;
        }
    }
    return true;
}

bool parseProfile(std::string_view text, Profile& out, std::string* error) {
    out.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string app;  // the current application; empty before the first header
    std::string reason;
    size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        for (char c : line) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 && c != '\t') {
                char code[8] = {'0', 'x', hexDigits[u >> 4], hexDigits[u & 15], 0};
                return fail(error, lineNo, std::string("control byte ") + code + " in the text");
            }
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        if (line.front() == '[') {
            std::string_view inner = line.substr(1);
            size_t close = findUnescaped(inner, ']');
            if (close == std::string_view::npos) return fail(error, lineNo, "no closing \"]\"");
            if (close + 1 != inner.size()) return fail(error, lineNo, "text after \"]\"");
            if (!unescape(trimBlanks(inner.substr(0, close)), app, &reason)) return fail(error, lineNo, reason);
            if (app.empty()) return fail(error, lineNo, "empty application name");
            if (app.find('\0') != std::string::npos) return fail(error, lineNo, "NUL byte in an application name");
            continue;
        }

        size_t eq = findUnescaped(line, '=');
        if (eq == std::string_view::npos) return fail(error, lineNo, "neither [application] nor key = value");
        if (app.empty()) return fail(error, lineNo, "key before the first [application]");
        std::string key, value;
        if (!unescape(trimBlanks(line.substr(0, eq)), key, &reason)) return fail(error, lineNo, reason);
        if (key.empty()) return fail(error, lineNo, "empty key name");
        if (key.find('\0') != std::string::npos) return fail(error, lineNo, "NUL byte in a key name");
        if (!unescape(trimBlanks(line.substr(eq + 1)), value, &reason)) return fail(error, lineNo, reason);
        out[app][key] = std::move(value);
    }
    return true;
}

std::string formatProfile(const Profile& profile) {
    std::string out =
        "# Profile of the OS/2 platform layer; show and edit it with os2prf.\n"
        "# [application], then key = value lines. Escapes: \\\\ \\n \\r \\t \\s (space) \\xHH (a byte),\n"
        "# \\= \\[ \\] \\# \\; (the character itself).\n";
    for (const auto& [app, keys] : profile) {
        if (keys.empty()) continue;
        out += '\n';
        out += '[';
        out += escapeName(app);
        out += "]\n";
        for (const auto& [key, value] : keys) {
            out += escapeName(key);
            out += " =";
            if (!value.empty()) {
                out += ' ';
                out += escapeValue(value);
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace os2profile
