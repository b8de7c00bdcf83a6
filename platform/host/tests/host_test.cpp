// Tests of the host unit: the home and XDG folders, replacing files (links,
// permissions, failures, stale temporaries, locked changes), streams that
// commit on fclose, and opens that never wait on a FIFO.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "os2host.h"
#include "ovtest.h"

namespace {

using os2host::Links;
using os2host::ReplaceOptions;

class HostTest : public ovtest::HomeTest {
  protected:
    // The names in the home folder that are not the ones given.
    std::vector<std::string> othersThan(const std::vector<std::string>& names) {
        std::vector<std::string> others;
        for (const std::string& name : ovtest::listFolder(home)) {
            if (std::find(names.begin(), names.end(), name) == names.end()) others.push_back(name);
        }
        return others;
    }

    bool isLink(const std::string& path) {
        struct stat st {};
        return ::lstat(below(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    mode_t modeOf(const std::string& path) {
        struct stat st {};
        ::lstat(below(path).c_str(), &st);
        return st.st_mode & 07777;
    }

    void setAge(const std::string& path, time_t seconds) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, below(path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    bool replace(const std::string& path, const std::string& content, ReplaceOptions options = {},
                 std::string* error = nullptr) {
        std::string problem;
        bool ok = os2host::replaceFile(below(path), content, options, &problem);
        if (error != nullptr) *error = problem;
        return ok;
    }
};

TEST_F(HostTest, HomeAndXdgFoldersComeFromTheEnvironmentOneWay) {
    EXPECT_EQ(os2host::homeFolder(), home);
    EXPECT_EQ(os2host::configHome(), config);
    EXPECT_EQ(os2host::dataHome(), data);

    // A relative XDG folder is ignored; trailing and doubled slashes go.
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    ::setenv("XDG_DATA_HOME", (data + "//x/").c_str(), 1);
    EXPECT_EQ(os2host::configHome(), home + "/.config");
    EXPECT_EQ(os2host::dataHome(), data + "/x");

    // A home that is unset or relative is no home at all, and nothing is
    // found below it.
    for (const char* value : {"", "relative/home"}) {
        ::setenv("HOME", value, 1);
        EXPECT_EQ(os2host::homeFolder(), "") << value;
        EXPECT_EQ(os2host::configHome(), "") << value;
        EXPECT_EQ(os2host::desktopFolder(), "") << value;
    }
    ::unsetenv("HOME");
    EXPECT_EQ(os2host::homeFolder(), "");
}

TEST_F(HostTest, TheDesktopFolderComesFromUserDirs) {
    EXPECT_EQ(os2host::desktopFolder(), home + "/Desktop");
    put(config + "/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreib\\\"tisch/\"\n");
    EXPECT_EQ(os2host::desktopFolder(), home + "/Schreib\"tisch");
    put(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    EXPECT_EQ(os2host::desktopFolder(), "/srv/desk");
}

TEST_F(HostTest, ALinkAtTheNameIsFollowedOrReplacedAsTheCallerSays) {
    put("victim.txt", "the victim's own words\n");
    ASSERT_EQ(::symlink("victim.txt", below("out.ics").c_str()), 0);

    // An output file replaces the link itself.
    ASSERT_TRUE(replace("out.ics", "BEGIN:VCALENDAR\n"));
    EXPECT_FALSE(isLink("out.ics"));
    EXPECT_EQ(content("out.ics"), "BEGIN:VCALENDAR\n");
    EXPECT_EQ(content("victim.txt"), "the victim's own words\n");

    // A file the user keeps follows its link, through a chain of links
    // too, and the links stay.
    put("data/db.ov", "old");
    ASSERT_EQ(::symlink("data/db.ov", below("first").c_str()), 0);
    ASSERT_EQ(::symlink("first", below("db.ov").c_str()), 0);
    ReplaceOptions follow;
    follow.links = Links::Follow;
    ASSERT_TRUE(replace("db.ov", "new", follow));
    EXPECT_TRUE(isLink("db.ov"));
    EXPECT_TRUE(isLink("first"));
    EXPECT_EQ(content("data/db.ov"), "new");

    // A link that points nowhere yet makes its file.
    ASSERT_EQ(::symlink("data/later.ov", below("later").c_str()), 0);
    ASSERT_TRUE(replace("later", "made", follow));
    EXPECT_TRUE(isLink("later"));
    EXPECT_EQ(content("data/later.ov"), "made");

    // A loop of links is an error, not a hang.
    ASSERT_EQ(::symlink("loop2", below("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", below("loop2").c_str()), 0);
    std::string error;
    EXPECT_FALSE(replace("loop1", "x", follow, &error));
    EXPECT_EQ(error, "cannot open: Too many levels of symbolic links");
    EXPECT_EQ(othersThan({"victim.txt", "out.ics", "data", "first", "db.ov", "later", "loop1", "loop2"}),
              std::vector<std::string>{});
}

TEST_F(HostTest, PermissionsAreKeptOrGivenAndReadOnlyFilesRefused) {
    put("kept", "old", 0640);
    ASSERT_TRUE(replace("kept", "new"));
    EXPECT_EQ(modeOf("kept"), 0640u);

    ReplaceOptions given;
    given.newMode = 0755;
    given.keepMode = false;
    put("entry.desktop", "old", 0600);
    ASSERT_TRUE(replace("entry.desktop", "new", given));
    EXPECT_EQ(modeOf("entry.desktop"), 0755u);

    mode_t mask = ::umask(027);
    ASSERT_TRUE(replace("fresh", "new"));
    ::umask(mask);
    EXPECT_EQ(modeOf("fresh"), 0640u);

    // Read-only: refused (root too, who could write it), and unchanged.
    put("locked.ov", "old", 0444);
    ReplaceOptions careful;
    careful.refuseReadOnly = true;
    std::string error;
    EXPECT_FALSE(replace("locked.ov", "new", careful, &error));
    EXPECT_EQ(error, "the file is read-only");
    EXPECT_EQ(content("locked.ov"), "old");
    EXPECT_EQ(modeOf("locked.ov"), 0444u);
}

TEST_F(HostTest, CreateOnlyNeverReplacesAnything) {
    put("there", "old");
    ASSERT_EQ(::symlink("nowhere", below("dangling").c_str()), 0);
    ReplaceOptions create;
    create.createOnly = true;
    for (const char* name : {"there", "dangling"}) {
        std::string error;
        EXPECT_FALSE(replace(name, "new", create, &error)) << name;
        EXPECT_EQ(error, "the file already exists") << name;
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(content("there"), "old");
    EXPECT_FALSE(exists("nowhere"));
    ASSERT_TRUE(replace("new", "made", create));
    EXPECT_EQ(content("new"), "made");
}

TEST_F(HostTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    folder("folder");
    ASSERT_EQ(::mkfifo(below("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* says;
        int err;
    } cases[] = {{"folder", "not a regular file (a folder)", EISDIR}, {"fifo", "not a regular file (a FIFO)", EACCES}};
    for (const Case& c : cases) {
        for (Links links : {Links::Replace, Links::Follow}) {
            ReplaceOptions options;
            options.links = links;
            std::string error;
            EXPECT_FALSE(replace(c.name, "x", options, &error)) << c.name;
            EXPECT_EQ(error, c.says);
            EXPECT_EQ(errno, c.err) << c.name;
        }
        std::string error;
        errno = 0;
        EXPECT_EQ(os2host::openFile(below(c.name), "rb", &error), nullptr) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
        EXPECT_EQ(error, c.says);
    }
    // Devices too, in every mode.
    for (const char* mode : {"r", "a", "r+"}) {
        errno = 0;
        EXPECT_EQ(os2host::openFile("/dev/zero", mode), nullptr) << mode;
        EXPECT_EQ(errno, EACCES) << mode;
    }
}

TEST_F(HostTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    put("db.ov", "the old content");
    // Writes past a small file size limit fail (EFBIG) instead of ending
    // the process.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool written = replace("db.ov", std::string(5000, 'x'), {}, &error);
    std::FILE* stream = os2host::openFile(below("db.ov"), "w");
    bool streamOpened = stream != nullptr;
    if (stream != nullptr) {
        std::fwrite(std::string(5000, 'y').data(), 1, 5000, stream);
        EXPECT_EQ(std::fclose(stream), EOF);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_TRUE(streamOpened);
    EXPECT_EQ(content("db.ov"), "the old content");
    EXPECT_EQ(othersThan({"db.ov"}), std::vector<std::string>{});
}

TEST_F(HostTest, AStreamReplacesTheFileWhenItIsClosed) {
    put("Install.log", "the earlier log\n", 0600);
    put("victim.txt", "mine\n");
    ASSERT_EQ(::symlink("victim.txt", below("Saved.log").c_str()), 0);

    std::FILE* log = os2host::openFile(below("Install.log"), "w");
    ASSERT_NE(log, nullptr);
    std::fputs("line 1\n", log);
    std::fflush(log);
    EXPECT_EQ(content("Install.log"), "the earlier log\n") << "visible before the stream is closed";
    std::fputs("line 2\n", log);
    ASSERT_EQ(std::fclose(log), 0);
    EXPECT_EQ(content("Install.log"), "line 1\nline 2\n");
    EXPECT_EQ(modeOf("Install.log"), 0600u);

    // A link at the name is replaced, the file it pointed to untouched;
    // "w+" reads back what it wrote.
    std::FILE* saved = os2host::openFile(below("Saved.log"), "w+");
    ASSERT_NE(saved, nullptr);
    std::fputs("written", saved);
    std::rewind(saved);
    char back[16] = "";
    ASSERT_NE(std::fgets(back, sizeof back, saved), nullptr);
    EXPECT_STREQ(back, "written");
    ASSERT_EQ(std::fclose(saved), 0);
    EXPECT_FALSE(isLink("Saved.log"));
    EXPECT_EQ(content("Saved.log"), "written");
    EXPECT_EQ(content("victim.txt"), "mine\n");

    // Appending writes in place, but never through a link.
    std::FILE* append = os2host::openFile(below("Install.log"), "a");
    ASSERT_NE(append, nullptr);
    std::fputs("line 3\n", append);
    ASSERT_EQ(std::fclose(append), 0);
    EXPECT_EQ(content("Install.log"), "line 1\nline 2\nline 3\n");
    ASSERT_EQ(::symlink("victim.txt", below("link.cmd").c_str()), 0);
    errno = 0;
    EXPECT_EQ(os2host::openFile(below("link.cmd"), "ab"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(content("victim.txt"), "mine\n");
    EXPECT_EQ(othersThan({"Install.log", "victim.txt", "Saved.log", "link.cmd"}), std::vector<std::string>{});
}

TEST_F(HostTest, StaleTemporariesGoWithTheNextWriteInTheirFolder) {
    const time_t minute = 60, twoDays = 2 * 24 * 60 * 60;
    // Left by killed writers of this naming and of the earlier ones.
    put(".db.ov.ovtmp-aB3dE9", "a writer killed a minute ago");
    setAge(".db.ov.ovtmp-aB3dE9", minute);
    put(".Install.ovtmp-Zz09aa", std::string(10000, 'x'));
    setAge(".Install.ovtmp-Zz09aa", twoDays);
    put(".dcpy-Q1w2E3", "an old copy");
    setAge(".dcpy-Q1w2E3", twoDays);
    put(".db.ov.Xy12Ab", "an old write of db.ov");
    setAge(".db.ov.Xy12Ab", twoDays);
    // What stays: a writer at work (it holds its lock), a temporary just
    // made, the user's own files that look alike, an earlier naming too
    // young, and one of another file's name.
    put(".notes.ovtmp-busy01", "a writer at work");
    setAge(".notes.ovtmp-busy01", minute);
    int busy = ::open(below(".notes.ovtmp-busy01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    put(".x.ovtmp-young1", "just made");
    put(".dcpy-new001", "a copy of today");
    std::vector<std::string> kept = {".notes.ovtmp-busy01", ".x.ovtmp-young1", ".db.ov.ovtmp-toolongname",
                                     ".dcpy-new001",        ".other.Xy12Ab",   ".profile",
                                     "db.ov"};
    kept.push_back(".db.ov.backup");
    for (const char* name : {".db.ov.ovtmp-toolongname", ".other.Xy12Ab", ".profile", ".db.ov.backup"}) {
        put(name, "the user's");
        setAge(name, twoDays);
    }
    ASSERT_TRUE(replace("db.ov", "written"));
    EXPECT_EQ(othersThan(kept), std::vector<std::string>{});
    for (const std::string& name : kept)
        EXPECT_TRUE(exists(name)) << name;
    ::close(busy);

    // Removing a folder on demand takes the writer's temporary once it is
    // let go.
    EXPECT_EQ(os2host::removeStaleTemporaries(home), std::vector<std::string>{".notes.ovtmp-busy01"});
    EXPECT_FALSE(exists(".notes.ovtmp-busy01"));
}

TEST_F(HostTest, ALockedChangeWaitsForTheWriterBeforeAndReadsWhatItWrote) {
    put("db.ov", "0123456789tail");
    ASSERT_EQ(::link(below("db.ov").c_str(), below("other-name.ov").c_str()), 0);
    ReplaceOptions locked;
    locked.links = Links::Follow;
    locked.lock = true;

    os2host::FileReplacement first;
    std::string error;
    ASSERT_TRUE(first.open(below("db.ov"), locked, &error)) << error;
    EXPECT_EQ(first.oldLinks(), 2u);
    char head[4];
    ASSERT_EQ(first.readOld(head, 4, &error), 4);
    EXPECT_EQ(std::string(head, 4), "0123");

    std::atomic<bool> secondLocked{false};
    std::string secondRead;
    std::thread second([&] {
        os2host::FileReplacement replacement;
        std::string problem;
        if (!replacement.open(below("db.ov"), locked, &problem)) return;
        secondLocked = true;
        char bytes[64];
        long n = replacement.readOld(bytes, sizeof bytes, &problem);
        secondRead.assign(bytes, n > 0 ? static_cast<size_t>(n) : 0);
        replacement.write("B", 1, &problem);
        replacement.copyOld(1, &problem);
        replacement.commit(&problem);
    });
    // The second writer waits for the lock; the first puts its file in
    // place, and the second then works on that one.
    ASSERT_TRUE(first.write("AAAA", 4, &error));
    ASSERT_TRUE(first.copyOld(10, &error));
    EXPECT_FALSE(secondLocked);
    ASSERT_TRUE(first.commit(&error)) << error;
    second.join();
    EXPECT_TRUE(secondLocked);
    EXPECT_EQ(secondRead, "AAAAtail");
    EXPECT_EQ(content("db.ov"), "BAAAtail");
    EXPECT_EQ(content("other-name.ov"), "0123456789tail") << "another name keeps the old file";
}

}  // namespace
