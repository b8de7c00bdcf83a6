// A fixture for tests that touch files: a temporary home folder (drive C:)
// that is also the working folder, with its own profile and runtime folder,
// and a fresh drive state. Everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os2dos.h"
#include "os2dostest.h"

class TempHome : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/dos-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        std::filesystem::create_directories(home + "/.run");
        chmod((home + "/.run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (home + "/.run").c_str(), 1);
        unsetenv("OS2CURDIR");
        ASSERT_EQ(chdir(home.c_str()), 0);
        os2ResetDriveState();
    }

    void TearDown() override {
        os2SetSessionObserver({});
        if (chdir("/") != 0) ADD_FAILURE() << "cannot leave " << home;
        os2ResetDriveState();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // Writes a file below home, making its folders.
    void put(const std::string& path, const std::string& content, mode_t mode = 0644) {
        std::filesystem::path full = home + "/" + path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        chmod(full.c_str(), mode);
    }

    void folder(const std::string& path) { std::filesystem::create_directories(home + "/" + path); }

    std::string content(const std::string& path) const {
        std::ifstream in(path[0] == '/' ? path : home + "/" + path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    bool exists(const std::string& path) const {
        struct stat st;
        return lstat((path[0] == '/' ? path : home + "/" + path).c_str(), &st) == 0;
    }

    std::string cwd() const {
        char buf[4096];
        return getcwd(buf, sizeof buf) != nullptr ? buf : "";
    }

    std::string home;
};
