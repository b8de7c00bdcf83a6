// National date and time texts of the notifier.
//
// Conversions between times and dates and the texts the user reads or types,
// in the national formats taken from the "PM_National" profile application
// (see Settings.h). All three are pure functions of their arguments.
//
// Times are minutes after midnight, split by the caller into hours (t / 60)
// and minutes (t % 60) with truncating division. iTime 1 is the 24-hour
// clock, every other value the 12-hour clock with "AM" and "PM". iDate 1 is
// day-month-year, 2 year-month-day, every other value month-day-year.
#pragma once

#include "os2def.h"

// Room for any time text, also for hours and minutes far outside a day.
#define TIME_TEXT_MAX 32
// Room for any date text, also for out-of-range months and days (cut short).
#define DATE_TEXT_MAX 32

// Writes the time text ("07:05" or "7:05 AM") into buffer, which holds
// TIME_TEXT_MAX bytes, and returns buffer. A null buffer is reported with
// reportAssertion and nothing is written; the result is then null.
PSZ timeToText(PSZ buffer, LONG hours, LONG minutes, LONG iTime, CHAR sTime);

// Reads the time that text denotes, in minutes after midnight: hours and
// minutes separated by sTime or blanks, and on the 12-hour clock an optional
// "AM" or "PM" word. A text that is not a valid time gives fallback. Either
// way the text (a writable buffer of at least TIME_TEXT_MAX bytes) is
// converted to upper case, split, and then overwritten with timeToText of
// the result. A null text is reported with reportAssertion; the result is
// then fallback and nothing is written.
LONG textToTime(PSZ text, LONG iTime, CHAR sTime, LONG fallback);

// Writes the date text ("03.07.65", "1965-03-07", "03/07/??" for the unknown
// year 10004) into buffer, which holds DATE_TEXT_MAX bytes, and returns
// buffer. A null buffer is reported with reportAssertion and nothing is
// written; the result is then null.
PSZ dateToText(PSZ buffer, LONG month, LONG day, LONG year, LONG iDate, CHAR sDate);
