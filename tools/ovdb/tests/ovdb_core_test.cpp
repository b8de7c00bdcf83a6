// ovdb's functions in-process: dates, names made safe to show, checks of
// database files, appending records byte for byte, and the list as of a set
// date.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2dos.h"
#include "os2dostest.h"
#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

// The calendar these cases fix: 1700-02-29 exists while 1900-02-29 does not, 1752-09-02 and
// 1752-09-14 have consecutive day numbers, year -1 is followed directly by year 1 (1721423,
// 1721424), a date without a year takes year 10004, and -4713-01-02 is day number 1.
TEST(ParseDate, DatesThatExist) {
    struct {
        const char* text;
        LONG month, day, year;
        DayNumber dayNumber;
    } cases[] = {
        {"1965-03-07", 3, 7, 1965, 2438827},  {"2024-02-29", 2, 29, 2024, 2460370},
        {"1700-02-29", 2, 29, 1700, 2342042}, {"1752-09-02", 9, 2, 1752, 2361221},
        {"1752-09-14", 9, 14, 1752, 2361222}, {"-1-12-31", 12, 31, -1, 1721423},
        {"-0044-03-15", 3, 15, -44, 1705426}, {"1-01-01", 1, 1, 1, 1721424},
        {"02-29", 2, 29, 10004, 5375005},     {"7-4", 7, 4, 10004, 5375131},
        {"-4713-01-02", 1, 2, -4713, 1},      {"2999-12-31", 12, 31, 2999, 2816787},
    };
    for (const auto& c : cases) {
        ovdb::ParsedDate date;
        std::string error;
        ASSERT_TRUE(ovdb::parseDate(c.text, &date, &error)) << c.text << ": " << error;
        EXPECT_EQ(date.month, c.month) << c.text;
        EXPECT_EQ(date.day, c.day) << c.text;
        EXPECT_EQ(date.year, c.year) << c.text;
        EXPECT_EQ(date.dayNumber, c.dayNumber) << c.text;
    }
}

// --date takes a year, --no-year none; add takes either.
TEST(ParseDate, FormsAskedFor) {
    // One date and one error are reused; each refusal overwrites error, so the exact texts checked
    // are those of the call just before.
    ovdb::ParsedDate date;
    std::string error;
    EXPECT_TRUE(ovdb::parseDate("1990-05-21", &date, &error, ovdb::DateForm::WithYear));
    EXPECT_TRUE(ovdb::parseDate("02-29", &date, &error, ovdb::DateForm::NoYear));
    // Without a year the date takes UNKNOWN_BIRTH_YEAR, and 02-29 gets the same day number as in
    // DatesThatExist; it exists because that year, 10004, is divisible by 4 and not by 100.
    EXPECT_EQ(date.year, UNKNOWN_BIRTH_YEAR);
    EXPECT_EQ(date.dayNumber, 5375005u);
    EXPECT_FALSE(ovdb::parseDate("05-21", &date, &error, ovdb::DateForm::WithYear));
    EXPECT_EQ(error, "date '05-21' is not YYYY-MM-DD");
    EXPECT_FALSE(ovdb::parseDate("1990-05-21", &date, &error, ovdb::DateForm::NoYear));
    EXPECT_EQ(error, "date '1990-05-21' is not MM-DD");
}

// A year written out must lie from -4713 to 2999, so 10004-12-31 is refused although a date
// without a year gets year 10004; -4713-01-01 would be day number 0.
TEST(ParseDate, DatesThatAreRefused) {
    struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"2023-02-29", "does not exist"},
        {"1900-02-29", "does not exist"},
        {"1752-09-05", "does not exist"},
        {"1752-09-13", "does not exist"},
        {"2023-04-31", "does not exist"},
        {"2023-01-00", "does not exist"},
        {"0-01-01", "no year 0"},
        {"0000-06-15", "no year 0"},
        {"2023-13-01", "months go from 1 to 12"},
        {"2023-00-10", "months go from 1 to 12"},
        {"-4714-12-31", "out of range"},
        {"10005-01-01", "out of range"},
        {"3000-01-01", "years go from -4713 to 2999"},
        {"10004-12-31", "out of range"},
        {"-4713-01-01", "day number 0"},
        {"2023/01/01", "not YYYY-MM-DD"},
        {"", "not YYYY-MM-DD"},
        {"1965-3-7x", "not YYYY-MM-DD"},
        {"-03-07", "not YYYY-MM-DD"},
        {"1965-03-07-01", "not YYYY-MM-DD"},
        {"123456-01-01", "not YYYY-MM-DD"},
        {"1965--03", "not YYYY-MM-DD"},
        {"+1965-03-07", "not YYYY-MM-DD"},
    };
    for (const auto& c : cases) {
        ovdb::ParsedDate date;
        std::string error;
        EXPECT_FALSE(ovdb::parseDate(c.text, &date, &error)) << c.text;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.text << ": " << error;
    }
}

TEST(EscapeText, ControlsAndBytesThatAreNotUtf8) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Ann Lee", "Ann Lee"},
        {"J\xC3\xB6rg \xE5\xB1\xB1\xE7\x94\xB0", "J\xC3\xB6rg \xE5\xB1\xB1\xE7\x94\xB0"},  // UTF-8 stays
        {"a\\b", "a\\\\b"},
        {"tab\tnew\nline\rend", "tab\\tnew\\nline\\rend"},
        {"\x1B[31mred\x1B]0;title\x07", "\\x1B[31mred\\x1B]0;title\\x07"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7F", "del\\x7F"},
        {"M\x81ller", "M\\x81ller"},          // code page 437, not UTF-8
        {"\xC3", "\\xC3"},                    // cut short
        {"\xC0\xAF", "\\xC0\\xAF"},           // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"csi\xC2\x9B"
         "2J",
         "csi\\u009B2J"},                  // U+009B, the one-byte CSI
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},  // U+00A0 is no control
    };
    for (const auto& c : cases)
        EXPECT_EQ(ovdb::escapeText(c.text), c.shown) << c.shown;
}

// Tests here may set the clock, so TearDown clears it, keeping a set date from reaching the next
// test.
class OvdbFiles : public DatabaseFolder {
  protected:
    void TearDown() override {
        os2ClearClock();
        DatabaseFolder::TearDown();
    }
    // A failing ASSERT here ends only this helper, not the calling test, which goes on and reports
    // the failure.
    void add(const std::string& file, const std::string& name, const char* date, bool notify = false) {
        ovdb::ParsedDate parsed;
        std::string error;
        ASSERT_TRUE(ovdb::parseDate(date, &parsed, &error)) << error;
        ovdb::ChangeResult result;
        ASSERT_TRUE(ovdb::addPerson(file, name, parsed, notify, &result, &error)) << error;
    }
};

// An empty database is the magic followed by a record count of 0; a second create on the same path
// fails without touching the file, and files() shows nothing else was left in the folder.
TEST_F(OvdbFiles, CreateMakesAnEmptyDatabaseAndNeverReplacesOne) {
    const std::string file = path("new.ov");
    std::string error;
    ASSERT_TRUE(ovdb::createDatabase(file, &error)) << error;
    EXPECT_EQ(readFile(file), databaseHeader(0, Bytes("OV100\0\0\0", 8)));

    writeFile(file, "precious");
    EXPECT_FALSE(ovdb::createDatabase(file, &error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_EQ(readFile(file), "precious");
    EXPECT_EQ(files(), std::vector<std::string>{"new.ov"});
}

TEST_F(OvdbFiles, AddKeepsEveryOtherByte) {
    const std::string file = path("people.ov");
    // Magic bytes 6 and 7 of the address book's own, two records full of its
    // data, and bytes after the last counted record.
    const Bytes before = databaseHeader(2, Bytes("OV100\0\x07\x09", 8)) + databaseRecord("Ann", 2440588, 1, '\xAA') +
                         databaseRecord("Bo", 2451545, 0, '\x55') + "left over";
    writeFile(file, before);
    add(file, "Cleo", "1988-02-29", true);

    Bytes expectedRecord(DB_RECORD_SIZE, '\0');
    expectedRecord.replace(0, 4, "Cleo");
    expectedRecord.replace(DB_BIRTHDAY_OFFSET, 4, le32(2447221));
    expectedRecord.replace(DB_NOTIFY_OFFSET, 4, le32(1));
    // Offset 12 is the 8-byte magic plus the 4-byte count; only the count changes, from 2 to 3,
    // the two records are copied, the new one goes right after them and before the trailing bytes,
    // and in it only the name, the day number of 1988-02-29 and the notify flag are set, the rest
    // zero.
    const Bytes expected =
        Bytes("OV100\0\x07\x09", 8) + le32(3) + before.substr(12, 2 * DB_RECORD_SIZE) + expectedRecord + "left over";
    EXPECT_EQ(readFile(file), expected);
    // No other file is left beside it.
    EXPECT_EQ(files(), std::vector<std::string>{"people.ov"});
}

// Each refusal leaves the file exactly as it was, or absent when bytes is empty; the duplicate
// check ignores the case of the name, so ann born 1970-01-01 matches the stored ANN, and the
// message names the stored spelling.
TEST_F(OvdbFiles, AddRefusesAndLeavesTheFile) {
    const Bytes full = fullDatabase();
    struct {
        const char* what;
        Bytes bytes;  // empty: no file
        std::string name;
        const char* problem;
    } cases[] = {
        {"missing file", "", "Ann", "cannot open"},
        {"not a database", "hello, world", "Ann", "not a database"},
        {"too short for the magic", "OV1", "Ann", "within the 8-byte magic"},
        {"no count", Bytes("OV100\0\0\0\1", 9), "Ann", "within the record count"},
        {"count too large", databaseHeader(1025), "Ann", "record count 1025"},
        {"negative count", databaseHeader(-2), "Ann", "record count -2"},
        {"truncated record", databaseHeader(2) + databaseRecord("A", 1, 0, 'x') + "short", "Ann",
         "within record 2 of 2"},
        {"full database", full, "Ann", "full"},
        {"name of 68 bytes", databaseHeader(0), std::string(68, 'n'), "at most 67"},
        {"name with a tab", databaseHeader(0), "Ann\tLee", "control character"},
        {"empty name", databaseHeader(0), "", "empty"},
        {"the same person again, in another case", databaseHeader(1) + databaseRecord("ANN", 2440588), "ann",
         "ANN, born 1970-01-01, is already in the file"},
    };
    for (const auto& c : cases) {
        const std::string file = prepareFile(c.bytes);
        ovdb::ParsedDate date;
        std::string error;
        ASSERT_TRUE(ovdb::parseDate("1970-01-01", &date, &error));
        ovdb::ChangeResult result;
        EXPECT_FALSE(ovdb::addPerson(file, c.name, date, false, &result, &error)) << c.what;

        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
        expectUnchanged(file, c.bytes, c.what);
    }
}

// 67 bytes is the longest name accepted, as 68 is refused above; from 30 April 2023 the birthday 1
// May is 1 day away.
TEST_F(OvdbFiles, NameOf67BytesFits) {
    const std::string file = path("db.ov");
    std::string error;
    ASSERT_TRUE(ovdb::createDatabase(file, &error));
    add(file, std::string(67, 'x'), "1990-05-01");
    std::string out;
    os2SetClock(2023, 4, 30, 12, 0);
    ASSERT_TRUE(ovdb::listDatabase(file, true, &out, &error)) << error;
    EXPECT_EQ(out, "1\t1990\t5\t1\t0\t" + std::string(67, 'x') + "\n");
}

// The list as the notifier builds it on 28 February 2023: 29 February falls
// on 1 March (tomorrow, and today on 1 March), namesakes in another case go
// by year, unknown years last.
TEST_F(OvdbFiles, ListAsOfASetDate) {
    const std::string file = path("db.ov");
    std::string error;
    ASSERT_TRUE(ovdb::createDatabase(file, &error));
    add(file, "Tobias Lindqvist", "1988-02-29", true);
    add(file, "Helga Brandt", "1965-02-28");
    add(file, "lena van dijk", "03-01");
    add(file, "Lena Van Dijk", "1953-03-01", true);
    add(file, "Lena van Dijk", "1990-03-01");
    add(file, "Caesar", "-44-03-15");
    add(file, "Ines Carvalho", "1999-02-27", true);

    os2SetClock(2023, 2, 28, 12, 0);
    std::string out;
    // Within a day the names sort ignoring case and namesakes by year, the unknown year last, so
    // the three namesakes come before the 29 February birthday, which in 2023 falls on 1 March; a
    // star marks the notify flag set by add's last argument.
    ASSERT_TRUE(ovdb::listDatabase(file, false, &out, &error)) << error;
    EXPECT_EQ(out,
              "today        1965-02-28      Helga Brandt\n"
              "tomorrow     1953-03-01   *  Lena Van Dijk\n"
              "tomorrow     1990-03-01      Lena van Dijk\n"
              "tomorrow     ?\?\?\?-03-01      lena van dijk\n"
              "tomorrow     1988-02-29   *  Tobias Lindqvist\n"
              "in 15 days   -0044-03-15     Caesar\n"
              "in 364 days  1999-02-27   *  Ines Carvalho\n");

    // The tab-separated fields are days away, year, month, day, notify flag and name; the unknown
    // year shows as 10004 and -44 without padding.
    ASSERT_TRUE(ovdb::listDatabase(file, true, &out, &error)) << error;
    EXPECT_EQ(out,
              "0\t1965\t2\t28\t0\tHelga Brandt\n"
              "1\t1953\t3\t1\t1\tLena Van Dijk\n"
              "1\t1990\t3\t1\t0\tLena van Dijk\n"
              "1\t10004\t3\t1\t0\tlena van dijk\n"
              "1\t1988\t2\t29\t1\tTobias Lindqvist\n"
              "15\t-44\t3\t15\t0\tCaesar\n"
              "364\t1999\t2\t27\t1\tInes Carvalho\n");

    // On 1 March of a common year it is their birthday.
    os2SetClock(2023, 3, 1, 12, 0);
    // On 1 March 2023 the four birthdays of 1 March, the 29 February one included, are 0 days away
    // and the -44-03-15 entry 14; only the text up to that name is compared.
    ASSERT_TRUE(ovdb::listDatabase(file, true, &out, &error)) << error;
    EXPECT_EQ(out.substr(0, out.find("Caesar")),
              "0\t1953\t3\t1\t1\tLena Van Dijk\n"
              "0\t1990\t3\t1\t0\tLena van Dijk\n"
              "0\t10004\t3\t1\t0\tlena van dijk\n"
              "0\t1988\t2\t29\t1\tTobias Lindqvist\n"
              "14\t-44\t3\t15\t0\t");

    // In a leap year 29 February is its own day.
    os2SetClock(2024, 2, 28, 12, 0);
    ASSERT_TRUE(ovdb::listDatabase(file, true, &out, &error)) << error;
    // Only the first two lines are compared: in 2024 the 29 February birthday is 1 day away, on
    // its own day.
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "0\t1965\t2\t28\t0\tHelga Brandt\n"
              "1\t1988\t2\t29\t1\tTobias Lindqvist\n");
}

// Names written by another program reach the terminal escaped: each person
// keeps one line, in both forms, and no control character passes.
TEST_F(OvdbFiles, ListShowsEveryNameOnOneLine) {
    writeFile(path("db.ov"), ovtest::database({
                                 databaseRecord("two\nlines", 2460000),
                                 databaseRecord("tab\there", 2460001),
                                 databaseRecord("\x1B[2J\x1B]0;owned\x07", 2460002),
                                 databaseRecord("back\\slash", 2460003),
                                 databaseRecord("M\x81ller\r", 2460004),
                                 databaseRecord("Ann \xE2\x80\xAEtxt.exe\xE2\x81\xA6", 2460005),
                             }));
    os2SetClock(2023, 2, 24, 12, 0);  // day number 2460000
    std::string out, error;
    ASSERT_TRUE(ovdb::listDatabase(path("db.ov"), true, &out, &error)) << error;
    EXPECT_EQ(out,
              "0\t2023\t2\t24\t0\ttwo\\nlines\n"
              "1\t2023\t2\t25\t0\ttab\\there\n"
              "2\t2023\t2\t26\t0\t\\x1B[2J\\x1B]0;owned\\x07\n"
              "3\t2023\t2\t27\t0\tback\\\\slash\n"
              "4\t2023\t2\t28\t0\tM\\x81ller\\r\n"
              "5\t2023\t3\t1\t0\tAnn \\u202Etxt.exe\\u2066\n");
    // The human form escapes the same way and keeps one line per person.
    ASSERT_TRUE(ovdb::listDatabase(path("db.ov"), false, &out, &error)) << error;
    EXPECT_EQ(out,
              "today      2023-02-24     two\\nlines\n"
              "tomorrow   2023-02-25     tab\\there\n"
              "in 2 days  2023-02-26     \\x1B[2J\\x1B]0;owned\\x07\n"
              "in 3 days  2023-02-27     back\\\\slash\n"
              "in 4 days  2023-02-28     M\\x81ller\\r\n"
              "in 5 days  2023-03-01     Ann \\u202Etxt.exe\\u2066\n");
}

TEST_F(OvdbFiles, ListNamesTheProblemOfABadFile) {
    // The header counts 3 records but the file holds one, so reading stops within record 2 of 3;
    // records are counted from 1.
    writeFile(path("bad.ov"), databaseHeader(3) + databaseRecord("A", 1, 0, '\0'));
    std::string out, error;
    EXPECT_FALSE(ovdb::listDatabase(path("bad.ov"), false, &out, &error));
    EXPECT_EQ(error, "malformed database: the file ends within record 2 of 3");
    // A missing file gives the system's own text after cannot open.
    EXPECT_FALSE(ovdb::listDatabase(path("none.ov"), false, &out, &error));
    EXPECT_EQ(error, "cannot open: No such file or directory");
}

}  // namespace
