// ovdb sync from a CardDAV server beside curl fetching the same REPORTs,
// on a Radicale server of the benchmark's own on 127.0.0.1 that holds an
// address book of 2,000 contacts (each with an e-mail address, a telephone
// number and an address; 800 of them with a birthday):
//
// - the first sync into an empty database: finding the address book
//   (PROPFIND), listing it (sync-collection) and fetching every card
//   (addressbook-multiget), reading them and writing the database; in this
//   process, and as the command `ovdb sync` that a user runs;
// - curl sending the same requests in one run (PROPFIND, sync-collection,
//   one addressbook-multiget of every card), and the multiget alone;
// - the sync after one contact's birthday changed on the server (the
//   change made between timings): sync-collection from the last token and a
//   multiget of the one card; in this process and as the command;
// - curl sending those two requests, which is the server's time.
//
// Filling the server takes a while (one PUT of the whole address book).
//
// Run: build/bench/sync_bench [--benchmark_repetitions=3]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ovtest.h"
#include "radicale_server.h"
#include "sync.h"

namespace {

const int CONTACTS = 2000;
const int WITH_BIRTHDAY = 800;

std::string contactCard(int i, int birthdayShift) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:contact-%04d\r\nFN:Given%04d Family%04d\r\n"
                  "N:Family%04d;Given%04d;;;\r\nEMAIL;TYPE=INTERNET;TYPE=HOME:given%04d@example.org\r\n"
                  "TEL;TYPE=CELL:+49 170 %07d\r\nADR;TYPE=HOME:;;Example Street %d;Example Town;;%05d;Germany\r\n",
                  i, i, i, i, i, i, i * 7919 % 10000000, i % 200 + 1, 10000 + i);
    std::string card = text;
    if (i < WITH_BIRTHDAY) {
        std::snprintf(text, sizeof text, "BDAY:%04d-%02d-%02d\r\n", 1940 + i % 70, 1 + i % 12,
                      1 + (i + birthdayShift) % 28);
        card += text;
    }
    return card + "END:VCARD\r\n";
}

// The server, its address book and what curl sends, for the whole run.
class Setup {
  public:
    Setup() : home_("sync_bench") {
        const std::string root = home_.root();
        server_ = std::make_unique<ovdbtest::RadicaleServer>(root + "/radicale");
        if (!server_->ok()) {
            std::fprintf(stderr, "sync_bench: %s\n", server_->error().c_str());
            std::exit(1);
        }
        std::string all;
        for (int i = 0; i < CONTACTS; ++i)
            all += contactCard(i, 0);
        std::fprintf(stderr, "sync_bench: putting %d contacts on the server...\n", CONTACTS);
        const long status = server_->request("PUT", server_->book(), all, nullptr);
        if (status != 201) {
            std::fprintf(stderr, "sync_bench: the server answered %ld to the address book\n", status);
            std::exit(1);
        }
        ovtest::writeFile(root + "/home/.netrc",
                          std::string("machine 127.0.0.1 login ") + ovdbtest::RadicaleServer::USER + " password " +
                              ovdbtest::RadicaleServer::PASSWORD + "\n",
                          0600);
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
        ovtest::writeFile(root + "/propfind.xml",
                          head +
                              "<d:propfind xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
                              "<d:prop><d:resourcetype/><d:displayname/><d:current-user-principal/>"
                              "<card:addressbook-home-set/></d:prop></d:propfind>");
        ovtest::writeFile(root + "/sync.xml", syncBody(""));
        ovtest::writeFile(root + "/multiget.xml", multigetBody(0, CONTACTS));
        ovtest::writeFile(root + "/multiget-one.xml", multigetBody(0, 1));
        // Radicale reads a collection's files into its cache, and keeps its
        // first sync token, at the first requests after they change: not
        // part of any timing.
        server_->request("REPORT", server_->book(), multigetBody(0, CONTACTS), "1");
        token();
    }

    std::string syncBody(const std::string& token) const {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
               token + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
    }
    std::string multigetBody(int first, int count) const {
        std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<card:addressbook-multiget xmlns:d=\"DAV:\" "
            "xmlns:card=\"urn:ietf:params:xml:ns:carddav\"><d:prop><d:getetag/><card:address-data/></d:prop>";
        char href[128];
        for (int i = first; i < first + count; ++i) {
            std::snprintf(href, sizeof href, "<d:href>/ada/contacts/contact-%04d.vcf</d:href>", i);
            body += href;
        }
        return body + "</card:addressbook-multiget>";
    }
    // The server's sync token now.
    std::string token() {
        std::string answer;
        server_->request("REPORT", server_->book(), syncBody(""), "0", &answer);
        const size_t start = answer.find("<sync-token>") + 12;
        return answer.substr(start, answer.find("</sync-token>") - start);
    }
    // Gives contact 0 another birthday.
    void changeOne() {
        ++shift_;
        server_->put("contact-0000.vcf", contactCard(0, shift_));
    }

    // A fresh database and no state of an earlier sync.
    void startAfresh() {
        std::filesystem::remove_all(ovdb::syncStateFolder());
        std::filesystem::remove(database());
        std::string error;
        ovdb::createDatabase(database(), &error);
    }
    std::string database() const { return home_.root() + "/people.ov"; }
    std::string root() const { return home_.root(); }
    ovdbtest::RadicaleServer& server() { return *server_; }

  private:
    ovtest::TempHome home_;
    std::unique_ptr<ovdbtest::RadicaleServer> server_;
    int shift_ = 0;
};

Setup& setup() {
    static Setup s;
    return s;
}

void syncInProcess(benchmark::State& state, long wantAdded, long wantChanged) {
    ovdb::SyncOptions options;
    options.mayAskPassword = false;
    ovdb::SyncReport report;
    std::string error;
    if (!ovdb::syncDatabase(setup().database(), setup().server().book(), options, &report, &error)) {
        state.SkipWithError(error.c_str());
    } else if (report.added != wantAdded || report.changed != wantChanged) {
        state.SkipWithError("the sync did not do what it should");
    }
}

void runCommand(benchmark::State& state, const std::vector<std::string>& argv) {
    const ovtest::RunResult r = ovtest::runProgram(argv);
    if (r.status != 0) state.SkipWithError((argv[0] + ": " + r.err).c_str());
}

std::vector<std::string> curl(const std::vector<std::vector<std::string>>& requests) {
    std::vector<std::string> argv = {"curl", "--silent", "--fail", "--netrc-file", setup().root() + "/home/.netrc"};
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i > 0) argv.push_back("--next");
        argv.insert(argv.end(), {"--netrc-file", setup().root() + "/home/.netrc", "--output", "/dev/null"});
        argv.insert(argv.end(), requests[i].begin(), requests[i].end());
    }
    return argv;
}

std::vector<std::string> report(const std::string& depth, const std::string& body) {
    return {"-X",
            "REPORT",
            "-H",
            "Depth: " + depth,
            "-H",
            "Content-Type: application/xml; charset=utf-8",
            "--data-binary",
            "@" + body,
            setup().server().book()};
}

void BM_FirstSync(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        setup().startAfresh();
        state.ResumeTiming();
        syncInProcess(state, WITH_BIRTHDAY, 0);
    }
}

void BM_FirstSyncCommand(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        setup().startAfresh();
        state.ResumeTiming();
        runCommand(state, {OVDB_PROGRAM, "sync", setup().database(), setup().server().book()});
    }
}

void BM_CurlFirstSyncRequests(benchmark::State& state) {
    const std::string root = setup().root();
    const std::vector<std::string> argv = curl({
        {"-X", "PROPFIND", "-H", "Depth: 0", "-H", "Content-Type: application/xml; charset=utf-8", "--data-binary",
         "@" + root + "/propfind.xml", setup().server().book()},
        report("0", root + "/sync.xml"),
        report("1", root + "/multiget.xml"),
    });
    for (auto _ : state)
        runCommand(state, argv);
}

void BM_CurlMultigetOfEveryCard(benchmark::State& state) {
    const std::vector<std::string> argv = curl({report("1", setup().root() + "/multiget.xml")});
    for (auto _ : state)
        runCommand(state, argv);
}

void BM_SyncOfOneChange(benchmark::State& state) {
    setup().startAfresh();
    syncInProcess(state, WITH_BIRTHDAY, 0);
    for (auto _ : state) {
        state.PauseTiming();
        setup().changeOne();
        state.ResumeTiming();
        syncInProcess(state, 0, 1);
    }
}

void BM_SyncOfOneChangeCommand(benchmark::State& state) {
    setup().startAfresh();
    syncInProcess(state, WITH_BIRTHDAY, 0);
    for (auto _ : state) {
        state.PauseTiming();
        setup().changeOne();
        state.ResumeTiming();
        runCommand(state, {OVDB_PROGRAM, "sync", setup().database(), setup().server().book()});
    }
}

void BM_CurlOneChangeRequests(benchmark::State& state) {
    const std::string root = setup().root();
    for (auto _ : state) {
        state.PauseTiming();
        ovtest::writeFile(root + "/sync-token.xml", setup().syncBody(setup().token()));
        setup().changeOne();
        const std::vector<std::string> argv =
            curl({report("0", root + "/sync-token.xml"), report("1", root + "/multiget-one.xml")});
        state.ResumeTiming();
        runCommand(state, argv);
    }
}

BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FirstSyncCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlFirstSyncRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlMultigetOfEveryCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SyncOfOneChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SyncOfOneChangeCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CurlOneChangeRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
