// The address book's dates and names: what the user types, checked, and
// how it is shown in messages.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Database.h"
#include "os2cp437.h"
#include "AddressBook.h"

namespace ovdb {
namespace {


// Digits only, at least one and at most maxDigits; the value in *value.
bool parseNumber(const std::string& text, size_t maxDigits, LONG* value) {
    if (text.empty() || text.size() > maxDigits) return false;
    LONG v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

}  // namespace

bool parseDate(const std::string& text, ParsedDate* date, std::string* error, DateForm form) {
    // YYYY-MM-DD, -YYYY-MM-DD or MM-DD.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string body = negative ? text.substr(1) : text;
    const size_t first = body.find('-');
    const size_t second = first == std::string::npos ? std::string::npos : body.find('-', first + 1);
    LONG year = UNKNOWN_BIRTH_YEAR, month = 0, day = 0;
    bool parsed;
    if (second == std::string::npos) {
        parsed = !negative && first != std::string::npos && parseNumber(body.substr(0, first), 2, &month) &&
                 parseNumber(body.substr(first + 1), 2, &day);
    } else {
        parsed = body.find('-', second + 1) == std::string::npos && parseNumber(body.substr(0, first), 5, &year) &&
                 parseNumber(body.substr(first + 1, second - first - 1), 2, &month) &&
                 parseNumber(body.substr(second + 1), 2, &day);
        if (negative) year = -year;
    }
    const bool withYear = second != std::string::npos;
    if (!parsed || (form == DateForm::WithYear && !withYear) || (form == DateForm::NoYear && withYear)) {
        const char* forms = form == DateForm::WithYear ? "YYYY-MM-DD"
                            : form == DateForm::NoYear ? "MM-DD"
                                                       : "YYYY-MM-DD or MM-DD";
        *error = "date '" + escapeText(text) + "' is not " + forms;
        return false;
    }
    if (year == 0) {
        *error = "date '" + escapeText(text) + "' does not exist: there is no year 0 (1 BC is year -1)";
        return false;
    }
    if (withYear && (year < firstBirthYear || year > lastBirthYear)) {
        *error = "date '" + escapeText(text) + "' is out of range: years go from -4713 to 2999";
        return false;
    }
    if (month < 1 || month > 12) {
        *error = "date '" + escapeText(text) + "' does not exist: months go from 1 to 12";
        return false;
    }
    // A date exists when its day number converts back to it: this rejects
    // day 0, days past the end of the month, 29 February of common years
    // and 3 to 13 September 1752.
    const DayNumber n = dateToDayNumber(month, day, year);
    LONG m, d, y;
    dayNumberToDate(n, &m, &d, &y);
    if (m != month || d != day || y != year) {
        *error = "date '" + escapeText(text) + "' does not exist";
        return false;
    }
    if (n == 0) {
        *error = "date '" + escapeText(text) + "' cannot be stored: its day number 0 means no birthday";
        return false;
    }
    date->month = month;
    date->day = day;
    date->year = year;
    date->dayNumber = n;
    return true;
}

std::string formatBirthDate(LONG month, LONG day, LONG year) {
    // Written digit by digit: the list formats a thousand of these.
    char text[16];
    char* p = text;
    auto digits = [&p](long value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            p[i] = static_cast<char>('0' + value % 10);
        p += count;
    };
    if (year == UNKNOWN_BIRTH_YEAR) {
        std::memcpy(p, "????", 4);
        p += 4;
    } else {
        if (year < 0) *p++ = '-';
        const long y = std::labs(year);
        digits(y, y > 9999 ? 5 : 4);
    }
    *p++ = '-';
    digits(month, 2);
    *p++ = '-';
    digits(day, 2);
    return std::string(text, static_cast<size_t>(p - text));
}

std::string formatBirthDate(DayNumber dayNumber) {
    LONG month, day, year;
    dayNumberToDate(dayNumber, &month, &day, &year);
    return formatBirthDate(month, day, year);
}

bool checkName(const std::string& name, std::string* error) {
    if (name.empty()) {
        *error = "the name is empty";
        return false;
    }
    // A name of blanks names no one, and no calendar takes it.
    if (name.find_first_not_of(' ') == std::string::npos) {
        *error = "the name holds nothing but blanks";
        return false;
    }
    if (name.size() > DB_NAME_SIZE - 1) {
        *error = "the name is " + std::to_string(name.size()) + " bytes long; at most 67 fit";
        return false;
    }
    // Tabs and line ends would break the lines of the list.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            *error = "the name contains a control character";
            return false;
        }
    }
    return true;
}

namespace {

// Whether a character belongs to the one before it: a combining accent, a
// joiner, a variation selector or a skin tone.
bool joinsThePrevious(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF);
}

}  // namespace

std::string shortenName(const std::string& name) {
    const size_t limit = DB_NAME_SIZE - 1;
    if (name.size() <= limit) return name;
    static const char ellipsis[] = "\u2026";
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    // The last start of a character that leaves room for the ellipsis,
    // where the character does not join the one before it.
    size_t cut = 0;
    bool afterJoiner = false;
    for (size_t at = 0; at <= limit - (sizeof ellipsis - 1);) {
        char32_t code = 0;
        const size_t length = os2cp437::utf8Sequence(p + at, name.size() - at, &code);
        if (length == 0) {
            cut = at;  // not UTF-8: any byte is a character
            ++at;
            afterJoiner = false;
            continue;
        }
        if (!joinsThePrevious(code) && !afterJoiner) cut = at;
        afterJoiner = code == 0x200D;
        at += length;
    }
    std::string kept = name.substr(0, cut);
    kept.erase(kept.find_last_not_of(" \t") + 1);
    return kept + ellipsis;
}

bool sameName(const std::string& a, const std::string& b) {
    return compareNames(a.c_str(), b.c_str()) == 0;
}

std::string escapeText(std::string_view text) {
    return os2cp437::escapeText(text);
}

}  // namespace ovdb
