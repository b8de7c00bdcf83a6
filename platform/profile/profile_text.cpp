// Escaping, parsing and writing of the profile's text form.

#include "profile_text.h"

namespace os2profile {

namespace {

// Upper-case digits, so the writer always emits escapes such as "%0A". unescape accepts either
// case, and parseProfile uses the same table to name a bad control byte.
const char hexDigits[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence of two or more bytes that
// starts at s[i], or 0 when there is none there.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    // Past the end, byte() gives 0, which is no continuation byte. A sequence cut off by the end
    // of the string therefore yields 0 instead of reading out of range, and a lone "\xc3" at the
    // end is written as "%C3".
    auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    auto cont = [&](size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    unsigned c = byte(i);
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0 and
    // "\xc0\xaf" is written as "%C0%AF".
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned lo = 0x80, hi = 0xBF;  // second byte range: no overlong forms, no surrogates
        // After 0xE0 the second byte must be at least 0xA0, and after 0xED at most 0x9F. A
        // surrogate such as "\xed\xa0\x80" therefore gets 0 and all three bytes are escaped.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        return byte(i + 1) >= lo && byte(i + 1) <= hi && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned lo = 0x80, hi = 0xBF;  // no overlong forms, nothing above U+10FFFF
        // After 0xF0 the second byte must be at least 0x90, and after 0xF4 at most 0x8F. Lead
        // bytes 0xF5 to 0xFF reach the final return and give 0.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
        return byte(i + 1) >= lo && byte(i + 1) <= hi && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

// Writes one byte as "%HH", high nibble first: 0x0A gives "%0A" and 0xFF gives "%FF".
void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += hexDigits[c >> 4];
    out += hexDigits[c & 15];
}

// Spaces are escaped only outside the span from the first to the last non-space byte, so " a b "
// becomes "%20a b%20". A text of spaces alone has first == npos, so every space is escaped. Tabs
// are escaped anywhere under the control-byte rule. With name set, "=", "[" and "]" are escaped
// anywhere, but "#" and ";" only at position 0. That is the one place they could start a comment
// line, because a leading space is itself escaped.
std::string escape(std::string_view s, bool name) {
    size_t first = s.find_first_not_of(' ');
    size_t last = s.find_last_not_of(' ');
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = utf8SequenceLength(s, i);
            if (n != 0) {
                out.append(s.substr(i, n));
                // Skips the rest of the sequence; the loop's ++i adds the last byte.
                i += n - 1;
            } else {
                appendEscaped(out, c);
            }
        } else if (c < 0x20 || c == 0x7F || c == '%' ||
                   (c == ' ' && (first == std::string_view::npos || i < first || i > last)) ||
                   (name && (c == '=' || c == '[' || c == ']' || (i == 0 && (c == '#' || c == ';'))))) {
            appendEscaped(out, c);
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

// Always returns false, so a parse step can report its reason and leave in one statement.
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

// A "%" is decoded only when two more bytes follow and both are hexadecimal; otherwise it is
// copied and the scan goes on at the next byte. For example, "100% %41" gives "100% A", and a
// trailing "%4" stays as it is.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int hi = -1, lo = -1;
        if (text[i] == '%' && i + 2 < text.size()) {
            hi = hexValue(text[i + 1]);
            lo = hexValue(text[i + 2]);
        }
        if (hi >= 0 && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool parseProfile(std::string_view text, Profile& out, std::string* error) {
    // Cleared first, so keys of an earlier profile never survive. A repeated header adds to the
    // same application, and a repeated key keeps its last value because out[app][key] is assigned
    // line by line.
    out.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string app;  // the current application; empty before the first header
    size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline, the last line takes the rest of the text. A trailing "\n"
        // leaves text empty, so it adds no extra line to the count.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Checked before trimming. A tab is allowed anywhere, but a CR other than the one just
        // removed fails as 0x0D.
        for (char c : line) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 && c != '\t') {
                // Holds "0x", two digits and a NUL, so byte 0x01 is reported as "control byte
                // 0x01".
                char code[8] = {'0', 'x', hexDigits[u >> 4], hexDigits[u & 15], 0};
                return fail(error, lineNo, std::string("control byte ") + code + " in the text");
            }
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        if (line.front() == '[') {
            // The first "]" ends the name and nothing may follow it, so an unescaped "]" inside a
            // name makes the line fail.
            size_t close = line.find(']');
            if (close == std::string_view::npos) return fail(error, lineNo, "no closing \"]\"");
            if (close + 1 != line.size()) return fail(error, lineNo, "text after \"]\"");
            app = unescape(trimBlanks(line.substr(1, close - 1)));
            if (app.empty()) return fail(error, lineNo, "empty application name");
            // Checked after unescaping, so "%00" in a name is caught here.
            if (app.find('\0') != std::string::npos) return fail(error, lineNo, "NUL byte in an application name");
            continue;
        }

        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail(error, lineNo, "neither [application] nor key = value");
        if (app.empty()) return fail(error, lineNo, "key before the first [application]");
        std::string key = unescape(trimBlanks(line.substr(0, eq)));
        if (key.empty()) return fail(error, lineNo, "empty key name");
        if (key.find('\0') != std::string::npos) return fail(error, lineNo, "NUL byte in a key name");
        // The value is everything after the first "=", trimmed and unescaped, so it may hold
        // further "=" signs and any bytes.
        out[app][key] = unescape(trimBlanks(line.substr(eq + 1)));
    }
    return true;
}

// The header lines start with "#", so parseProfile skips them. A key with an empty value is
// written as "key =" with no trailing blank, which parses back to empty. Leading and trailing
// spaces are written as %20, which trimBlanks leaves alone, so such values read back unchanged.
std::string formatProfile(const Profile& profile) {
    std::string out =
        "# Profile of the OS/2 platform layer; show and edit it with os2prf.\n"
        "# [application], then key = value lines. %HH is the byte 0xHH: %0A newline,\n"
        "# %09 tab, %20 a space at either end, %25 the % sign, %3D = in a key.\n";
    for (const auto& [app, keys] : profile) {
        // Applications without keys are left out, so an application exists in the file only while
        // it has keys.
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
