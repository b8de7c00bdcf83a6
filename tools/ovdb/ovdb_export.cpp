// Exporting the birthday list as an iCalendar file (RFC 5545) that calendar
// programs import, written and checked with libical.
//
// Every person of the list becomes one yearly all-day event, named after
// the person:
// - SUMMARY is the name as the notifier shows it: UTF-8 as it is, any other
//   bytes read as code page 437; a control character or a bidirectional
//   control (which would turn the text after it around) becomes U+FFFD. A
//   name of blanks (or none) is written "(no name)" (NO_NAME below).
// - DTSTART is the date of birth when its year is known and lies in the
//   Gregorian calendar as libical writes it (1753 to 2999: its last day is
//   3000-12-31, and an event ends on the day after it starts); otherwise the
//   birthday in the year 1900 (UNKNOWN_YEAR_START below): a birth year that
//   is unknown, before the calendar reform, before AD 1 or after 2999 (from
//   a database written elsewhere) has no date of its own in iCalendar.
// - RRULE:FREQ=YEARLY repeats it on the same day. Someone born on 29
//   February has the day the notifier's list gives them: 29 February in a
//   leap year and 1 March in a common year. The one rule that says so,
//   BYYEARDAY=60, is lost on calendar programs that read only the plainer
//   parts of a rule (calcurse among them), so such a person gets two
//   events, in the form that every calendar program reads: one on 29
//   February (FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29, which has no day in a
//   common year), and a copy on 1 March (FREQ=YEARLY) whose leap years, up
//   to 100 years after the export, are EXDATE exceptions. The copy's UID
//   ends in "-march".
// - UID is made from the name and the birthday, so a calendar that imports
//   a later export again updates the events instead of doubling them.
// - TRANSP:TRANSPARENT, so a birthday does not make anyone busy.
//
// Every database the notifier reads gives a calendar: a person whose events
// libical would still not read back as written is left out, with a line
// naming them, and the others are written.
//
// libical is loaded when a calendar is written (dlopen of libical.so.3,
// Debian's libical3): with the ICU libraries it brings it would add a few
// milliseconds to every start of ovdb, and only the export needs it.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libical/ical.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Database.h"
#include "os2cp437.h"
#include "os2host.h"
#include "ovdb.h"

namespace ovdb {
namespace {

// The libical functions the export calls, with the types its header gives
// them.
#define OVDB_LIBICAL_FUNCTIONS(F)       \
    F(icalcomponent_new_vcalendar)      \
    F(icalcomponent_new_vevent)         \
    F(icalcomponent_add_property)       \
    F(icalcomponent_add_component)      \
    F(icalcomponent_as_ical_string_r)   \
    F(icalcomponent_isa)                \
    F(icalcomponent_count_errors)       \
    F(icalcomponent_count_components)   \
    F(icalcomponent_free)               \
    F(icalproperty_new_version)         \
    F(icalproperty_new_prodid)          \
    F(icalproperty_new_calscale)        \
    F(icalproperty_new_uid)             \
    F(icalproperty_new_dtstamp)         \
    F(icalproperty_new_dtstart)         \
    F(icalproperty_new_dtend)           \
    F(icalproperty_new_rrule)           \
    F(icalproperty_new_exdate)          \
    F(icalcomponent_new_clone)          \
    F(icalcomponent_set_uid)            \
    F(icalcomponent_set_dtstart)        \
    F(icalcomponent_set_dtend)          \
    F(icalcomponent_get_first_property) \
    F(icalproperty_set_rrule)           \
    F(icalproperty_new_summary)         \
    F(icalproperty_new_description)     \
    F(icalproperty_new_categories)      \
    F(icalproperty_new_transp)          \
    F(icalrecurrencetype_from_string)   \
    F(icaltime_from_timet_with_zone)    \
    F(icaltimezone_get_utc_timezone)    \
    F(icalparser_parse_string)          \
    F(icalrestriction_check)            \
    F(icalmemory_free_buffer)

struct Libical {
#define OVDB_LIBICAL_POINTER(name) decltype(&::name) name = nullptr;
    OVDB_LIBICAL_FUNCTIONS(OVDB_LIBICAL_POINTER)
#undef OVDB_LIBICAL_POINTER
};

// libical, loaded at the first call; null with the reason when it cannot be.
const Libical* libical(std::string* error) {
    static Libical api;
    static std::string problem;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        void* library = ::dlopen("libical.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            problem = std::string("cannot load libical (Debian's package libical3): ") + ::dlerror();
        } else {
#define OVDB_LIBICAL_LOOKUP(name)                                             \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(library, #name)); \
    if (api.name == nullptr && problem.empty()) problem = "libical.so.3 lacks " #name;
            OVDB_LIBICAL_FUNCTIONS(OVDB_LIBICAL_LOOKUP)
#undef OVDB_LIBICAL_LOOKUP
        }
    }
    if (!problem.empty()) {
        *error = problem;
        return nullptr;
    }
    return &api;
}

// The year in which an event starts when the birth year gives no date.
const int UNKNOWN_YEAR_START = 1900;
// The first Gregorian year here: earlier dates of birth have no date of
// their own in iCalendar's Gregorian calendar.
const int FIRST_GREGORIAN_YEAR = 1753;
// The summary of someone whose name is blanks, or nothing: a calendar
// takes no summary without a letter.
const char NO_NAME[] = "(no name)";
// How many years after the export the 1 March event of someone born on
// 29 February lists its leap years as exceptions: a lifetime. (Programs
// that expand rules only so far, such as khal to 2037, warn of the
// exceptions past that when they import the calendar.)
const int LEAP_YEARS_AHEAD = 100;

// The name as the notifier's window shows it, as UTF-8 without control
// characters or bidirectional controls.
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
        if (code < 0x20 || os2cp437::isDisplayControl(code)) code = 0xFFFD;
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

// A date of the Gregorian calendar as libical keeps it.
icaltimetype dateOf(DayNumber dayNumber) {
    LONG month, day, year;
    dayNumberToDate(dayNumber, &month, &day, &year);
    icaltimetype t{};
    t.year = year;
    t.month = month;
    t.day = day;
    t.is_date = 1;
    return t;
}

// The summary of a person's event: the name as shown, or NO_NAME for a
// name of blanks (or of nothing), which makes no summary.
std::string summaryOf(const BirthdayEntry& entry) {
    const std::string shown = shownName(entry);
    size_t i = 0;
    while (i < shown.size()) {
        if (shown[i] == ' ') {
            i += 1;
        } else if (shown.compare(i, 2, "\xC2\xA0") == 0) {  // a no-break space
            i += 2;
        } else {
            return shown;
        }
    }
    return NO_NAME;
}

icalcomponent* newCalendar(const Libical* ical) {
    icalcomponent* calendar = ical->icalcomponent_new_vcalendar();
    ical->icalcomponent_add_property(calendar, ical->icalproperty_new_version("2.0"));
    ical->icalcomponent_add_property(calendar, ical->icalproperty_new_prodid("-//Orvendel//ovdb//EN"));
    ical->icalcomponent_add_property(calendar, ical->icalproperty_new_calscale("GREGORIAN"));
    return calendar;
}

// Adds the events of a person to the calendar: one, or for someone born on
// 29 February two (see the top of this file). Gives how many.
int addEvents(const Libical* ical, icalcomponent* calendar, const BirthdayEntry& entry, const icaltimetype& stamp,
              const std::string& uid, const struct tm& today) {
    const bool leapDay = entry.month == 2 && entry.day == 29;
    const bool knownYear = entry.year >= FIRST_GREGORIAN_YEAR && entry.year <= LAST_BIRTH_YEAR;
    const int year = knownYear ? entry.year : UNKNOWN_YEAR_START;
    // The first day of the rule's days: for 29 February, in the first leap
    // year from the event's year on.
    int firstYear = year;
    while (leapDay && !isGregorianLeapYear(firstYear))
        ++firstYear;
    const DayNumber first = dateToDayNumber(entry.month, entry.day, firstYear);
    icalcomponent* event = ical->icalcomponent_new_vevent();
    ical->icalcomponent_add_property(event, ical->icalproperty_new_uid(uid.c_str()));
    ical->icalcomponent_add_property(event, ical->icalproperty_new_dtstamp(stamp));
    ical->icalcomponent_add_property(event, ical->icalproperty_new_dtstart(dateOf(first)));
    ical->icalcomponent_add_property(event, ical->icalproperty_new_dtend(dateOf(first + 1)));
    ical->icalcomponent_add_property(event, ical->icalproperty_new_rrule(ical->icalrecurrencetype_from_string(
                                                leapDay ? "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29" : "FREQ=YEARLY")));
    ical->icalcomponent_add_property(event, ical->icalproperty_new_summary(summaryOf(entry).c_str()));
    if (entry.year != UNKNOWN_BIRTH_YEAR) {
        const std::string born = "Born " + formatBirthDate(entry.month, entry.day, entry.year);
        ical->icalcomponent_add_property(event, ical->icalproperty_new_description(born.c_str()));
    }
    ical->icalcomponent_add_property(event, ical->icalproperty_new_categories("Birthday"));
    ical->icalcomponent_add_property(event, ical->icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    ical->icalcomponent_add_component(calendar, event);
    if (!leapDay) return 1;

    // The copy on 1 March of the common years, from the first on or after
    // the event's year.
    const int commonYear = isGregorianLeapYear(year) ? year + 1 : year;
    icalcomponent* march = ical->icalcomponent_new_clone(event);
    ical->icalcomponent_set_uid(march, (uid.substr(0, uid.find('@')) + "-march" + uid.substr(uid.find('@'))).c_str());
    ical->icalcomponent_set_dtstart(march, dateOf(dateToDayNumber(3, 1, commonYear)));
    ical->icalcomponent_set_dtend(march, dateOf(dateToDayNumber(3, 2, commonYear)));
    ical->icalproperty_set_rrule(ical->icalcomponent_get_first_property(march, ICAL_RRULE_PROPERTY),
                                 ical->icalrecurrencetype_from_string("FREQ=YEARLY"));
    for (int y = commonYear + 1; y <= today.tm_year + 1900 + LEAP_YEARS_AHEAD; ++y) {
        if (isGregorianLeapYear(y))
            ical->icalcomponent_add_property(march, ical->icalproperty_new_exdate(dateOf(dateToDayNumber(3, 1, y))));
    }
    ical->icalcomponent_add_component(calendar, march);
    return 2;
}

// Whether calendar programs will read the text as written: parsed again,
// with libical's checks of what each component must and may hold, and with
// the events it should have.
bool readsBack(const Libical* ical, const std::string& text, size_t events) {
    icalcomponent* parsed = ical->icalparser_parse_string(text.c_str());
    bool valid = parsed != nullptr && ical->icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT;
    if (valid) {
        ical->icalrestriction_check(parsed);
        valid = ical->icalcomponent_count_errors(parsed) == 0 &&
                ical->icalcomponent_count_components(parsed, ICAL_VEVENT_COMPONENT) == static_cast<int>(events);
    }
    if (parsed != nullptr) ical->icalcomponent_free(parsed);
    return valid;
}

}  // namespace

bool calendarText(const std::vector<BirthdayEntry>& list, time_t now, std::string* text, std::string* error,
                  std::vector<std::string>* skipped) {
    const Libical* ical = libical(error);
    if (ical == nullptr) return false;
    const icaltimetype stamp = ical->icaltime_from_timet_with_zone(now, 0, ical->icaltimezone_get_utc_timezone());
    std::vector<std::string> uids;
    std::map<std::string, int> seen;
    for (const BirthdayEntry& entry : list) {
        const std::string name(entry.name, strnlen(entry.name, sizeof(entry.name)));
        char hash[40];
        std::snprintf(hash, sizeof hash, "%016llx-%lu", hashOf(name), static_cast<unsigned long>(entry.dayNumber));
        const int number = ++seen[hash];
        uids.push_back(std::string(hash) + (number > 1 ? "-" + std::to_string(number) : "") + "@ovdb.orvendel");
    }
    struct tm today {};
    gmtime_r(&now, &today);
    // The calendar of the people kept, and how many events it has.
    auto build = [&](const std::vector<bool>& keep, size_t* events) {
        icalcomponent* calendar = newCalendar(ical);
        *events = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (keep[i]) *events += static_cast<size_t>(addEvents(ical, calendar, list[i], stamp, uids[i], today));
        }
        char* written = ical->icalcomponent_as_ical_string_r(calendar);
        std::string out = written != nullptr ? written : "";
        ical->icalmemory_free_buffer(written);
        ical->icalcomponent_free(calendar);
        return out;
    };
    std::vector<bool> keep(list.size(), true);
    size_t events = 0;
    *text = build(keep, &events);
    if (readsBack(ical, *text, events)) return true;

    // A person whose events libical does not read back, each tried on their
    // own, is left out with a line naming them; the others are written.
    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<bool> one(list.size(), false);
        one[i] = true;
        size_t own = 0;
        const std::string alone = build(one, &own);
        if (readsBack(ical, alone, own)) continue;
        keep[i] = false;
        if (skipped != nullptr) {
            const std::string name(list[i].name, strnlen(list[i].name, sizeof list[i].name));
            skipped->push_back("skipped " + escapeText(name) + ", born " +
                               formatBirthDate(list[i].month, list[i].day, list[i].year) +
                               ": libical does not read its event back as written");
        }
    }
    *text = build(keep, &events);
    if (!readsBack(ical, *text, events)) {
        *error = "libical does not read the calendar back as written";
        return false;
    }
    return true;
}

namespace {

// Whether the file at path (where a symbolic link points) is a database: a
// regular file that starts with the magic. A calendar never does.
bool holdsDatabase(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    char magic[sizeof DB_MAGIC];
    const bool isDatabase = ::read(fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic) &&
                            std::memcmp(magic, DB_MAGIC, sizeof magic) == 0;
    ::close(fd);
    return isDatabase;
}

}  // namespace

bool exportCalendar(const std::string& path, const std::string& out, std::string* error,
                    std::vector<std::string>* skipped) {
    // "ovdb export a.ov a.ov" (or another database as OUT) would replace
    // the birthdays with their calendar.
    if (holdsDatabase(out)) {
        *error = escapeText(out) +
                 ": is a database, not a calendar; nothing written (give a new file such as birthdays.ics)";
        return false;
    }
    std::vector<BirthdayEntry> list;
    if (!readBirthdayList(path, &list, error)) {
        *error = escapeText(path) + ": " + *error;
        return false;
    }
    std::string text;
    if (!calendarText(list, std::time(nullptr), &text, error, skipped)) return false;
    // An output file: a symbolic link at its name is replaced, never
    // written through.
    if (!os2host::replaceFile(out, text, os2host::ReplaceOptions{}, error)) {
        *error = escapeText(out) + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace ovdb
