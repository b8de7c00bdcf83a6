// The Debian package as a user gets it: made from this build tree by the
// test package_deb (make-package.cmake) and unpacked into a root of its own
// (OV_PACKAGE_DIR/root). What it holds and where, its control fields,
// lintian's verdict, its menu entry and file type as a desktop reads them,
// and the unpacked programs and tools run for real: the notifier finds its
// sound module and its command processor where the package puts them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "os2prf.h"
#include "ovtest.h"
#include "ovtest_sound.h"

namespace {

namespace fs = std::filesystem;
using ovtest::readFile;
using ovtest::runProgram;

const std::string packageDir = OV_PACKAGE_DIR;
const std::string unpacked = packageDir + "/root";
const std::string bin = unpacked + "/usr/bin/";
const std::string desktopId = OV_DESKTOP_ID;

// The package file: the one .deb that package_deb made.
std::string packageFile() {
    for (const std::string& name : ovtest::listFolder(packageDir))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0) return packageDir + "/" + name;
    return {};
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A control field of the package.
std::string field(const std::string& name) {
    ovtest::RunResult r = runProgram({"dpkg-deb", "-f", packageFile(), name});
    EXPECT_EQ(r.status, 0) << r.err;
    return trimmed(r.out);
}

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> desktopKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos && line[0] != '#' && line[0] != '[') keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Width and height of a PNG file, from its IHDR chunk; 0 x 0 when it is
// no PNG.
std::pair<int, int> pngSize(const std::string& path) {
    std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto number = [&](std::size_t at) {
        int n = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            n = n * 256 + static_cast<unsigned char>(bytes[i]);
        return n;
    };
    return {number(16), number(20)};
}

void expectFound() {
    ASSERT_TRUE(fs::is_directory(unpacked)) << "no unpacked package in " << unpacked << ": run the test package_deb";
    ASSERT_FALSE(packageFile().empty()) << "no package in " << packageDir;
}

// Layout, control fields, lintian -------------------------------------------

enum class Kind { Program, Module, Data };

struct Expected {
    const char* path;  // below the root
    Kind kind;
};

const Expected expectedFiles[] = {
    {"usr/bin/OVNotify", Kind::Program},
    {"usr/bin/OVNotify-beep", Kind::Program},
    {"usr/bin/Install", Kind::Program},
    {"usr/bin/ovdb", Kind::Program},
    {"usr/bin/os2prf", Kind::Program},
    {"usr/bin/os2cmd", Kind::Program},
    {"usr/lib/orvendel/os2sound_mm.so", Kind::Module},
    {"usr/lib/orvendel/os2sound_beep.so", Kind::Module},
    {"usr/lib/orvendel/ovdb_carddav.so", Kind::Module},
    {"usr/share/applications/org.orvendel.OVNotify.desktop", Kind::Data},
    {"usr/share/mime/packages/orvendel.xml", Kind::Data},
    {"usr/share/icons/hicolor/32x32/apps/org.orvendel.OVNotify.png", Kind::Data},
    {"usr/share/icons/hicolor/256x256/apps/org.orvendel.OVNotify.png", Kind::Data},
    {"usr/share/doc/orvendel/Orvendel.html", Kind::Data},
    {"usr/share/doc/orvendel/Readme.txt", Kind::Data},
    {"usr/share/doc/orvendel/copyright", Kind::Data},
    {"usr/share/doc/orvendel/changelog.Debian.gz", Kind::Data},
    {"usr/share/doc-base/orvendel", Kind::Data},
    {"usr/share/lintian/overrides/orvendel", Kind::Data},
    {"usr/share/man/man1/OVNotify.1.gz", Kind::Data},
    {"usr/share/man/man1/OVNotify-beep.1.gz", Kind::Data},
    {"usr/share/man/man1/Install.1.gz", Kind::Data},
    {"usr/share/man/man1/ovdb.1.gz", Kind::Data},
    {"usr/share/man/man1/os2prf.1.gz", Kind::Data},
    {"usr/share/man/man1/os2cmd.1.gz", Kind::Data},
};

TEST(Package, HoldsTheSuiteAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    std::vector<std::string> want;
    for (const Expected& e : expectedFiles) {
        want.push_back(e.path);
        SCOPED_TRACE(e.path);
        std::string path = unpacked + "/" + e.path;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            ADD_FAILURE() << "missing";
            continue;
        }
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_GT(st.st_size, 0);
        bool executable = (st.st_mode & 0111) != 0;
        EXPECT_EQ(executable, e.kind == Kind::Program);
        if (e.kind != Kind::Data) {
            // Stripped, as Debian ships them: no symbol table, no debugging
            // sections.
            std::string type = ovtest::runProgram({"file", "-b", path}).out;
            EXPECT_NE(type.find(e.kind == Kind::Program ? "pie executable" : "shared object"), std::string::npos)
                << type;
            EXPECT_NE(type.find(", stripped"), std::string::npos) << type;
        }
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ovtest::filesBelow(unpacked), want);
}

TEST(Package, NamesWhatTheProgramsLinkAndLoad) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    ovtest::RunResult arch = runProgram({"dpkg", "--print-architecture"});
    EXPECT_EQ(fs::path(packageFile()).filename().string(),
              "orvendel_" + std::string(OV_PACKAGE_VERSION) + "_" + trimmed(arch.out) + ".deb");
    EXPECT_EQ(field("Package"), "orvendel");
    EXPECT_EQ(field("Version"), OV_PACKAGE_VERSION);
    EXPECT_EQ(field("Architecture"), trimmed(arch.out));
    EXPECT_EQ(field("Maintainer"), OV_PACKAGE_MAINTAINER);
    EXPECT_EQ(field("Section"), "utils");

    // Depends: what the programs and the sound modules link, as
    // dpkg-shlibdeps found it, and libical, which ovdb loads.
    std::string depends = ", " + field("Depends") + ",";
    for (const char* package : {"libc6", "libstdc++6", "libqt6widgets6", "libqt6gui6", "libqt6core6", "libsdl2-2.0-0",
                                "libsdl2-mixer-2.0-0", "libasound2", "libical3"}) {
        EXPECT_TRUE(depends.find(", " + std::string(package) + " ") != std::string::npos ||
                    depends.find(", " + std::string(package) + ",") != std::string::npos)
            << package << " is not in Depends:" << depends;
    }
    std::string recommends = field("Recommends");
    for (const char* package : {"qt6-wayland", "xterm | x-terminal-emulator", "xdg-utils"})
        EXPECT_NE(recommends.find(package), std::string::npos) << package << " is not in Recommends: " << recommends;
}

TEST(Package, LintianFindsNoError) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    ASSERT_TRUE(ovtest::haveProgram("lintian")) << "lintian comes with the test-only packages: scripts/deps.sh --test";
    ovtest::RunResult r = runProgram({"lintian", "--fail-on", "error", "--tag-display-limit", "0", packageFile()});
    std::printf("lintian:\n%s%s", r.out.c_str(), r.err.c_str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("\nE: "), std::string::npos);
    EXPECT_NE(r.out.rfind("E: ", 0), 0u);
}

// The menu entry and the file type ---------------------------------------

class PackageDesktop : public ovtest::HomeTest {};

TEST_F(PackageDesktop, EntryStartsTheNotifierOnDatabasesWithItsIcon) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    const std::string entry = unpacked + "/usr/share/applications/" + desktopId + ".desktop";
    ovtest::expectValidDesktopEntry(entry);
    auto keys = desktopKeys(entry);
    EXPECT_EQ(keys["Exec"], "OVNotify %f");
    EXPECT_EQ(keys["MimeType"], "application/x-os2-ov;");
    EXPECT_EQ(keys["Icon"], desktopId);
    EXPECT_TRUE(fs::exists(bin + "OVNotify"));

    // The icon in every size folder holds a picture of that size.
    const std::string hicolor = unpacked + "/usr/share/icons/hicolor";
    int sizes = 0;
    for (const std::string& size : ovtest::listFolder(hicolor)) {
        std::string icon = hicolor + "/" + size + "/apps/" + desktopId + ".png";
        if (!fs::exists(icon)) continue;
        ++sizes;
        auto [width, height] = pngSize(icon);
        EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), size) << icon;
    }
    EXPECT_GE(sizes, 2);
}

// A desktop that reads the package's share folder takes a database made by
// ovdb as application/x-os2-ov, and offers the notifier for it. The share
// folder is a copy in the test's own folder, refreshed as the triggers of
// shared-mime-info and desktop-file-utils refresh /usr/share when the
// package is installed.
TEST_F(PackageDesktop, DatabaseFilesAreOfTheNotifiersType) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    ASSERT_TRUE(ovtest::haveProgram("gio") && ovtest::haveProgram("update-mime-database") &&
                ovtest::haveProgram("update-desktop-database"));
    const std::string share = root + "/share";
    fs::create_directories(share);
    fs::copy(unpacked + "/usr/share/mime", share + "/mime", fs::copy_options::recursive);
    fs::copy(unpacked + "/usr/share/applications", share + "/applications", fs::copy_options::recursive);
    ASSERT_EQ(runProgram({"update-mime-database", share + "/mime"}).status, 0);
    ASSERT_EQ(runProgram({"update-desktop-database", share + "/applications"}).status, 0);
    ASSERT_EQ(runProgram({bin + "ovdb", "create", home + "/people.ov"}).status, 0);

    ovtest::RunOptions desktop;
    // gio's own words in English; the entry's TryExec finds the notifier.
    desktop.setEnv = {{"XDG_DATA_DIRS", share},
                      {"XDG_DATA_HOME", home + "/empty"},
                      {"PATH", bin + ":/usr/bin:/bin"},
                      {"LC_ALL", "C"}};
    ovtest::RunResult type = runProgram({"gio", "info", "-a", "standard::content-type", home + "/people.ov"}, desktop);
    EXPECT_NE(type.out.find("standard::content-type: application/x-os2-ov"), std::string::npos) << type.out << type.err;
    ovtest::RunResult apps = runProgram({"gio", "mime", "application/x-os2-ov"}, desktop);
    EXPECT_NE(apps.out.find("Registered applications:\n\t" + desktopId + ".desktop\n"), std::string::npos)
        << apps.out << apps.err;
}

// The unpacked tools ---------------------------------------------------------

class UnpackedTools : public ovtest::HomeTest {};

TEST_F(UnpackedTools, OvdbMakesListsAndExportsADatabase) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    const std::string db = home + "/people.ov";
    for (std::vector<std::string> command : {std::vector<std::string>{"create", db},
                                             {"add", db, "Ada Example", "1970-03-14", "--notify"},
                                             {"add", db, "Bo Example", "--no-year", "07-01"}}) {
        command.insert(command.begin(), bin + "ovdb");
        ovtest::RunResult r = runProgram(command);
        EXPECT_EQ(r.status, 0) << command[1] << ": " << r.err;
    }
    ovtest::RunResult list = runProgram({bin + "ovdb", "list", "--tsv", db});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Ada Example"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Bo Example"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;

    // The calendar is written with libical, which ovdb loads as it runs.
    ovtest::RunResult exported = runProgram({bin + "ovdb", "export", db, home + "/birthdays.ics"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    std::string ics = content("birthdays.ics");
    EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR", 0), 0u) << ics;
    EXPECT_NE(ics.find("SUMMARY:Ada Example"), std::string::npos) << ics;
    EXPECT_NE(ics.find("RRULE:FREQ=YEARLY"), std::string::npos) << ics;
}

TEST_F(UnpackedTools, Os2prfKeepsValuesInTheUsersProfile) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    ovtest::RunResult help = runProgram({bin + "os2prf", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: os2prf", 0), 0u) << help.out;

    EXPECT_EQ(runProgram({bin + "os2prf", "set", "OVNotify", "notifyTime", "480"}).status, 0);
    ovtest::RunResult get = runProgram({bin + "os2prf", "get", "OVNotify", "notifyTime"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "480\n");
    EXPECT_NE(content(profile).find("notifyTime = 480"), std::string::npos) << content(profile);
    EXPECT_EQ(runProgram({bin + "os2prf", "get", "OVNotify", "nothing"}).status, 1);
}

TEST_F(UnpackedTools, Os2cmdRunsACommandScript) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    put("gone.txt", "x");
    put("job.cmd", "@ECHO OFF\r\nMD made\r\nDEL gone.txt\r\nECHO done\r\nEXIT 3\r\nECHO not reached\r\n");
    ovtest::RunOptions inHome;
    inHome.folder = home;
    ovtest::RunResult r = runProgram({bin + "os2cmd", "job.cmd"}, inHome);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "done\n");
    EXPECT_TRUE(fs::is_directory(home + "/made"));
    EXPECT_FALSE(exists("gone.txt"));
}

// The unpacked notifier ------------------------------------------------------

// The date of a day from today, as MM-DD.
std::string monthDay(int days) {
    char text[16];
    std::time_t t = std::time(nullptr) + days * 24 * 60 * 60;
    std::strftime(text, sizeof text, "%m-%d", std::localtime(&t));
    return text;
}

// The notifier on a database whose one marked person has a birthday
// tomorrow or today, headless (Qt's offscreen platform), recorded through
// SDL's disk driver.
class UnpackedNotifier : public ovtest::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "0");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", "1023");
        PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "notifyTime", "0");
    }
    void TearDown() override {
        if (pid > 0) ovtest::endProgram(pid);
        SoundTest::TearDown();
    }

    void makeDatabase(int birthdayInDays) {
        const std::string db = home + "/people.ov";
        ASSERT_EQ(runProgram({bin + "ovdb", "create", db}).status, 0);
        std::string born = "1970-" + monthDay(birthdayInDays);
        ASSERT_EQ(runProgram({bin + "ovdb", "add", db, "Ann Example", born, "--notify"}).status, 0);
    }

    // Starts the program on people.ov in the home folder. No display for a
    // terminal (a command session runs without one), and no folder in PATH
    // that holds a program of the suite.
    void start(const std::string& program) {
        ovtest::RunOptions options;
        options.folder = home;
        options.setEnv = {{"QT_QPA_PLATFORM", "offscreen"},
                          {"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"PATH", home + "/no-programs"}};
        pid = ovtest::startProgram({program, "people.ov"}, home + "/out.txt", options);
        ASSERT_GT(pid, 0);
    }

    // The files of the sound module and of SDL that the program has mapped,
    // one a line.
    std::string soundFilesMapped() const {
        std::string found;
        std::istringstream maps(readFile("/proc/" + std::to_string(pid) + "/maps"));
        for (std::string line; std::getline(maps, line);) {
            std::string::size_type slash = line.find('/');
            if (slash == std::string::npos) continue;
            std::string file = line.substr(slash) + "\n";
            if ((file.find("os2sound") != std::string::npos || file.find("libSDL2") != std::string::npos) &&
                found.find(file) == std::string::npos)
                found += file;
        }
        return found;
    }

    pid_t pid = -1;
};

struct SoundCase {
    const char* program;      // in usr/bin
    const char* module;       // the module it loads, in usr/lib/orvendel
    const char* otherModule;  // the one it never loads
    int channels;             // of the device its module opens
    double frequency;         // of what it sounds; 0: any
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.program;
}

class UnpackedNotifierSound : public UnpackedNotifier, public testing::WithParamInterface<SoundCase> {};

// A notification tomorrow sounds as the notifier starts: the multimedia
// build plays the notification sound file, the beep-only build beeps. Each
// loads its own module from ../lib/orvendel/.
TEST_P(UnpackedNotifierSound, SoundsThroughItsModuleInLibOrvendel) {
    const SoundCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(expectFound());
    makeDatabase(1);
    ovtest::writeWav(home + "/tone.wav", 880.0, 1500);
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "playNotify", (home + "/tone.wav").c_str());
    start(bin + c.program);
    ASSERT_TRUE(ovtest::waitForTone(c.channels, 15000))
        << "nothing sounded; the program said: " << readFile(home + "/out.txt.err");
    std::string mapped = soundFilesMapped();
    EXPECT_NE(mapped.find(unpacked + "/usr/lib/orvendel/" + c.module + "\n"), std::string::npos) << mapped;
    EXPECT_EQ(mapped.find(c.otherModule), std::string::npos) << mapped;
    if (c.frequency > 0) {
        auto tone = [&] { return ovtest::analyseTone(ovtest::readRecording(c.channels)); };
        EXPECT_TRUE(ovtest::waitFor([&] { return tone().lengthMs > 1000; }, 10000));
        EXPECT_NEAR(tone().frequency, c.frequency, 5.0);
    }
    ovtest::endProgram(pid);
    pid = -1;
    EXPECT_EQ(readFile(home + "/out.txt.err").find("no sound"), std::string::npos) << readFile(home + "/out.txt.err");
}

INSTANTIATE_TEST_SUITE_P(Builds, UnpackedNotifierSound,
                         testing::Values(SoundCase{"OVNotify", "os2sound_mm.so", "os2sound_beep.so", 2, 880.0},
                                         SoundCase{"OVNotify-beep", "os2sound_beep.so", "os2sound_mm.so", 1, 0}),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                             std::string name = info.param.program;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// On the birthday the notifier runs the command script it is set to run,
// under the command processor beside it (usr/bin/os2cmd): there is none in
// its PATH.
TEST_F(UnpackedNotifier, RunsTheBirthdayScriptUnderTheCommandProcessorBesideIt) {
    ASSERT_NO_FATAL_FAILURE(expectFound());
    makeDatabase(0);
    put("greet.cmd", "@MD C:\\greeted\r\n");
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "16");  // run a program on the birthday
    PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "playBirthday", "C:\\greet.cmd");
    start(bin + "OVNotify");
    EXPECT_TRUE(ovtest::waitFor([&] { return fs::is_directory(home + "/greeted"); }, 15000))
        << "the script did not run; the program said: " << readFile(home + "/out.txt.err");
}

}  // namespace
