// ovdb sync with a real CardDAV server (Radicale, started by the test): the
// address book found from the server's URL, TLS with a certificate of the
// server's own, only the changed cards fetched (seen through a logging
// proxy), servers without sync tokens, and every failure on the way leaving
// the database and the sync's state as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carddav_module.h"
#include "sync_fixture.h"

namespace {

using namespace ovdbtest;
using Requests = std::vector<std::string>;

class CardDav : public SyncFolder {
  protected:
    void SetUp() override {
        SyncFolder::SetUp();
        server = std::make_unique<RadicaleServer>(root + "/radicale");
        ASSERT_TRUE(server->ok()) << server->error();
    }
    void startProxy() {
        proxy = std::make_unique<DavProxy>(root + "/proxy", server->url());
        ASSERT_TRUE(proxy->ok()) << proxy->error();
    }
    void putCard(const std::string& uid, const std::string& name, const std::string& birthday) {
        const long status = server->put(uid + ".vcf", card(uid, name, birthday));
        ASSERT_TRUE(status == 201 || status == 204) << status;
    }
    std::string netrc(const std::string& password) const {
        return std::string("machine 127.0.0.1 login ") + RadicaleServer::USER + " password " + password + "\n";
    }

    std::unique_ptr<RadicaleServer> server;
    std::unique_ptr<DavProxy> proxy;
};

TEST_F(CardDav, OverTlsWithACertificateOfTheServersOwn) {
    server = std::make_unique<RadicaleServer>(root + "/tls", true);
    ASSERT_TRUE(server->ok()) << server->error();
    putCard("ada", "Ada Example", "1990-05-21");
    const std::string said = sync(server->book());
    EXPECT_EQ(said.rfind("error: " + server->book() + ": the server's certificate is not trusted (", 0), 0u) << said;
    EXPECT_NE(said.find("--ca-file adds the certificate"), std::string::npos) << said;
    EXPECT_EQ(people(), "");
    options.caFile = server->certificate();
    EXPECT_EQ(sync(server->book()), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
}

TEST_F(CardDav, FindsTheAddressBookFromTheServerOrTheUser) {
    putCard("ada", "Ada Example", "1990-05-21");
    EXPECT_EQ(sync(server->url()), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
    ovdb::SyncState state;
    std::string digest, error;
    ASSERT_TRUE(ovdb::readSyncState(stateFile(server->url()), &state, &digest, &error)) << error;
    EXPECT_EQ(state.location, server->book());

    ASSERT_EQ(server->makeAddressBook("work/", "Work & Friends"), 201);
    std::vector<ovdb::AddressBook> books;
    bool asked = true;
    ASSERT_TRUE(ovdb::listAddressBooks(server->url("ada/"), options, &books, &asked, &error)) << error;
    EXPECT_FALSE(asked);
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].url + " " + books[0].name, server->book() + " Contacts");
    EXPECT_EQ(books[1].url + " " + books[1].name, server->url("ada/work/") + " Work & Friends");
    // Which of two? The user says.
    EXPECT_EQ(sync(server->url("ada/")), "error: " + server->url("ada/") +
                                             ": the server has 2 address books; give the URL of one as SOURCE "
                                             "('ovdb sync --list " +
                                             server->url("ada/") + "' lists them)\n");
}

TEST_F(CardDav, FetchesOnlyWhatChanged) {
    startProxy();
    putCard("ada", "Ada Example", "1990-05-21");
    putCard("ben", "Ben Example", "");
    putCard("cy", "Cy Example", "--0704");
    const std::string book = proxy->url("ada/contacts/");
    EXPECT_EQ(sync(book), "added Ada Example, born 1990-05-21\nadded Cy Example, born ?\?\?\?-07-04\n+2 ~0 -0 !0\n");
    EXPECT_EQ(proxy->requests(), (Requests{"PROPFIND 0 propfind", "REPORT 0 sync-collection no-token",
                                           "REPORT 1 addressbook-multiget 3"}));
    EXPECT_EQ(sync(book), "+0 ~0 -0 !0\n");
    EXPECT_EQ(proxy->requests(), (Requests{"REPORT 0 sync-collection token"}));

    putCard("ben", "Ben Example", "1985-12-01");
    ASSERT_EQ(server->remove("cy.vcf"), 200);
    EXPECT_EQ(sync(book),
              "removed Cy Example, born ?\?\?\?-07-04: deleted at the source\n"
              "added Ben Example, born 1985-12-01\n+1 ~0 -1 !0\n");
    EXPECT_EQ(proxy->requests(), (Requests{"REPORT 0 sync-collection token", "REPORT 1 addressbook-multiget 1"}));

    // A token the server no longer knows: everything is listed again, and
    // only what changed is fetched.
    ovdb::SyncState state;
    std::string digest, error;
    const std::string stateName = stateFile(book);
    ASSERT_TRUE(ovdb::readSyncState(stateName, &state, &digest, &error)) << error;
    state.token = "http://radicale.org/ns/sync/0000000000000000000000000000000000000000000000000000000000000000";
    writeFile(stateName, ovdb::syncStateText(state, ""));
    putCard("ada", "Ada Example", "1990-05-22");
    EXPECT_EQ(sync(book), "changed Ada Example: born 1990-05-22 (was 1990-05-21)\n+0 ~1 -0 !0\n");
    EXPECT_EQ(proxy->requests(), (Requests{"REPORT 0 sync-collection token", "REPORT 0 sync-collection no-token",
                                           "REPORT 1 addressbook-multiget 1"}));
}

TEST_F(CardDav, WithoutSyncTokensTheCtagAndEtagsTellWhatChanged) {
    startProxy();
    proxy->mode("no-sync-collection");
    putCard("ada", "Ada Example", "1990-05-21");
    putCard("ben", "Ben Example", "1985-12-01");
    const std::string book = proxy->url("ada/contacts/");
    EXPECT_EQ(sync(book), "added Ada Example, born 1990-05-21\nadded Ben Example, born 1985-12-01\n+2 ~0 -0 !0\n");
    EXPECT_EQ(proxy->requests(),
              (Requests{"PROPFIND 0 propfind", "REPORT 0 sync-collection no-token", "PROPFIND 0 propfind",
                        "PROPFIND 1 propfind", "REPORT 1 addressbook-multiget 2"}));
    EXPECT_EQ(sync(book), "+0 ~0 -0 !0\n");
    EXPECT_EQ(proxy->requests(), (Requests{"PROPFIND 0 propfind"}));
    putCard("ben", "Ben Example", "1985-12-02");
    EXPECT_EQ(sync(book), "changed Ben Example: born 1985-12-02 (was 1985-12-01)\n+0 ~1 -0 !0\n");
    EXPECT_EQ(proxy->requests(),
              (Requests{"PROPFIND 0 propfind", "PROPFIND 1 propfind", "REPORT 1 addressbook-multiget 1"}));
}

TEST_F(CardDav, AFailureLeavesEverythingAsItWasAndLosesNothing) {
    startProxy();
    putCard("ada", "Ada Example", "1990-05-21");
    const std::string book = proxy->url("ada/contacts/");
    ASSERT_EQ(sync(book), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
    putCard("ben", "Ben Example", "1985-12-01");
    ASSERT_EQ(server->remove("ada.vcf"), 200);
    const std::string before = readFile(db);
    const std::string stateName = stateFile(book);
    const std::string state = readFile(stateName);
    writeFile(path("wrong-password"), "not the password\n");
    writeFile(path("password"), std::string(RadicaleServer::PASSWORD) + "\n");
    const struct {
        const char* what;
        std::string mode, netrc, passwordCommand;
        long timeout;
        std::string said;
    } cases[] = {
        {"a wrong password in ~/.netrc", "pass", netrc("wrong"), "", 60,
         book + ": the server asks for a password (401 Unauthorized); ~/.netrc has none for 127.0.0.1, or a wrong one: "
                "give "
                "--password-command, or run ovdb sync on a terminal"},
        {"no password at all", "pass", "", "", 60, "the server asks for a password (401 Unauthorized)"},
        {"a wrong password from the command", "pass", "", "cat " + path("wrong-password"), 60,
         book + ": the server did not accept the user name and password (401 Unauthorized)"},
        {"a password command that fails", "pass", "", "exit 3", 60, "the password command failed (exit status 3)"},
        {"an error of the server", "status 500", netrc(RadicaleServer::PASSWORD), "", 60,
         "the server answered 500 Internal Server Error to REPORT"},
        {"a redirect to another server", "redirect " + server->book(), "", "cat " + path("password"), 60,
         book + ": the server redirects ovdb to another server (" + server->book() +
             "); give that URL as SOURCE if you trust it"},
        {"an answer cut off", "cut", netrc(RadicaleServer::PASSWORD), "", 60, "the answer was cut off ("},
        {"an answer that never ends", "flood", netrc(RadicaleServer::PASSWORD), "", 60,
         "the answer is larger than 16 MiB"},
        {"no answer", "slow 10", netrc(RadicaleServer::PASSWORD), "", 2, "no answer within 2 seconds ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        proxy->mode(c.mode);
        put(".netrc", c.netrc, 0600);
        options.passwordCommand = c.passwordCommand;
        options.timeoutSeconds = c.timeout;
        const std::string said = sync(book);
        EXPECT_EQ(said.rfind("error: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find(RadicaleServer::PASSWORD), std::string::npos) << said;
        EXPECT_EQ(readFile(db), before);
        EXPECT_EQ(readFile(stateName), state);
    }
    proxy->mode("pass");
    put(".netrc", netrc(RadicaleServer::PASSWORD), 0600);
    options = ovdb::SyncOptions();
    options.mayAskPassword = false;
    EXPECT_EQ(sync(book),
              "removed Ada Example, born 1990-05-21: deleted at the source\n"
              "added Ben Example, born 1985-12-01\n+1 ~0 -1 !0\n");
}

TEST_F(CardDav, AServerThatStoppedLeavesEverythingAsItWas) {
    putCard("ada", "Ada Example", "1990-05-21");
    ASSERT_EQ(sync(server->book()), "added Ada Example, born 1990-05-21\n+1 ~0 -0 !0\n");
    const std::string before = readFile(db);
    const std::string book = server->book();
    server->stop();
    const std::string said = sync(book);
    EXPECT_EQ(said.rfind("error: " + book + ": cannot connect to the server (", 0), 0u) << said;
    EXPECT_EQ(readFile(db), before);
}

TEST_F(CardDav, RefusesUrlsThatWouldGiveThePasswordAway) {
    const struct {
        std::string url, said;
    } cases[] = {
        {"http://dav.example.org/ada/contacts/",
         "http://dav.example.org/ada/contacts/: plain http:// sends the password unprotected; ovdb uses it only "
         "with a server on this machine: use https://"},
        // (The password is not repeated.)
        {"https://ada:secret@dav.example.org/ada/contacts/",
         "https://dav.example.org/ada/contacts/: the URL holds a password; ovdb takes it from ~/.netrc, "
         "--password-command or the terminal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sync(c.url), "error: " + c.said + "\n");
    }
}

class DavModule : public DatabaseFolder {};

TEST_F(DavModule, ReadsAnswersStrictlyAndLoadsNothingFromThem) {
    std::string error;
    const ovdb::dav::Module* m = ovdb::davModule(&error);
    ASSERT_NE(m, nullptr) << error;
    const std::string secret = path("secret");
    writeFile(secret, "not for the server");
    const std::string answer =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE m [<!ENTITY outside SYSTEM \"file://" + secret +
        "\">]>\n"
        "<multistatus xmlns=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
        "<response><href> /a.vcf </href><status>HTTP/1.1 404 Not Found</status></response>"
        "<response><href>/b.vcf</href><status>HTTP/1.1 0404 Not Found</status></response>"
        "<response><href>/c.vcf</href><status>HTT/.P1 0414 Not Found</status></response>"
        "<response><href>/d.vcf</href><status>HTTP/1.1 507</status></response>"
        "<response><href>/e.vcf&outside;</href><propstat><prop><getetag>\"1\"</getetag>"
        "<c:address-data><![CDATA[BEGIN:VCARD\r\nFN:A & B\r\nEND:VCARD\r\n]]></c:address-data></prop>"
        "<status>HTTP/1.1 200 OK</status></propstat>"
        "<propstat><prop><displayname>not there</displayname></prop><status>HTTP/1.1 404 Not Found</status>"
        "</propstat></response></multistatus>";
    ovdb::dav::Multistatus out;
    ASSERT_TRUE(m->parseMultistatus(answer, &out, &error)) << error;
    ASSERT_EQ(out.resources.size(), 5u);
    std::string seen;
    for (const auto& r : out.resources)
        seen += r.href + " " + std::to_string(r.status) + " " + r.etag + " " + r.displayName + "\n";
    EXPECT_EQ(seen, "/a.vcf 404  \n/b.vcf 0  \n/c.vcf 0  \n/d.vcf 507  \n/e.vcf 0 \"1\" \n");
    EXPECT_EQ(out.resources[4].addressData, "BEGIN:VCARD\nFN:A & B\nEND:VCARD\n");  // XML ends lines with LF

    for (const std::string& notAnswer :
         {std::string("<html>Login</html>"), std::string("{\"error\": 1}"), answer.substr(0, answer.size() / 2)}) {
        EXPECT_FALSE(m->parseMultistatus(notAnswer, &out, &error)) << notAnswer;
        EXPECT_NE(error, "");
    }
    EXPECT_EQ(m->errorConditions("<error xmlns=\"DAV:\"><valid-sync-token/></error>"),
              std::vector<std::string>{"DAV: valid-sync-token"});
}

}  // namespace
