// The upcoming-birthday list: one entry for every person of the database
// who has a birthday, ordered by how soon the birthday comes.
#pragma once

#include "Calendar.h"
#include "os2def.h"

// One person of the list.
struct BirthdayEntry {
    CHAR name[68];        // the name, at most 67 characters and a NUL
    DayNumber dayNumber;  // the birthday; never 0 in the list
    LONG notify;          // non-zero: notify the user of this birthday
    LONG daysUntil;       // days from today to the next birthday; 0 is today
    SHORT month;          // the date of birth, from dayNumber
    SHORT day;
    SHORT year;  // historical numbering; 10004 when the year is unknown
};

// The most people a list (and a database) can hold.
#define MAX_BIRTHDAYS 1024

// Computes month, day, year and daysUntil of every entry from today's local
// date and sorts the list with compareEntries. count is 0 to MAX_BIRTHDAYS;
// with 0 the clock is not read and nothing changes.
void recomputeBirthdayList(BirthdayEntry* list, LONG count);

// The day of the next birthday, on or after the day from, of someone born
// on the given month and day: that year's, unless it has passed. Born on
// 29 February: 1 March in a common year, as the list counts it.
DayNumber nextBirthday(LONG month, LONG day, DayNumber from);

// The order of the list: negative when a comes first, positive when b does,
// 0 when neither. Keys: daysUntil ascending; then the names compared byte by
// byte as unsigned values with A-Z read as a-z; then the year ascending, so
// the older of two namesakes, and an unknown year last, come first.
int compareEntries(const BirthdayEntry* a, const BirthdayEntry* b);

// The order of two names, the second key of compareEntries: byte by byte as
// unsigned values with A-Z read as a-z, up to the terminator of the shorter
// one and at most the 68 bytes of a name field. 0 when they are the same
// name to the list.
int compareNames(const CHAR* a, const CHAR* b);
