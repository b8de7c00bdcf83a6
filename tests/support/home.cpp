// Temporary homes for tests and benchmarks.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "os2dostest.h"
#include "ovtest.h"

namespace ovtest {

namespace fs = std::filesystem;

namespace {

// Where temporary homes are made: inside the test program's own folder (set
// by the shared main), else in TMPDIR or /tmp.
std::string tempParent() {
    if (const char* program = std::getenv(programRootVariable); program != nullptr && program[0] == '/') return program;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/') return tmp;
    return "/tmp";
}

std::string workingFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
}

}  // namespace

TempHome::TempHome(const std::string& name) {
    std::string pattern = tempParent() + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder " + pattern);
    root_ = pattern;
    home_ = root_ + "/home";
    config_ = root_ + "/config";
    data_ = root_ + "/data";
    runtime_ = root_ + "/run";
    fs::create_directories(home_);
    fs::create_directories(data_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);

    auto save = [this](const char* variable) {
        const char* old = std::getenv(variable);
        saved_.emplace_back(variable, old != nullptr ? std::make_unique<std::string>(old) : nullptr);
    };
    // The variables a program finds its folders and session by. Helper
    // programs (gio, update-mime-database) stay away from the real
    // session's services; the desktop folder is the home's own. Dates and
    // times follow the C locale's formats, whatever the user's, since the
    // profile answers "PM_National" from the locale; LANG stays, for the
    // character set, and comes back as it was, as the locale folder does.
    const std::pair<const char*, std::string> set[] = {{"HOME", home_},
                                                       {"XDG_CONFIG_HOME", config_},
                                                       {"XDG_DATA_HOME", data_},
                                                       {"XDG_RUNTIME_DIR", runtime_},
                                                       {"LC_TIME", "C"}};
    const char* cleared[] = {"XDG_DESKTOP_DIR", "DBUS_SESSION_BUS_ADDRESS", "OS2CURDIR", "LC_ALL", "LOCPATH"};
    for (const auto& [variable, value] : set) {
        save(variable);
        setenv(variable, value.c_str(), 1);
    }
    for (const char* variable : cleared) {
        save(variable);
        unsetenv(variable);
    }
    save("LANG");
    savedFolder_ = workingFolder();
    startIn(home_);
}

TempHome::~TempHome() {
    if (chdir(savedFolder_.c_str()) != 0 && chdir("/") != 0) std::perror("leaving the temporary home");
    for (const auto& [variable, value] : saved_) {
        if (value)
            setenv(variable.c_str(), value->c_str(), 1);
        else
            unsetenv(variable.c_str());
    }
    os2ResetDriveState();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void startIn(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) throw std::runtime_error("cannot move to " + folder);
    unsetenv("OS2CURDIR");
    os2ResetDriveState();
}

void useTestLocales() {
    setenv("LOCPATH", OVTEST_LOCALE_DIR, 1);
}

void HomeTest::SetUp() {
    temp_ = std::make_unique<TempHome>("test");
    root = temp_->root();
    home = temp_->home();
    config = temp_->config();
    data = temp_->data();
    runtime = temp_->runtime();
    profileFolder = config + "/os2";
    profile = profileFolder + "/OS2.INI";
}

void HomeTest::TearDown() {
    temp_.reset();
}

std::string HomeTest::below(const std::string& path) const {
    return !path.empty() && path[0] == '/' ? path : home + "/" + path;
}

void HomeTest::put(const std::string& path, const std::string& bytes, mode_t mode) const {
    writeFile(below(path), bytes, mode);
}

void HomeTest::folder(const std::string& path) const {
    fs::create_directories(below(path));
}

std::string HomeTest::content(const std::string& path) const {
    return readFile(below(path));
}

bool HomeTest::exists(const std::string& path) const {
    struct stat st;
    return lstat(below(path).c_str(), &st) == 0;
}

}  // namespace ovtest
