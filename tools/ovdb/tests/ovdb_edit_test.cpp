// Editing one person: finding them by name whatever its case,
// removing them, and changing their name, birthday or mark, with every
// other byte of the file kept and every refusal leaving it as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

// Day numbers of a few birthdays.
const DayNumber day1990 = 2447893;     // 1990-01-01
const DayNumber day1991 = 2448258;     // 1991-01-01
const DayNumber noYear0304 = 5375009;  // ?\?\?\?-03-04, in the unknown year 10004

ovdb::Database databaseOf(const std::vector<Bytes>& records) {
    ovdb::Database db;
    // The header's count is set from the number of records, so findPerson sees a database whose
    // count and records agree without any file being read.
    db.header = databaseHeader(static_cast<LONG>(records.size()));
    for (const Bytes& r : records)
        db.records.push_back(r);
    return db;
}

// A case with index -1 must fail with the exact "no one named" message followed by its close
// names; an empty close string means none are listed.
TEST(FindPerson, NamesWhateverTheirCaseAndTheCloseOnesWhereNoneMatches) {
    const ovdb::Database db = databaseOf({
        databaseRecord("Ann Lee", day1990),
        databaseRecord("Ärger", day1990),
        databaseRecord("Lena Van Dijk", day1990),
        databaseRecord("lena van dijk", noYear0304),
        databaseRecord("No Birthday", 0),
        databaseRecord(std::string(67, 'x'), day1990),
        databaseRecord("Françoise Dupont", day1991),
        databaseRecord("Ahmed Benali", day1991),
    });
    const struct {
        const char* name;
        long index;         // -1: no one
        // Joined straight onto the base message, so each one starts with "; " or is empty.
        const char* close;  // the close names the error lists, after "no one named ..."
    } cases[] = {
        {"Ann Lee", 0, ""},
        {"ANN LEE", 0, ""},
        {"ann lee", 0, ""},
        {" Ann  Lee", 0, ""},
        {"Ärger", 1, ""},
        {"äRGER", 1, ""},
        {"FRANÇOISE DUPONT", 6, ""},
        {"No birthday", 4, ""},
        {"Francoise Dupont", -1, "; the one close name is:\n  1991-01-01  Françoise Dupont"},
        {"Ahmed", -1, "; the one close name is:\n  1991-01-01  Ahmed Benali"},
        {"lena", -1, "; close names are:\n  1990-01-01  Lena Van Dijk\n  ?\?\?\?-03-04  lena van dijk"},
        {"Bob", -1, ""},
    };
    for (const auto& c : cases) {
        ovdb::PersonQuery query;
        query.name = c.name;
        // Starting at 99 rather than 0 lets a wrong result at index 0 show up as a mismatch
        // instead of passing by chance.
        size_t index = 99;
        std::string error;
        // The call's success must match whether the case expects someone; on a mismatch the error
        // text is printed to explain it.
        EXPECT_EQ(ovdb::findPerson(db, query, &index, &error), c.index >= 0) << c.name << ": " << error;
        if (c.index >= 0) {
            EXPECT_EQ(index, static_cast<size_t>(c.index)) << c.name;
        } else {
            EXPECT_EQ(error, "no one named '" + std::string(c.name) +
                                 "' is in the file (names are compared whatever their case)" + c.close);
        }
    }

    // A name shared ignoring case is chosen by the birthday.
    ovdb::PersonQuery query;
    query.name = "LENA VAN DIJK";
    size_t index = 99;
    std::string error;
    // Records 2 and 3 differ only in case, so this name is ambiguous and the error lists both with
    // their birthdays, in file order.
    EXPECT_FALSE(ovdb::findPerson(db, query, &index, &error));
    EXPECT_EQ(error,
              "2 people are named 'LENA VAN DIJK'; nothing changed. Choose one with --born DATE:\n"
              "  1990-01-01  Lena Van Dijk\n"
              "  ?\?\?\?-03-04  lena van dijk");
    // With byBirthday set, only the namesake born on noYear0304 matches, so the search settles on
    // index 3.
    query.byBirthday = true;
    query.birthday = noYear0304;
    ASSERT_TRUE(ovdb::findPerson(db, query, &index, &error)) << error;
    EXPECT_EQ(index, 3u);
    // day1991 is neither Lena's birthday, so the search fails and the error names the birthday
    // that was asked for.
    query.birthday = day1991;
    EXPECT_FALSE(ovdb::findPerson(db, query, &index, &error));
    EXPECT_NE(error.find("no one named 'LENA VAN DIJK' born "), std::string::npos) << error;
}

class OvdbEdit : public DatabaseFolder {
  protected:
    // Builds a query that matches by name alone; byBirthday stays unset.
    ovdb::PersonQuery named(const std::string& name) const {
        ovdb::PersonQuery query;
        query.name = name;
        return query;
    }
    // Shared by every call in a test, so each call overwrites what the previous one left.
    ovdb::ChangeResult result;
    std::string error;
};

// Remove takes out exactly its record; set changes exactly the fields it is
// given and keeps the address book's own bytes of the record.
TEST_F(OvdbEdit, RemoveAndSetChangeOnlyTheirPerson) {
    const std::string file = path("db.ov");
    const Bytes ann = databaseRecord("Ann", day1990, 1, '\xAA');
    const Bytes bo = databaseRecord("Bo", day1990, 0, '\x55');
    const Bytes cy = databaseRecord("Cy", 0, 0, '\x33');
    // The trailing "after" stands for bytes beyond the counted records; every comparison below
    // expects them unchanged at the end.
    writeFile(file, ovtest::database({ann, bo, cy}) + "after");

    // The lower-case "bo" still selects "Bo", and the expected file keeps ann and cy in their
    // order.
    ASSERT_TRUE(ovdb::removePerson(file, named("bo"), &result, &error)) << error;
    EXPECT_EQ(readFile(file), ovtest::database({ann, cy}) + "after");

    ovdb::PersonChange change;
    change.setNotify = true;
    change.notify = false;
    ASSERT_TRUE(ovdb::setPerson(file, named("ANN"), change, &result, &error)) << error;
    Bytes expected = ann;
    // Only the four little-endian bytes at DB_NOTIFY_OFFSET change; every other byte of ann must
    // stay as it was.
    expected.replace(DB_NOTIFY_OFFSET, 4, le32(0));
    EXPECT_EQ(readFile(file), ovtest::database({expected, cy}) + "after");

    // The change is reset so the earlier setNotify is not applied again along with the new name
    // and date.
    change = ovdb::PersonChange();
    change.setName = true;
    change.name = "Ann Lee";
    change.setDate = true;
    ASSERT_TRUE(ovdb::parseDate("02-29", &change.date, &error));
    ASSERT_TRUE(ovdb::setPerson(file, named("ann"), change, &result, &error)) << error;
    // The name field is DB_NAME_SIZE bytes: the 7 bytes of "Ann Lee" followed by zeros.
    expected.replace(0, DB_NAME_SIZE, Bytes("Ann Lee") + Bytes(DB_NAME_SIZE - 7, '\0'));
    // "02-29" with no year gives 5375005, four days before noYear0304's 03-04, because the unknown
    // year 10004 is a leap year.
    expected.replace(DB_BIRTHDAY_OFFSET, 4, le32(5375005));
    EXPECT_EQ(readFile(file), ovtest::database({expected, cy}) + "after");

    // A person without a birthday gets one.
    change = ovdb::PersonChange();
    change.setDate = true;
    ASSERT_TRUE(ovdb::parseDate("1990-01-01", &change.date, &error));
    ASSERT_TRUE(ovdb::setPerson(file, named("cy"), change, &result, &error)) << error;
    Bytes cyBorn = cy;
    cyBorn.replace(DB_BIRTHDAY_OFFSET, 4, le32(day1990));
    EXPECT_EQ(readFile(file), ovtest::database({expected, cyBorn}) + "after");
    // Only the database is left in the folder, so the edits leave no temporary files behind.
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
}

// Every refusal names the problem and leaves the file as it was.
TEST_F(OvdbEdit, RefusalsLeaveTheFile) {
    const Bytes two = ovtest::database({databaseRecord("Ann", day1990), databaseRecord("ann", noYear0304)});
    ovdb::PersonChange rename;
    rename.setName = true;
    rename.name = "Bo";
    // Giving the second Ann day1990 would make her a duplicate of the first, because names match
    // whatever their case.
    ovdb::PersonChange clash;  // the second Ann would become the first
    clash.setDate = true;
    clash.date.dayNumber = day1990;
    ovdb::PersonChange longName;
    longName.setName = true;
    // 68 characters, one more than the 67 that the error says fit.
    longName.name = std::string(68, 'x');
    ovdb::PersonChange same;  // nothing changes: nothing is written
    same.setNotify = true;
    same.notify = false;
    // Picks the second record, "ann", through her birthday, so the set cases get past the
    // ambiguity.
    ovdb::PersonQuery second = named("ANN");
    second.byBirthday = true;
    second.birthday = noYear0304;
    const struct {
        const char* what;
        ovdb::PersonQuery query;
        const ovdb::PersonChange* change;  // null: remove
        const char* problem;               // empty: succeeds without writing
    } cases[] = {
        {"remove a name two share", named("ann"), nullptr, "2 people are named 'ann'"},
        {"remove no one", named("Bo"), nullptr, "no one named 'Bo'"},
        {"set a name two share", named("ann"), &rename, "2 people are named 'ann'"},
        {"set to the same as another", second, &clash, "Ann, born 1990-01-01, is already in the file"},
        {"set a name too long", second, &longName, "at most 67 fit"},
        {"set to what is there", second, &same, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so a write in one case cannot hide a failure in the
        // next.
        const std::string file = prepareFile(two);
        const bool ok = c.change == nullptr ? ovdb::removePerson(file, c.query, &result, &error)
                                            : ovdb::setPerson(file, c.query, *c.change, &result, &error);
        // A call must succeed exactly when no problem is expected.
        EXPECT_EQ(ok, c.problem[0] == '\0') << c.what;
        if (!ok) {
            EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
        }
        // Even the "same" case, which succeeds, must report that nothing was written.
        EXPECT_FALSE(result.written) << c.what;
        expectUnchanged(file, two, c.what);
    }
}

}  // namespace
