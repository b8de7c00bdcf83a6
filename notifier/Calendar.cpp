// Conversions between day numbers and dates of the Julian and Gregorian
// calendars (see Calendar.h).

#include "Calendar.h"

namespace {

// Days in the year before the start of each month; entry 12 is the length
// of the year. Row 0: common year, row 1: leap year.
const LONG daysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Days before each year of a four-year cycle. Row 0: a cycle that starts
// with a common Gregorian century year (1800, 1900, 2100, ...); row 1: a
// cycle that starts with a leap year.
const LONG daysBeforeCycleYear[2][5] = {
    {0, 365, 730, 1095, 1460},
    {0, 366, 731, 1096, 1461},
};

const LONG GREGORIAN_SWITCH_YEAR = 1752;
// Day numbers 2361222 and on are Gregorian dates; the first of them would be
// 3 September 1752 in the Julian calendar, eleven days earlier.
const ULONG SWITCH_SHIFT = 11;

bool isCommonGregorianCentury(LONG year) {
    return year > GREGORIAN_SWITCH_YEAR && year % 100 == 0 && year % 400 != 0;
}

}  // namespace

void dayNumberToDate(DayNumber n, LONG* month, LONG* day, LONG* year) {
    // Work on four-year cycles of 1461 days, each starting with a Julian
    // leap year. For a Gregorian date, shift it onto the Julian count and
    // add back the century leap days that the Gregorian calendar drops:
    // first estimated from the day number, then recomputed from the cycle's
    // year.
    ULONG shifted = n;
    ULONG dropped = 0;
    if (n > LAST_JULIAN_DAY) {
        shifted = n + SWITCH_SHIFT;
        dropped = (shifted - 2342349UL) / 36524UL - (shifted - 2306848UL) / 146097UL;
    }
    LONG y = static_cast<LONG>((shifted + dropped) / 1461UL) * 4 - 4713;
    if (y >= 0) y += 1;
    if (dropped != 0) dropped = static_cast<ULONG>((y - 1701) / 100 - (y - 1601) / 400);

    // The day within the cycle, 1 to 1461, then the year within the cycle.
    LONG r = static_cast<LONG>((shifted + dropped) % 1461UL) + 1;
    const int cycleRow = isCommonGregorianCentury(y) ? 0 : 1;
    const LONG* cycle = daysBeforeCycleYear[cycleRow];
    int i = 1;
    while (i <= 4 && cycle[i] < r)
        ++i;
    y += i - 1;
    r -= cycle[i - 1];
    const LONG* months = daysBeforeMonth[(cycleRow == 1 && i == 1) ? 1 : 0];

    // The cycle that starts with 1 BC holds AD 1 to AD 3, numbered 0 to 2
    // so far.
    if (y >= 0 && y <= 2) y += 1;

    int j = 1;
    while (j < 12 && months[j] < r)
        ++j;
    *month = j;
    *day = r - months[j - 1];
    *year = y;
}

DayNumber dateToDayNumber(LONG month, LONG day, LONG year) {
    if (month < 1 || month > 12) return 0;
    // 64-bit arithmetic: any day and year give a defined result, even if
    // only the documented range gives a meaningful one.
    const long long y = year;
    // Whole years between 4713 BC and the given year; there is no year 0.
    const long long k = y + 4713 - (y > 0 ? 1 : 0);
    long long s = k == 0 ? 0 : 365 * k + (k + 3) / 4;
    const bool leap = k % 4 == 0 && !isCommonGregorianCentury(year);
    s += daysBeforeMonth[leap ? 1 : 0][month - 1] + static_cast<long long>(day) - 1;
    // s is the Julian-calendar day number of the date.
    if (s <= static_cast<long long>(LAST_JULIAN_DAY)) return static_cast<DayNumber>(s);
    const long long t = s + (y - 1601) / 400 - (y - 1701) / 100;
    if (t > static_cast<long long>(LAST_JULIAN_DAY + SWITCH_SHIFT)) return static_cast<DayNumber>(t - SWITCH_SHIFT);
    // 3 to 13 September 1752 do not exist.
    return LAST_JULIAN_DAY;
}
