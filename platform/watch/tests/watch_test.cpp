// WinStartFileWatch on real files: every way a file can come to read
// differently tells the window once, whatever else happens in its folder
// tells it nothing, a symbolic link is followed to its file and to where it
// points next, and a file whose folder does not exist yet is watched all
// the same.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os2pmtest.h"
#include "os2watch.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_pm.h"

namespace {

namespace fs = std::filesystem;

const ULONG watchId = 42;
// A safe writer's replacement: a new file beside it, renamed over it.
void replace(const std::string& path, const std::string& bytes) {
    ovtest::writeFile(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

// A plain writer's: the file opened, truncated and written in place.
void overwrite(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class FileWatchTest : public ovtest::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        client = loadRecordingClient(1);
        file = below("lists/people.ov");
        put("lists/people.ov", "first");
    }

    void TearDown() override {
        WinStopFileWatch(client, watchId);
        WindowTest::TearDown();
    }

    // Does the change and gives what the window is told. The watch tells a
    // change at the latest a second after it: when something is expected,
    // the wait is for the first message and a second and a half more; when
    // nothing is, two and a half seconds.
    const ovtest::MessageLog& toldAfter(const std::function<void()>& change, bool expected = true) {
        clientLog.clear();
        change();
        if (expected) os2RunLoopUntil([] { return clientLog.got(WM_FILECHANGED); }, 20000);
        os2RunLoopFor(expected ? 1500 : 2500);
        return clientLog;
    }

    // The window told once that its file changed.
    std::vector<ovtest::Expected> once() const { return {{WM_FILECHANGED, MPFROMLONG(watchId), MPVOID, client}}; }

    HWND client = NULLHANDLE;  // records what it is told (clientLog)
    std::string file;
};

TEST_F(FileWatchTest, EveryChangeOfTheFileIsToldOnceAndNothingElseIs) {
    ASSERT_TRUE(WinStartFileWatch(client, watchId, file.c_str()));
    struct Case {
        const char* what;
        std::function<void()> change;
        std::size_t expected;
    } cases[] = {
        {"replaced by a rename", [&] { replace(file, "second"); }, 1},
        {"written in place", [&] { overwrite(file, "third"); }, 1},
        {"written in many steps",
         [&] {
             for (int i = 0; i < 5; ++i)
                 overwrite(file, "step " + std::to_string(i));
         },
         1},
        {"made unreadable", [&] { fs::permissions(file, fs::perms::none); }, 1},
        {"made readable again", [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }, 1},
        {"removed", [&] { fs::remove(file); }, 1},
        {"made again", [&] { ovtest::writeFile(file, "back"); }, 1},
        {"renamed away", [&] { fs::rename(file, file + ".old"); }, 1},
        {"another file of its folder written, replaced and removed",
         [&] {
             ovtest::writeFile(file + ".old", "other");
             replace(below("lists/other.ov"), "x");
             fs::remove(below("lists/other.ov"));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_SEQUENCE(toldAfter(c.change, c.expected > 0), c.expected ? once() : std::vector<ovtest::Expected>{});
    }

    // Once stopped, nothing more.
    ASSERT_TRUE(WinStopFileWatch(client, watchId));
    EXPECT_FALSE(WinStopFileWatch(client, watchId));
    EXPECT_SEQUENCE(toldAfter([&] { replace(file, "unwatched"); }, false), {});
}

TEST_F(FileWatchTest, ALinkIsFollowedToItsFileAndToWhereItPointsNext) {
    put("elsewhere/a.ov", "a");
    put("elsewhere/b.ov", "b");
    fs::remove(file);
    fs::create_symlink(below("elsewhere/a.ov"), file);
    ASSERT_TRUE(WinStartFileWatch(client, watchId, file.c_str()));

    EXPECT_SEQUENCE(toldAfter([&] { replace(below("elsewhere/a.ov"), "a2"); }), once()) << "the file it points to";
    EXPECT_SEQUENCE(toldAfter([&] {
                        fs::remove(file);
                        fs::create_symlink(below("elsewhere/b.ov"), file);
                    }),
                    once())
        << "the link itself";
    EXPECT_SEQUENCE(toldAfter([&] { replace(below("elsewhere/b.ov"), "b2"); }), once()) << "the file it points to now";
    EXPECT_SEQUENCE(toldAfter([&] { replace(below("elsewhere/a.ov"), "a3"); }, false), {})
        << "the file it pointed to before";
}

TEST_F(FileWatchTest, AFileWhoseFolderIsMadeLaterIsWatchedAllTheSame) {
    const std::string later = below("not-yet/people.ov");
    ASSERT_TRUE(WinStartFileWatch(client, watchId, later.c_str()));
    EXPECT_SEQUENCE(toldAfter([&] { put("not-yet/people.ov", "made"); }), once());
    EXPECT_SEQUENCE(toldAfter([&] { replace(later, "replaced"); }), once());
}

TEST_F(FileWatchTest, OnlyALiveWindowCanWatch) {
    EXPECT_FALSE(WinStartFileWatch(NULLHANDLE, watchId, file.c_str()));
    EXPECT_FALSE(WinStartFileWatch(12345, watchId, file.c_str()));
    EXPECT_FALSE(WinStartFileWatch(client, watchId, nullptr));
}

}  // namespace
