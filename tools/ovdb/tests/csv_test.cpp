// The CSV reader: files as contacts programs and spreadsheets export them,
// then its rules on small files of their own.

#include <gtest/gtest.h>

#include <string>

#include "contacts.h"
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
        {"outlook.csv",
         "2 Hans M\u00fcller ! the birthday '3/7/1965' is not YYYY-MM-DD or --MM-DD\n"
         "3 Ada Example ! the birthday '0/0/00' is not YYYY-MM-DD or --MM-DD\n"},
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(c.text), c.read) << c.text;
}

// A row it cannot take is handed on with the reason; the reading goes on.
TEST(CsvRows, RowsThatCannotBeTaken) {
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"Name,Birthday\nAnn,21.05.1990\n", "2 Ann ! the birthday '21.05.1990' is not YYYY-MM-DD or --MM-DD\n"},
        {"Name,Birthday\nAnn,19900521\n", "2 Ann ! the birthday '19900521' is not YYYY-MM-DD or --MM-DD\n"},
        {"Name,Birthday\nAnn,-199-05-21\n", "2 Ann ! the birthday '-199-05-21' is not YYYY-MM-DD or --MM-DD\n"},
        {"Name,Birthday\nAnn,--0521\n", "2 Ann ! the birthday '--0521' is not YYYY-MM-DD or --MM-DD\n"},
        {"Name,Birthday\nAnn,2023-02-29\n", "2 Ann ! the birthday '2023-02-29' does not exist\n"},
        {"Name,Birthday\nAnn,1990-05-21,extra\nBo,--12-24\n",
         "2 Ann ! the row has 3 fields, the header 2\n3 Bo ?\?\?\?-12-24\n"},
        {"Name,Birthday\nAn\"n,1990-05-21\n", "2 An\"n ! a double quote inside a field that does not start with one\n"},
        {"Name,Birthday\n\"Ann\"x,1990-05-21\n", "2 Annx ! text follows a closing double quote\n"},
        {"Name,Birthday\nJ\xf6rg,1990-05-21\n", "2 J\xf6rg ! the name is not UTF-8 text\n"},
        {"Name,Birthday\n" + std::string(5000, 'a') + ",1990-05-21\n",
         "2 " + std::string(4096, 'a') + " ! a field is longer than 4096 bytes\n"},
        {"Name,Birthday\n\n\r\nAnn,--05-21\n\n", "4 Ann ?\?\?\?-05-21\n"},  // empty lines are no rows
        {"Name,Notes,Birthday\n\"Ann\",\"two\nlines, \"\"quoted\"\"\",1990-05-21\nBo,,--01-01",
         "2 Ann 1990-05-21\n4 Bo ?\?\?\?-01-01\n"},
        {"Name,Notes,Birthday\nAnn," + std::string(1 << 20, 'n') + ",1990-05-21\n", "2 Ann 1990-05-21\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(c.text), c.read) << c.text.substr(0, 80);
}

// A file without the columns, with a NUL byte or a quoted field that never
// ends is no contacts file: an error.
TEST(CsvRows, FilesThatAreNoContactsFiles) {
    const char* noCsv =
        "error: not a contacts file: it does not start with BEGIN:VCARD (vCard), and its first line "
        "is no CSV header ";
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"Name,Email\nAnn,a@example.com\n", std::string(noCsv) + "with a \"Birthday\" column\n"},
        {"Email,Birthday\n",
         std::string(noCsv) + "with a name column (\"Name\", or \"First Name\" and \"Last Name\")\n"},
        {"", std::string(noCsv) + "with a \"Birthday\" column\n"},
        {"\"Name,Birthday\n", std::string(noCsv) + "(a quoted field never ends)\n"},
        {std::string(300, 'x') + ",Birthday\n", std::string(noCsv) + "(a field is longer than 256 bytes)\n"},
        {std::string("Name,Birthday\nA\0nn,1990-01-01\n", 30), "error: line 2: a NUL byte: this is no contacts file\n"},
        {std::string(4096, '\0'), "error: line 1: a NUL byte: this is no contacts file\n"},
        {"Name,Birthday\nAnn,1990-05-21\n\"Bo,--12-24\n",
         "2 Ann 1990-05-21\nerror: line 3: a quoted field never ends\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsv(c.text), c.read) << c.text.substr(0, 40);
}

}  // namespace
