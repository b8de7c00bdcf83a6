// The main of every test program: the whole run in a temporary home of its
// own (ovtest::TempHome), which also holds the homes of the single tests and
// is removed at the end. Death tests run in the "threadsafe" style: the
// child starts this program again, finds the parent's folder in
// OVTEST_PROGRAM_ROOT, works in it and leaves it to the parent to remove.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "ovtest.h"

int main(int argc, char** argv) {
    std::unique_ptr<ovtest::TempHome> programHome;
    if (const char* parent = std::getenv(ovtest::programRootVariable); parent != nullptr && parent[0] == '/') {
        const std::string root = parent;
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        ovtest::startIn(root + "/home");
    } else {
        std::string name = argc > 0 ? argv[0] : "test";
        name = name.substr(name.rfind('/') + 1);
        programHome = std::make_unique<ovtest::TempHome>(name);
        setenv(ovtest::programRootVariable, programHome->root().c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int result = RUN_ALL_TESTS();
    if (programHome) {
        programHome.reset();
        unsetenv(ovtest::programRootVariable);
    }
    return result;
}
