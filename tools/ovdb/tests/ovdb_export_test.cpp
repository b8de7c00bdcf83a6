// The calendar export, read back with libical: yearly events whose days
// are the days the notifier's list gives (one per person; two for someone
// born on 29 February), names as the notifier shows them, and a file
// written whole.

#include <libical/ical.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Calendar.h"
#include "os2dostest.h"
#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

// What a calendar program sees of one event.
struct Event {
    std::string uid, summary, description, rrule;
    icaltimetype start{}, end{};
    icalrecurrencetype rule{};
    std::vector<std::string> exdates;  // YYYYMMDD
    bool transparent = false;
};

// The events of an iCalendar text by their summaries, parsed by libical;
// none when it does not parse or libical's checks find an error.
std::multimap<std::string, Event> eventsOf(const std::string& text) {
    std::multimap<std::string, Event> events;
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    EXPECT_NE(calendar, nullptr);
    if (calendar == nullptr) return events;
    icalrestriction_check(calendar);
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        Event event;
        event.uid = icalcomponent_get_uid(e);
        event.summary = icalcomponent_get_summary(e);
        const char* description = icalcomponent_get_description(e);
        event.description = description != nullptr ? description : "";
        event.start = icalcomponent_get_dtstart(e);
        event.end = icalcomponent_get_dtend(e);
        icalproperty* rrule = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY);
        EXPECT_NE(rrule, nullptr) << event.summary;
        if (rrule != nullptr) {
            event.rule = icalproperty_get_rrule(rrule);
            char* text = icalrecurrencetype_as_string_r(&event.rule);
            event.rrule = text;
            free(text);
        }
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY))
            event.exdates.push_back(icaltime_as_ical_string(icalproperty_get_exdate(p)));
        icalproperty* transp = icalcomponent_get_first_property(e, ICAL_TRANSP_PROPERTY);
        event.transparent = transp != nullptr && icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
        events.emplace(event.summary, event);
    }
    icalcomponent_free(calendar);
    return events;
}

// The event's first day on or after the given date, as libical's own
// recurrence expands the rule, less its exceptions; 0 for none.
DayNumber nextOccurrence(const Event& event, LONG year, LONG month, LONG day) {
    icalrecur_iterator* it = icalrecur_iterator_new(event.rule, event.start);
    DayNumber found = 0;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        const DayNumber n = dateToDayNumber(t.month, t.day, t.year);
        const std::string date = icaltime_as_ical_string(t);
        if (n >= dateToDayNumber(month, day, year) &&
            std::find(event.exdates.begin(), event.exdates.end(), date) == event.exdates.end()) {
            found = n;
            break;
        }
    }
    icalrecur_iterator_free(it);
    return found;
}

// The first day on or after the date of any of a person's events.
DayNumber nextBirthday(const std::multimap<std::string, Event>& events, const std::string& name, LONG year, LONG month,
                       LONG day) {
    DayNumber first = 0;
    const auto range = events.equal_range(name);
    EXPECT_NE(range.first, range.second) << name;
    for (auto e = range.first; e != range.second; ++e) {
        const DayNumber n = nextOccurrence(e->second, year, month, day);
        if (n != 0 && (first == 0 || n < first)) first = n;
    }
    return first;
}

class OvdbExport : public DatabaseFolder {
  protected:
    void TearDown() override {
        os2ClearClock();
        DatabaseFolder::TearDown();
    }
    std::vector<BirthdayEntry> listOf(const std::vector<std::pair<std::string, const char*>>& people) {
        std::vector<Bytes> records;
        for (const auto& [name, date] : people) {
            ovdb::ParsedDate parsed;
            std::string error;
            EXPECT_TRUE(ovdb::parseDate(date, &parsed, &error)) << error;
            records.push_back(databaseRecord(name, parsed.dayNumber));
        }
        writeFile(path("db.ov"), ovtest::database(records));
        std::vector<BirthdayEntry> list;
        std::string error;
        EXPECT_TRUE(ovdb::readBirthdayList(path("db.ov"), &list, &error)) << error;
        return list;
    }
};

// On any day, the next day of each person's event is the day the list
// counts down to: 29 February falls on 1 March in common years, for
// unknown and Julian birth years too.
TEST_F(OvdbExport, EventsFallOnTheDaysOfTheList) {
    const std::vector<std::pair<std::string, const char*>> people = {
        {"Leap 1988", "1988-02-29"},     {"Leap, year unknown", "02-29"},       {"New Year 1990", "1990-01-01"},
        {"Old Year 1999", "1999-12-31"}, {"Julian leap 1700", "1700-02-29"},    {"Caesar", "-44-03-15"},
        {"Fourth of July", "07-04"},     {"First Gregorian day", "1752-09-14"}, {"28 February", "2000-02-28"},
    };
    const int days[][3] = {
        {2023, 2, 28},  {2023, 3, 1}, {2023, 3, 2},  {2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1},
        {2023, 12, 31}, {2024, 1, 1}, {2100, 2, 28}, {2100, 3, 1},  {2026, 7, 5},
    };
    for (const auto& today : days) {
        os2SetClock(today[0], today[1], today[2], 12, 0);
        const std::vector<BirthdayEntry> list = listOf(people);
        ASSERT_EQ(list.size(), people.size());
        std::string text, error;
        ASSERT_TRUE(ovdb::calendarText(list, 1700000000, &text, &error)) << error;
        const std::multimap<std::string, Event> events = eventsOf(text);
        ASSERT_EQ(events.size(), list.size() + 3);  // three born on 29 February
        const DayNumber now = dateToDayNumber(today[1], today[2], today[0]);
        for (const BirthdayEntry& entry : list) {
            EXPECT_EQ(nextBirthday(events, entry.name, today[0], today[1], today[2]), now + entry.daysUntil)
                << entry.name << " on " << today[0] << "-" << today[1] << "-" << today[2];
        }
    }
}

TEST_F(OvdbExport, WhatEachEventHolds) {
    os2SetClock(2024, 6, 1, 12, 0);
    const std::vector<BirthdayEntry> list = listOf({
        {"Ann Lee", "1990-05-21"},
        {"Leap", "1988-02-29"},
        {"Unknown", "07-04"},
        {"Old", "1700-01-01"},
        {"M\x81ller; Lee, \"Jr.\"", "1960-12-24"},  // code page 437, and iCalendar's special characters
        {"Tab\there", "1970-01-01"},
        {"Ann \xE2\x80\xAEtxt.exe", "1980-01-01"},  // a right-to-left override
    });
    std::string text, error;
    ASSERT_TRUE(ovdb::calendarText(list, 1700000000, &text, &error)) << error;
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvendel//ovdb//EN\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("DTSTAMP:20231114T221320Z\r\n"), std::string::npos) << text;
    const std::multimap<std::string, Event> events = eventsOf(text);
    ASSERT_EQ(events.size(), 8u);

    const struct {
        const char* summary;
        const char* start;
        const char* rrule;
        const char* description;
        const char* exdates;  // the first and the last, and how many
    } cases[] = {
        {"Ann Lee", "19900521", "FREQ=YEARLY", "Born 1990-05-21", ""},
        {"Leap", "19880229", "FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2", "Born 1988-02-29", ""},
        // Exported in 2023: the leap years up to 2123 (2100 is none).
        {"Leap", "19890301", "FREQ=YEARLY", "Born 1988-02-29", "19920301 21200301 32"},
        {"Unknown", "19000704", "FREQ=YEARLY", "", ""},
        {"Old", "19000101", "FREQ=YEARLY", "Born 1700-01-01", ""},
        {"M\u00fcller; Lee, \"Jr.\"", "19601224", "FREQ=YEARLY", "Born 1960-12-24", ""},
        {"Tab\ufffdhere", "19700101", "FREQ=YEARLY", "Born 1970-01-01", ""},
        {"Ann \ufffdtxt.exe", "19800101", "FREQ=YEARLY", "Born 1980-01-01", ""},
    };
    std::map<std::string, int> uids;
    for (const auto& c : cases) {
        const auto range = events.equal_range(c.summary);
        auto e = range.first;
        while (e != range.second && std::string(icaltime_as_ical_string(e->second.start)) != c.start)
            ++e;
        ASSERT_NE(e, range.second) << c.summary << " from " << c.start << "\n" << text;
        const Event& event = e->second;
        EXPECT_TRUE(event.start.is_date) << c.summary;
        EXPECT_EQ(icaltime_compare(event.end, icaltime_add(event.start, icaldurationtype_from_int(24 * 3600))), 0)
            << c.summary;
        EXPECT_EQ(event.rrule, c.rrule) << c.summary;
        EXPECT_EQ(event.description, c.description) << c.summary;
        EXPECT_TRUE(event.transparent) << c.summary;
        const std::vector<std::string>& x = event.exdates;
        EXPECT_EQ(x.empty() ? "" : x.front() + " " + x.back() + " " + std::to_string(x.size()), c.exdates) << c.summary;
        ++uids[event.uid];
    }
    EXPECT_EQ(uids.size(), 8u);
    EXPECT_EQ(events.find("Leap")->second.uid.find("-march@"), std::string::npos);
    EXPECT_NE(std::next(events.find("Leap"))->second.uid.find("-march@ovdb.orvendel"), std::string::npos);

    // The same export later has the same UIDs; namesakes born the same day
    // get their own.
    std::string again;
    ASSERT_TRUE(ovdb::calendarText(list, 1800000000, &again, &error)) << error;
    EXPECT_EQ(eventsOf(again).find("Ann Lee")->second.uid, events.find("Ann Lee")->second.uid);
    const std::vector<BirthdayEntry> twins = listOf({{"Twin", "2000-01-01"}, {"Twin", "2000-01-01"}});
    ASSERT_TRUE(ovdb::calendarText(twins, 1700000000, &again, &error)) << error;
    std::vector<std::string> twinUids;
    for (size_t at = again.find("\r\nUID:"); at != std::string::npos; at = again.find("\r\nUID:", at + 1))
        twinUids.push_back(again.substr(at, again.find("\r\n", at + 2) - at));
    ASSERT_EQ(twinUids.size(), 2u);
    EXPECT_NE(twinUids[0], twinUids[1]);
}

// Every database the notifier reads gives a calendar, also one written
// elsewhere with names and years a calendar cannot hold: a name of blanks
// (or none) is written "(no name)", a birth year after 2999 as an unknown
// one (libical holds no day after 3000, and an event ends the day after it
// starts); the others are as they are.
TEST_F(OvdbExport, NamesAndYearsACalendarCannotHoldHaveStandIns) {
    os2SetClock(2024, 6, 1, 12, 0);
    writeFile(path("db.ov"), ovtest::database({
                                 databaseRecord(" ", dateToDayNumber(1, 1, 2000)),
                                 databaseRecord("", dateToDayNumber(2, 2, 2000)),
                                 databaseRecord("  \xFF ", dateToDayNumber(3, 3, 2000)),  // blanks and a no-break space
                                 databaseRecord("Ada Example", dateToDayNumber(5, 21, 3001)),
                                 databaseRecord("Bo Example", dateToDayNumber(7, 4, 9999)),
                                 databaseRecord("Cy Example", dateToDayNumber(2, 29, 10000)),
                                 databaseRecord("Di Example", dateToDayNumber(12, 31, 2999)),
                                 databaseRecord("Ed Example", dateToDayNumber(12, 31, 3000)),
                             }));
    std::vector<BirthdayEntry> list;
    std::string error;
    ASSERT_TRUE(ovdb::readBirthdayList(path("db.ov"), &list, &error)) << error;
    ASSERT_EQ(list.size(), 8u);
    std::string text;
    std::vector<std::string> skipped;
    ASSERT_TRUE(ovdb::calendarText(list, 1700000000, &text, &error, &skipped)) << error;
    EXPECT_EQ(skipped, std::vector<std::string>{});
    EXPECT_EQ(text.find("00000000"), std::string::npos) << text;

    std::vector<std::string> starts;
    for (size_t at = text.find("\r\nSUMMARY:"); at != std::string::npos; at = text.find("\r\nSUMMARY:", at + 1)) {
        const size_t begin = text.rfind("BEGIN:VEVENT", at);
        const size_t start = text.find("DTSTART;VALUE=DATE:", begin) + 19;
        starts.push_back(text.substr(at + 10, text.find("\r\n", at + 2) - at - 10) + " " + text.substr(start, 8));
    }
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"(no name) 20000101", "(no name) 20000202", "(no name) 20000303",
                                                "Ada Example 19000521", "Bo Example 19000704",
                                                "Cy Example 19000301", "Cy Example 19040229",
                                                "Di Example 29991231", "Ed Example 19001231"}));
    ASSERT_TRUE(ovdb::exportCalendar(path("db.ov"), path("out.ics"), &error, &skipped)) << error;
    const std::string written = readFile(path("out.ics"));
    size_t events = 0;
    for (size_t at = written.find("BEGIN:VEVENT"); at != std::string::npos; at = written.find("BEGIN:VEVENT", at + 1))
        ++events;
    EXPECT_EQ(events, 9u);  // 29 February has two
}

TEST_F(OvdbExport, TheFileIsWrittenWholeOrNotAtAll) {
    writeFile(path("db.ov"), ovtest::database({databaseRecord("Ann", 2448033)}));
    std::string error;
    ASSERT_TRUE(ovdb::exportCalendar(path("db.ov"), path("out.ics"), &error)) << error;
    EXPECT_EQ(eventsOf(readFile(path("out.ics"))).size(), 1u);

    // An existing calendar is replaced and keeps its mode.
    writeFile(path("old.ics"), "old", 0600);
    ASSERT_TRUE(ovdb::exportCalendar(path("db.ov"), path("old.ics"), &error)) << error;
    EXPECT_NE(readFile(path("old.ics")), "old");
    EXPECT_EQ(eventsOf(readFile(path("old.ics"))).size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(path("old.ics").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A symbolic link at the calendar's name (planted by someone else in a
    // shared folder, say) is replaced itself; the file it points to stays.
    writeFile(path("victim.txt"), "the victim's notes\n");
    std::filesystem::create_symlink(path("victim.txt"), path("planted.ics"));
    ASSERT_TRUE(ovdb::exportCalendar(path("db.ov"), path("planted.ics"), &error)) << error;
    EXPECT_EQ(readFile(path("victim.txt")), "the victim's notes\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path("planted.ics")));
    EXPECT_EQ(eventsOf(readFile(path("planted.ics"))).size(), 1u);
    std::filesystem::remove(path("planted.ics"));
    std::filesystem::remove(path("victim.txt"));

    // A database named as the calendar is left alone, even through a link.
    const Bytes other = ovtest::database({databaseRecord("Bo", 2448033)});
    writeFile(path("other.ov"), other);
    std::filesystem::create_symlink("other.ov", path("link.ics"));
    EXPECT_FALSE(ovdb::exportCalendar(path("db.ov"), path("link.ics"), &error));
    EXPECT_EQ(error, path("link.ics") +
                         ": is a database, not a calendar; nothing written (give a new file such as birthdays.ics)");
    EXPECT_EQ(readFile(path("other.ov")), other);
    std::filesystem::remove(path("link.ics"));
    std::filesystem::remove(path("other.ov"));

    EXPECT_FALSE(ovdb::exportCalendar(path("none.ov"), path("x.ics"), &error));
    EXPECT_EQ(error, path("none.ov") + ": cannot open: No such file or directory");
    EXPECT_FALSE(ovdb::exportCalendar(path("db.ov"), path("no/x.ics"), &error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    EXPECT_EQ(files(), (std::vector<std::string>{"db.ov", "old.ics", "out.ics"}));
}

}  // namespace
