// National date and time texts, with a colon as the time separator and a
// full stop as the date separator unless a case says otherwise.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "National.h"
#include "ReportFixture.h"
#include "os2pmtest.h"
#include "os2win.h"

namespace {

// One timeToText case. iTime is the clock setting, and expected is the exact text.
struct TimeTextCase {
    LONG hours;
    LONG minutes;
    LONG iTime;
    const char* expected;
};

TEST(TimeToText, FormatsBothClocks) {
    // iTime 1 gives a zero-padded 24-hour "HH:MM". Every other value, including 2 and -1, gives a
    // 12-hour text with no padding on the hour. Hour 0 is shown as 12 AM and hour 12 as 12 PM, so
    // 13:01 becomes "1:01 PM".
    const TimeTextCase cases[] = {
        {0, 0, 1, "00:00"},     {7, 5, 1, "07:05"},      {23, 59, 1, "23:59"},   {0, 30, 0, "12:30 AM"},
        {7, 0, 0, "7:00 AM"},   {11, 59, 0, "11:59 AM"}, {12, 0, 0, "12:00 PM"}, {13, 1, 0, "1:01 PM"},
        {19, 30, 0, "7:30 PM"}, {23, 59, 0, "11:59 PM"}, {7, 0, 2, "7:00 AM"},   {7, 0, -1, "7:00 AM"},
    };
    for (const TimeTextCase& c : cases) {
        CHAR buffer[TIME_TEXT_MAX];
        // The function returns the buffer it was given, which lets the next test use the call
        // inline.
        EXPECT_EQ(timeToText(buffer, c.hours, c.minutes, c.iTime, ':'), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.hours << " h " << c.minutes << " min, iTime " << c.iTime;
    }
}

TEST(TimeToText, UsesTheGivenSeparator) {
    CHAR buffer[TIME_TEXT_MAX];
    EXPECT_STREQ(timeToText(buffer, 7, 5, 1, '.'), "07.05");
    // A letter works as separator too: 19:05 on the 12-hour clock gives "7h05 PM".
    EXPECT_STREQ(timeToText(buffer, 19, 5, 0, 'h'), "7h05 PM");
}

// Settings are not clamped, so a time far outside a day must still fit its
// buffer. The bytes after TIME_TEXT_MAX are a guard that must stay intact.
TEST(TimeToText, ExtremeValuesStayInsideTheBuffer) {
    const LONG values[][2] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 59}, {-1, -1}, {35791394, 7}};
    for (const auto& v : values) {
        // Each extreme pair is run through both clocks, because the AM/PM suffix makes the 12-hour
        // text the longer one.
        for (LONG iTime : {0L, 1L}) {
            CHAR buffer[TIME_TEXT_MAX + 8];
            // The '#' fill means a missing terminator shows up as a strnlen of TIME_TEXT_MAX, and
            // any byte written past the end changes the guard.
            std::memset(buffer, '#', sizeof(buffer));
            timeToText(buffer, v[0], v[1], iTime, ':');
            const size_t length = strnlen(buffer, TIME_TEXT_MAX);
            EXPECT_LT(length, static_cast<size_t>(TIME_TEXT_MAX));
            EXPECT_EQ(std::string(buffer + TIME_TEXT_MAX, 8), std::string(8, '#'));
        }
    }
    CHAR buffer[TIME_TEXT_MAX];
    // INT_MIN is printed in full, with no clamping. The 26 characters of the 12-hour form plus the
    // terminator must therefore fit in TIME_TEXT_MAX.
    EXPECT_STREQ(timeToText(buffer, INT_MIN, INT_MIN, 1, ':'), "-2147483648:-2147483648");
    EXPECT_STREQ(timeToText(buffer, INT_MIN, INT_MIN, 0, ':'), "-2147483648:-2147483648 AM");
}

// One textToTime case. expected is in minutes since midnight, and rewritten is what the function
// leaves in the text buffer.
struct TextTimeCase {
    const char* text;
    LONG iTime;
    LONG expected;
    const char* rewritten;
};

// The fallback in these tables is 999 (16:39), which no valid text gives.
void checkTextToTime(const TextTimeCase& c) {
    // The '#' fill makes the rewritten text rely on a terminator of its own. Each case text must
    // be shorter than TIME_TEXT_MAX for strcpy.
    CHAR text[TIME_TEXT_MAX];
    std::memset(text, '#', sizeof(text));
    std::strcpy(text, c.text);
    // On the 12-hour clock the fallback 999 is rewritten as "4:39 PM".
    EXPECT_EQ(textToTime(text, c.iTime, ':', 999), c.expected) << '"' << c.text << "\" iTime " << c.iTime;
    EXPECT_STREQ(text, c.rewritten) << '"' << c.text << "\" iTime " << c.iTime;
}

TEST(TextToTime, TwentyFourHourClock) {
    // The result is hours * 60 + minutes, so "7:30" gives 450. Leading blanks, repeated
    // separators, leading zeros and letters after a number are skipped. On this clock an AM/PM
    // word is ignored. An hour of 24 or more, a minute of 60 or more, a lone number, a leading
    // non-digit or an overlong digit run gives the fallback.
    const TextTimeCase cases[] = {
        {"7:30", 1, 450, "07:30"},
        {"7 30", 1, 450, "07:30"},
        {"  7:30", 1, 450, "07:30"},
        {"7:30 PM", 1, 450, "07:30"},
        {"7:3", 1, 423, "07:03"},
        {"0:0", 1, 0, "00:00"},
        {"23:59", 1, 1439, "23:59"},
        {"7::30", 1, 450, "07:30"},
        {": 7 : 30 :", 1, 450, "07:30"},
        {"7H:30M", 1, 450, "07:30"},
        {"007:0030", 1, 450, "07:30"},
        {"24:00", 1, 999, "16:39"},
        {"7:60", 1, 999, "16:39"},
        {"7", 1, 999, "16:39"},
        {":30", 1, 999, "16:39"},
        {"-1:30", 1, 999, "16:39"},
        {"x7:30", 1, 999, "16:39"},
        {"", 1, 999, "16:39"},
        {"   ", 1, 999, "16:39"},
        {"7:x30", 1, 999, "16:39"},
        {"99999999999999999999:1", 1, 999, "16:39"},
        {"7:99999999999999", 1, 999, "16:39"},
    };
    for (const TextTimeCase& c : cases)
        checkTextToTime(c);
}

TEST(TextToTime, TwelveHourClock) {
    // "pm" adds 12 hours only to hours 1 to 11, and "am" turns 12 into 0. Hours of 13 and up, and
    // hour 0, are kept whatever the word says. A bare 12 is noon (720). The word must stand apart
    // from the minutes: "7:30PM" stays AM, but "7:30:PM" is PM. It matches on its first two
    // letters, so "PMX" counts and "p" or "xpm" does not. Seconds are ignored, and iTime 2 acts as
    // the 12-hour clock.
    const TextTimeCase cases[] = {
        {"7:30 pm", 0, 1170, "7:30 PM"},   {"12:15 am", 0, 15, "12:15 AM"},  {"12:15 pm", 0, 735, "12:15 PM"},
        {"0:30 pm", 0, 30, "12:30 AM"},    {"0:30 am", 0, 30, "12:30 AM"},   {"7:30", 0, 450, "7:30 AM"},
        {"7:30 am", 0, 450, "7:30 AM"},    {"12:00", 0, 720, "12:00 PM"},    {"19:30 pm", 0, 1170, "7:30 PM"},
        {"19:30 am", 0, 1170, "7:30 PM"},  {"7:30PM", 0, 450, "7:30 AM"},    {"7:30:PM", 0, 1170, "7:30 PM"},
        {"7:30 p", 0, 450, "7:30 AM"},     {"7:30 PMX", 0, 1170, "7:30 PM"}, {"7:30:45", 0, 450, "7:30 AM"},
        {"7:30   pm", 0, 1170, "7:30 PM"}, {"7 30 pm", 0, 1170, "7:30 PM"},  {"7:30 xpm", 0, 450, "7:30 AM"},
        {"7:30 pm", 2, 1170, "7:30 PM"},   {"13:00", 0, 780, "1:00 PM"},     {"24:00 am", 0, 999, "4:39 PM"},
    };
    for (const TextTimeCase& c : cases)
        checkTextToTime(c);
}

// After the minutes the suffix is split at blanks only, so a time separator
// there belongs to the word; a separator ahead of it has already been used
// as the minutes' delimiter.
TEST(TextToTime, SuffixIsSplitAtBlanksOnly) {
    const TextTimeCase cases[] = {
        {"7:30 :PM", 0, 450, "7:30 AM"},
        {"7:30::PM", 0, 450, "7:30 AM"},
        {"7:30: PM", 0, 1170, "7:30 PM"},
    };
    for (const TextTimeCase& c : cases)
        checkTextToTime(c);
}

TEST(TextToTime, OtherSeparators) {
    CHAR text[TIME_TEXT_MAX] = "7.30 pm";
    EXPECT_EQ(textToTime(text, 0, '.', 999), 1170);
    EXPECT_STREQ(text, "7.30 PM");
    std::strcpy(text, "7:30");
    // With '.' as separator, "7:30" is not accepted. The fallback 420 (7:00) is written back using
    // '.'.
    EXPECT_EQ(textToTime(text, 1, '.', 420), 420);
    EXPECT_STREQ(text, "07.00");
    // A letter as separator: the text is upper-cased before it is split.
    std::strcpy(text, "7h30");
    EXPECT_EQ(textToTime(text, 1, 'H', 0), 450);
    EXPECT_STREQ(text, "07H30");
}

TEST(TextToTime, FallbackIsRewrittenAsGiven) {
    // The fallback comes from the settings unchecked; it is shown as it is.
    CHAR text[TIME_TEXT_MAX] = "nonsense";
    EXPECT_EQ(textToTime(text, 1, ':', 420), 420);
    EXPECT_STREQ(text, "07:00");
    std::strcpy(text, "");
    // -90 / 60 truncates to -1 and -90 % 60 is -30, hence "-1:-30 AM".
    EXPECT_EQ(textToTime(text, 0, ':', -90), -90);
    EXPECT_STREQ(text, "-1:-30 AM");
    CHAR guarded[TIME_TEXT_MAX + 8];
    std::memset(guarded, '#', sizeof(guarded));
    guarded[0] = '\0';
    // The most negative fallback on the 12-hour clock must still fit before the guard bytes.
    EXPECT_EQ(textToTime(guarded, 0, ':', INT_MIN), INT_MIN);
    EXPECT_EQ(std::string(guarded + TIME_TEXT_MAX, 8), std::string(8, '#'));
}

// One dateToText case. The other two fields are fixed at 3 and 7 in the call below.
struct DateTextCase {
    LONG year;
    LONG iDate;
    const char* expected;
};

TEST(DateToText, OrdersAndYears) {
    // Order 0 writes the arguments as given with the year last, order 1 swaps the first two, and
    // order 2 puts the year first. Any other order acts like 0. Years 1900 to 1999 shrink to two
    // digits. Others are zero-padded to four characters including the sign, so 850 becomes "0850"
    // and -44 becomes "-044".
    const DateTextCase cases[] = {
        {1965, 0, "03.07.65"},   {1965, 1, "07.03.65"},  {1965, 2, "65.03.07"},     {2001, 0, "03.07.2001"},
        {1899, 0, "03.07.1899"}, {1900, 0, "03.07.00"},  {1999, 0, "03.07.99"},     {10004, 0, "03.07.??"},
        {10004, 2, "??.03.07"},  {850, 0, "03.07.0850"}, {-44, 0, "03.07.-044"},    {-1950, 0, "03.07.-1950"},
        {1965, 7, "03.07.65"},   {1965, -1, "03.07.65"}, {10005, 1, "07.03.10005"}, {0, 0, "03.07.0000"},
    };
    for (const DateTextCase& c : cases) {
        CHAR buffer[DATE_TEXT_MAX];
        EXPECT_EQ(dateToText(buffer, 3, 7, c.year, c.iDate, '.'), buffer);
        EXPECT_STREQ(buffer, c.expected) << "year " << c.year << ", iDate " << c.iDate;
    }
}

TEST(DateToText, SeparatorAndPadding) {
    CHAR buffer[DATE_TEXT_MAX];
    // With order 2, 2024 keeps four digits, while 1970 in the next line shrinks to "70".
    EXPECT_STREQ(dateToText(buffer, 12, 31, 2024, 2, '-'), "2024-12-31");
    EXPECT_STREQ(dateToText(buffer, 1, 1, 1970, 1, '/'), "01/01/70");
}

TEST(DateToText, ExtremeValuesStayInsideTheBuffer) {
    for (LONG iDate : {0L, 1L, 2L}) {
        CHAR buffer[DATE_TEXT_MAX + 8];
        std::memset(buffer, '#', sizeof(buffer));
        // INT_MIN in every field, for each order, must stay within DATE_TEXT_MAX.
        dateToText(buffer, INT_MIN, INT_MIN, INT_MIN, iDate, '.');
        EXPECT_LT(strnlen(buffer, DATE_TEXT_MAX), static_cast<size_t>(DATE_TEXT_MAX));
        EXPECT_EQ(std::string(buffer + DATE_TEXT_MAX, 8), std::string(8, '#'));
    }
}

// A missing buffer is an internal error: it is reported as an assertion
// failure, and after the user's No the call returns without writing.
using MissingBufferTest = ReportTest;

TEST_F(MissingBufferTest, IsReportedAndNothingIsWritten) {
    // With a null buffer, the text functions return null and textToTime returns its fallback. Each
    // report is checked before the next call.
    EXPECT_EQ(timeToText(nullptr, 7, 30, 1, ':'), nullptr);
    expectReport(1311);
    EXPECT_EQ(textToTime(nullptr, 1, ':', 420), 420);
    expectReport(1327);
    EXPECT_EQ(dateToText(nullptr, 3, 7, 1965, 0, '.'), nullptr);
    expectReport(1389);
}

}  // namespace
