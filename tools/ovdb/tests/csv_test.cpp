// The CSV reader: files as contacts programs and spreadsheets export them,
// then its rules on small files of their own: columns, dates, rows, and
// files that are no contacts files.

#include <gtest/gtest.h>

#include <string>

#include "Contacts.h"
#include "os2dostest.h"
#include "os2prf.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

std::string readCsv(const std::string& text) {
    return readAll(ovdb::readCsv, text);
}

TEST(CsvFiles, AsContactsProgramsExportThem) {
    const struct {
        const char* file;
        const char* contacts;
    } cases[] = {
        {"google-contacts.csv",
         "2 Ada Example 1990-05-21\n"
         "3 Ben Example ?\?\?\?-03-14\n"
         "5 Colleague Without Birthday -\n"},
        {"google-legacy.csv",
         "2 Priya Raman 1988-01-19\n"
         "3 Jonas Weber ?\?\?\?-09-02\n"},
        // Outlook.com: the locale's date, which only the locale can order.
        {"outlook.csv",
         "2 Hans M\u00fcller 1965-03-07\n"
         "3 Ada Example -\n"
         "note: read the date 3/7/1965 as month/day/year: neither a date in the file nor your locale tells\n"},
        // Outlook in English and in German: Windows-1252, its dates.
        {"outlook-us.csv",
         "2 Ren\u00e9e Dubois 1980-04-23\n"
         "3 Tom O\u2019Neill 1975-05-04\n"
         "4 Front Desk -\n"
         "note: read 2 rows with text that is not UTF-8 as Windows-1252 (the first on line 2)\n"
         "note: read the date 5/4/1975 as month/day/year, as line 2 shows (4/23/1980)\n"},
        {"outlook-de.csv",
         "2 J\u00fcrgen Wei\u00df 1980-04-23\n"
         "3 Anna Sch\u00e4fer 1975-05-04\n"
         "4 Hausmeister -\n"
         "note: read 2 rows with text that is not UTF-8 as Windows-1252 (the first on line 2)\n"
         "note: read the date 04.05.1975 as day.month.year, as line 2 shows (23.04.1980)\n"},
        // Thunderbird: year, month and day columns, a separator more at the
        // end of each row.
        {"thunderbird.csv",
         "2 Ines Carvalho 1999-02-27\n"
         "3 Helga Brandt ?\?\?\?-12-24\n"
         "4 Office -\n"},
        // Semicolons, and the order of day and month decided by a later row.
        {"spreadsheet.csv",
         "2 \u00c9lodie Martin 1991-03-02\n"
         "3 Luc Bernard 1989-07-14\n"
         "note: read the date 02/03/1991 as day/month/year, as line 3 shows (14/07/1989)\n"},
        // UTF-16 with tabs.
        {"unicode-text.csv",
         "2 Zofia Kowalska 1983-05-21\n"
         "3 \u674e \u660e ?\?\?\?-11-11\n"},
        {"people.csv",
         "2 Lee, Ann 1990-01-01\n"
         "3 Bo Ek ?\?\?\?-12-24\n"
         "5 Cy ! the birthday '1990-02-30' does not exist\n"
         "6 Dee ! the row has 2 fields, the header 3\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFileContacts(fixture(c.file)), c.contacts) << c.file;
}

TEST(CsvColumns, NamesOfTheColumnsThatAreRead) {
    const struct {
        const char* text;
        const char* read;
    } cases[] = {
        {"Name,Birthday\nAnn,1990-05-21\n", "2 Ann 1990-05-21\n"},
        {"FULL NAME,BIRTHDAY\nAnn,1990-05-21\n", "2 Ann 1990-05-21\n"},
        {"Display_Name,Date of Birth\nAnn,--05-21\n", "2 Ann ?\?\?\?-05-21\n"},
        {"Given Name,Family Name,Birth-Date\nAnn,Lee,1990-05-21\n", "2 Ann Lee 1990-05-21\n"},
        {"Last Name,First Name,BDAY\nLee,,1990-05-21\n", "2 Lee 1990-05-21\n"},
        {"Name,First Name,Birthday\n,Ann,1990-05-21\n", "2 Ann 1990-05-21\n"},  // an empty Name: the parts
        {"Name,Name,Birthday\nAnn,Other,1990-05-21\n", "2 Ann 1990-05-21\n"},   // the first of two
        {"Name,Birthday\r\n\"Ann \"\"A\"\" Lee\",\" 1990-05-21 \"\r\n", "2 Ann \"A\" Lee 1990-05-21\n"},
        {"Name,Birthday\nAnn,\n", "2 Ann -\n"},
        {"Name,Birthday\n,1990-05-21\n", "2  1990-05-21\n"},
        // German and French.
        {"Vorname,Weitere Vornamen,Nachname,Geburtstag\nAnn,Marie,Lee,21.05.1990\n", "2 Ann Marie Lee 1990-05-21\n"},
        {"Anzeigename;Geburtsdatum\nAnn Lee;1990-05-21\n", "2 Ann Lee 1990-05-21\n"},
        {"Pr\u00e9nom,Deuxi\u00e8me pr\u00e9nom,Nom,Anniversaire\nAnn,,Lee,21/05/1990\n", "2 Ann Lee 1990-05-21\n"},
        {"Pr\xe9nom,Nom,Anniversaire\nAnn,Lee,1990-05-21\n", "2 Ann Lee 1990-05-21\n"},  // a Windows-1252 header
        // The birthday in parts: "Birth Day" is the day beside a month
        // column, the birthday without one.
        {"Display Name,Birth Year,Birth Month,Birth Day\nAnn,1990,5,21\nBo,,12,24\nCy,,,\n",
         "2 Ann 1990-05-21\n3 Bo ?\?\?\?-12-24\n4 Cy -\n"},
        {"Anzeigename,Geburtsjahr,Geburtsmonat,Geburtstag\nAnn,1990,05,21\n", "2 Ann 1990-05-21\n"},
        {"Nom \u00e0 afficher,Ann\u00e9e de naissance,Mois,Jour\nAnn,,5,21\n", "2 Ann ?\?\?\?-05-21\n"},
        {"Name,Birth Day\nAnn,1990-05-21\n", "2 Ann 1990-05-21\n"},
        {"Name,Birth Year,Birth Month,Birth Day\nAnn,1990,5,\nBo,1990,,1\nCy,1990,May,1\nDee,1990,2,30\n",
         "2 Ann ! the birthday has no day ('1990-5-')\n3 Bo ! the birthday has no month ('1990--1')\n"
         "4 Cy ! the birthday '1990-May-1' is not a date\n5 Dee ! the birthday '1990-2-30' does not exist\n"},
        // The separator: the one the header has most of, or as "sep=" says.
        {"Name;Birthday;Notes\nLee, Ann;1990-05-21;a, b\n", "2 Lee, Ann 1990-05-21\n"},
        {"Name\tBirthday\nLee, Ann\t1990-05-21\n", "2 Lee, Ann 1990-05-21\n"},
        {"Name,Birthday,\"a;b;c\"\nAnn,1990-05-21,x\n", "2 Ann 1990-05-21\n"},
        {"sep=;\r\nName;Birthday\r\nLee, Ann;1990-05-21\r\n", "3 Lee, Ann 1990-05-21\n"},
        // Empty fields past the header's, as Thunderbird writes its rows.
        {"Name,Birthday\nAnn,1990-05-21,\nBo,--12-24,,,\n", "2 Ann 1990-05-21\n3 Bo ?\?\?\?-12-24\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(c.text), c.read) << c.text;
}

// Dates in a locale's form: the order of day and month from a number above
// 12, else from the other dates of the file, else from dots; the rows wait
// for it in their order.
class CsvDates : public ovtest::HomeTest {
  protected:
    void TearDown() override {
        os2ClearClock();
        HomeTest::TearDown();
    }
};

TEST_F(CsvDates, FormsAndTheOrderOfDayAndMonth) {
    os2SetClock(2024, 6, 1, 12, 0);
    const struct {
        const char* rows;  // after the header Name,Birthday
        const char* read;
    } cases[] = {
        {"A,4/23/1980\n", "2 A 1980-04-23\n"},
        {"A,23/4/1980\n", "2 A 1980-04-23\n"},
        {"A,23.04.1980\n", "2 A 1980-04-23\n"},
        {"A,23-04-1980\n", "2 A 1980-04-23\n"},
        {"A,1980/04/23\n", "2 A 1980-04-23\n"},
        {"A,1980.4.23\n", "2 A 1980-04-23\n"},
        {"A,5/5/1980\n", "2 A 1980-05-05\n"},  // either way
        {"A,1990-05-21T00:00:00\n", "2 A 1990-05-21\n"},
        {"A,1990-05-21 00:00\n", "2 A 1990-05-21\n"},
        {"A,4/23/80\nB,4/23/24\nC,4/23/25\n", "2 A 1980-04-23\n3 B 2024-04-23\n4 C 1925-04-23\n"},
        {"A,0/0/00\nB,00.00.0000\n", "2 A -\n3 B -\n"},
        {"A,5/4/1975\nB,no date\nC,4/23/1980\nD,6/7/1990\n",
         "2 A 1975-05-04\n3 B ! the birthday 'no date' is not a date (YYYY-MM-DD, --MM-DD, or as a locale writes "
         "it, such as 4/23/1980 or 23.04.1980)\n4 C 1980-04-23\n5 D 1990-06-07\n"
         "note: read 2 dates such as 5/4/1975 as month/day/year, as line 4 shows (4/23/1980)\n"},
        {"A,23/4/1980\nB,5/4/1975\n",
         "2 A 1980-04-23\n3 B 1975-04-05\nnote: read the date 5/4/1975 as day/month/year, as line 2 shows "
         "(23/4/1980)\n"},
        {"A,05.04.1975\n",
         "2 A 1975-04-05\nnote: read the date 05.04.1975 as day.month.year, as dates with dots are "
         "written\n"},
        {"A,2/30/1990\n", "2 A ! the birthday '2/30/1990' does not exist\n"},
        {"A,13/13/1990\n", "2 A ! the birthday '13/13/1990' does not exist: months go from 1 to 12\n"},
        {"A,19900521\n",
         "2 A ! the birthday '19900521' is not a date (YYYY-MM-DD, --MM-DD, or as a locale writes "
         "it, such as 4/23/1980 or 23.04.1980)\n"},
        {"A,4/23\n",
         "2 A ! the birthday '4/23' is not a date (YYYY-MM-DD, --MM-DD, or as a locale writes it, "
         "such as 4/23/1980 or 23.04.1980)\n"},
        {"A,21-05-90\n",
         "2 A ! the birthday '21-05-90' is not a date (YYYY-MM-DD, --MM-DD, or as a locale writes "
         "it, such as 4/23/1980 or 23.04.1980)\n"},
        {"A,1990-05-21Tnoon\n",
         "2 A ! the birthday '1990-05-21Tnoon' is not a date (YYYY-MM-DD, --MM-DD, or as a "
         "locale writes it, such as 4/23/1980 or 23.04.1980)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(std::string("Name,Birthday\n") + c.rows), c.read) << c.rows;

    // The rows that wait go on as soon as a row decides, not at the end.
    EXPECT_EQ(readCsv("Name,Birthday\nA,5/4/1975\nB,4/23/1980\n\"C,1/1/1990\n"),
              "2 A 1975-05-04\n3 B 1980-04-23\nerror: line 4: a quoted field never ends\n");

    // Stopped while rows wait, the reader ends well, handing on no more.
    const std::string waiting = "Name,Birthday\nA,5/4/1975\nB,6/7/1990\nC,4/23/1980\n";
    ovdb::ByteSource in(waiting.data(), waiting.size());
    std::string names, error;
    EXPECT_TRUE(ovdb::readCsv(
        in,
        [&](const ovdb::Contact& c) {
            names += c.name;
            return false;
        },
        &error, nullptr));
    EXPECT_EQ(names, "A");
}

// Where nothing in the file tells, the order of day and month is the
// user's: that of the locale, or of "PM_National" where it is set.
TEST_F(CsvDates, TheLocaleDecidesWhereTheFileDoesNot) {
    ovtest::useTestLocales();
    const std::string file = "Name,Birthday\nA,5/4/1975\n";
    const struct {
        const char* locale;
        const char* iDate;  // in the profile; null: not set
        const char* read;
    } cases[] = {
        {"en_US.UTF-8", nullptr,
         "2 A 1975-05-04\nnote: read the date 5/4/1975 as month/day/year, the date order of "
         "your locale, as no date in the file tells\n"},
        {"en_GB.UTF-8", nullptr,
         "2 A 1975-04-05\nnote: read the date 5/4/1975 as day/month/year, the date order of "
         "your locale, as no date in the file tells\n"},
        {"fr_FR.UTF-8", nullptr,
         "2 A 1975-04-05\nnote: read the date 5/4/1975 as day/month/year, the date order of "
         "your locale, as no date in the file tells\n"},
        {"en_GB.UTF-8", "0",
         "2 A 1975-05-04\nnote: read the date 5/4/1975 as month/day/year, the date order of "
         "your locale, as no date in the file tells\n"},
        {"C", nullptr,
         "2 A 1975-05-04\nnote: read the date 5/4/1975 as month/day/year: neither a date in the file "
         "nor your locale tells\n"},
    };
    for (const auto& c : cases) {
        setenv("LC_TIME", c.locale, 1);
        PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "iDate", c.iDate);
        EXPECT_EQ(readCsv(file), c.read) << c.locale << " " << (c.iDate ? c.iDate : "");
    }
}

// A row it cannot take is handed on with the reason; the reading goes on.
TEST(CsvRows, RowsThatCannotBeTaken) {
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"Name,Birthday\nAnn,--0521\n",
         "2 Ann ! the birthday '--0521' is not a date (YYYY-MM-DD, --MM-DD, or as a locale writes it, such as "
         "4/23/1980 or 23.04.1980)\n"},
        {"Name,Birthday\nAnn,2023-02-29\n", "2 Ann ! the birthday '2023-02-29' does not exist\n"},
        {"Name,Birthday\nAnn,1990-05-21,extra\nBo,--12-24\n",
         "2 Ann ! the row has 3 fields, the header 2\n3 Bo ?\?\?\?-12-24\n"},
        {"Name,Birthday,Notes\nAnn,1990-05-21\n", "2 Ann ! the row has 2 fields, the header 3\n"},
        {"Name,Birthday\nAn\"n,1990-05-21\n", "2 An\"n ! a double quote inside a field that does not start with one\n"},
        {"Name,Birthday\n\"Ann\"x,1990-05-21\n", "2 Annx ! text follows a closing double quote\n"},
        {"Name,Birthday\nJ\xf6rg,1990-05-21\n",
         "2 J\u00f6rg 1990-05-21\nnote: read 1 row with text that is not UTF-8 as Windows-1252 (line 2)\n"},
        {"Name,Birthday\nJ\x81rg,1990-05-21\n", "2  ! the name is neither UTF-8 nor Windows-1252 text\n"},
        {"Name,Birthday\n" + std::string(5000, 'a') + ",1990-05-21\n",
         "2 " + std::string(4096, 'a') + " ! a field is longer than 4096 bytes\n"},
        {"Name,Birthday\n\n\r\nAnn,--05-21\n\n", "4 Ann ?\?\?\?-05-21\n"},  // empty lines are no rows
        {"Name,Birthday\r\r\nAnn,--05-21\r\r\nBo,--05-22\r\r\n", "2 Ann ?\?\?\?-05-21\n3 Bo ?\?\?\?-05-22\n"},
        {"Name,Notes,Birthday\n\"Ann\",\"two\nlines, \"\"quoted\"\"\",1990-05-21\nBo,,--01-01",
         "2 Ann 1990-05-21\n4 Bo ?\?\?\?-01-01\n"},
        {"Name,Notes,Birthday\nAnn," + std::string(1 << 20, 'n') + ",1990-05-21\n", "2 Ann 1990-05-21\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(c.text), c.read) << c.text.substr(0, 80);
}

// A file without the columns, with a NUL byte or a quoted field that never
// ends is no contacts file: an error that names the columns it found.
TEST(CsvRows, FilesThatAreNoContactsFiles) {
    const std::string noCsv =
        "error: not a contacts file: it does not start with BEGIN:VCARD (vCard), and its first line "
        "is no CSV header ";
    const std::string noBirthday = noCsv + "with a \"Birthday\" column";
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"Name,Email\nAnn,a@example.com\n", noBirthday + "; its columns, separated by commas: \"Name\", \"Email\"\n"},
        {"Name;E-mail;Phone;Street;City;Zip;Country\n",
         noBirthday + "; its columns, separated by semicolons: \"Name\", \"E-mail\", \"Phone\", \"Street\", \"City\", "
                      "\"Zip\", ...\n"},
        {"Email,Birthday\n", noCsv + "with a name column (\"Name\", or \"First Name\" and \"Last Name\"); its columns, "
                                     "separated by commas: \"Email\", \"Birthday\"\n"},
        {"Name,Birth Year,Birth Month\n", noBirthday + "; its columns, separated by commas: \"Name\", \"Birth Year\", "
                                                       "\"Birth Month\"\n"},
        {"", noBirthday + "\n"},
        {"\"Name,Birthday\n", noCsv + "(a quoted field never ends)\n"},
        {std::string(300, 'x') + ",Birthday\n", noCsv + "(a field is longer than 256 bytes)\n"},
        {std::string("Name,Birthday\nA\0nn,1990-01-01\n", 30), "error: line 2: a NUL byte: this is no contacts file\n"},
        {std::string(4096, '\0'), "error: line 1: a NUL byte: this is no contacts file\n"},
        {"Name,Birthday\nAnn,1990-05-21\n\"Bo,--12-24\n",
         "2 Ann 1990-05-21\nerror: line 3: a quoted field never ends\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(c.text), c.read) << c.text.substr(0, 40);
}

}  // namespace
