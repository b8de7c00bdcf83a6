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

namespace {

namespace fs = std::filesystem;

const ULONG kWatch = 42;
std::vector<ULONG> told;  // the ids of the WM_FILECHANGED the window got

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_FILECHANGED) {
        told.push_back(LONGFROMMP(mp1));
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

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

class FileWatchTest : public ovtest::HomeTest {
  protected:
    static void SetUpTestSuite() {
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "WatchTestClient", clientProc, 0, 0);
    }

    void SetUp() override {
        HomeTest::SetUp();
        told.clear();
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, 1, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
        client = WinWindowFromID(frame, FID_CLIENT);
        file = below("lists/people.ov");
        put("lists/people.ov", "first");
    }

    void TearDown() override {
        WinStopFileWatch(client, kWatch);
        WinDestroyWindow(frame);
        os2RunLoopFor(0);
        HomeTest::TearDown();
    }

    // Does the change and counts what the window is told. The watch tells a
    // change at the latest a second after it: when something is expected,
    // the count waits for the first message and a second and a half more;
    // when nothing is, two and a half seconds.
    std::size_t toldAfter(const std::function<void()>& change, bool expected = true) {
        told.clear();
        change();
        if (expected) os2RunLoopUntil([] { return !told.empty(); }, 20000);
        os2RunLoopFor(expected ? 1500 : 2500);
        for (ULONG id : told)
            EXPECT_EQ(id, kWatch);
        return told.size();
    }

    HWND frame = NULLHANDLE, client = NULLHANDLE;
    std::string file;
};

TEST_F(FileWatchTest, EveryChangeOfTheFileIsToldOnceAndNothingElseIs) {
    ASSERT_TRUE(WinStartFileWatch(client, kWatch, file.c_str()));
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
        EXPECT_EQ(toldAfter(c.change, c.expected > 0), c.expected);
    }

    // Once stopped, nothing more.
    ASSERT_TRUE(WinStopFileWatch(client, kWatch));
    EXPECT_FALSE(WinStopFileWatch(client, kWatch));
    EXPECT_EQ(toldAfter([&] { replace(file, "unwatched"); }, false), 0u);
}

TEST_F(FileWatchTest, ALinkIsFollowedToItsFileAndToWhereItPointsNext) {
    put("elsewhere/a.ov", "a");
    put("elsewhere/b.ov", "b");
    fs::remove(file);
    fs::create_symlink(below("elsewhere/a.ov"), file);
    ASSERT_TRUE(WinStartFileWatch(client, kWatch, file.c_str()));

    EXPECT_EQ(toldAfter([&] { replace(below("elsewhere/a.ov"), "a2"); }), 1u) << "the file it points to";
    EXPECT_EQ(toldAfter([&] {
                  fs::remove(file);
                  fs::create_symlink(below("elsewhere/b.ov"), file);
              }),
              1u)
        << "the link itself";
    EXPECT_EQ(toldAfter([&] { replace(below("elsewhere/b.ov"), "b2"); }), 1u) << "the file it points to now";
    EXPECT_EQ(toldAfter([&] { replace(below("elsewhere/a.ov"), "a3"); }, false), 0u) << "the file it pointed to before";
}

TEST_F(FileWatchTest, AFileWhoseFolderIsMadeLaterIsWatchedAllTheSame) {
    const std::string later = below("not-yet/people.ov");
    ASSERT_TRUE(WinStartFileWatch(client, kWatch, later.c_str()));
    EXPECT_EQ(toldAfter([&] { put("not-yet/people.ov", "made"); }), 1u);
    EXPECT_EQ(toldAfter([&] { replace(later, "replaced"); }), 1u);
}

TEST_F(FileWatchTest, OnlyALiveWindowCanWatch) {
    EXPECT_FALSE(WinStartFileWatch(NULLHANDLE, kWatch, file.c_str()));
    EXPECT_FALSE(WinStartFileWatch(12345, kWatch, file.c_str()));
    EXPECT_FALSE(WinStartFileWatch(client, kWatch, nullptr));
}

}  // namespace
