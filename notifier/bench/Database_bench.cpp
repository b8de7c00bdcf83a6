// Reading a full database (1024 records) with readDatabase, beside a plain
// read of the same file whose names are copied and sorted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Database.h"
#include "ovtest_database.h"

namespace {

// A database of 1024 people with birthdays spread over the year, in a
// temporary home that lives as long as the benchmark program.
class FullDatabase {
  public:
    FullDatabase() : home_("notifier_bench") {
        path_ = home_.root() + "/full.ov";
        // The address book's own data after the fields the notifier reads.
        ovtest::Bytes background(DB_RECORD_SIZE, '\0');
        for (size_t b = DB_NOTIFY_OFFSET + 4; b < DB_RECORD_SIZE; ++b)
            background[b] = static_cast<char>(b);
        std::vector<ovtest::Bytes> records;
        unsigned seed = 12345;
        for (int i = 0; i < MAX_BIRTHDAYS; ++i) {
            std::string name;
            const int length = 8 + i % 40;
            for (int c = 0; c < length; ++c) {
                seed = seed * 1103515245 + 12345;
                const char letter = static_cast<char>('a' + (seed >> 16) % 26);
                name += (c == 0 || (seed >> 8) % 7 == 0) ? static_cast<char>(letter - 'a' + 'A') : letter;
            }
            seed = seed * 1103515245 + 12345;
            records.push_back(ovtest::databaseRecord(name, 2415021 + (seed >> 8) % 40000, i % 3 == 0, background));
        }
        ovtest::writeFile(path_, ovtest::database(records));
    }
    const std::string& path() const { return path_; }

  private:
    ovtest::TempHome home_;
    std::string path_;
};

const FullDatabase& fullDatabase() {
    static FullDatabase database;
    return database;
}

void BM_ReadDatabase(benchmark::State& state) {
    // The reader takes an OS/2 name; Z: is the host's root folder.
    const std::string path = "Z:" + fullDatabase().path();
    for (auto _ : state) {
        BirthdayEntry* list = nullptr;
        LONG count = 0;
        if (readDatabase(path.c_str(), &list, &count) != 1 || count != MAX_BIRTHDAYS) {
            state.SkipWithError("readDatabase failed");
            break;
        }
        benchmark::DoNotOptimize(list);
        std::free(list);
    }
}

// The plain way: the whole file in one read into a buffer kept between
// reads, then its names copied out and sorted.
void BM_PlainReadAndSortNames(benchmark::State& state) {
    const std::string& path = fullDatabase().path();
    std::vector<char> buffer(DB_HEADER_SIZE + MAX_BIRTHDAYS * DB_RECORD_SIZE);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open");
            break;
        }
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        if (got != buffer.size()) {
            state.SkipWithError("short read");
            break;
        }
        std::vector<std::string> names;
        names.reserve(MAX_BIRTHDAYS);
        for (size_t i = 0; i < MAX_BIRTHDAYS; ++i) {
            const char* name = buffer.data() + DB_HEADER_SIZE + i * DB_RECORD_SIZE + DB_NAME_OFFSET;
            names.emplace_back(name, strnlen(name, DB_NAME_SIZE - 1));
        }
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}

BENCHMARK(BM_ReadDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadAndSortNames)->Unit(benchmark::kMicrosecond);

}  // namespace
