// Runs the in-process tests of OVNotify headless: Qt's offscreen platform,
// SDL's dummy audio, and a private runtime folder. Each test makes its own
// temporary home (NotifierTest).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os2win.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static std::string runtime = "/tmp/ovnotify-runtime-XXXXXX";
    if (mkdtemp(runtime.data())) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // The application exists before the first test: the tests' own timers
    // need it before the program's entry point runs. Listing the tests needs
    // none (and so leaves no font library allocations behind at build time).
    if (!testing::GTEST_FLAG(list_tests) && !WinInitialize(0)) return 2;
    int rc = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return rc;
}
