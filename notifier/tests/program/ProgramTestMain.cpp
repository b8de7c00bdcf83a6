// Runs the in-process tests of OVNotify headless: Qt's offscreen platform,
// SDL's dummy audio, and a private runtime folder that also holds every
// test's temporary home (NotifierTest) and is removed at the end. A death
// test's child process, started again from this program, works in its
// parent's folder, which the parent removes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os2win.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string runtime;
    if (const char* parents = std::getenv("OVNOTIFY_TEST_RUNTIME")) {
        setenv("XDG_RUNTIME_DIR", parents, 1);
    } else {
        runtime = "/tmp/ovnotify-runtime-XXXXXX";
        if (!mkdtemp(runtime.data())) return 2;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("OVNOTIFY_TEST_RUNTIME", runtime.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // The application exists before the first test: the tests' own timers
    // need it before the program's entry point runs. Listing the tests needs
    // none (and so leaves no font library allocations behind at build time).
    int rc = 2;
    if (testing::GTEST_FLAG(list_tests) || WinInitialize(0)) rc = RUN_ALL_TESTS();
    std::error_code ignored;
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    return rc;
}
