// Runs the window-system tests headless on Qt's offscreen platform, with one
// anchor block and message queue for the whole run.

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "os2win.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string runtime =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/pmtest-runtime-XXXXXX";
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static std::string dir = runtime;
        if (mkdtemp(dir.data())) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hab || !hmq) return 2;
    int rc = RUN_ALL_TESTS();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}
