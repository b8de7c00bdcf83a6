// Calendar arithmetic of the notifier.
//
// Every date is kept as a DayNumber: the count of days since 1 January
// 4713 BC of the proleptic Julian calendar (day 0), that is the Julian Day
// Number of the date. Day numbers up to 2361221 (2 September 1752) are
// Julian dates, later ones Gregorian dates; 3 to 13 September 1752 do not
// exist. Years are numbered historically, without a year 0: 1 BC is year -1.
//
// Both conversions are exact and inverse to each other for every date from
// 1 January 4713 BC (day 0) to 31 December 10004 (day 5375311). The year
// 10004 matters: the address book stores a birthday whose year is unknown
// in that year, which is a leap year.
#pragma once

#include "os2def.h"

typedef ULONG DayNumber;

// The last day of the Julian calendar, 2 September 1752.
#define LAST_JULIAN_DAY 2361221U
// The year in which the address book stores a birthday of unknown year.
#define UNKNOWN_BIRTH_YEAR 10004

// The month (1-12), day (1-31) and historical year of day number n.
void dayNumberToDate(DayNumber n, LONG* month, LONG* day, LONG* year);

// Whether the year is a leap year of the Gregorian calendar.
bool isGregorianLeapYear(LONG year);

// The day number of a date. A year 0 is read as AD 1. A day past the end of
// its month counts on into the next month (29 February of a common year is
// 1 March); a day of 3 to 13 September 1752 gives 2 September 1752. A month
// outside 1-12 has no day number and gives 0.
DayNumber dateToDayNumber(LONG month, LONG day, LONG year);
