// A temporary home and config folder per test, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Each test gets a fresh folder under the system temp directory, with HOME and XDG_CONFIG_HOME
// pointed into it, so the profile code reads and writes only there.
class TempHomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "profile-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and creates the folder; a null result stops SetUp
        // before any environment variable is changed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        config = home + "/config";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        folder = config + "/os2";
        // Neither config nor folder is created here; a test that needs the file writes it with
        // writeFile, which creates the missing folders.
        path = folder + "/OS2.INI";
    }

    void TearDown() override { std::filesystem::remove_all(home); }

    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        // Reads the whole file as bytes; a missing file gives an empty string, because the failed
        // stream yields nothing.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeFile(const std::string& name, const std::string& text) {
        // Parent folders come first, so a file can go into config/os2 although SetUp did not
        // create it.
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::string home, config, folder, path;
};
