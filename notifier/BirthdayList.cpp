// The upcoming-birthday list: dates, days until the next birthday, order.

#include "BirthdayList.h"

#include <algorithm>
#include <climits>

#include "OVNotifySetup.h"
#include "os2dos.h"
#include "os2report.h"

namespace {

// A-Z read as a-z; every other byte stays as it is.
inline unsigned foldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The day of the birthday in the given year. Born on 29 February: 1 March
// in a common year.
DayNumber birthdayIn(LONG month, LONG day, LONG year) {
    if (month == 2 && day == 29 && !isGregorianLeapYear(year)) return dateToDayNumber(3, 1, year);
    return dateToDayNumber(month, day, year);
}

// The day number of the next occurrence, today or later, of a birthday on
// the given month and day: this year's, unless that has passed. The day
// itself is compared, so that someone born on 29 February has their
// birthday on 1 March of a common year, as the daily roll counts it.
DayNumber nextOccurrence(LONG month, LONG day, DayNumber today, LONG todayYear) {
    const DayNumber thisYear = birthdayIn(month, day, todayYear);
    return thisYear >= today ? thisYear : birthdayIn(month, day, todayYear + 1);
}

}  // namespace

void recomputeBirthdayList(BirthdayEntry* list, LONG count) {
    if (list == nullptr) {
        reportAssertion(664, REPORT_SOURCE);
        return;
    }
    if (count <= 0) return;

    DATETIME now{};
    DosGetDateTime(&now);
    const LONG todayMonth = now.month;
    const LONG todayDay = now.day;
    const LONG todayYear = now.year;
    const DayNumber today = dateToDayNumber(todayMonth, todayDay, todayYear);

    for (LONG i = 0; i < count; ++i) {
        BirthdayEntry& entry = list[i];
        LONG month, day, year;
        dayNumberToDate(entry.dayNumber, &month, &day, &year);
        entry.month = static_cast<SHORT>(month);
        entry.day = static_cast<SHORT>(day);
        entry.year = static_cast<SHORT>(year);
        const DayNumber next = nextOccurrence(month, day, today, todayYear);
        entry.daysUntil = static_cast<LONG>(next - today);
        if (entry.daysUntil < 0) reportAssertion(691, REPORT_SOURCE);
    }

    std::sort(list, list + count,
              [](const BirthdayEntry& a, const BirthdayEntry& b) { return compareEntries(&a, &b) < 0; });
}

DayNumber nextBirthday(LONG month, LONG day, DayNumber from) {
    LONG fromMonth, fromDay, fromYear;
    dayNumberToDate(from, &fromMonth, &fromDay, &fromYear);
    return nextOccurrence(month, day, from, fromYear);
}

int compareEntries(const BirthdayEntry* a, const BirthdayEntry* b) {
    if (a->daysUntil != b->daysUntil) {
        const long long difference = static_cast<long long>(a->daysUntil) - b->daysUntil;
        if (difference > INT_MAX) return INT_MAX;
        if (difference < INT_MIN) return INT_MIN;
        return static_cast<int>(difference);
    }
    const int names = compareNames(a->name, b->name);
    if (names != 0) return names;
    return a->year - b->year;
}

int compareNames(const CHAR* a, const CHAR* b) {
    // The names up to and including the terminator of the shorter one, so a
    // name comes before every longer name that starts with it. The field's
    // size bounds the walk even for a name without a terminator.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < sizeof(BirthdayEntry::name); ++i) {
        const unsigned x = foldCase(p[i]);
        const unsigned y = foldCase(q[i]);
        if (x != y) return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0) break;
    }
    return 0;
}
