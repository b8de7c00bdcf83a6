// The autostart entry: valid for desktop-file-validate, and run as a
// desktop runs it (gio launch), it starts the notifier with the database as
// its one argument, whatever the names hold.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;
using ovtest::shellQuote;

// notifier is the program path handed to writeAutostart; SetUp writes a script there that records
// each argument it gets, and launch() runs the written entry and returns what the script recorded.
class OvdbAutostart : public DatabaseFolder {
  protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        // A stand-in notifier in a folder with a name that needs quoting: it
        // writes each argument it gets in brackets.
        notifier = root + "/My Apps/O'Neil & Co $x (1)/OVNotify";
        // The script writes to a .tmp file and renames it into place, so args.txt appears only
        // once it is complete and launch() never reads it half written; every path in the script
        // goes through shellQuote, as the folder name holds a quote, an ampersand and a dollar
        // sign.
        writeFile(notifier,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " + shellQuote(argsFile()) +
                      ".tmp\nmv " + shellQuote(argsFile()) + ".tmp " + shellQuote(argsFile()) + "\n",
                  0755);
    }
    std::string argsFile() const { return root + "/args.txt"; }

    // What the stand-in got when the desktop ran the entry.
    std::string launch() {
        // Removed first, so the wait below cannot be met by the file of an earlier launch.
        std::filesystem::remove(argsFile());
        std::string output;
        // gio launch runs the entry through its Exec line as a desktop would; a nonzero exit fails
        // the test and shows gio's output.
        EXPECT_EQ(ovtest::runShell("gio launch " + shellQuote(ovdb::autostartEntryPath()), &output), 0) << output;
        // The command can return before the program has written its file, so the test polls for
        // the file until the limit passed to waitFor.
        EXPECT_TRUE(ovtest::waitFor([&] { return std::filesystem::exists(argsFile()); }, 30000));
        return readFile(argsFile());
    }

    std::string notifier;
};

// Each name holds something that a shell, the Exec field codes (%f, %u) or the line format of a
// desktop entry would take apart, yet it must reach the program as one argument.
TEST_F(OvdbAutostart, TheDatabaseIsOneArgumentWhateverItsNameHolds) {
    if (!ovtest::haveProgram("gio")) GTEST_SKIP() << "gio is not installed";
    const std::vector<std::string> names = {
        "birthdays.ov",
        "my birthdays.ov",
        "it's \"quoted\".ov",
        "$HOME `date` $(id) %f %u 100%.ov",
        "a;b&c|d<e>f*g?h#i~j(k).ov",
        "two\nlines\tand tab.ov",
        "\xC3\xA4rger \xE5\xB1\xB1.ov",
    };
    for (const std::string& name : names) {
        const std::string database = path(name);
        writeFile(database, ovtest::database({databaseRecord("Ann", 2448033)}));
        std::string entry, error;
        // The third argument is the force flag, false here; AnEntryOfSomeoneElseIsLeftAlone shows
        // what true changes. Every name writes the same entry path, so each run replaces the entry
        // of the last.
        ASSERT_TRUE(ovdb::writeAutostart(database, notifier, false, &entry, &error)) << error;
        EXPECT_EQ(entry, config + "/autostart/OVNotify.desktop");
        ovtest::expectValidDesktopEntry(entry);
        // One bracketed line per argument: exactly --login, then the whole database path, newline
        // and tab included; any splitting or expansion would add lines or change the text.
        EXPECT_EQ(launch(), "[--login]\n[" + database + "]\n") << name;
        std::filesystem::remove(database);
    }
}

// The exact entry when nothing in the paths needs quoting: TryExec and Exec name the program
// unquoted, Icon is the .png beside the program, and the last line is the mark by which later runs
// know the entry as ovdb's.
TEST_F(OvdbAutostart, TheEntryAndItsRemoval) {
    notifier = root + "/bin/OVNotify";
    writeFile(notifier, "#!/bin/sh\n", 0755);
    writeFile(root + "/bin/OVNotify.png", "png");
    writeFile(path("db.ov"), ovtest::database({}));
    std::string entry, error;
    ASSERT_TRUE(ovdb::writeAutostart(path("db.ov"), notifier, false, &entry, &error)) << error;
    EXPECT_EQ(readFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=OVNotify\n"
              "Comment=Shows the upcoming birthdays of an address-book database and reminds you of them\n"
              "TryExec=" +
                  root + "/bin/OVNotify\nExec=" + root + "/bin/OVNotify --login " + path("db.ov") +
                  "\n"
                  "Icon=" +
                  root +
                  "/bin/OVNotify.png\n"
                  "Terminal=false\n"
                  "StartupWMClass=org.orvendel.OVNotify\n"
                  "X-Orvendel-Written-By=ovdb\n");
    // A second run replaces the entry.
    writeFile(path("other.ov"), ovtest::database({}));
    ASSERT_TRUE(ovdb::writeAutostart(path("other.ov"), notifier, false, &entry, &error)) << error;
    EXPECT_NE(readFile(entry).find(path("other.ov")), std::string::npos);
    // The second write left one file in the folder, not a second entry beside the first.
    EXPECT_EQ(ovtest::listFolder(config + "/autostart"), std::vector<std::string>{"OVNotify.desktop"});

    bool removed = false;
    ASSERT_TRUE(ovdb::removeAutostart(false, &removed, &error)) << error;
    EXPECT_TRUE(removed);
    EXPECT_FALSE(std::filesystem::exists(entry));
    // With no entry left, removal still succeeds and reports removed as false.
    ASSERT_TRUE(ovdb::removeAutostart(false, &removed, &error)) << error;
    EXPECT_FALSE(removed);
}

// No entry is written that would not start the notifier on a database.
TEST_F(OvdbAutostart, RefusedWithTheReason) {
    writeFile(path("db.ov"), ovtest::database({}));
    writeFile(path("back\\slash.ov"), ovtest::database({}));
    writeFile(path("bad\xFF.ov"), ovtest::database({}));
    writeFile(path("text.ov"), "not a database");
    // Each problem is matched as a substring of the error; the paths in it appear escaped, the
    // backslash doubled and the byte 0xFF written as \xFF.
    const struct {
        std::string database, notifier;
        std::string problem;
    } cases[] = {
        {path("none.ov"), notifier, path("none.ov") + ": cannot open: No such file or directory"},
        {path("text.ov"), notifier, path("text.ov") + ": not a database"},
        {path("db.ov"), root + "/nowhere/OVNotify",
         "there is no notifier program (" + root + "/nowhere/OVNotify)"},
        {path("back\\slash.ov"), notifier,
         path("back\\\\slash.ov") + ": the notifier's file names cannot reach this file"},
        {path("bad\xFF.ov"), notifier, "\\xFF.ov: the name is not UTF-8 text, which a desktop entry cannot hold"},
    };
    for (const auto& c : cases) {
        std::string entry, error;
        EXPECT_FALSE(ovdb::writeAutostart(c.database, c.notifier, false, &entry, &error)) << c.database;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        // A refusal writes nothing: after each case no file exists at the entry path.
        EXPECT_FALSE(std::filesystem::exists(ovdb::autostartEntryPath())) << c.database;
    }
}

// An entry that ovdb did not write is neither replaced nor removed, unless
// forced; one that an earlier ovdb wrote, without the mark, is ovdb's.
TEST_F(OvdbAutostart, AnEntryOfSomeoneElseIsLeftAlone) {
    writeFile(path("db.ov"), ovtest::database({}));
    const std::string entry = ovdb::autostartEntryPath();
    const std::string own = "[Desktop Entry]\nType=Application\nName=My own notifier\nExec=/usr/bin/mine\n";
    writeFile(entry, own);
    std::string written, error;
    // Set to true first, so the check below shows that removeAutostart itself sets it to false
    // when it refuses.
    bool removed = true;
    EXPECT_FALSE(ovdb::writeAutostart(path("db.ov"), notifier, false, &written, &error));
    // Writing and removing refuse with the same message, and the file keeps its bytes.
    EXPECT_EQ(error, entry + ": an autostart entry that Orvendel did not write is there; it is left as it is");
    EXPECT_FALSE(ovdb::removeAutostart(false, &removed, &error));
    EXPECT_FALSE(removed);
    EXPECT_EQ(error, entry + ": an autostart entry that Orvendel did not write is there; it is left as it is");
    EXPECT_EQ(readFile(entry), own);

    // A link is never ovdb's either, whatever it points to.
    std::filesystem::remove(entry);
    ASSERT_TRUE(ovdb::writeAutostart(path("db.ov"), notifier, false, &written, &error)) << error;
    std::filesystem::rename(entry, path("elsewhere.desktop"));
    // The link points at an entry that ovdb wrote, mark included, and is still refused: a symbolic
    // link at the entry path never counts as ovdb's.
    std::filesystem::create_symlink(path("elsewhere.desktop"), entry);
    EXPECT_FALSE(ovdb::removeAutostart(false, &removed, &error));
    EXPECT_TRUE(std::filesystem::is_symlink(entry));
    std::filesystem::remove(entry);

    // Forced, it goes.
    writeFile(entry, own);
    // With the force flag true a foreign entry is overwritten, and the new one carries the mark.
    ASSERT_TRUE(ovdb::writeAutostart(path("db.ov"), notifier, true, &written, &error)) << error;
    EXPECT_NE(readFile(entry).find("X-Orvendel-Written-By=ovdb\n"), std::string::npos);
    writeFile(entry, own);
    ASSERT_TRUE(ovdb::removeAutostart(true, &removed, &error)) << error;
    EXPECT_TRUE(removed);

    // As an earlier ovdb wrote it: replaced and removed without a word.
    writeFile(entry,
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=OVNotify\n"
              "Comment=Shows the upcoming birthdays of an address-book database and reminds you of them\n"
              "Exec=/opt/x/OVNotify /home/u/old.ov\nTerminal=false\n");
    // This entry lacks the mark, TryExec and Icon but has ovdb's other lines, and it is replaced
    // without force; the removal that follows then finds ovdb's own entry.
    ASSERT_TRUE(ovdb::writeAutostart(path("db.ov"), notifier, false, &written, &error)) << error;
    ASSERT_TRUE(ovdb::removeAutostart(false, &removed, &error)) << error;
    EXPECT_TRUE(removed);
}

}  // namespace
