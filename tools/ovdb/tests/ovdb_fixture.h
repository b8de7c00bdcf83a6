// The fixture of ovdb's tests: a folder for database files in a temporary
// home, outside the home folder itself (so outside drive C:).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ovtest.h"
#include "ovtest_database.h"

namespace ovdbtest {

using ovtest::Bytes;

class DatabaseFolder : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        dir = root + "/files";
        std::filesystem::create_directories(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The names in the folder.
    std::vector<std::string> files() const { return ovtest::listFolder(dir); }
    std::string dir;
};

}  // namespace ovdbtest
