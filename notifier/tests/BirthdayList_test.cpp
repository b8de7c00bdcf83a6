// The birthday list: days until the next birthday (29 February, the turn of
// the year, Julian and unknown birth years) and the order of the list.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "BirthdayList.h"
#include "ReportFixture.h"
#include "os2dos.h"
#include "os2dostest.h"
#include "os2pmtest.h"
#include "os2win.h"

namespace {

// Builds an entry as the reader hands it over before the list is computed. The name is copied with
// strncpy bounded one short of the field, so the value-initialised last byte stays NUL. Only
// dayNumber and notify are set; month, day, year and daysUntil stay zero until
// recomputeBirthdayList fills them.
BirthdayEntry makeEntry(const char* name, LONG month, LONG day, LONG year, LONG notify = 0) {
    BirthdayEntry e{};
    std::strncpy(e.name, name, sizeof(e.name) - 1);
    e.dayNumber = dateToDayNumber(month, day, year);
    e.notify = notify;
    return e;
}

struct Today {
    int year, month, day;
};

class BirthdayListTest : public ::testing::Test {
  protected:
    // Pairs with setToday: each test of this fixture that fixes the clock has it cleared here, so
    // the fixed date does not reach a later test.
    void TearDown() override { os2ClearClock(); }
    // Noon, so the set clock cannot run into the next day during a test.
    static void setToday(Today t) { os2SetClock(t.year, t.month, t.day, 12, 0); }
};

// One row: the day the clock is set to, a date of birth, and the days from that day to the next
// birthday. The list derives month, day and year back from dayNumber, and these must equal the
// date of birth.
struct DaysUntilCase {
    const char* what;
    Today today;
    LONG month, day, year;  // date of birth
    LONG daysUntil;
};

// Worked example: on 15 June 2023 a birthday on 14 June next falls on 14 June 2024, and 29
// February 2024 lies between, so it is 365 days away; seen from 15 June 2022 it is 364. A 29
// February birthday counts as 1 March in a common year: 0 on 1 March 2023, 1 on 28 February, and
// 364 on 2 March 2023, counted to 29 February 2024.
const DaysUntilCase daysUntilCases[] = {
    {"birthday today", {2023, 6, 15}, 6, 15, 1980, 0},
    {"birthday yesterday, common year ahead", {2022, 6, 15}, 6, 14, 1980, 364},
    {"birthday yesterday, leap day ahead", {2023, 6, 15}, 6, 14, 1980, 365},
    {"birthday tomorrow", {2023, 6, 15}, 6, 16, 1980, 1},
    {"31 December seen from 1 January", {2023, 1, 1}, 12, 31, 1990, 364},
    {"1 January seen from 31 December", {2023, 12, 31}, 1, 1, 1990, 1},
    {"29 Feb, 28 Feb of a common year", {2023, 2, 28}, 2, 29, 1988, 1},
    {"29 Feb, 1 Mar of a common year is the day", {2023, 3, 1}, 2, 29, 1988, 0},
    {"29 Feb, 2 Mar of a common year: the next leap day", {2023, 3, 2}, 2, 29, 1988, 364},
    {"29 Feb, 2 Mar before a common year", {2024, 3, 2}, 2, 29, 1988, 364},
    {"29 Feb, January of a leap year", {2024, 1, 10}, 2, 29, 1988, 50},
    {"29 Feb, 28 Feb of a leap year", {2024, 2, 28}, 2, 29, 1988, 1},
    {"29 Feb, on the leap day", {2024, 2, 29}, 2, 29, 1988, 0},
    {"29 Feb, 1 Mar of a leap year", {2024, 3, 1}, 2, 29, 1988, 365},
    {"29 Feb, 2100 is not a leap year", {2100, 2, 28}, 2, 29, 1988, 1},
    {"29 Feb, 2000 is a leap year", {2000, 2, 28}, 2, 29, 1988, 1},
    {"29 Feb, from 2 Mar 2099 to 1 Mar 2100", {2099, 3, 2}, 2, 29, 1988, 364},
    {"Julian leap day 1700, common year now", {2023, 2, 28}, 2, 29, 1700, 1},
    {"Julian leap day 1700, leap year now", {2024, 2, 1}, 2, 29, 1700, 28},
    {"birth year before AD 1", {2023, 3, 14}, 3, 15, -44, 1},
    {"birth year unknown", {2023, 7, 13}, 7, 14, 10004, 1},
    {"unknown year, 29 Feb in a common year", {2023, 2, 28}, 2, 29, 10004, 1},
    {"Julian leap day 1700, 1 Mar of a common year", {2023, 3, 1}, 2, 29, 1700, 0},
};

// Each case runs on a one-entry list, so only the day count and the fields filled from dayNumber
// are checked, not the order.
TEST_F(BirthdayListTest, DaysUntilAndDateOfBirth) {
    for (const DaysUntilCase& c : daysUntilCases) {
        setToday(c.today);
        BirthdayEntry e = makeEntry("Someone", c.month, c.day, c.year);
        recomputeBirthdayList(&e, 1);
        EXPECT_EQ(e.daysUntil, c.daysUntil) << c.what;
        EXPECT_EQ(e.month, c.month) << c.what;
        EXPECT_EQ(e.day, c.day) << c.what;
        EXPECT_EQ(e.year, c.year) << c.what;
    }
}

// On 15 June 2023: Carla is today (0 days). Aaron, bruno and the three Lena van Dijk entries are
// tomorrow (1); names compare with A-Z folded, so bruno falls between Aaron and Lena. The three
// Lenas differ only in case, so their years decide, with the unknown year 10004 last. Zoe follows
// at 5 days. Anna, whose birthday was yesterday, is last at 365.
TEST_F(BirthdayListTest, ListIsSortedBySoonestThenNameThenYear) {
    setToday({2023, 6, 15});
    std::vector<BirthdayEntry> list = {
        makeEntry("Zoe", 6, 20, 1970),
        makeEntry("bruno", 6, 16, 1990),
        makeEntry("Anna", 6, 14, 1985),
        makeEntry("Carla", 6, 15, 2001),
        makeEntry("Lena van Dijk", 6, 16, 10004),
        makeEntry("Lena Van Dijk", 6, 16, 1950),
        makeEntry("lena van dijk", 6, 16, 1971),
        makeEntry("Aaron", 6, 16, 1960),
    };
    // Sorts the vector's storage in place and fills each entry's derived fields.
    recomputeBirthdayList(list.data(), static_cast<LONG>(list.size()));
    std::vector<std::string> order;
    for (const BirthdayEntry& e : list)
        order.push_back(std::string(e.name) + " " + std::to_string(e.year));
    const std::vector<std::string> expected = {
        "Carla 2001",         "Aaron 1960",          "bruno 1990", "Lena Van Dijk 1950",
        "lena van dijk 1971", "Lena van Dijk 10004", "Zoe 1970",   "Anna 1985",
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(list.front().daysUntil, 0);
    EXPECT_EQ(list.back().daysUntil, 365);  // 14 June 2024, after a leap day
}

// A pair in the order compareEntries must give, checked in both directions.
struct OrderCase {
    const char* what;
    BirthdayEntry first, second;  // first must come before second
};

// Sets daysUntil directly, so compareEntries is tested on its own without the clock or
// recomputeBirthdayList.
BirthdayEntry withDays(BirthdayEntry e, LONG daysUntil) {
    e.daysUntil = daysUntil;
    return e;
}

// The keys in turn: daysUntil; then the name byte by byte, with only A-Z folded to lower case,
// bytes read as unsigned, and a name that ends first sorting first; then the year, with 10004
// after every real year.
TEST(CompareEntries, Ordering) {
    const OrderCase cases[] = {
        {"fewer days first, whatever the name", withDays(makeEntry("Zed", 1, 1, 1990), 3),
         withDays(makeEntry("Abe", 1, 1, 1990), 4)},
        {"lower-case a before upper-case B", withDays(makeEntry("anna", 1, 1, 1990), 5),
         withDays(makeEntry("Bert", 1, 1, 1990), 5)},
        {"underscore (95) before B read as b (98)", withDays(makeEntry("A_x", 1, 1, 1990), 5),
         withDays(makeEntry("ABx", 1, 1, 1990), 5)},
        {"a name before a longer one it starts", withDays(makeEntry("Ann", 1, 1, 2000), 5),
         withDays(makeEntry("anna", 1, 1, 1990), 5)},
        {"bytes above 127 are unsigned", withDays(makeEntry("z", 1, 1, 1990), 5),
         withDays(makeEntry("\xE9", 1, 1, 1990), 5)},
        {"only A-Z fold: [ (91) before a", withDays(makeEntry("[", 1, 1, 1990), 5),
         withDays(makeEntry("A", 1, 1, 1990), 5)},
        {"same name in another case: the older first", withDays(makeEntry("MIA", 1, 1, 1960), 5),
         withDays(makeEntry("mia", 1, 1, 1990), 5)},
        {"before AD 1 before AD", withDays(makeEntry("Mia", 1, 1, -10), 5), withDays(makeEntry("Mia", 1, 1, 2), 5)},
        {"unknown year last", withDays(makeEntry("Mia", 1, 1, 9999), 5), withDays(makeEntry("mia", 1, 1, 10004), 5)},
    };
    // Taken by value, so the years can be written into the copies without touching the const
    // table.
    for (OrderCase c : cases) {
        // The years are filled in by the list; set them as the list would.
        for (BirthdayEntry* e : {&c.first, &c.second}) {
            LONG m, d, y;
            dayNumberToDate(e->dayNumber, &m, &d, &y);
            // The year field is a SHORT; every year in these cases fits, 10004 included.
            e->year = static_cast<SHORT>(y);
        }
        // Antisymmetric, and an entry equals itself.
        EXPECT_LT(compareEntries(&c.first, &c.second), 0) << c.what;
        EXPECT_GT(compareEntries(&c.second, &c.first), 0) << c.what;
        EXPECT_EQ(compareEntries(&c.first, &c.first), 0) << c.what;
    }
}

// The result is the raw difference of the first key that differs, not just its sign: daysUntil 10
// - 3 = 7; with equal days, "abc" and "ABE" fold equal up to 'c' against 'e', giving -2; with
// equal names, 1990 - 1994 = -4. The years are set by hand because makeEntry leaves them zero.
TEST(CompareEntries, ResultIsTheDifferenceOfTheFirstKeyThatDiffers) {
    BirthdayEntry a = withDays(makeEntry("abc", 1, 1, 1990), 10);
    BirthdayEntry b = withDays(makeEntry("ABE", 1, 1, 1990), 3);
    EXPECT_EQ(compareEntries(&a, &b), 7);
    b.daysUntil = 10;
    EXPECT_EQ(compareEntries(&a, &b), 'c' - 'e');
    std::strcpy(b.name, "ABC");
    a.year = 1990;
    b.year = 1994;
    EXPECT_EQ(compareEntries(&a, &b), -4);
}

// Both names fill the whole field with no NUL and fold to the same letters, so the name comparison
// must stop at the end of the field and hand over to the years, 1 against 2.
TEST(CompareEntries, NameWithoutTerminatorStaysInItsField) {
    BirthdayEntry a = withDays(makeEntry("", 1, 1, 1990), 1);
    BirthdayEntry b = a;
    std::memset(a.name, 'x', sizeof(a.name));
    std::memset(b.name, 'X', sizeof(b.name));
    a.year = 1;
    b.year = 2;
    EXPECT_LT(compareEntries(&a, &b), 0);
}

// The entries are filled with a byte pattern and compared byte for byte afterwards: with a count
// of zero not one byte of the list is written.
TEST_F(BirthdayListTest, EmptyListIsLeftAsItIs) {
    setToday({2023, 6, 15});
    BirthdayEntry list[2];
    std::memset(list, 0xA5, sizeof(list));
    unsigned char before[sizeof(list)];
    std::memcpy(before, list, sizeof(list));
    recomputeBirthdayList(list, 0);
    EXPECT_EQ(std::memcmp(list, before, sizeof(list)), 0);
}

// A missing list is an internal error: reported, and after the user's No
// the call returns without touching memory.
using MissingListTest = ReportTest;

// The fixture records each message box shown. Two calls give two boxes, so a null list is reported
// even with a count of zero. Every box carries the same title, text and style.
TEST_F(MissingListTest, IsReportedAtLine664) {
    recomputeBirthdayList(nullptr, 3);
    recomputeBirthdayList(nullptr, 0);
    ASSERT_EQ(boxes.size(), 2u);
    for (const Os2MessageBoxRecord& box : boxes) {
        EXPECT_EQ(box.title, "Assertion Failure");
        EXPECT_EQ(box.text, "Assertion failure in OVNotify line 664.\n\nTerminate program?");
        EXPECT_EQ(box.style, 0x1024u);
    }
}

}  // namespace
