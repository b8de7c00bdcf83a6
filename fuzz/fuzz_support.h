// What the fuzz targets share: a sandbox home on the shared test support
// (tests/support), the working folder of a run, and the failure of a check,
// reported and fatal. Files are written with ovtest::writeFile.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "ovtest.h"

namespace fuzz {

// Standard error as it was at start-up (taken before main): libFuzzer's
// -close_fd_mask hides the targets' own output, not the reports of failed
// checks.
inline const int reportFd = [] {
    const int fd = dup(2);
    return fd < 0 ? 2 : fd;
}();

// Reports a failed check and aborts, which libFuzzer records as a crash
// with the input that caused it.
[[noreturn]] inline void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void fail(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    dprintf(reportFd, "fuzz check failed: %s\n", text);
    std::abort();
}

// Fails the run, naming the file, line and condition, when it does not hold.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) ::fuzz::fail("%s:%d: %s", __FILE__, __LINE__, #condition); \
    } while (0)

// A temporary home (ovtest::TempHome) for the whole run: HOME and the XDG
// folders, and so drive C: and the user profile of the platform layer, are
// the sandbox's, never the user's. It lies in TMPDIR (or /tmp) and is removed
// when the process ends normally. The working folder stays where it was, so
// that the paths libFuzzer was given keep their meaning. Call once, from
// LLVMFuzzerInitialize; gives the home folder.
inline std::string makeSandboxHome(const char* name) {
    static std::unique_ptr<ovtest::TempHome> sandbox;
    const std::string before = std::filesystem::current_path().string();
    try {
        sandbox = std::make_unique<ovtest::TempHome>(std::string("fuzz-") + name);
    } catch (const std::exception& e) {
        fail("%s", e.what());
    }
    ovtest::startIn(before);
    // Should a check's report ever need a window (an assertion box), it is
    // drawn offscreen.
    setenv(ovtest::qtPlatformVariable, ovtest::headlessQtPlatform, 1);
    return sandbox->home();
}

// Runs in a folder, as a program started there does (ovtest::startIn: a
// fresh drive state), and then returns to the folder it was in.
class InFolder {
  public:
    explicit InFolder(const std::string& folder) {
        before = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (before < 0) fail("cannot keep the working folder");
        try {
            ovtest::startIn(folder);
        } catch (const std::exception& e) {
            fail("%s", e.what());
        }
    }
    ~InFolder() {
        if (fchdir(before) != 0) fail("cannot return to the folder the run started in");
        close(before);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    int before = -1;
};

// The input as bytes of a file.
inline std::string bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
