// ovdb sync from each kind of source (a CardDAV server, a vdir folder, a
// single vCard file): the same changes made at the source reach the
// database the same way; people that are not the sync's own stay as they
// are; failures leave the database and the sync's state as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Database.h"
#include "sync_fixture.h"

namespace {

using namespace ovdbtest;

// The three kinds of source that every SyncSources test runs against, one instantiation for each.
enum class Kind { Server, Folder, File };

// Tests reach the source only through contacts, so each expected output below must hold word for
// word for a CardDAV server, a vdir folder and a single vCard file alike.
class SyncSources : public SyncFolder, public testing::WithParamInterface<Kind> {
  protected:
    void SetUp() override {
        // This must run first: it creates db and the .netrc that the server sync needs, and it
        // provides path() for the sources below.
        SyncFolder::SetUp();
        switch (GetParam()) {
            case Kind::Server: {
                auto server = std::make_unique<ServerSource>(root + "/radicale");
                // A fatal failure here keeps the test body from running, so no test ever sees
                // contacts left empty.
                ASSERT_TRUE(server->server.ok()) << server->server.error();
                contacts = std::move(server);
                break;
            }
            case Kind::Folder:
                contacts = std::make_unique<FolderSource>(path("contacts"));
                break;
            case Kind::File:
                // FileSource writes its file at once, with a placeholder card that has no
                // birthday, so the file exists before the first put.
                contacts = std::make_unique<FileSource>(path("contacts.vcf"));
                break;
        }
    }
    // This hides the base class's sync(source) overload, so tests in this fixture always sync from
    // their own source.
    std::string sync() { return SyncFolder::sync(contacts->source()); }

    std::unique_ptr<ContactSource> contacts;
};

TEST_P(SyncSources, FollowsEveryChangeAndKeepsTheMarks) {
    contacts->put("ada", card("ada", "Ada Example", "1990-05-21"));
    contacts->put("ben", card("ben", "Ben Example", ""));
    contacts->put("cy", card("cy", "Cy Example", "--0704"));
    contacts->put("leap", card("leap", "Leap Example", "2000-02-29"));
    contacts->put("odd", card("odd", "Odd Example", "soon"));
    EXPECT_EQ(sync(),
              "added Ada Example, born 1990-05-21\n"
              "added Cy Example, born ?\?\?\?-07-04\n"
              "added Leap Example, born 2000-02-29\n"
              "skipped Odd Example (" +
                  contacts->where("odd") +
                  "): the birthday 'soon' is not a date (YYYY-MM-DD, YYYYMMDD or --MM-DD)\n"
                  "+3 ~0 -0 !1\n");
    EXPECT_EQ(people(), "Ada Example 1990-05-21\nCy Example ?\?\?\?-07-04\nLeap Example 2000-02-29\n");
    // Nothing new: nothing to say, and the card that was skipped is not
    // reported again.
    EXPECT_EQ(sync(), "+0 ~0 -0 !0\n");

    ovdb::ChangeResult result;
    std::string error;
    // After this edit, people() shows Ada with " *". Each step below expects the mark to survive
    // the sync's changes, and this edit, unlike the rename in LeavesEveryoneElseAlone, leaves Ada
    // followed by the sync.
    ASSERT_TRUE(ovdb::setPerson(db, {"Ada Example"}, {false, "", false, {}, true, true}, &result, &error)) << error;
    // said is the whole output of one sync and people the whole list after it. An empty vcard
    // means the step deletes the contact at the source.
    const struct {
        const char* what;
        std::string uid, vcard;  // no vcard: the contact is deleted
        std::string said, people;
    } steps[] = {
        {"a birthday changed", "ada", card("ada", "Ada Example", "1990-05-22"),
         "changed Ada Example: born 1990-05-22 (was 1990-05-21)\n+0 ~1 -0 !0\n",
         "Ada Example 1990-05-22 *\nCy Example ?\?\?\?-07-04\nLeap Example 2000-02-29\n"},
        {"renamed", "ada", card("ada", "Ada Lovelace", "1990-05-22"),
         "renamed Ada Example to Ada Lovelace\n+0 ~1 -0 !0\n",
         "Ada Lovelace 1990-05-22 *\nCy Example ?\?\?\?-07-04\nLeap Example 2000-02-29\n"},
        {"renamed and born on another day", "ada", card("ada", "Ada King", "1815-12-10"),
         "renamed Ada Lovelace to Ada King, born 1815-12-10 (was 1990-05-22)\n+0 ~1 -0 !0\n",
         "Ada King 1815-12-10 *\nCy Example ?\?\?\?-07-04\nLeap Example 2000-02-29\n"},
        {"deleted", "cy", "", "removed Cy Example, born ?\?\?\?-07-04: deleted at the source\n+0 ~0 -1 !0\n",
         "Ada King 1815-12-10 *\nLeap Example 2000-02-29\n"},
        {"its birthday removed", "leap", card("leap", "Leap Example", ""),
         "removed Leap Example, born 2000-02-29: the contact has no birthday now\n+0 ~0 -1 !0\n",
         "Ada King 1815-12-10 *\n"},
        {"a birthday given", "ben", card("ben", "Ben Example", "1985-12-01"),
         "added Ben Example, born 1985-12-01\n+1 ~0 -0 !0\n", "Ada King 1815-12-10 *\nBen Example 1985-12-01\n"},
        {"a birthday that cannot be read", "ben", card("ben", "Ben Example", "1985-13-01"),
         "removed Ben Example, born 1985-12-01: the birthday '1985-13-01' does not exist: months go from 1 to 12\n"
         "+0 ~0 -1 !0\n",
         "Ada King 1815-12-10 *\n"},
    };
    // The steps build on each other, so their order matters: Ada's birthday is 1990-05-22 in the
    // third step only because the first step changed it.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.vcard.empty()) {
            // Deleting Cy at the source removes him. The later step that drops Leap's BDAY also
            // removes her, with a different reason given.
            contacts->remove(step.uid);
        } else {
            // Ben was never in the database, so giving him a birthday adds him. The next step then
            // breaks his birthday, and that removes him rather than skipping him the way Odd was
            // skipped.
            contacts->put(step.uid, step.vcard);
        }
        EXPECT_EQ(sync(), step.said);
        EXPECT_EQ(people(), step.people);
    }
}

// People added by hand are not the sync's own: a card matching one is skipped, and deleting that
// card touches nobody.
TEST_P(SyncSources, LeavesEveryoneElseAlone) {
    // Added by hand, and imported: not the sync's own.
    ovdb::ParsedDate born;
    std::string error;
    ovdb::ChangeResult result;
    ASSERT_TRUE(ovdb::parseDate("1990-05-21", &born, &error));
    // The true argument marks Ada: people() lists her with " *".
    ASSERT_TRUE(ovdb::addPerson(db, "Ada Example", born, true, &result, &error)) << error;
    ASSERT_TRUE(ovdb::parseDate("1970-01-01", &born, &error));
    ASSERT_TRUE(ovdb::addPerson(db, "Dora Example", born, false, &result, &error)) << error;
    // The name differs only in letter case, yet the card is skipped as someone already in DB.
    contacts->put("ada", card("ada", "ADA EXAMPLE", "1990-05-21"));
    contacts->put("eve", card("eve", "Eve Example", "1999-09-09"));
    EXPECT_EQ(sync(),
              "added Eve Example, born 1999-09-09\n"
              "skipped ADA EXAMPLE, born 1990-05-21: someone of that name and birthday is in DB already\n"
              "+1 ~0 -0 !1\n");
    // The skip is not repeated while the card stays as it was.
    EXPECT_EQ(sync(), "+0 ~0 -0 !0\n");
    contacts->remove("ada");
    // Ada was never the sync's own, so deleting her card removes nobody.
    EXPECT_EQ(sync(), "+0 ~0 -0 !0\n");
    EXPECT_EQ(people(), "Ada Example 1990-05-21 *\nDora Example 1970-01-01\nEve Example 1999-09-09\n");

    // Someone the sync added and the user renamed is the user's from then on.
    ASSERT_TRUE(ovdb::setPerson(db, {"Eve Example"}, {true, "Eve", false, {}, false, false}, &result, &error));
    // Eve was renamed by hand just above. The change is reported as left alone, with the name and
    // birthday she had in the database, and none of the counts move.
    contacts->put("eve", card("eve", "Eve Example", "1999-09-10"));
    EXPECT_EQ(sync(),
              "left alone Eve Example, born 1999-09-09: changed or removed in DB by hand, so sync no longer follows "
              "this contact\n+0 ~0 -0 !0\n");
    contacts->remove("eve");
    EXPECT_EQ(sync(), "+0 ~0 -0 !0\n");
    // Eve keeps her hand-given name and her old birthday, even after her card is deleted at the
    // source.
    EXPECT_EQ(people(), "Ada Example 1990-05-21 *\nDora Example 1970-01-01\nEve 1999-09-09\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SyncSources, testing::Values(Kind::Server, Kind::Folder, Kind::File),
                         [](const testing::TestParamInfo<Kind>& kind) {
                             // These names end each test's full name, for example
                             // SyncSources.LeavesEveryoneElseAlone/VdirFolder.
                             return kind.param == Kind::Server   ? std::string("CardDavServer")
                                    : kind.param == Kind::Folder ? std::string("VdirFolder")
                                                                 : std::string("VCardFile");
                         });

// A fixture without a source of its own, for tests that build their sources or call the library
// directly.
class Sync : public SyncFolder {};

// Both sources hold the same name and birthday, and the first to sync takes the person. The other
// is skipped until the place is free again, and then a later sync adds the person from it.
TEST_F(Sync, TwoSourcesKeepToTheirOwnPeople) {
    FolderSource folder(path("folder"));
    FileSource file(path("file.vcf"));
    folder.put("ada", card("ada", "Ada Example", "1990-05-21"));
    file.put("ada-too", card("ada-too", "Ada Example", "1990-05-21"));
    EXPECT_EQ(sync(path("folder")), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
    EXPECT_EQ(sync(path("file.vcf")),
              "skipped Ada Example, born 1990-05-21: someone of that name and birthday is in DB already\n"
              "+0 ~0 -0 !1\n");
    folder.remove("ada");
    EXPECT_EQ(sync(path("folder")), "removed Ada Example, born 1990-05-21: deleted at the source\n+0 ~0 -1 !0\n");
    // The place is free now: the other source takes it.
    EXPECT_EQ(sync(path("file.vcf")), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
}

// Without a UID, a folder card keeps its identity across an FN change, so the change counts as a
// rename. In a single file, dropping Cy's card removes only Cy.
TEST_F(Sync, CardsWithoutUidAreKnownByResourceOrName) {
    FolderSource folder(path("folder"));
    const std::string noUid = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ben Example\r\nBDAY:1985-12-01\r\nEND:VCARD\r\n";
    folder.put("ben", noUid);
    EXPECT_EQ(sync(path("folder")), "added Ben Example, born 1985-12-01\n+1 ~0 -0 !0\n");
    folder.put("ben", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ben Other\r\nBDAY:1985-12-01\r\nEND:VCARD\r\n");
    EXPECT_EQ(sync(path("folder")), "renamed Ben Example to Ben Other\n+0 ~1 -0 !0\n");

    const std::string file = path("cards.vcf");
    writeFile(file, noUid + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy Example\r\nBDAY:--0704\r\nEND:VCARD\r\n");
    EXPECT_EQ(sync(file), "added Ben Example, born 1985-12-01\nadded Cy Example, born ?\?\?\?-07-04\n+2 ~0 -0 !0\n");
    replaceFile(file, noUid);
    EXPECT_EQ(sync(file), "removed Cy Example, born ?\?\?\?-07-04: deleted at the source\n+0 ~0 -1 !0\n");
}

// Each case breaks one source after both have synced once. The sync must then fail with a single
// error line and change neither the database nor that source's state file, byte for byte.
TEST_F(Sync, AFailureLeavesTheDatabaseAndTheStateAsTheyWere) {
    FolderSource folder(path("folder"));
    const std::string file = path("cards.vcf");
    folder.put("ada", card("ada", "Ada Example", "1990-05-21"));
    writeFile(file, card("ada", "Ada Example", "1990-05-21"));
    ASSERT_EQ(sync(path("folder")), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
    // This skipped sync still leaves a state file for the file source, which the check in the loop
    // needs.
    ASSERT_EQ(sync(file),
              "skipped Ada Example, born 1990-05-21: someone of that name and birthday is in DB already\n"
              "+0 ~0 -0 !1\n");
    const std::string before = readFile(db);
    // A card with no END:VCARD line.
    const std::string cut = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ben\r\nFN:Ben Example\r\nBDAY:1985-12-01\r\n";
    const struct {
        const char* what;
        std::string source, said;
        std::function<void()> make;
    } cases[] = {
        {"a card cut off", path("folder"), "ben.vcf: the card cannot be read: it is cut off before its last END:VCARD",
         [&] { folder.put("ben", cut); }},
        {"a file that is no vCard", path("folder"), "ben.vcf: the card cannot be read: it is no vCard",
         [&] { folder.put("ben", "Name,Birthday\nBen,1985-12-01\n"); }},
        {"a card with a NUL byte", path("folder"),
         "ben.vcf: the card cannot be read: line 4: a NUL byte: this is no vCard file",
         [&] {
             // The NUL sits in the FN line, the fourth line: BEGIN, VERSION, UID, FN.
             folder.put("ben",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ben\r\nFN:B" + std::string(1, '\0') + "en\r\nEND:VCARD\r\n");
         }},
        {"an empty card file", path("folder"), "ben.vcf: the card cannot be read: it is empty",
         [&] { folder.put("ben", ""); }},
        {"the folder gone", path("folder"), "folder: cannot open: No such file or directory",
         [&] { std::filesystem::remove_all(path("folder")); }},
        {"a file cut off", file, "cards.vcf: it is cut off before its last END:VCARD",
         [&] { replaceFile(file, card("ada", "Ada Example", "1990-05-21") + cut); }},
        {"an empty file", file, "cards.vcf: it is empty", [&] { replaceFile(file, "\r\n"); }},
        {"the file gone", file, "cards.vcf: cannot open: No such file or directory",
         [&] { std::filesystem::remove(file); }},
    };
    // The cases change the sources for good and run in order. Every folder case replaces ben.vcf,
    // and removing the folder comes last among them, before the cases for the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stateName = stateFile(c.source);
        const std::string state = readFile(stateName);
        // The state must be non-empty, so the comparison after the sync checks a real state.
        ASSERT_NE(state, "");
        c.make();
        const std::string said = sync(c.source);
        // An rfind at position 0 checks only whether said begins with "error: ".
        EXPECT_EQ(said.rfind("error: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Exactly one line means that no report lines came before the error.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(readFile(db), before);
        EXPECT_EQ(readFile(stateName), state);
    }
}

// The first sync of Ada fixes the old state. After Ben is added, the new state is moved aside as
// pending and the old one is put back, as if a sync ended between replacing the database and
// replacing its state.
TEST_F(Sync, TakesTheStateThatACrashLeftPending) {
    // A sync that ended after replacing the database and before replacing
    // its state: the next one goes on from the new state.
    FolderSource folder(path("folder"));
    folder.put("ada", card("ada", "Ada Example", "1990-05-21"));
    ASSERT_EQ(sync(path("folder")), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
    const std::string state = stateFile(path("folder"));
    // This drops the last six characters of the state path and appends .pending.
    const std::string pending = state.substr(0, state.size() - 6) + ".pending";
    const std::string old = readFile(state);
    folder.put("ben", card("ben", "Ben Example", "1985-12-01"));
    ASSERT_EQ(sync(path("folder")), "added Ben Example, born 1985-12-01\n+1 ~0 -0 !0\n");
    std::filesystem::rename(state, pending);
    writeFile(state, old);
    // Nothing is reported, and the pending file is gone. The next step, which removes Ben, then
    // shows that the state now tracks Ben.
    EXPECT_EQ(sync(path("folder")), "+0 ~0 -0 !0\n");
    EXPECT_FALSE(std::filesystem::exists(pending));
    folder.remove("ben");
    EXPECT_EQ(sync(path("folder")), "removed Ben Example, born 1985-12-01: deleted at the source\n+0 ~0 -1 !0\n");

    // A pending state that does not fit the database is dropped.
    writeFile(pending, readFile(state) + "digest\t0000000000000000\n");
    folder.remove("ada");
    // The added digest line does not match the database, so the pending file is dropped. The sync
    // goes on from the state that tracks Ada.
    EXPECT_EQ(sync(path("folder")), "removed Ada Example, born 1990-05-21: deleted at the source\n+0 ~0 -1 !0\n");
    EXPECT_FALSE(std::filesystem::exists(pending));
}

// The database starts one record short of MAX_BIRTHDAYS. Two new contacts would go one over, so
// reconcile fails, and the message names 1024.
TEST_F(Sync, NeverBringsTheDatabasePastItsSize) {
    ovdb::Database database;
    for (int i = 0; i < MAX_BIRTHDAYS - 1; ++i)
        database.records.push_back(ovdb::makeRecord("P" + std::to_string(i), 2440588, false));
    ovdb::SourceListing now;
    for (const char* name : {"Ada", "Ben"}) {
        ovdb::SourceContact c;
        c.identity = std::string("uid:") + name;
        c.name = name;
        c.birthday = 2448033;
        now.contacts.push_back(c);
    }
    std::vector<ovdb::TrackedContact> tracked;
    ovdb::SyncReport report;
    std::string error;
    EXPECT_FALSE(ovdb::reconcile(database, {}, now, "db.ov", &tracked, &report, &error));
    EXPECT_EQ(error, "the sync would bring db.ov past the 1024 people a database holds");
    now.contacts.pop_back();
    // With one contact the database ends exactly full. The size check also shows that the failed
    // call above added no record.
    EXPECT_TRUE(ovdb::reconcile(database, {}, now, "db.ov", &tracked, &report, &error)) << error;
    EXPECT_EQ(database.records.size(), static_cast<size_t>(MAX_BIRTHDAYS));
}

TEST_F(Sync, ACardThatCannotBeReadAddsNoContacts) {
    // The first card reads well, the text after it is no vCard.
    const std::string text =
        card("ada", "Ada Example", "1990-05-21") + std::string(1, '\0') + "\r\n" + card("ben", "Ben", "--0101");
    std::vector<ovdb::SourceContact> contacts(1);
    std::string error;
    EXPECT_FALSE(ovdb::resourceContacts("r.vcf", "1", "r.vcf", text, &contacts, &error));
    EXPECT_EQ(error, "line 7: a NUL byte: this is no vCard file");
    // The vector already held one element. On failure it keeps that size, so not even Ada, whose
    // card read well, is appended.
    EXPECT_EQ(contacts.size(), 1u);
}

// A state written by syncStateText reads back to the same text. A tab and a percent sign in an
// identity, and a newline in a name, survive the round trip.
TEST_F(Sync, StateFilesReadBackAsWritten) {
    ovdb::SyncState state;
    state.database = "/home/ada/my birthdays.ov";
    state.source = "https://dav.example.org/ada/contacts/";
    state.location = state.source;
    state.token = "http://example.org/sync/42";
    ovdb::TrackedContact ada;
    ada.contact = {"uid:a\tb%c", state.source + "ada.vcf", "\"etag\"", "Ada\nExample", 2448033, "", ""};
    ada.state = ovdb::Tracked::Owned;
    ovdb::TrackedContact ben;
    ben.contact = {"res:ben.vcf", state.source + "ben.vcf", "", "Ben", 0, "the birthday 'x' is not a date", ""};
    ben.state = ovdb::Tracked::Released;
    state.contacts = {ada, ben};
    const std::string text = ovdb::syncStateText(state, "");
    writeFile(path("state"), text);
    ovdb::SyncState back;
    std::string digest, error;
    ASSERT_TRUE(ovdb::readSyncState(path("state"), &back, &digest, &error)) << error;
    EXPECT_EQ(ovdb::syncStateText(back, ""), text);
    EXPECT_EQ(back.contacts.at(0).contact.identity, "uid:a\tb%c");
    EXPECT_EQ(back.contacts.at(0).contact.name, "Ada\nExample");

    // Each of these texts must be refused, with an error that tells the user to remove the file.
    for (const char* broken : {"", "something else\n", "ovdb-sync 1\ncontact\towned\tx\n",
                               "ovdb-sync 1\ncontact\tmaybe\ta\tb\tc\t0\tn\t\n", "ovdb-sync 1\nsource\t%zz\n"}) {
        writeFile(path("state"), broken);
        EXPECT_FALSE(ovdb::readSyncState(path("state"), &back, &digest, &error)) << broken;
        EXPECT_NE(error.find("remove the file to start afresh"), std::string::npos) << error;
    }
}

}  // namespace
