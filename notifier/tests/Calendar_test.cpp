// Day numbers and dates: reference values, the 1752 switch, years around
// AD 1, leap days, and every day of the supported range.

#include <gtest/gtest.h>

#include "Calendar.h"

namespace {

struct Date {
    LONG month, day, year;
    bool operator==(const Date&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Date& d) {
    return out << d.year << "-" << d.month << "-" << d.day;
}

Date toDate(DayNumber n) {
    Date d{};
    dayNumberToDate(n, &d.month, &d.day, &d.year);
    return d;
}

struct Reference {
    DayNumber n;
    Date date;
};

// Dates whose day numbers are known independently of this code.
const Reference references[] = {
    {0, {1, 1, -4713}},       {1721423, {12, 31, -1}},   {1721424, {1, 1, 1}},      {2342042, {2, 29, 1700}},
    {2361221, {9, 2, 1752}},  {2361222, {9, 14, 1752}},  {2415021, {1, 1, 1900}},   {2440588, {1, 1, 1970}},
    {2451545, {1, 1, 2000}},  {5373484, {12, 31, 9999}}, {5375005, {2, 29, 10004}}, {5375311, {12, 31, 10004}},
    {2299161, {10, 5, 1582}}, {2451604, {2, 29, 2000}},  {2460370, {2, 29, 2024}},  {2378497, {1, 1, 1800}},
    {2488070, {1, 1, 2100}},  {1720693, {1, 1, -2}},
};

TEST(Calendar, ReferenceDatesConvertBothWays) {
    for (const Reference& r : references) {
        EXPECT_EQ(toDate(r.n), r.date) << "day number " << r.n;
        EXPECT_EQ(dateToDayNumber(r.date.month, r.date.day, r.date.year), r.n) << r.date;
    }
}

TEST(Calendar, SeptemberGapOf1752) {
    for (LONG day = 2; day <= 13; ++day)
        EXPECT_EQ(dateToDayNumber(9, day, 1752), 2361221u) << "September " << day;
    EXPECT_EQ(dateToDayNumber(9, 14, 1752), 2361222u);
    EXPECT_EQ(dateToDayNumber(9, 1, 1752), 2361220u);
    EXPECT_EQ(toDate(2361220), (Date{9, 1, 1752}));
}

TEST(Calendar, YearZeroIsReadAsAD1) {
    EXPECT_EQ(dateToDayNumber(1, 1, 0), dateToDayNumber(1, 1, 1));
    EXPECT_EQ(dateToDayNumber(6, 15, 0), dateToDayNumber(6, 15, 1));
}

TEST(Calendar, LengthsOfYears) {
    struct {
        LONG year;
        DayNumber length;
    } cases[] = {
        {-1, 366},   {-2, 365},   {-5, 366},   {-4713, 366}, {1, 365},    {4, 366},    {1700, 366},
        {1752, 355},  // 366 less the eleven days of September
        {1800, 365}, {1900, 365}, {2000, 366}, {2023, 365},  {2024, 366}, {2100, 365}, {10004, 366},
    };
    for (const auto& c : cases) {
        const LONG next = c.year == -1 ? 1 : c.year + 1;
        EXPECT_EQ(dateToDayNumber(1, 1, next) - dateToDayNumber(1, 1, c.year), c.length) << "year " << c.year;
    }
}

TEST(Calendar, DayPastTheEndOfTheMonthCountsOn) {
    EXPECT_EQ(dateToDayNumber(2, 29, 1900), 2415080u);
    EXPECT_EQ(toDate(2415080), (Date{3, 1, 1900}));
    EXPECT_EQ(dateToDayNumber(2, 29, 2023), dateToDayNumber(3, 1, 2023));
    EXPECT_EQ(dateToDayNumber(4, 31, 2024), dateToDayNumber(5, 1, 2024));
    EXPECT_EQ(dateToDayNumber(12, 32, 1999), 2451545u);
    EXPECT_EQ(toDate(2342042), (Date{2, 29, 1700}));
}

TEST(Calendar, MonthOutsideTheYearHasNoDayNumber) {
    EXPECT_EQ(dateToDayNumber(0, 1, 2000), 0u);
    EXPECT_EQ(dateToDayNumber(13, 1, 2000), 0u);
    EXPECT_EQ(dateToDayNumber(-1, 1, 2000), 0u);
}

// The next calendar day, from the calendar's rules alone: Julian leap years
// every fourth year counted from 4713 BC up to 1752, Gregorian ones after,
// no year 0, and 2 September 1752 followed by 14 September.
Date nextDay(Date d) {
    bool leap;
    if (d.year <= 1752) {
        leap = (d.year > 0 ? d.year : d.year + 1) % 4 == 0;
    } else {
        leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0);
    }
    static const LONG lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const LONG length = (d.month == 2 && leap) ? 29 : lengths[d.month - 1];
    if (d.year == 1752 && d.month == 9 && d.day == 2) return {9, 14, 1752};
    if (d.day < length) return {d.month, d.day + 1, d.year};
    if (d.month < 12) return {d.month + 1, 1, d.year};
    return {1, 1, d.year == -1 ? 1 : d.year + 1};
}

// Every day of the range: the date is the one counted from day 0 by the
// calendar's rules, and the date converts back to its day number.
TEST(Calendar, EveryDayOfTheRangeRoundTrips) {
    const DayNumber last = 5375311;
    Date expected{1, 1, -4713};
    DayNumber wrongDates = 0, wrongDayNumbers = 0;
    DayNumber firstWrongDate = 0, firstWrongDayNumber = 0;
    for (DayNumber n = 0; n <= last; ++n) {
        Date got{};
        dayNumberToDate(n, &got.month, &got.day, &got.year);
        if (!(got == expected) && wrongDates++ == 0) firstWrongDate = n;
        if (dateToDayNumber(got.month, got.day, got.year) != n && wrongDayNumbers++ == 0) firstWrongDayNumber = n;
        expected = nextDay(expected);
    }
    EXPECT_EQ(wrongDates, 0u) << "first at day number " << firstWrongDate;
    EXPECT_EQ(wrongDayNumbers, 0u) << "first at day number " << firstWrongDayNumber;
    EXPECT_EQ(expected, (Date{1, 1, 10005}));
}

}  // namespace
