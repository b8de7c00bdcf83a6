// Files, drives and OS/2 names of the control-program services.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "os2dos.h"
#include "os2dostest.h"
#include "os2prf.h"
#include "ovtest.h"

namespace {

std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

// A program folder as the installer leaves it, and a drive D: mapped in the
// profile.
class DosFiles : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        put("Orvendel/Install", "#!/bin/sh\n", 0755);
        put("Orvendel/Readme.TXT", "readme\r\n");
        put("Orvendel/notes", "not a program\n");
        folder("Orvendel/doc");
        put("Orvendel/full/file", "x");
        folder("Orvendel/empty");
        folder("ddrive/sub");
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "D", (home + "/ddrive").c_str()));
    }

    std::string currentDir(ULONG drive = 0) {
        BYTE buf[512];
        ULONG size = sizeof buf;
        EXPECT_EQ(DosQueryCurrentDir(drive, buf, &size), NO_ERROR);
        return reinterpret_cast<char*>(buf);
    }

    ULONG currentDisk() {
        ULONG disk = 0;
        ULONG map = 0;
        EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
        return disk;
    }
};

TEST_F(DosFiles, NamesMapToHostPaths) {
    ASSERT_EQ(DosSetCurrentDir("C:\\orvendel"), NO_ERROR);
    struct Case {
        const char* name;
        std::string host;
    };
    const std::string o = home + "/Orvendel";
    const Case cases[] = {
        {"C:\\Orvendel\\Readme.txt", o + "/Readme.TXT"},  // case of an existing name
        {"c:/ORVENDEL/readme.txt", o + "/Readme.TXT"},    // slash, lower-case drive
        {"C:\\Orvendel/doc\\", o + "/doc"},               // mixed and trailing separators
        {"Readme.txt", o + "/Readme.TXT"},                // relative to C:'s current folder
        {"C:readme.txt", o + "/Readme.TXT"},              // drive-relative
        {"C:", o},
        {"\\", home},
        {"doc\\New File.txt", o + "/doc/New File.txt"},  // a new name stays as given
        {"NewDir\\Sub\\f.txt", o + "/NewDir/Sub/f.txt"},
        {"\\Orvendel\\INSTALL.EXE", o + "/Install"},  // ".exe" finds the host program
        {"Install.exe", o + "/Install"},
        {"notes.exe", o + "/notes.exe"},  // but not a file that is no program
        {".\\doc\\..\\Readme.txt", o + "/Readme.TXT"},
        {"..\\..\\..\\x", home + "/x"},     // ".." stops at the drive's root
        {"D:\\SUB", home + "/ddrive/sub"},  // mapped in the profile
        {"D:file", home + "/ddrive/file"},
        {"Z:\\TMP", "/tmp"},
        {"Z:\\", "/"},
        {"E:\\x", ""},  // not mapped
        // A Linux absolute path whose first folder is in the host's root and
        // not in the current drive's root is a name on Z:.
        {"/usr/bin", "/usr/bin"},
        {"/USR/BIN", "/usr/bin"},
        {"/Orvendel/Readme.txt", o + "/Readme.TXT"},  // the drive's own folder wins
        {"/no-such-top/x", home + "/no-such-top/x"},  // in neither root: the drive's
        {"\\usr\\bin", home + "/usr/bin"},            // an OS/2 name with backslashes stays on the drive
    };
    for (const auto& c : cases)
        EXPECT_EQ(os2HostPath(c.name), c.host) << c.name;
    EXPECT_EQ(currentDir(), "Orvendel");
}

TEST_F(DosFiles, FullNamesAsTheOtherCallsResolveThem) {
    ASSERT_EQ(DosSetCurrentDir("C:\\orvendel"), NO_ERROR);
    const struct {
        const char* name;
        const char* full;
    } cases[] = {
        {"C:\\Orvendel\\", "C:\\Orvendel"},
        {"c:/orvendel/doc", "C:\\Orvendel\\doc"},  // existing names in their host spelling
        {"My Apps\\New Suite\\", "C:\\Orvendel\\My Apps\\New Suite"},
        {"C:Suite", "C:\\Orvendel\\Suite"},
        {"\\Orvendel", "C:\\Orvendel"},
        {"C:\\", "C:\\"},
        {"..\\..", "C:\\"},
        {"D:sub", "D:\\sub"},
        {"/usr/bin", "Z:\\usr\\bin"},
        {"Install.exe", "C:\\Orvendel\\Install.exe"},  // a name, not the program it may find
    };
    for (const auto& c : cases) {
        char full[260] = "";
        EXPECT_EQ(DosQueryPathInfo(c.name, FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR) << c.name;
        EXPECT_STREQ(full, c.full) << c.name;
    }
    char small[12];
    EXPECT_EQ(DosQueryPathInfo("C:\\Orvendel", FIL_QUERYFULLNAME, small, sizeof small), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("C:\\Orvendel\\doc", FIL_QUERYFULLNAME, small, sizeof small), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo("E:\\x", FIL_QUERYFULLNAME, small, sizeof small), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryPathInfo("C:\\x", 2, small, sizeof small), ERROR_INVALID_LEVEL);
}

// OS/2 names of host files, through the drive whose folder holds them most
// closely, and the program's own file by its OS/2 name, which leads back to
// it.
TEST_F(DosFiles, Os2NamesOfHostFilesAndOfTheProgram) {
    EXPECT_EQ(os2NameOfHostPath(home + "/My Folder/db.ov"), "C:\\My Folder\\db.ov");
    EXPECT_EQ(os2NameOfHostPath("/usr/share/sounds"), "Z:\\usr\\share\\sounds");
    char name[1024];
    ASSERT_EQ(DosQueryModuleName(NULLHANDLE, sizeof name, name), NO_ERROR);
    EXPECT_EQ(os2HostPath(name), std::filesystem::read_symlink("/proc/self/exe").string());
    char small[4];
    EXPECT_EQ(DosQueryModuleName(NULLHANDLE, sizeof small, small), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryModuleName(42, sizeof name, name), ERROR_INVALID_HANDLE);
}

// The status of a file or folder: what it is, its size, its attributes and
// its time of last write, found as DosCopy finds its target.
TEST_F(DosFiles, StatusOfFilesAndFolders) {
    put("Orvendel/.hidden", "12345");
    put("Orvendel/locked", "x");
    chmod((home + "/Orvendel/locked").c_str(), 0444);
    ASSERT_EQ(mkfifo((home + "/Orvendel/pipe").c_str(), 0600), 0);
    // 21 May 2026, 13:45:31 local time.
    struct tm when {};
    when.tm_year = 126;
    when.tm_mon = 4;
    when.tm_mday = 21;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    when.tm_isdst = -1;
    const struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (home + "/Orvendel/notes").c_str(), times, 0), 0);

    const struct {
        const char* name;
        APIRET rc;
        ULONG size;
        ULONG attributes;
    } cases[] = {
        {"C:\\Orvendel\\NOTES", NO_ERROR, 14, FILE_NORMAL},
        {"C:\\Orvendel\\.hidden", NO_ERROR, 5, FILE_HIDDEN},
        {"C:\\Orvendel\\locked", NO_ERROR, 1, FILE_READONLY},
        {"C:\\Orvendel\\doc", NO_ERROR, 0, FILE_DIRECTORY},
        {"C:\\Orvendel\\pipe", NO_ERROR, 0, FILE_SYSTEM},
        {"C:\\", NO_ERROR, 0, FILE_DIRECTORY},
        // A name, not the program "Install" it may find.
        {"C:\\Orvendel\\Install.exe", ERROR_FILE_NOT_FOUND, 0, 0},
        {"C:\\Orvendel\\none\\x", ERROR_PATH_NOT_FOUND, 0, 0},
        {"E:\\x", ERROR_INVALID_DRIVE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILESTATUS3 status;
        std::memset(&status, 0xAA, sizeof status);
        ASSERT_EQ(DosQueryPathInfo(c.name, FIL_STANDARD, &status, sizeof status), c.rc);
        if (c.rc != NO_ERROR) continue;
        EXPECT_EQ(status.cbFile, c.size);
        EXPECT_EQ(status.attrFile, c.attributes);
    }
    FILESTATUS3 status;
    ASSERT_EQ(DosQueryPathInfo("C:\\Orvendel\\notes", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.fdateLastWrite.year + 1980, 2026);
    EXPECT_EQ(status.fdateLastWrite.month, 5);
    EXPECT_EQ(status.fdateLastWrite.day, 21);
    EXPECT_EQ(status.ftimeLastWrite.hours, 13);
    EXPECT_EQ(status.ftimeLastWrite.minutes, 45);
    EXPECT_EQ(status.ftimeLastWrite.twosecs, 15);
    EXPECT_EQ(DosQueryPathInfo("C:\\Orvendel\\notes", FIL_STANDARD, &status, sizeof status - 1), ERROR_BUFFER_OVERFLOW);
}

// The folders no program takes for its own: the home folder and the root
// folder, however they are named, and the current folder.
TEST_F(DosFiles, FolderRoles) {
    std::filesystem::create_directory_symlink(home, home + "/Orvendel/back-home");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "H", home.c_str()));
    ASSERT_EQ(DosSetCurrentDir("C:\\Orvendel\\doc"), NO_ERROR);
    const struct {
        const char* name;
        ULONG role;
    } cases[] = {
        {"C:\\", OS2_FOLDER_HOME},
        {"c:\\orvendel\\..", OS2_FOLDER_HOME},
        {"H:\\", OS2_FOLDER_HOME},
        {"C:\\Orvendel\\back-home", OS2_FOLDER_HOME},
        {"Z:\\", OS2_FOLDER_ROOT},
        {"C:\\ORVENDEL\\DOC", OS2_FOLDER_CURRENT},
        {".", OS2_FOLDER_CURRENT},
        {"C:", OS2_FOLDER_CURRENT},  // the current folder of drive C:
        {"C:\\Orvendel", OS2_FOLDER_OTHER},
        {"C:\\Orvendel\\notes", OS2_FOLDER_OTHER},
        {"C:\\Orvendel\\none", OS2_FOLDER_OTHER},
        {"Q:\\", OS2_FOLDER_OTHER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os2QueryFolderRole(c.name), c.role) << c.name;
}

// Only the home folder and folders inside it are the user's place for files
// of their own; the host's root is not, whoever runs the program.
TEST_F(DosFiles, TheUsersOwnDriveRoots) {
    std::filesystem::create_directories(home + "-outside");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OS2Drives", "E", (home + "-outside").c_str()));
    EXPECT_TRUE(os2UserOwnsDriveRoot(3));
    EXPECT_TRUE(os2UserOwnsDriveRoot(4));   // D: inside home
    EXPECT_FALSE(os2UserOwnsDriveRoot(5));  // E: beside it
    EXPECT_FALSE(os2UserOwnsDriveRoot(26));
    EXPECT_FALSE(os2UserOwnsDriveRoot(17));  // Q: is not mapped
    EXPECT_TRUE(os2UserOwnsDriveRoot(0));
    ASSERT_EQ(DosSetDefaultDisk(26), NO_ERROR);
    EXPECT_FALSE(os2UserOwnsDriveRoot(0));
    std::filesystem::remove(home + "-outside");
}

TEST_F(DosFiles, CurrentDriveAndFolderAtStart) {
    struct Case {
        std::string cwd;
        const char* inherited;
        ULONG disk;
        std::string dir;
    };
    const Case cases[] = {
        {home, nullptr, 3, ""},
        {home + "/Orvendel/doc", nullptr, 3, "Orvendel\\doc"},
        {"/tmp", nullptr, 26, "tmp"},
        {"/", nullptr, 26, ""},
        {home + "/ddrive/sub", "D:\\Sub", 4, "sub"},          // handed on by the session's starter
        {home + "/ddrive/sub", "D:\\doc", 3, "ddrive\\sub"},  // names another folder: ignored
        {home + "/Orvendel", "Q:\\Orvendel", 3, "Orvendel"},  // an unmapped drive: ignored
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chdir(c.cwd.c_str()), 0) << c.cwd;
        if (c.inherited != nullptr) {
            setenv("OS2CURDIR", c.inherited, 1);
        } else {
            unsetenv("OS2CURDIR");
        }
        os2ResetDriveState();
        EXPECT_EQ(currentDisk(), c.disk) << c.cwd;
        EXPECT_EQ(currentDir(), c.dir) << c.cwd;
    }
}

TEST_F(DosFiles, EachDriveKeepsItsFolderAndTheHostFollows) {
    ASSERT_EQ(DosSetCurrentDir("\\Orvendel\\DOC"), NO_ERROR);
    EXPECT_EQ(cwd(), home + "/Orvendel/doc");
    EXPECT_EQ(os2CurrentDirName(), "C:\\Orvendel\\doc");

    // Setting another drive's folder leaves the host where it is.
    ASSERT_EQ(DosSetCurrentDir("D:\\sub"), NO_ERROR);
    EXPECT_EQ(cwd(), home + "/Orvendel/doc");
    EXPECT_EQ(currentDir(4), "sub");

    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(currentDisk(), 4u);
    EXPECT_EQ(cwd(), home + "/ddrive/sub");
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
    EXPECT_EQ(cwd(), home + "/ddrive");

    // Back on C:, as the notifier restores it after starting a program.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    EXPECT_EQ(cwd(), home + "/Orvendel/doc");
    ASSERT_EQ(DosSetCurrentDir(("\\" + currentDir()).c_str()), NO_ERROR);
    EXPECT_EQ(cwd(), home + "/Orvendel/doc");

    // A drive whose folder has gone starts over at its root.
    ASSERT_EQ(DosSetCurrentDir("D:\\sub"), NO_ERROR);
    std::filesystem::remove(home + "/ddrive/sub");
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(cwd(), home + "/ddrive");
    EXPECT_EQ(currentDir(), "");
}

TEST_F(DosFiles, DriveAndFolderErrors) {
    EXPECT_EQ(DosSetDefaultDisk(5), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(27), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetCurrentDir("nowhere"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir("Orvendel\\Readme.txt"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir("E:\\"), ERROR_INVALID_DRIVE);
    EXPECT_EQ(currentDisk(), 3u);
    EXPECT_EQ(cwd(), home);

    ULONG map = 0;
    ULONG disk = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    EXPECT_EQ(map, (1u << 2) | (1u << 3) | (1u << 25));  // C:, D:, Z:

    ASSERT_EQ(DosSetCurrentDir("Orvendel\\doc"), NO_ERROR);
    BYTE small[5];
    ULONG size = sizeof small;
    EXPECT_EQ(DosQueryCurrentDir(0, small, &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, 13u);  // "Orvendel\doc" and its terminator
    EXPECT_EQ(DosQueryCurrentDir(5, small, &size), ERROR_INVALID_DRIVE);
}

TEST_F(DosFiles, ErrorCodesPerCallAndSituation) {
    put("Orvendel/other", "x");
    struct Case {
        const char* what;
        std::function<APIRET()> call;
        APIRET rc;
    };
    const Case cases[] = {
        {"make a folder", [] { return DosCreateDir("C:\\Orvendel\\new", nullptr); }, NO_ERROR},
        {"make it again", [] { return DosCreateDir("C:\\Orvendel\\new", nullptr); }, ERROR_ACCESS_DENIED},
        {"make one in another case", [] { return DosCreateDir("C:\\ORVENDEL\\DOC", nullptr); }, ERROR_ACCESS_DENIED},
        {"make over a file", [] { return DosCreateDir("Orvendel\\notes", nullptr); }, ERROR_ACCESS_DENIED},
        {"make below a missing one", [] { return DosCreateDir("C:\\none\\new", nullptr); }, ERROR_PATH_NOT_FOUND},
        {"make on an unmapped drive", [] { return DosCreateDir("E:\\new", nullptr); }, ERROR_INVALID_DRIVE},
        {"make the root", [] { return DosCreateDir("C:\\", nullptr); }, ERROR_ACCESS_DENIED},

        {"delete a file", [] { return DosDelete("c:\\orvendel\\NOTES"); }, NO_ERROR},
        {"delete it again", [] { return DosDelete("C:\\Orvendel\\notes"); }, ERROR_FILE_NOT_FOUND},
        {"delete in a missing folder", [] { return DosDelete("C:\\none\\x"); }, ERROR_PATH_NOT_FOUND},
        {"delete below a file", [] { return DosDelete("C:\\Orvendel\\other\\x"); }, ERROR_PATH_NOT_FOUND},
        {"delete a folder", [] { return DosDelete("C:\\Orvendel\\doc"); }, ERROR_ACCESS_DENIED},
        {"delete X.exe, finding X", [] { return DosDelete("C:\\Orvendel\\Install.exe"); }, NO_ERROR},

        {"remove a folder", [] { return DosDeleteDir("C:\\Orvendel\\EMPTY"); }, NO_ERROR},
        {"remove it again", [] { return DosDeleteDir("C:\\Orvendel\\empty"); }, ERROR_PATH_NOT_FOUND},
        {"remove in a missing folder", [] { return DosDeleteDir("C:\\none\\x"); }, ERROR_PATH_NOT_FOUND},
        {"remove a full one", [] { return DosDeleteDir("C:\\Orvendel\\full"); }, ERROR_DIR_NOT_EMPTY},
        {"remove a file", [] { return DosDeleteDir("C:\\Orvendel\\other"); }, ERROR_PATH_NOT_FOUND},
        {"remove the root", [] { return DosDeleteDir("C:\\"); }, ERROR_ACCESS_DENIED},

        {"copy a file", [] { return DosCopy("Orvendel\\Readme.txt", "Orvendel\\doc\\Readme.txt", 0); }, NO_ERROR},
        {"copy onto an existing one", [] { return DosCopy("Orvendel\\other", "Orvendel\\doc\\readme.TXT", 0); },
         ERROR_ACCESS_DENIED},
        {"copy a missing one", [] { return DosCopy("Orvendel\\none", "Orvendel\\x", 1); }, ERROR_FILE_NOT_FOUND},
        {"copy from a missing folder", [] { return DosCopy("none\\x", "Orvendel\\x", 1); }, ERROR_PATH_NOT_FOUND},
        {"copy into a missing folder", [] { return DosCopy("Orvendel\\other", "none\\x", 1); }, ERROR_PATH_NOT_FOUND},
        {"copy a folder", [] { return DosCopy("Orvendel\\doc", "Orvendel\\x", 1); }, ERROR_ACCESS_DENIED},
        {"copy onto a folder", [] { return DosCopy("Orvendel\\other", "Orvendel\\full", 1); }, ERROR_ACCESS_DENIED},
        {"copy to an unmapped drive", [] { return DosCopy("Orvendel\\other", "E:\\x", 1); }, ERROR_INVALID_DRIVE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.rc) << c.what;

    EXPECT_TRUE(exists("Orvendel/new"));
    EXPECT_FALSE(exists("Orvendel/notes"));
    EXPECT_FALSE(exists("Orvendel/Install"));
    EXPECT_FALSE(exists("Orvendel/empty"));
    EXPECT_TRUE(exists("Orvendel/full/file"));
    EXPECT_EQ(content("Orvendel/doc/Readme.txt"), "readme\r\n");  // not replaced by "other"
}

TEST_F(DosFiles, TheCurrentFolderCannotBeRemoved) {
    ASSERT_EQ(DosSetCurrentDir("Orvendel\\empty"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("C:\\Orvendel\\empty"), ERROR_CURRENT_DIRECTORY);
    ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("C:\\Orvendel\\empty"), NO_ERROR);
}

TEST_F(DosFiles, CopyKeepsModeAndTimeAndReplacesWhenAsked) {
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (home + "/Orvendel/Install").c_str(), old, 0), 0);
    ASSERT_EQ(DosCreateDir("C:\\Target", nullptr), NO_ERROR);
    ASSERT_EQ(DosCopy("C:\\Orvendel\\Install.exe", "C:\\Target\\Install.exe", DCPY_EXISTING), NO_ERROR);
    struct stat st;
    ASSERT_EQ(stat((home + "/Target/Install.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(content("Target/Install.exe"), "#!/bin/sh\n");
    // The copied program is found again by its OS/2 name.
    EXPECT_EQ(os2FindProgram("C:\\Target\\INSTALL.EXE"), home + "/Target/Install.exe");

    put("Orvendel/Install", "#!/bin/sh\necho new\n", 0700);
    ASSERT_EQ(DosCopy("C:\\Orvendel\\Install.exe", "C:\\Target\\Install.exe", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(content("Target/Install.exe"), "#!/bin/sh\necho new\n");
    ASSERT_EQ(stat((home + "/Target/Install.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home + "/Target"), {}), 1);
}

TEST_F(DosFiles, CopyOntoItselfKeepsTheContent) {
    ASSERT_EQ(DosSetCurrentDir("Orvendel"), NO_ERROR);
    EXPECT_EQ(DosCopy("Readme.txt", "C:\\Orvendel\\README.TXT", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(content("Orvendel/Readme.TXT"), "readme\r\n");
    EXPECT_EQ(DosCopy("Readme.txt", "Readme.txt", DCPY_APPEND), ERROR_ACCESS_DENIED);
    EXPECT_EQ(content("Orvendel/Readme.TXT"), "readme\r\n");
}

// /proc files look empty to the kernel's copy; the copy must still hold
// what reading them gives.
TEST_F(DosFiles, CopiesFilesOnlyReadCanCopy) {
    ASSERT_EQ(DosCopy("Z:\\proc\\version", "C:\\version", 0), NO_ERROR);
    std::string copied = content("version");
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(copied, content("/proc/version"));
}

TEST_F(DosFiles, CopyAppends) {
    put("a", "one\n");
    put("b", "two\n");
    EXPECT_EQ(DosCopy("a", "b", DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(content("b"), "two\none\n");
    EXPECT_EQ(DosCopy("a", "c", DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(content("c"), "one\n");
}

// A copy that fails for want of space (here a file size limit) reports it
// and leaves the old target as it was, without a temporary file.
TEST_F(DosFiles, FailedCopyLeavesTheOldTargetWhole) {
    put("big", std::string(1 << 20, 'b'));
    put("Target/big", "old");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(static_cast<int>(DosCopy("C:\\big", "C:\\Target\\big", DCPY_EXISTING)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ERROR_DISK_FULL));
    EXPECT_EQ(content("Target/big"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home + "/Target"), {}), 1);
}

// A copy killed before its end leaves its temporary file beside the
// target; os2DeleteCopyLeftovers takes it away, and nothing else.
TEST_F(DosFiles, LeftoversOfAKilledCopyAreDeleted) {
    put("big", std::string(1 << 20, 'b'));
    put("Target/big", "old");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed (SIGXFSZ) when the copy grows past 64 KiB.
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(static_cast<int>(DosCopy("C:\\big", "C:\\Target\\big", DCPY_EXISTING)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = ovtest::filesBelow(home + "/Target");
    ASSERT_EQ(left.size(), 2u) << "no leftover of the killed copy";
    std::string leftover = left[0] == "big" ? left[1] : left[0];

    // What is not a leftover stays: the user's files, a folder and a link
    // of the same naming, and names that only look alike.
    put("Target/.dcpy-notes", "the user's");
    put("Target/.dcpy-Ab12C!", "the user's");
    folder("Target/.dcpy-Fold3r");
    std::filesystem::create_symlink(home + "/big", home + "/Target/.dcpy-L1nk00");
    EXPECT_EQ(os2DeleteCopyLeftovers("c:\\target"), std::vector<std::string>{leftover});
    EXPECT_EQ(ovtest::listFolder(home + "/Target"),
              (std::vector<std::string>{".dcpy-Ab12C!", ".dcpy-Fold3r", ".dcpy-L1nk00", ".dcpy-notes", "big"}));
    EXPECT_EQ(content("Target/big"), "old");
    EXPECT_EQ(content("big"), std::string(1 << 20, 'b'));
    EXPECT_EQ(os2DeleteCopyLeftovers("C:\\Target"), std::vector<std::string>{});
    EXPECT_EQ(os2DeleteCopyLeftovers("C:\\none"), std::vector<std::string>{});
}

TEST_F(DosFiles, FopenFindsAndCreatesByOs2Name) {
    std::FILE* f = os2Fopen("c:\\orvendel\\DOC\\New.txt", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\r\n", f);
    std::fclose(f);
    EXPECT_EQ(content("Orvendel/doc/New.txt"), "line\r\n");  // CR LF as written, nothing added

    // Writing an existing name in another case replaces that file.
    f = os2Fopen("C:\\Orvendel\\readme.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(content("Orvendel/Readme.TXT"), "new");
    EXPECT_FALSE(exists("Orvendel/readme.txt"));

    // Writing "X.exe" makes that file; it does not write over the program X.
    f = os2Fopen("C:\\Orvendel\\Install.exe", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(content("Orvendel/Install"), "#!/bin/sh\n");
    EXPECT_TRUE(exists("Orvendel/Install.exe"));

    f = os2Fopen("C:\\ORVENDEL\\README.TXT", "rt");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    errno = 0;
    EXPECT_EQ(os2Fopen("C:\\Orvendel\\missing.txt", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(os2Fopen("C:\\missing\\new.txt", "w"), nullptr);
    EXPECT_EQ(os2Fopen("E:\\x", "w"), nullptr);
}

// Only a regular file is a file, whatever the mode: a folder, a FIFO
// without a writer and a device give access denied at once, as a folder
// does on OS/2, and stay as they were.
TEST_F(DosFiles, FopenRefusesWhatIsNotAFileAtOnce) {
    ASSERT_EQ(mkfifo((home + "/Orvendel/pipe").c_str(), 0600), 0);
    for (const char* name : {"C:\\orvendel\\doc", "C:\\Orvendel\\pipe", "Z:\\dev\\zero"}) {
        for (const char* mode : {"rb", "rt", "r+", "w", "ab"}) {
            errno = 0;
            std::FILE* f = os2Fopen(name, mode);
            EXPECT_EQ(f, nullptr) << name << " " << mode;
            if (f) std::fclose(f);
            EXPECT_EQ(errno, EACCES) << name << " " << mode;
            EXPECT_EQ(os2ErrorFromErrno(errno), static_cast<APIRET>(ERROR_ACCESS_DENIED)) << mode;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Orvendel/doc"));
    EXPECT_TRUE(std::filesystem::is_fifo(home + "/Orvendel/pipe"));
}

// Writing replaces the file when the stream is closed: until then the old
// file stays, and a symbolic link at the name (planted by someone) is
// replaced, never written through. Appending never writes through a link.
TEST_F(DosFiles, FopenWritesReplaceTheFileOnClose) {
    put("notes.txt", "the user's notes\n");
    ASSERT_EQ(symlink(below("notes.txt").c_str(), below("Orvendel/Install.log").c_str()), 0);
    std::FILE* f = os2Fopen("C:\\Orvendel\\Install.log", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("the log\n", f);
    std::fflush(f);
    EXPECT_EQ(content("notes.txt"), "the user's notes\n");
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(content("notes.txt"), "the user's notes\n");
    EXPECT_FALSE(std::filesystem::is_symlink(below("Orvendel/Install.log")));
    EXPECT_EQ(content("Orvendel/Install.log"), "the log\n");

    ASSERT_EQ(symlink(below("notes.txt").c_str(), below("RemoveOV.cmd").c_str()), 0);
    errno = 0;
    EXPECT_EQ(os2Fopen("C:\\RemoveOV.cmd", "ab"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(content("notes.txt"), "the user's notes\n");
}

// A copy never writes through a link at the target's name, and never
// waits on a FIFO or reads a device.
TEST_F(DosFiles, CopiesOnlyFilesAndNeverThroughALink) {
    put("notes.txt", "the user's notes\n");
    ASSERT_EQ(symlink(below("notes.txt").c_str(), below("Orvendel/Copy.txt").c_str()), 0);
    ASSERT_EQ(DosCopy("C:\\Orvendel\\Readme.TXT", "C:\\Orvendel\\Copy.txt", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(content("notes.txt"), "the user's notes\n");
    EXPECT_FALSE(std::filesystem::is_symlink(below("Orvendel/Copy.txt")));
    EXPECT_EQ(content("Orvendel/Copy.txt"), "readme\r\n");
    ASSERT_EQ(symlink(below("notes.txt").c_str(), below("Orvendel/Log.txt").c_str()), 0);
    EXPECT_EQ(DosCopy("C:\\Orvendel\\Readme.TXT", "C:\\Orvendel\\Log.txt", DCPY_APPEND), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(content("notes.txt"), "the user's notes\n");

    ASSERT_EQ(mkfifo(below("Orvendel/pipe").c_str(), 0600), 0);
    EXPECT_EQ(DosCopy("C:\\Orvendel\\pipe", "C:\\Orvendel\\x", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCopy("Z:\\dev\\zero", "C:\\Orvendel\\x", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCopy("C:\\Orvendel\\notes", "C:\\Orvendel\\pipe", DCPY_EXISTING), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(exists("Orvendel/x"));
}

// A copy killed before it was complete leaves its temporary file, which
// does not keep the folder from being removed (the removal script's RD
// after an uninstallation).
TEST_F(DosFiles, AKilledCopyLeavesNothingThatKeepsTheFolder) {
    put("big", std::string(1 << 20, 'b'));
    folder("Program");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stops for good once the copy has written its first bytes.
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        DosCopy("C:\\big", "C:\\Program\\big", 0);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy was not killed";
    std::vector<std::string> left = ovtest::listFolder(below("Program"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".big.ovtmp-", 0), 0u) << left[0];
    // Its writer is gone; a temporary that young might still be a writer's
    // that has not yet locked it, so it is made older.
    struct timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (below("Program") + "/" + left[0]).c_str(), times, 0), 0);
    EXPECT_EQ(DosDeleteDir("C:\\Program"), NO_ERROR);
    EXPECT_FALSE(exists("Program"));
}

TEST(DosArguments, SplitAsTheCommandProcessorDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"/loud", {"/loud"}},
        {"now  and\tthen ", {"now", "and", "then"}},
        {"\"C:\\My Files\\x.txt\" -v", {"C:\\My Files\\x.txt", "-v"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"unbalanced rest", {"unbalanced rest"}},
        {"/C\\RemoveOV.cmd", {"/C\\RemoveOV.cmd"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os2SplitArguments(c.line), c.args) << c.line;
}

}  // namespace
