// "PM_National" from the user's locale; see national.h.

#include "national.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace os2profile {
namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The locale that dates and times follow, as the C library chooses it.
std::string timeLocaleName() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = variable(name)) return value;
    return "C";
}

bool isCLocale(const std::string& name) {
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// One conversion of a format: its letter, after flags, width and the E and O
// modifiers.
struct Field {
    char letter;
    std::string before;  // the text between the previous field and this one
};

// The format's fields, with the composite ones spelled out.
std::vector<Field> fieldsOf(const std::string& format, const char* amPmTimeFormat) {
    std::vector<Field> fields;
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        ++i;
        while (i < format.size() && std::string("_-0^#EO123456789").find(format[i]) != std::string::npos)
            ++i;
        if (i >= format.size()) break;
        const char letter = format[i];
        const char* composite = letter == 'D'   ? "%m/%d/%y"
                                : letter == 'F' ? "%Y-%m-%d"
                                : letter == 'T' ? "%H:%M:%S"
                                : letter == 'R' ? "%H:%M"
                                : letter == 'r' ? (amPmTimeFormat && *amPmTimeFormat ? amPmTimeFormat : "%I:%M:%S %p")
                                                : nullptr;
        if (composite != nullptr) {
            std::vector<Field> inner = fieldsOf(composite, nullptr);
            if (!inner.empty()) inner.front().before = text + inner.front().before;
            fields.insert(fields.end(), inner.begin(), inner.end());
        } else if (letter == '%') {
            text += '%';
            continue;
        } else {
            fields.push_back(Field{letter, text});
        }
        text.clear();
    }
    return fields;
}

// The one character that separates two fields: the text between them
// without blanks, when that is a single printable ASCII character other than
// a letter or digit. 0 otherwise.
char separatorOf(const std::string& between) {
    std::string s;
    for (char c : between)
        if (c != ' ') s += c;
    if (s.size() != 1) return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c <= ' ' || c >= 0x7F || std::isalnum(c)) return 0;
    return s[0];
}

char kindOfDateField(char letter) {
    switch (letter) {
        case 'd':
        case 'e':
            return 'D';
        case 'm':
        case 'b':
        case 'B':
        case 'h':
            return 'M';
        case 'y':
        case 'Y':
        case 'C':
        case 'G':
        case 'g':
            return 'Y';
    }
    return 0;
}

}  // namespace

Keys nationalFromFormats(const char* dateFormat, const char* timeFormat, const char* amPmTimeFormat,
                         const char* amText) {
    Keys keys;

    std::string order;
    char dateSeparator = 0;
    for (const Field& f : fieldsOf(dateFormat ? dateFormat : "", amPmTimeFormat)) {
        const char kind = kindOfDateField(f.letter);
        if (kind == 0 || order.find(kind) != std::string::npos) continue;
        if (order.size() == 1) dateSeparator = separatorOf(f.before);
        order += kind;
    }
    if (order == "MDY") keys["iDate"] = "0";
    if (order == "DMY") keys["iDate"] = "1";
    if (order == "YMD") keys["iDate"] = "2";
    if (keys.count("iDate") && dateSeparator != 0) keys["sDate"] = std::string(1, dateSeparator);

    bool twelveHour = false, hourSeen = false;
    for (const Field& f : fieldsOf(timeFormat ? timeFormat : "", amPmTimeFormat)) {
        if (!hourSeen && std::string("HkIl").find(f.letter) != std::string::npos) {
            hourSeen = true;
            twelveHour = f.letter == 'I' || f.letter == 'l';
        } else if (hourSeen && f.letter == 'M') {
            if (char c = separatorOf(f.before)) keys["sTime"] = std::string(1, c);
            break;
        }
    }
    if (hourSeen) keys["iTime"] = twelveHour && amText && *amText ? "0" : "1";
    return keys;
}

Keys nationalFromLocale() {
    // Loading a locale costs far more than a profile read: the answer is
    // kept for as long as the variables name the same locale.
    static std::mutex mutex;
    static std::string cachedName;
    static Keys cached;
    static bool known = false;

    std::string name = timeLocaleName();
    if (isCLocale(name)) return Keys();
    const char* localePath = variable("LOCPATH");
    const std::string cacheKey = name + '\n' + (localePath ? localePath : "");
    std::lock_guard<std::mutex> lock(mutex);
    if (known && cacheKey == cachedName) return cached;

    Keys keys;
    if (locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0))) {
        keys = nationalFromFormats(nl_langinfo_l(D_FMT, locale), nl_langinfo_l(T_FMT, locale),
                                   nl_langinfo_l(T_FMT_AMPM, locale), nl_langinfo_l(AM_STR, locale));
        freelocale(locale);
    }
    cachedName = cacheKey;
    cached = keys;
    known = true;
    return keys;
}

}  // namespace os2profile
