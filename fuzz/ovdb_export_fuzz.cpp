// ovdb's calendar export (ovdb_export.cpp), checked by reading the calendar
// back with libical.
//
// The input is a database file. When the notifier's list can be read from
// it, its calendar must be written (every database the notifier reads gives
// one), and libical must read back a calendar with an event for each person
// of the list that the export did not name as left out (two for 29
// February): a date start, a yearly rule and a summary that is neither
// empty nor blanks and holds no control character or bidirectional control.

#include <libical/ical.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Database.h"
#include "fuzz_support.h"
#include "os2cp437.h"
#include "ovdb.h"

namespace {

std::string database, calendar;

void checkSummary(const char* summary) {
    FUZZ_CHECK(summary != nullptr);
    const std::string text = summary;
    FUZZ_CHECK(text.find_first_not_of(' ') != std::string::npos);
    FUZZ_CHECK(os2cp437::isValidUtf8(text.data(), text.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const size_t length = os2cp437::utf8Sequence(p + i, text.size() - i, &code);
        FUZZ_CHECK(length > 0);
        FUZZ_CHECK(code >= 0x20 && !os2cp437::isDisplayControl(code));
        i += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string home = fuzz::makeSandboxHome("ovdb_export");
    database = home + "/db.ov";
    calendar = home + "/out.ics";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovtest::writeFile(database, fuzz::bytes(data, size));
    std::vector<BirthdayEntry> list;
    std::string error;
    if (!ovdb::readBirthdayList(database, &list, &error)) return 0;

    std::vector<std::string> skipped;
    const bool written = ovdb::exportCalendar(database, calendar, &error, &skipped);
    if (!written) fuzz::fail("no calendar for a database the notifier reads: %s", error.c_str());
    FUZZ_CHECK(skipped.size() <= list.size());
    for (const std::string& line : skipped)
        FUZZ_CHECK(line.rfind("skipped ", 0) == 0);

    const std::string text = ovtest::readFile(calendar);
    icalcomponent* parsed = icalparser_parse_string(text.c_str());
    FUZZ_CHECK(parsed != nullptr);
    FUZZ_CHECK(icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT);
    icalrestriction_check(parsed);
    FUZZ_CHECK(icalcomponent_count_errors(parsed) == 0);
    size_t events = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(parsed, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(parsed, ICAL_VEVENT_COMPONENT)) {
        ++events;
        const icaltimetype start = icalcomponent_get_dtstart(e);
        FUZZ_CHECK(!icaltime_is_null_time(start) && start.is_date);
        FUZZ_CHECK(start.year >= 1753 && start.year <= 3000);
        FUZZ_CHECK(icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY) != nullptr);
        checkSummary(icalcomponent_get_summary(e));
    }
    // One event a person, two for someone born on 29 February.
    size_t leapDays = 0;
    for (const BirthdayEntry& entry : list)
        leapDays += entry.month == 2 && entry.day == 29;
    if (skipped.empty()) {
        FUZZ_CHECK(events == list.size() + leapDays);
    } else {
        FUZZ_CHECK(events >= list.size() - skipped.size() && events <= list.size() + leapDays - skipped.size());
    }
    icalcomponent_free(parsed);
    return 0;
}
