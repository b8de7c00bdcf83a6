// Reading a full database (1024 records) with readDatabase, beside a plain
// read of the same file whose names are copied and sorted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Database.h"

namespace {

void putLittleEndian32(std::string& bytes, size_t offset, ULONG value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A database of 1024 people with birthdays spread over the year, in a
// temporary folder that lives as long as the benchmark program.
class FullDatabase {
  public:
    FullDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ov-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        path_ = (dir_ / "full.ov").string();

        std::string bytes(DB_HEADER_SIZE + MAX_BIRTHDAYS * DB_RECORD_SIZE, '\0');
        bytes.replace(0, 5, "OV100");
        putLittleEndian32(bytes, DB_MAGIC_SIZE, MAX_BIRTHDAYS);
        unsigned seed = 12345;
        for (int i = 0; i < MAX_BIRTHDAYS; ++i) {
            const size_t record = DB_HEADER_SIZE + static_cast<size_t>(i) * DB_RECORD_SIZE;
            for (size_t b = DB_NOTIFY_OFFSET + 4; b < DB_RECORD_SIZE; ++b)
                bytes[record + b] = static_cast<char>(b);
            std::string name;
            const int length = 8 + i % 40;
            for (int c = 0; c < length; ++c) {
                seed = seed * 1103515245 + 12345;
                const char letter = static_cast<char>('a' + (seed >> 16) % 26);
                name += (c == 0 || (seed >> 8) % 7 == 0) ? static_cast<char>(letter - 'a' + 'A') : letter;
            }
            bytes.replace(record + DB_NAME_OFFSET, name.size(), name);
            seed = seed * 1103515245 + 12345;
            putLittleEndian32(bytes, record + DB_BIRTHDAY_OFFSET, 2415021 + (seed >> 8) % 40000);
            putLittleEndian32(bytes, record + DB_NOTIFY_OFFSET, i % 3 == 0);
        }
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~FullDatabase() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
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
