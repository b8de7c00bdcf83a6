// Temporary folders and database bytes for ovdb's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Database.h"

namespace ovdbtest {

using Bytes = std::string;

inline Bytes le32(ULONG v) {
    Bytes b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

inline Bytes header(LONG count, Bytes magic = Bytes("OV100\0\0\0", 8)) {
    return magic + le32(static_cast<ULONG>(count));
}

// A record as the address book writes it: its own data in every byte the
// notifier does not read.
inline Bytes record(const Bytes& name, DayNumber birthday, ULONG notify, char fill) {
    Bytes r(DB_RECORD_SIZE, fill);
    r.replace(0, DB_NAME_SIZE, DB_NAME_SIZE, '\0');
    r.replace(0, name.size(), name);
    r.replace(DB_BIRTHDAY_OFFSET, 4, le32(birthday));
    r.replace(DB_NOTIFY_OFFSET, 4, le32(notify));
    return r;
}

inline Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder for a test's files, and a home and configuration folder of
// its own so that nothing reads or writes the real ones.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovdb-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::create_directories(dir / "home" / ".config");
        std::filesystem::create_directories(dir / "runtime");
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "home" / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The names in the folder besides the helper folders.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "home" && name != "runtime") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path dir;
};

}  // namespace ovdbtest
