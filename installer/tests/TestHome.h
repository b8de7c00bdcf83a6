// A temporary home for one installer test: HOME, the XDG folders and the
// runtime folder under a fresh folder in /tmp, windows offscreen, no
// session bus.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// Makes the folder and points the environment at it; gives its path. The
// home folder is <root>/home.
inline std::string makeTestHome(const char* name) {
    namespace fs = std::filesystem;
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder for " << name;
        return {};
    }
    const std::string root = pattern;
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/run");
    fs::permissions(root + "/run", fs::perms::owner_all);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return root;
}
