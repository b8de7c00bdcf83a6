// The notifier's database reader, and the birthday list it computes from
// what it read, on any file.
//
// The input is the database file. Its bytes 6 and 7, which the reader does
// not examine, choose today's date (1 January 1900 plus that many days,
// through 2079), so the list is computed for many days of the year and
// leap and common years alike. The reader's verdict is checked against the
// file's layout, and the list against the records: every record with a
// birthday appears once, as it was stored, with a valid date, at most a
// year ahead, in the list's order.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Database.h"
#include "fuzz_support.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2pmtest.h"

namespace {

std::string home;

ULONG le32(const uint8_t* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}

// 1 January 1900 plus days, as a date.
void setToday(unsigned days) {
    LONG month, day, year;
    dayNumberToDate(dateToDayNumber(1, 1, 1900) + days, &month, &day, &year);
    os2SetClock(year, month, day, 12, 0);
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

using Person = std::tuple<std::string, DayNumber, LONG>;  // name, birthday, notify

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    home = fuzz::makeSandboxHome("Database");
    // The reader's internal checks report through an assertion box.
    os2SetMessageBoxResponder([](const Os2MessageBoxRecord& box) -> ULONG {
        fuzz::fail("message box \"%s\": %s", box.title.c_str(), box.text.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovtest::writeFile(home + "/people.ov", fuzz::bytes(data, size));
    setToday(size >= 8 ? data[6] | data[7] << 8 : 0);

    BirthdayEntry* list = reinterpret_cast<BirthdayEntry*>(1);
    LONG count = -1;
    const int ok = readDatabase("C:\\people.ov", &list, &count);

    // What the layout says: magic, a count of 0 to 1024, the counted records.
    const bool magic = size >= DB_HEADER_SIZE && std::memcmp(data, "OV100", 6) == 0;
    const LONG records = magic ? static_cast<LONG>(le32(data + DB_MAGIC_SIZE)) : -1;
    const bool readable = records >= 0 && records <= MAX_BIRTHDAYS &&
                          (size - DB_HEADER_SIZE) / DB_RECORD_SIZE >= static_cast<size_t>(records);
    FUZZ_CHECK(ok == (readable ? 1 : 0));
    if (!ok) {
        FUZZ_CHECK(list == nullptr && count == 0);
        return 0;
    }

    std::vector<Person> stored;
    for (LONG i = 0; i < records; ++i) {
        const uint8_t* record = data + DB_HEADER_SIZE + static_cast<size_t>(i) * DB_RECORD_SIZE;
        const DayNumber birthday = le32(record + DB_BIRTHDAY_OFFSET);
        if (birthday == 0) continue;
        const char* name = reinterpret_cast<const char*>(record + DB_NAME_OFFSET);
        stored.emplace_back(std::string(name, strnlen(name, DB_NAME_SIZE - 1)), birthday,
                            static_cast<LONG>(le32(record + DB_NOTIFY_OFFSET)));
    }
    FUZZ_CHECK(count == static_cast<LONG>(stored.size()));
    FUZZ_CHECK(list != nullptr);

    std::vector<Person> listed;
    for (LONG i = 0; i < count; ++i) {
        const BirthdayEntry& e = list[i];
        FUZZ_CHECK(strnlen(e.name, sizeof e.name) < sizeof e.name);
        FUZZ_CHECK(e.dayNumber != 0);
        FUZZ_CHECK(e.month >= 1 && e.month <= 12 && e.day >= 1 && e.day <= 31);
        FUZZ_CHECK(e.daysUntil >= 0 && e.daysUntil <= 366);
        // Within the calendar's exact range the shown date is the stored day.
        if (e.dayNumber <= 5375311) FUZZ_CHECK(dateToDayNumber(e.month, e.day, e.year) == e.dayNumber);
        if (i > 0) FUZZ_CHECK(compareEntries(&list[i - 1], &e) <= 0);
        for (LONG j = 0; j < i; ++j)
            FUZZ_CHECK(sign(compareEntries(&list[j], &e)) == -sign(compareEntries(&e, &list[j])));
        listed.emplace_back(e.name, e.dayNumber, e.notify);
    }
    std::sort(stored.begin(), stored.end());
    std::sort(listed.begin(), listed.end());
    FUZZ_CHECK(stored == listed);
    std::free(list);
    return 0;
}
