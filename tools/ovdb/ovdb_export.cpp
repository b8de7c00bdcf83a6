// Exporting the birthday list as an iCalendar file (RFC 5545) that calendar
// programs import, written and checked with libical.
//
// Every person of the list becomes one yearly all-day event, named after
// the person:
// - SUMMARY is the name as the notifier shows it: UTF-8 as it is, any other
//   bytes read as code page 437; a control character becomes U+FFFD.
// - DTSTART is the date of birth when its year is known and lies in the
//   Gregorian calendar as iCalendar writes it (1753 to 9999); otherwise the
//   birthday in the year 1900 (UNKNOWN_YEAR_START below): a birth year that
//   is unknown, before the calendar reform or before AD 1 has no date of its
//   own in iCalendar.
// - RRULE:FREQ=YEARLY repeats it on the same day. Someone born on 29
//   February has the day the notifier's list gives them: 29 February in a
//   leap year and 1 March in a common year. That is the 60th day of every
//   year, so their rule is FREQ=YEARLY;BYYEARDAY=60.
// - UID is made from the name and the birthday, so a calendar that imports
//   a later export again updates the events instead of doubling them.
// - TRANSP:TRANSPARENT, so a birthday does not make anyone busy.

#include <libical/ical.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Database.h"
#include "os2cp437.h"
#include "ovdb.h"

namespace ovdb {
namespace {

// The year in which an event starts when the birth year gives no date.
const int UNKNOWN_YEAR_START = 1900;
// The Gregorian years that iCalendar writes with four digits.
const int FIRST_GREGORIAN_YEAR = 1753;
const int LAST_CALENDAR_YEAR = 9999;

// The name as the notifier's window shows it, as UTF-8 without control
// characters.
std::string shownName(const BirthdayEntry& entry) {
    const std::string bytes(entry.name, strnlen(entry.name, sizeof(entry.name)));
    const bool utf8 = os2cp437::isValidUtf8(bytes.data(), bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t code = 0;
        size_t length = 1;
        if (utf8) {
            length = os2cp437::utf8Sequence(p + i, bytes.size() - i, &code);
        } else {
            code = p[i] < 0x80 ? p[i] : os2cp437::kHigh[p[i] - 0x80];
        }
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) code = 0xFFFD;
        os2cp437::appendUtf8(out, code);
        i += length;
    }
    return out;
}

// A stable 64-bit hash (FNV-1a).
unsigned long long hashOf(const std::string& text) {
    unsigned long long h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

icaltimetype dateOf(int year, int month, int day) {
    icaltimetype t = icaltime_null_date();
    t.year = year;
    t.month = month;
    t.day = day;
    return t;
}

// Takes a text that libical gives and must be freed.
std::string takeText(char* text) {
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

}  // namespace

bool calendarText(const std::vector<BirthdayEntry>& list, time_t now, std::string* text, std::string* error) {
    icalcomponent* calendar = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Orvendel//ovdb//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype stamp = icaltime_from_timet_with_zone(now, 0, icaltimezone_get_utc_timezone());
    std::map<std::string, int> uids;
    for (const BirthdayEntry& entry : list) {
        const bool leapDay = entry.month == 2 && entry.day == 29;
        const bool knownYear = entry.year >= FIRST_GREGORIAN_YEAR && entry.year <= LAST_CALENDAR_YEAR;
        const int year = knownYear ? entry.year : UNKNOWN_YEAR_START;
        // The first day of the rule's days: 29 February or 1 March.
        icaltimetype start = dateOf(year, entry.month, entry.day);
        if (leapDay && !icaltime_is_leap_year(year)) start = dateOf(year, 3, 1);
        icaltimetype end = start;
        icaltime_adjust(&end, 1, 0, 0, 0);

        const std::string name(entry.name, strnlen(entry.name, sizeof(entry.name)));
        char hash[40];
        std::snprintf(hash, sizeof hash, "%016llx-%lu", hashOf(name), static_cast<unsigned long>(entry.dayNumber));
        const int number = ++uids[hash];
        const std::string uid = std::string(hash) + (number > 1 ? "-" + std::to_string(number) : "") + "@ovdb.orvendel";

        icalcomponent* event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
        icalcomponent_add_property(event, icalproperty_new_dtstart(start));
        icalcomponent_add_property(event, icalproperty_new_dtend(end));
        icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(
                                              leapDay ? "FREQ=YEARLY;BYYEARDAY=60" : "FREQ=YEARLY")));
        icalcomponent_add_property(event, icalproperty_new_summary(shownName(entry).c_str()));
        if (entry.year != UNKNOWN_BIRTH_YEAR) {
            const std::string born = "Born " + formatBirthDate(entry.month, entry.day, entry.year);
            icalcomponent_add_property(event, icalproperty_new_description(born.c_str()));
        }
        icalcomponent_add_property(event, icalproperty_new_categories("Birthday"));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_component(calendar, event);
    }
    *text = takeText(icalcomponent_as_ical_string_r(calendar));
    icalcomponent_free(calendar);

    // What calendar programs will read: parsed again, with libical's checks
    // of what each component must and may hold.
    icalcomponent* parsed = icalparser_parse_string(text->c_str());
    bool valid = parsed != nullptr && icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT;
    if (valid) {
        icalrestriction_check(parsed);
        valid = icalcomponent_count_errors(parsed) == 0 &&
                icalcomponent_count_components(parsed, ICAL_VEVENT_COMPONENT) == static_cast<int>(list.size());
    }
    if (parsed != nullptr) icalcomponent_free(parsed);
    if (!valid) {
        *error = "libical does not read the calendar back as written";
        return false;
    }
    return true;
}

bool exportCalendar(const std::string& path, const std::string& out, std::string* error) {
    std::vector<BirthdayEntry> list;
    if (!readBirthdayList(path, &list, error)) {
        *error = path + ": " + *error;
        return false;
    }
    std::string text;
    if (!calendarText(list, std::time(nullptr), &text, error)) return false;
    if (!writeFileAtomically(out, text, WriteMode::CreateOrReplace, error)) {
        *error = out + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace ovdb
