// What the fuzz targets share: a sandbox home, files written into it, and
// the failure of a check, reported and fatal.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

// A fresh folder under $TMPDIR (or /tmp) that HOME and the XDG folders point
// into: drive C: and the user profile of the platform layer are the
// sandbox's, never the user's. It is removed when the process ends
// normally. Call once, from LLVMFuzzerInitialize.
inline std::string makeSandboxHome(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/fuzz-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a sandbox folder %s", pattern.c_str());
    static std::string root;
    root = pattern;
    const std::string home = root + "/home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(root + "/run");
    chmod((root + "/run").c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    // Should a check's report ever need a window (an assertion box), it is
    // drawn offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("OS2CURDIR");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    return home;
}

// Runs in a folder and then returns to the folder it was in, so that the
// paths libFuzzer was given keep their meaning.
class InFolder {
  public:
    explicit InFolder(const std::string& folder) {
        before = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (before < 0 || chdir(folder.c_str()) != 0) fail("cannot enter %s", folder.c_str());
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

// Writes bytes to a host file, replacing it.
inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write %s", path.c_str());
}

}  // namespace fuzz
