// Importing contacts into a database: what is added and what is skipped
// with the reason, and imports that fail as a whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2dostest.h"
#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

// Runs importContacts against a database in the test folder; report, result and error are members,
// so a test can call import more than once and read what the latest call left in them.
class OvdbImport : public DatabaseFolder {
  protected:
    // Clears the clock that os2SetClock fakes, so a test that sets it cannot leave later tests on
    // a fixed date.
    void TearDown() override {
        os2ClearClock();
        DatabaseFolder::TearDown();
    }
    // maxLines caps report.lines; 1000 is far above what any case here needs, except
    // ManyLinesAreCounted, which passes 10 to reach the cap.
    bool import(const std::string& file, const std::vector<std::string>& sources, size_t maxLines = 1000) {
        return ovdb::importContacts(file, sources, &report, &result, &error, maxLines);
    }
    // Joins report.lines with a line feed after each, so an empty report gives the empty string
    // and a whole report compares in one EXPECT_EQ.
    std::string lines() const {
        std::string text;
        for (const std::string& line : report.lines)
            text += line + "\n";
        return text;
    }
    ovdb::ImportReport report;
    ovdb::ChangeResult result;
    std::string error;
};

TEST_F(OvdbImport, AddsTheBirthdaysAndSaysWhatItSkipped) {
    const std::string file = path("db.ov");
    // One record already in place, and the four bytes "kept" after the records, which every write
    // must carry over.
    writeFile(file, ovtest::database({databaseRecord("ADA EXAMPLE", 2448033, 1)}) + "kept");
    const std::string source = path("contacts.vcf");
    // 71 bytes in UTF-8, four more than a record's 67: shortenName keeps the 64 bytes up to and
    // including the S and adds the 3-byte ellipsis, 64 + 3 = 67, which gives shortName.
    const std::string longName =
        "Mar\u00eda de los \u00c1ngeles Fern\u00e1ndez de C\u00f3rdoba y L\u00f3pez de Haro Sandoval";
    const std::string shortName =
        "Mar\u00eda de los \u00c1ngeles Fern\u00e1ndez de C\u00f3rdoba y L\u00f3pez de Haro S\u2026";
    // Two fixture exports followed by four hand-written vCards: a repeat of Margit Okafor, an FN
    // whose \n escape decodes to a line feed, the long name, and a card with no FN plus an unknown
    // X_LABEL property.
    writeFile(source, ovtest::readFile(fixture("google-contacts.vcf")) +
                          ovtest::readFile(fixture("apple-contacts.vcf")) +
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Margit Okafor\r\nBDAY:--0228\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Two\\nLines\r\nBDAY:--0101\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" +
                          longName +
                          "\r\nBDAY:--0101\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:--0101\r\nX_LABEL:x\r\nEND:VCARD\r\n");
    ASSERT_TRUE(import(file, {source})) << error;
    const std::string at = source + ":";
    // Each line names the source and the line where the contact starts. ADA EXAMPLE in the
    // database blocks Ada Example, so names compare without regard to case; a name met twice in
    // one import is skipped the second time. The question marks are escaped so no trigraph can
    // form.
    EXPECT_EQ(lines(), at + "1: skipped Ada Example: already in the database\n" +  //
                           at + "12: added Ben Example, born ?\?\?\?-03-14\n" +    //
                           at + "19: skipped Colleague Without Birthday: no birthday\n" + at +
                           "26: added Margit Okafor, born ?\?\?\?-02-28\n" + at +
                           "35: added Tobias Lindqvist, born 1988-02-29\n" + at +
                           "42: skipped Margit Okafor: already imported above\n" + at +
                           "47: skipped Two\\nLines: the name contains a control character\n" + at + "52: added " +
                           shortName +
                           ", born ?\?\?\?-01-01 (the name shortened: it has 71 bytes, a "
                           "record holds 67)\n" +
                           at + "57: skipped a contact without a name: no name\n");
    // An unknown property goes to report.notes, not report.lines, counted by the lines it took.
    EXPECT_EQ(report.notes,
              std::vector<std::string>{source + ": ignored 1 line of a property ovdb does not know: X_LABEL"});
    // 4 added and 5 skipped together make the 9 report lines above.
    EXPECT_EQ(report.added, 4);
    EXPECT_EQ(report.skipped, 5);
    EXPECT_TRUE(result.written);

    // The new people follow, unmarked; the bytes after the records stay.
    os2SetClock(2023, 2, 27, 12, 0);
    std::string out;
    // With true the list comes tab-separated: days until, year (10004 where none was given),
    // month, day, the mark and the name; imported people carry mark 0, while ADA EXAMPLE keeps its
    // 1.
    ASSERT_TRUE(ovdb::listDatabase(file, true, &out, &error)) << error;
    EXPECT_EQ(out,
              "1\t10004\t2\t28\t0\tMargit Okafor\n"
              "2\t1988\t2\t29\t0\tTobias Lindqvist\n"
              "15\t10004\t3\t14\t0\tBen Example\n"
              "83\t1990\t5\t21\t1\tADA EXAMPLE\n"
              "308\t10004\t1\t1\t0\t" +
                  shortName + "\n");
    // The file still ends in "kept" after the rewrite, so bytes past the last record are copied
    // behind the new records.
    const Bytes bytes = readFile(file);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "kept");

    // Again: everyone is there already, and nothing is written.
    const Bytes before = readFile(file);
    ASSERT_TRUE(import(file, {source})) << error;
    EXPECT_EQ(report.added, 0);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(readFile(file), before);
}

// A name too long for a record keeps what fits of it, up to a character
// that stands on its own, and ends in an ellipsis: 67 bytes at most.
TEST(ShortenName, AtACharacterBoundaryWithAnEllipsis) {
    // 63 a's and any one-byte character reach 64 bytes, the most kept before the ellipsis, so the
    // cases that reuse a63 show what is dropped when the 64th byte may not stand alone: an e with
    // its combining accent, or a blank.
    const std::string a63(63, 'a');
    // Each pair is a name and what it must shorten to. 67 bytes fit and stay; 68 a's keep 64 and
    // add the 3-byte ellipsis; "ab" and 66 x's keep "ab" and 62 x's, again 64 bytes before the
    // ellipsis.
    const struct {
        std::string name, shortened;
    } cases[] = {
        {std::string(67, 'a'), std::string(67, 'a')},
        {std::string(68, 'a'), std::string(64, 'a') + "\u2026"},
        {"ab" + std::string(66, 'x'), "ab" + std::string(62, 'x') + "\u2026"},
        {[] {
             // "ab" and 22 three-byte characters make 68 bytes; keeping 21 characters would make
             // the kept part 65 bytes and the total 68, so only 20 remain (62 bytes) and the
             // result is 65 bytes, since a cut never splits a character.
             std::string s = "ab";
             for (int i = 0; i < 22; ++i)
                 s += "\u5c71";
             return s;
         }(),
         [] {
             std::string s = "ab";
             for (int i = 0; i < 20; ++i)
                 s += "\u5c71";
             return s + "\u2026";
         }()},
        {a63 + "e\u0301" + "tienne", a63 + "\u2026"},  // an accent stays with its letter
        {std::string(57, 'a') + "\U0001F469\u200D\U0001F467xyz", std::string(57, 'a') + "\u2026"},  // joined
        {a63 + " bbbb", a63 + "\u2026"},  // no blank before the ellipsis
        {std::string(66, 'a') + "\xff\xfe", std::string(64, 'a') + "\u2026"},
    };
    // Each case also checks the 67-byte limit directly, so a wrong expectation above cannot hide
    // an overlong result.
    for (const auto& c : cases) {
        // The emoji case keeps only 57 a's: the woman, the joiner and the girl (4 + 3 + 4 bytes)
        // form one sequence that is dropped as a whole.
        const std::string shortened = ovdb::shortenName(c.name);
        EXPECT_EQ(shortened, c.shortened) << c.name;
        EXPECT_LE(shortened.size(), 67u) << c.name;
    }
}

// The lines of a large import stop at a limit; the counts do not.
TEST_F(OvdbImport, ManyLinesAreCounted) {
    const std::string file = path("db.ov");
    writeFile(file, ovtest::database({}));
    // 30 rows under a header: even-numbered people get a birthday and odd-numbered ones an empty
    // field, so 15 are added and 15 skipped.
    std::string csv = "Name,Birthday\n";
    for (int i = 0; i < 30; ++i)
        csv += "P" + std::to_string(i) + (i % 2 == 0 ? ",1990-01-01\n" : ",\n");
    writeFile(path("many.csv"), csv);
    // With maxLines 10 only the first 10 of the 30 per-contact lines are kept and the other 20 are
    // counted in linesLeftOut, while added and skipped still count all 30.
    ASSERT_TRUE(import(file, {path("many.csv")}, 10)) << error;
    EXPECT_EQ(report.lines.size(), 10u);
    EXPECT_EQ(report.linesLeftOut, 20);
    EXPECT_EQ(report.added, 15);
    EXPECT_EQ(report.skipped, 15);
}

// An import that cannot be done whole adds no one: a source that cannot be
// read or is no contacts file, even after good ones, and more new people
// than the database has room for.
TEST_F(OvdbImport, AllOrNothing) {
    // MAX_BIRTHDAYS - 3 records named P0, P1 and so on leave room for exactly three new people;
    // the messages below give the limit as 1024, so the file holds 1021.
    Bytes almostFull = databaseHeader(MAX_BIRTHDAYS - 3);
    for (int i = 0; i < MAX_BIRTHDAYS - 3; ++i)
        almostFull += databaseRecord("P" + std::to_string(i), 2440588);
    std::string fourNew = "Name,Birthday\n";
    for (const char* name : {"A", "B", "C", "D"})
        fourNew += std::string(name) + ",1990-01-01\n";
    // The sources lie in a folder of their own.
    auto source = [&](const std::string& name) { return root + "/sources/" + name; };
    // Four new people, one more than the room.
    writeFile(source("four.csv"), fourNew);
    // A, B and C are new; P7 is already in the file with that birthday, so exactly three are added
    // and they just fit.
    writeFile(source("three.csv"), "Name,Birthday\nA,1990-01-01\nB,1990-01-01\nC,1990-01-01\nP7,1970-01-01\n");
    // The only card claims version 5.0, and garbage follows its END line.
    writeFile(source("bad.vcf"), "BEGIN:VCARD\r\nVERSION:5.0\r\nFN:X\r\nEND:VCARD\r\ngarbage\r\n");
    // Both rows fail: one birthday is no date, the other names month 13.
    writeFile(source("unreadable.csv"), "Name,Birthday\nA,someday\nB,1990-13-01\n");
    writeFile(source("empty.csv"), "Name,Birthday\n");
    writeFile(source("list.txt"), "Shopping\nMilk\n");
    const struct {
        const char* what;
        std::vector<std::string> sources;
        const char* problem;  // empty: the import succeeds
    } cases[] = {
        {"one more than fits",
         {source("four.csv")},
         "the import would bring the database past the 1024 records it can hold (it holds 1021, and the contacts "
         "have more than 3 new people); nothing was imported"},
        {"a missing source after a good one",
         {source("three.csv"), source("none.csv")},
         "none.csv: cannot open: No such file or directory; nothing was imported"},
        {"no contacts file after a good one",
         {source("three.csv"), source("list.txt")},
         "list.txt: not a contacts file: it does not start with BEGIN:VCARD"},
        {"a file whose one contact cannot be read",
         {source("three.csv"), source("bad.vcf")},
         "bad.vcf: its one contact cannot be read (line 1: vCard version '5.0' is not 2.1, 3.0 or 4.0); nothing was "
         "imported"},
        {"a file none of whose contacts can be read",
         {source("unreadable.csv")},
         "unreadable.csv: none of its 2 contacts can be read (line 2: the birthday 'someday' is not a date"},
        {"a file without contacts", {source("empty.csv")}, "empty.csv: it holds no contacts; nothing was imported"},
        {"a folder", {root + "/sources"}, "cannot read: Is a directory; nothing was imported"},
        {"the device of zeros", {"/dev/zero"}, "/dev/zero: line 1: a NUL byte: this is no contacts file"},
        {"exactly what fits, one already there", {source("three.csv")}, ""},
    };
    for (const auto& c : cases) {
        // prepareFile rewrites the database before each case, so no case sees a change left by the
        // one before.
        const std::string file = prepareFile(almostFull);
        const bool ok = import(file, c.sources);
        // A case succeeds exactly when its problem is the empty string; error is printed on a
        // mismatch to show why.
        EXPECT_EQ(ok, c.problem[0] == '\0') << c.what << ": " << error;
        if (ok) {
            EXPECT_EQ(report.added, 3) << c.what;
            // After the exact fit the file is a full database, header plus MAX_BIRTHDAYS records,
            // with nothing after them since almostFull has no trailing bytes.
            EXPECT_EQ(readFile(file).size(), static_cast<size_t>(DB_HEADER_SIZE + MAX_BIRTHDAYS * DB_RECORD_SIZE));
            continue;
        }
        // The problem is matched as a part of error, so the message may carry more, such as the
        // folder before a file's name.
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
        // A failed case must leave almostFull byte for byte and no temporary file: nothing of a
        // partial import is written.
        expectUnchanged(file, almostFull, c.what);
    }
}

}  // namespace
