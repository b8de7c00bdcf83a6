// National date and time texts: timeToText, textToTime, dateToText.

#include "National.h"

#include <cstdio>
#include <cstring>

#include "Calendar.h"
#include "OVNotifySetup.h"
#include "os2report.h"

namespace {

// The assertion report lines of this file's checks.
const int lineTimeToTextBuffer = 1311;
const int lineTextToTimeText = 1327;
const int lineDateToTextBuffer = 1389;

// A digit run is read no further than this; anything larger is no hour or
// minute anyway, and the value stays far from overflow.
const LONG digitsCap = 1000000;

bool isDigit(CHAR c) {
    return c >= '0' && c <= '9';
}

bool isDelimiter(CHAR c, PCSZ delimiters) {
    return c != '\0' && std::strchr(delimiters, c) != nullptr;
}

// The tokenizer of the standard library's strtok, with its position kept by
// the caller. The first call passes the text, later calls null. Each call
// skips leading delimiters, gives null when the text ends there, otherwise
// ends the token at the next delimiter (overwriting it with a terminator)
// and continues behind that delimiter next time.
PSZ nextToken(PSZ text, PCSZ delimiters, PSZ* position) {
    PSZ p = text != nullptr ? text : *position;
    while (isDelimiter(*p, delimiters))
        ++p;
    if (*p == '\0') {
        *position = p;
        return nullptr;
    }
    PSZ token = p;
    while (*p != '\0' && !isDelimiter(*p, delimiters))
        ++p;
    if (*p != '\0') {
        *p = '\0';
        ++p;
    }
    *position = p;
    return token;
}

// The number that a token's leading digits spell; characters after the
// digits do not count. Long digit runs stop growing at digitsCap.
LONG leadingNumber(PCSZ token) {
    LONG value = 0;
    for (; isDigit(*token); ++token) {
        if (value < digitsCap) value = value * 10 + (*token - '0');
    }
    return value;
}

}  // namespace

PSZ timeToText(PSZ buffer, LONG hours, LONG minutes, LONG iTime, CHAR sTime) {
    if (buffer == nullptr) {
        reportAssertion(lineTimeToTextBuffer, REPORT_SOURCE);
        return nullptr;
    }
    if (iTime == 1) {
        std::snprintf(buffer, TIME_TEXT_MAX, "%02d%c%02d", static_cast<int>(hours), sTime, static_cast<int>(minutes));
    } else {
        LONG clockHours = hours;
        if (hours == 0 || hours == 12) {
            clockHours = 12;
        } else if (hours > 12) {
            clockHours = hours - 12;
        }
        std::snprintf(buffer, TIME_TEXT_MAX, "%d%c%02d %s", static_cast<int>(clockHours), sTime,
                      static_cast<int>(minutes), hours < 12 ? "AM" : "PM");
    }
    return buffer;
}

LONG textToTime(PSZ text, LONG iTime, CHAR sTime, LONG fallback) {
    if (text == nullptr) {
        reportAssertion(lineTextToTimeText, REPORT_SOURCE);
        return fallback;
    }
    for (PSZ p = text; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<CHAR>(*p - 'a' + 'A');
    }

    // Hours and minutes are separated by the time separator or blanks. A
    // separator read as an empty text adds nothing to the blanks.
    const CHAR delimiters[3] = {sTime != '\0' ? sTime : ' ', ' ', '\0'};
    LONG result = fallback;
    PSZ position = nullptr;
    PSZ token = nextToken(text, delimiters, &position);
    LONG hours = token != nullptr && isDigit(*token) ? leadingNumber(token) : 24;
    if (hours < 24) {
        token = nextToken(nullptr, delimiters, &position);
        if (token != nullptr && isDigit(*token)) {
            const LONG minutes = leadingNumber(token);
            if (minutes < 60) {
                // On the 12-hour clock the word after the minutes may say AM
                // or PM; only a separate word counts, and only its first two
                // letters.
                if (iTime != 1 && hours <= 12) {
                    token = nextToken(nullptr, " ", &position);
                    if (token != nullptr) {
                        if (std::strncmp(token, "PM", 2) == 0) {
                            if (hours != 12 && hours != 0) hours += 12;
                        } else if (std::strncmp(token, "AM", 2) == 0) {
                            if (hours == 12) hours = 0;
                        }
                    }
                }
                result = hours * 60 + minutes;
            }
        }
    }
    timeToText(text, result / 60, result % 60, iTime, sTime);
    return result;
}

PSZ dateToText(PSZ buffer, LONG month, LONG day, LONG year, LONG iDate, CHAR sDate) {
    if (buffer == nullptr) {
        reportAssertion(lineDateToTextBuffer, REPORT_SOURCE);
        return nullptr;
    }
    // At most 11 characters: a sign and ten digits.
    CHAR yearText[12];
    if (year == UNKNOWN_BIRTH_YEAR) {
        std::snprintf(yearText, sizeof(yearText), "??");
    } else if (year / 100 == 19) {
        std::snprintf(yearText, sizeof(yearText), "%02d", static_cast<int>(year - 1900));
    } else {
        std::snprintf(yearText, sizeof(yearText), "%04d", static_cast<int>(year));
    }
    const int m = static_cast<int>(month);
    const int d = static_cast<int>(day);
    if (iDate == 1) {
        std::snprintf(buffer, DATE_TEXT_MAX, "%02d%c%02d%c%s", d, sDate, m, sDate, yearText);
    } else if (iDate == 2) {
        std::snprintf(buffer, DATE_TEXT_MAX, "%s%c%02d%c%02d", yearText, sDate, m, sDate, d);
    } else {
        std::snprintf(buffer, DATE_TEXT_MAX, "%02d%c%02d%c%s", m, sDate, d, sDate, yearText);
    }
    return buffer;
}
