// ovdb beside a plain read of the same bytes:
//
// - importing 1024 vCards (as a contacts program exports them, with
//   addresses, telephone numbers and notes) into an empty database: the
//   whole command's work, reading and checking every card and writing the
//   database in one locked, flushed step; the reading of the cards alone;
//   and the flushed write of a full database alone, which every change
//   pays;
// - listing a full database (1024 people) as `ovdb list` shows it.
//
// Each twice: in this process (the plain read opens the file, reads it
// whole into a buffer kept between reads, and closes it), and as commands a
// user runs (`ovdb import`, `ovdb list`, beside `cat FILE` as the plain
// read), each started and waited for, its output going to /dev/null. Files
// lie in a temporary home and are read from the page cache.
//
// Run: build/bench/ovdb_bench [--benchmark_repetitions=5]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "Database.h"
#include "Contacts.h"
#include "os2host.h"
#include "ovdb.h"
#include "ovtest_database.h"

namespace {

// The files, in a temporary home that lives as long as the program.
class Files {
  public:
    Files() : home_("ovdb_bench") {
        vcards_ = home_.root() + "/contacts.vcf";
        database_ = home_.root() + "/full.ov";
        empty_ = ovtest::database({});
        std::string text;
        std::vector<ovtest::Bytes> records;
        unsigned seed = 12345;
        auto next = [&] { return seed = seed * 1103515245 + 12345; };
        for (int i = 0; i < MAX_BIRTHDAYS; ++i) {
            std::string given, family;
            for (int c = 0; c < 4 + static_cast<int>(next() >> 16) % 6; ++c)
                given += static_cast<char>((c == 0 ? 'A' : 'a') + (next() >> 16) % 26);
            for (int c = 0; c < 5 + static_cast<int>(next() >> 16) % 8; ++c)
                family += static_cast<char>((c == 0 ? 'A' : 'a') + (next() >> 16) % 26);
            const int year = 1940 + static_cast<int>(next() >> 16) % 70;
            const int month = 1 + static_cast<int>(next() >> 16) % 12;
            const int day = 1 + static_cast<int>(next() >> 16) % 28;
            char bday[16];
            std::snprintf(bday, sizeof bday, "%04d-%02d-%02d", year, month, day);
            text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + given + " " + family + "\r\nN:" + family + ";" + given +
                    ";;;\r\nEMAIL;TYPE=INTERNET;TYPE=HOME:" + given + "." + family +
                    "@example.com\r\nTEL;TYPE=CELL:+49 151 555" + std::to_string(1000 + i) + "\r\nADR;TYPE=HOME:;;" +
                    std::to_string(i + 1) +
                    " Example Street;Springfield;;12345;Germany\r\n"
                    "BDAY:" +
                    bday + "\r\nNOTE:Met at the conference in " + std::to_string(year + 30) +
                    "\\, and again at the\r\n  reunion.\r\nCATEGORIES:myContacts\r\nEND:VCARD\r\n";
            ovtest::Bytes background(DB_RECORD_SIZE, '\0');
            for (size_t b = DB_NOTIFY_OFFSET + 4; b < DB_RECORD_SIZE; ++b)
                background[b] = static_cast<char>(b);
            ovdb::ParsedDate date;
            std::string error;
            ovdb::parseDate(bday, &date, &error);
            records.push_back(ovtest::databaseRecord(given + " " + family, date.dayNumber, i % 3 == 0, background));
        }
        ovtest::writeFile(vcards_, text);
        ovtest::writeFile(database_, ovtest::database(records));
    }
    const std::string& vcards() const { return vcards_; }
    const std::string& database() const { return database_; }
    const std::string& emptyDatabase() const { return empty_; }
    std::string path(const std::string& name) const { return home_.root() + "/" + name; }

  private:
    ovtest::TempHome home_;
    std::string vcards_, database_, empty_;
};

const Files& files() {
    static Files f;
    return f;
}

// Open, read whole into a buffer kept between reads, close.
void plainRead(benchmark::State& state, const std::string& path) {
    std::vector<char> buffer(2 << 20);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(ovtest::readFile(path).size()));
}

void BM_PlainReadVCards(benchmark::State& state) {
    plainRead(state, files().vcards());
}

void BM_ReadVCards(benchmark::State& state) {
    for (auto _ : state) {
        long people = 0;
        std::string error;
        if (!ovdb::readContactsFile(
                files().vcards(),
                [&](const ovdb::Contact& c) {
                    people += c.hasBirthday();
                    return true;
                },
                &error) ||
            people != MAX_BIRTHDAYS) {
            state.SkipWithError("the cards were not read");
            break;
        }
    }
}

void BM_Import1024VCards(benchmark::State& state) {
    const std::string database = files().path("import.ov");
    for (auto _ : state) {
        state.PauseTiming();
        ovtest::writeFile(database, files().emptyDatabase());
        state.ResumeTiming();
        ovdb::ImportReport report;
        ovdb::ChangeResult result;
        std::string error;
        if (!ovdb::importContacts(database, {files().vcards()}, &report, &result, &error) ||
            report.added != MAX_BIRTHDAYS) {
            state.SkipWithError(("the import failed: " + error).c_str());
            break;
        }
    }
}

// What every change costs whatever it changes: a full database written into
// a temporary file, flushed to disk and renamed over the old one.
void BM_WriteFullDatabaseFlushed(benchmark::State& state) {
    const std::string bytes = ovtest::readFile(files().database());
    const std::string database = files().path("written.ov");
    ovtest::writeFile(database, bytes);
    for (auto _ : state) {
        std::string error;
        if (!os2host::replaceFile(database, bytes, os2host::ReplaceOptions{}, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

void BM_PlainReadFullDatabase(benchmark::State& state) {
    plainRead(state, files().database());
}

void BM_ListFullDatabase(benchmark::State& state) {
    for (auto _ : state) {
        std::string out, error;
        if (!ovdb::listDatabase(files().database(), false, &out, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// Runs the command with its output going to /dev/null; false when it fails.
bool runCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void command(benchmark::State& state, const std::vector<std::string>& args,
             const std::function<void()>& before = nullptr) {
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
        }
        if (!runCommand(args)) {
            state.SkipWithError(("failed: " + args[0] + " " + args[1]).c_str());
            break;
        }
    }
}

void BM_CommandCatVCards(benchmark::State& state) {
    command(state, {"cat", files().vcards()});
}

void BM_CommandImport1024VCards(benchmark::State& state) {
    const std::string database = files().path("command.ov");
    command(state, {OVDB_PROGRAM, "import", database, files().vcards()},
            [&] { ovtest::writeFile(database, files().emptyDatabase()); });
}

void BM_CommandCatFullDatabase(benchmark::State& state) {
    command(state, {"cat", files().database()});
}

void BM_CommandListFullDatabase(benchmark::State& state) {
    command(state, {OVDB_PROGRAM, "list", files().database()});
}

BENCHMARK(BM_PlainReadVCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadVCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Import1024VCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFullDatabaseFlushed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadFullDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListFullDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandCatVCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandImport1024VCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandCatFullDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandListFullDatabase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
