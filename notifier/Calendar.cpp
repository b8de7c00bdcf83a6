// Conversions between day numbers and dates of the Julian and Gregorian
// calendars (see Calendar.h).
//
// A day number is taken apart in four-year cycles of 1461 days, each of
// which starts with a Julian leap year; Gregorian dates are first shifted
// onto the Julian count by adding back the century leap days the Gregorian
// calendar drops. The position within a cycle is then looked up in a table
// derived at compile time from the two constant tables below, which saves
// the searches through them on every conversion.

#include "Calendar.h"

namespace {

// Days in the year before the start of each month; entry 12 is the length
// of the year. Row 0: common year, row 1: leap year.
constexpr LONG daysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Days before each year of a four-year cycle. Row 0: a cycle that starts
// with a common Gregorian century year (1800, 1900, 2100, ...); row 1: a
// cycle that starts with a leap year.
constexpr LONG daysBeforeCycleYear[2][5] = {
    {0, 365, 730, 1095, 1460},
    {0, 366, 731, 1096, 1461},
};

const LONG gregorianSwitchYear = 1752;
// Day numbers after LAST_JULIAN_DAY are Gregorian dates; the first of them
// would be 3 September 1752 in the Julian calendar, eleven days earlier.
const ULONG switchShift = 11;

bool isCommonGregorianCentury(LONG year) {
    return year > gregorianSwitchYear && year % 100 == 0 && year % 400 != 0;
}

// Each day of a four-year cycle (1 to 1461), for both kinds of cycle: how
// many whole years of the cycle lie before it (0 to 4), and its month and
// day. The year before is the first of the cycle years whose entry in
// daysBeforeCycleYear reaches the day; the months are those of a leap year
// only in the first year of a cycle that starts with a leap year.
struct CycleDays {
    // yearsBefore << 9 | month << 5 | day
    unsigned short packed[2][1462];

    constexpr CycleDays() : packed{} {
        for (int row = 0; row < 2; ++row) {
            for (LONG r = 1; r <= 1461; ++r) {
                int i = 1;
                while (i <= 4 && daysBeforeCycleYear[row][i] < r)
                    ++i;
                const LONG dayOfYear = r - daysBeforeCycleYear[row][i - 1];
                const LONG* months = daysBeforeMonth[(row == 1 && i == 1) ? 1 : 0];
                int j = 1;
                while (j < 12 && months[j] < dayOfYear)
                    ++j;
                const LONG day = dayOfYear - months[j - 1];
                packed[row][r] = static_cast<unsigned short>((i - 1) << 9 | j << 5 | day);
            }
        }
    }
};
constexpr CycleDays cycleDays;

}  // namespace

void dayNumberToDate(DayNumber n, LONG* month, LONG* day, LONG* year) {
    LONG y;            // the first year of the day's four-year cycle
    ULONG r;           // the day within the cycle, 1 to 1461
    int cycleRow = 1;  // the cycle starts with a leap year
    if (n <= LAST_JULIAN_DAY) {
        const ULONG q = n / 1461U;
        y = static_cast<LONG>(q) * 4 - 4713;
        if (y >= 0) y += 1;
        r = n - q * 1461U + 1;
    } else {
        // Shift onto the Julian count and add back the dropped century leap
        // days: first an estimate from the day number, then, unless that is
        // 0, the exact number from the cycle's year.
        const ULONG shifted = n + switchShift;
        ULONG dropped = (shifted - 2342349U) / 36524U - (shifted - 2306848U) / 146097U;
        const ULONG q = (shifted + dropped) / 1461U;
        y = static_cast<LONG>(q) * 4 - 4713;
        if (y >= 0) y += 1;
        if (dropped != 0) {
            // Division truncating toward zero; on positive values (every
            // Gregorian year) the cheaper unsigned division gives the same.
            if (y > 1701) {
                dropped = static_cast<ULONG>(y - 1701) / 100 - static_cast<ULONG>(y - 1601) / 400;
            } else {
                dropped = static_cast<ULONG>((y - 1701) / 100 - (y - 1601) / 400);
            }
        }
        // (shifted + dropped) mod 1461, from the quotient already known when
        // the exact correction keeps the day within the same cycle.
        const ULONG total = shifted + dropped;
        const LONG withinCycle = static_cast<LONG>(total - q * 1461U);
        r = (withinCycle >= 0 && withinCycle < 1461) ? static_cast<ULONG>(withinCycle) + 1 : total % 1461U + 1;
        if (isCommonGregorianCentury(y)) cycleRow = 0;
    }

    const unsigned packed = cycleDays.packed[cycleRow][r];
    y += static_cast<LONG>(packed >> 9);
    // The cycle that starts with 1 BC holds AD 1 to AD 3, numbered 0 to 2
    // so far.
    if (y >= 0 && y <= 2) y += 1;
    *month = static_cast<LONG>((packed >> 5) & 15);
    *day = static_cast<LONG>(packed & 31);
    *year = y;
}

DayNumber dateToDayNumber(LONG month, LONG day, LONG year) {
    if (month < 1 || month > 12) return 0;
    // 64-bit arithmetic: any day and year give a defined result, even if
    // only the documented range gives a meaningful one.
    const long long y = year;
    // Whole years between 4713 BC and the given year; there is no year 0.
    const long long k = y + 4713 - (y > 0 ? 1 : 0);
    long long s = 365 * k + (k + 3) / 4;
    const bool leap = k % 4 == 0 && !isCommonGregorianCentury(year);
    s += daysBeforeMonth[leap ? 1 : 0][month - 1] + static_cast<long long>(day) - 1;
    // s is the Julian-calendar day number of the date.
    if (s <= static_cast<long long>(LAST_JULIAN_DAY)) return static_cast<DayNumber>(s);
    // The Gregorian date drops the century leap days since 1700 that are
    // not divisible by 400, and the eleven days of the switch.
    long long t;
    if (year >= 1701) {
        t = s + static_cast<ULONG>(year - 1601) / 400 - static_cast<ULONG>(year - 1701) / 100;
    } else {
        t = s + (y - 1601) / 400 - (y - 1701) / 100;
    }
    if (t > static_cast<long long>(LAST_JULIAN_DAY + switchShift)) return static_cast<DayNumber>(t - switchShift);
    // 3 to 13 September 1752 do not exist.
    return LAST_JULIAN_DAY;
}

bool isGregorianLeapYear(LONG year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
