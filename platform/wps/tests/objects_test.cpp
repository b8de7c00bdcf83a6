// Desktop objects on a temporary home: folders, desktop entries, file
// types, updates in place and exact removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QImage>
#include <QXmlStreamReader>
#include <algorithm>

#include "os2dos.h"
#include "os2host.h"
#include "os2prf.h"
#include "os2wps.h"
#include "ovtest.h"
#include "wps_internal.h"

namespace fs = std::filesystem;
using namespace os2wps;

namespace {

using ovtest::filesBelow;
using ovtest::haveProgram;
using ovtest::listFolder;
using ovtest::readFile;
using ovtest::shellQuote;
using ovtest::writeFile;

// Fixture for the desktop object tests, built on HomeTest, whose home, root, config and data
// members serve as host paths below. SetUp makes drive C: and its root the current place, so OS/2
// names without a drive or leading backslash resolve inside home.
class WpsHome : public ovtest::HomeTest {
  protected:
    // Host path of the default desktop folder, home + "/Desktop". It stays the same even in tests
    // that point XDG_DESKTOP_DIR somewhere else through user-dirs.dirs.
    std::string desktop;

    void SetUp() override {
        HomeTest::SetUp();
        desktop = home + "/Desktop";
        // Relative OS/2 names resolve on drive C:, the home folder.
        ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
        ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
    }

    // True only when the user profile holds a non-empty record for the id under RECORD_APP. A
    // failed query and a zero size both count as absent, so this is how the tests check that
    // destroying an object removed its record.
    bool recorded(const char* id) {
        ULONG size = 0;
        return PrfQueryProfileSize(HINI_USERPROFILE, RECORD_APP, id, &size) && size > 0;
    }
};

// The command a setup string maps to, with $HOME for the home folder.
TEST_F(WpsHome, ProgramSetupMapsToCommandTable) {
    // The mixed-case program and its .png must exist on disk. Only then can the third case,
    // written "c:\\orvendel\\present.exe", find Present without its ".exe" and take Present.png as
    // its icon.
    fs::create_directories(home + "/Orvendel");
    writeFile(home + "/Orvendel/Present", "#!/bin/sh\n", 0700);
    writeFile(home + "/Orvendel/Present.png", "png");
    // Each row pairs a setup string with the ProgramEntry fields expected from mapProgram. "$HOME"
    // in argv, workingDir and icon is replaced by expand before comparing.
    struct Case {
        const char* setup;
        // Arguments split from PARAMETERS. In the "e.exe" row, /C "a b" becomes "/C" and "a b":
        // the quotes group the blank and are removed. A drive-less EXENAME keeps only its bare
        // name, "e".
        std::vector<std::string> argv;
        // Expected field code by row: "%f" for a program without parameters (an empty PARAMETERS
        // counts as none), "%u" for explore.exe without a URL, and empty whenever parameters are
        // given.
        const char* fieldCode;
        const char* workingDir;
        // Expected icon by row: the application-x-executable theme name by default, text-html for
        // explore.exe, the .png beside a found program, or the ICONFILE path mapped from C: onto
        // home.
        const char* icon;
        // Only the WINDOWABLEVIO row expects a terminal; every PM row and the row without PROGTYPE
        // expect false.
        bool terminal;
    } cases[] = {
        {"OBJECTID=<OVNotifyObject>;EXENAME=C:\\Orvendel\\OVNotify.exe;PROGTYPE=PM",
         {"$HOME/Orvendel/OVNotify"},
         "%f",
         "",
         "application-x-executable",
         false},
        {"OBJECTID=<OVInstallObject>;EXENAME=C:\\Orvendel\\Install.exe;PARAMETERS=C:\\Orvendel\\;"
         "STARTUPDIR=C:\\Orvendel\\;PROGTYPE=PM;",
         {"$HOME/Orvendel/Install", "C:\\Orvendel\\"},
         "",
         "$HOME/Orvendel",
         "application-x-executable",
         false},
        // An existing program is found without its ".exe" and brings its icon.
        {"EXENAME=c:\\orvendel\\present.exe;PARAMETERS=",
         {"$HOME/Orvendel/Present"},
         "%f",
         "",
         "$HOME/Orvendel/Present.png",
         false},
        {"EXENAME=explore.exe;PROGTYPE=PM;PARAMETERS=-q file:///C:\\Orvendel\\doc\\Orvendel.html",
         {"xdg-open", "file://$HOME/Orvendel/doc/Orvendel.html"},
         "",
         "",
         "text-html",
         false},
        // A page on the current drive, a blank and a percent in its path.
        {"EXENAME=EXPLORE.EXE;PARAMETERS=-q file:///My Docs\\doc\\100%25.html#top",
         {"xdg-open", "file://$HOME/My%20Docs/doc/100%25.html#top"},
         "",
         "",
         "text-html",
         false},
        {"EXENAME=explore.exe;PARAMETERS=-q http://example.org/a",
         {"xdg-open", "http://example.org/a"},
         "",
         "",
         "text-html",
         false},
        {"EXENAME=explore.exe", {"xdg-open"}, "%u", "", "text-html", false},
        {"EXENAME=e.exe;PROGTYPE=WINDOWABLEVIO;PARAMETERS=/C \"a b\"",
         {"e", "/C", "a b"},
         "",
         "",
         "application-x-executable",
         true},
        {"EXENAME=C:\\x.exe;ICONFILE=C:\\Orvendel\\OVFolder.ico",
         {"$HOME/x"},
         "%f",
         "",
         "$HOME/Orvendel/OVFolder.ico",
         false},
    };
    // Replaces only the first "$HOME", which is enough because each expected value holds at most
    // one. For example, "$HOME/Orvendel" becomes home + "/Orvendel".
    auto expand = [&](std::string text) {
        std::size_t at = text.find("$HOME");
        if (at != std::string::npos) text.replace(at, 5, home);
        return text;
    };
    for (const Case& c : cases) {
        ProgramEntry entry;
        // The setup string is streamed into every check, so a failure names its row. ASSERT stops
        // the loop at the first row that cannot be mapped.
        ASSERT_TRUE(mapProgram(parseSetup(c.setup), &entry)) << c.setup;
        std::vector<std::string> expected;
        for (const std::string& arg : c.argv)
            expected.push_back(expand(arg));
        EXPECT_EQ(entry.argv, expected) << c.setup;
        EXPECT_EQ(entry.fieldCode, c.fieldCode) << c.setup;
        EXPECT_EQ(entry.workingDir, expand(c.workingDir)) << c.setup;
        EXPECT_EQ(entry.icon, expand(c.icon)) << c.setup;
        EXPECT_EQ(entry.terminal, c.terminal) << c.setup;
    }
    ProgramEntry entry;
    // A setup with no EXENAME has no command to map, so mapProgram must refuse it.
    EXPECT_FALSE(mapProgram(parseSetup("PROGTYPE=PM"), &entry));
}

TEST_F(WpsHome, DesktopFolderComesFromUserDirs) {
    // Before any user-dirs.dirs is written, the desktop is home/Desktop.
    EXPECT_EQ(os2host::desktopFolder(), desktop);
    // The file has a comment line and an unrelated XDG_DOCUMENTS_DIR key ahead of the desktop key.
    // Both must be skipped, and "$HOME" in the value must be expanded to give home +
    // "/Schreibtisch".
    writeFile(config + "/user-dirs.dirs",
              "# written by a test\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(os2host::desktopFolder(), home + "/Schreibtisch");

    // The desktop folder is looked up again at creation, so a folder object under <WP_DESKTOP>
    // becomes a directory named after its title inside the new desktop folder.
    HOBJECT folder = WinCreateObject("WPFolder", "Orvendel", "OBJECTID=<TFolder>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u);
    EXPECT_TRUE(fs::is_directory(home + "/Schreibtisch/Orvendel"));
    char path[256];
    ASSERT_TRUE(WinQueryObjectPath(folder, path, sizeof path));
    // Home is drive C:, so the host folder home/Schreibtisch/Orvendel is reported as
    // C:\Schreibtisch\Orvendel.
    EXPECT_STREQ(path, "C:\\Schreibtisch\\Orvendel");
    // A path that does not fit is refused, not cut.
    EXPECT_FALSE(WinQueryObjectPath(folder, path, 10));
    // The refused query leaves an empty string in the buffer rather than a cut-off path. The
    // 25-character path cannot fit in 10 bytes.
    EXPECT_STREQ(path, "");

    // Outside the home folder the desktop is reached through drive Z:.
    std::string elsewhere = root + "/elsewhere";
    // An absolute desktop path outside home, written without "$HOME".
    writeFile(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + elsewhere + "\"\n");
    // Flag 0 with a title holding a line feed. The expected folder name "Two Lines" shows that the
    // line feed becomes a blank.
    HOBJECT other = WinCreateObject("WPFolder", "Two\nLines", "OBJECTID=<TOther>", "<WP_DESKTOP>", 0);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(WinQueryObjectPath(other, path, sizeof path));
    // The expected path is "Z:" followed by the absolute host path with its slashes turned into
    // backslashes. If root were /tmp/r, this gives Z:\tmp\r\elsewhere\Two Lines.
    std::string expected = "Z:" + elsewhere + "/Two Lines";
    for (char& c : expected)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(std::string(path), expected);
}

TEST_F(WpsHome, FolderAndProgramEntriesAreValidAndUpdatedInPlace) {
    // ICONNFILE's "1," value supplies the open-folder icon (X-OS2-IconOpen). The "view styles" key
    // keeps its blank and must reach the .directory text unchanged.
    const char* folderSetup =
        "OBJECTID=<OVFolder>;ICONFILE=C:\\Orvendel\\OVFolder.ico;ICONNFILE=1,C:\\Orvendel\\OVFolder_A.ico;"
        "ALWAYSSORT=YES;DEFAULTVIEW=ICON;view styles=NONGRID;WORKAREA=NO";
    HOBJECT folder = WinCreateObject("WPFolder", "Orvendel", folderSetup, "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u);
    std::string folderPath = desktop + "/Orvendel";
    std::string directory = readFile(folderPath + "/.directory");
    // ICONFILE is written as a host path: C:\Orvendel\OVFolder.ico becomes
    // home/Orvendel/OVFolder.ico.
    EXPECT_NE(directory.find("\nIcon=" + home + "/Orvendel/OVFolder.ico\n"), std::string::npos) << directory;
    EXPECT_NE(directory.find("\nX-OS2-IconOpen=" + home + "/Orvendel/OVFolder_A.ico\n"), std::string::npos);
    EXPECT_NE(directory.find("view styles=NONGRID"), std::string::npos);
    ovtest::expectValidDesktopEntry(folderPath + "/.directory");

    char location[256];
    // The folder's OS/2 path is kept in location and passed as the location of the programs below.
    // This shows that a path works as a location just as an object id does.
    ASSERT_TRUE(WinQueryObjectPath(folder, location, sizeof location));
    EXPECT_STREQ(location, "C:\\Desktop\\Orvendel");

    const char* installSetup =
        "OBJECTID=<OVInstallObject>;EXENAME=C:\\Orvendel\\Install.exe;PARAMETERS=C:\\Orvendel\\;"
        "STARTUPDIR=C:\\Orvendel\\;PROGTYPE=PM;";
    HOBJECT install = WinCreateObject("WPProgram", "Orvendel\nInstallation", installSetup, location, CO_UPDATEIFEXISTS);
    ASSERT_NE(install, 0u);
    // The entry's file name is the object id without its angle brackets.
    std::string entryPath = folderPath + "/OVInstallObject.desktop";
    std::string entry = readFile(entryPath);
    EXPECT_NE(entry.find("\nName=Orvendel Installation\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + home + "/Orvendel/Install \"C:\\\\\\\\Orvendel\\\\\\\\\"\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nPath=" + home + "/Orvendel\n"), std::string::npos);
    EXPECT_NE(entry.find("\nTerminal=false\n"), std::string::npos);
    // The window class of a PM program, which docks match its windows by.
    EXPECT_NE(entry.find("\nStartupWMClass=org.orvendel.Install\n"), std::string::npos) << entry;
    // The stored setup string goes only through escapeValue, so here each backslash appears just
    // twice.
    EXPECT_NE(entry.find("\nX-OS2-SetupString=OBJECTID=<OVInstallObject>;EXENAME=C:\\\\Orvendel\\\\Install.exe;"),
              std::string::npos);
    // Program entries are written with the owner's execute bit set.
    EXPECT_TRUE((fs::status(entryPath).permissions() & fs::perms::owner_exec) != fs::perms::none);
    ovtest::expectValidDesktopEntry(entryPath);

    HOBJECT doc = WinCreateObject("WPProgram", "Orvendel\nUser's Guide",
                                  "OBJECTID=<OVDocObject>;EXENAME=explore.exe;PROGTYPE=PM;PARAMETERS=-q "
                                  "file:///C:\\Orvendel\\doc\\Orvendel.html",
                                  location, CO_UPDATEIFEXISTS);
    ASSERT_NE(doc, 0u);
    std::string docEntry = readFile(folderPath + "/OVDocObject.desktop");
    // The page path has no reserved characters, so the URL argument is written unquoted and needs
    // no field code.
    EXPECT_NE(docEntry.find("\nExec=xdg-open file://" + home + "/Orvendel/doc/Orvendel.html\n"), std::string::npos)
        << docEntry;
    EXPECT_EQ(docEntry.find("StartupWMClass"), std::string::npos) << "the browser's windows are not the program's";
    ovtest::expectValidDesktopEntry(folderPath + "/OVDocObject.desktop");

    // Snapshot of the folder, taken so the repeated creation below can be shown to add and remove
    // nothing.
    std::vector<std::string> before = listFolder(folderPath);
    // The same objects again: same handles, same files, nothing added.
    EXPECT_EQ(WinCreateObject("WPFolder", "Orvendel", folderSetup, "<WP_DESKTOP>", CO_UPDATEIFEXISTS), folder);
    EXPECT_EQ(WinCreateObject("WPProgram", "Orvendel\nInstallation", installSetup, location, CO_UPDATEIFEXISTS),
              install);
    EXPECT_EQ(listFolder(folderPath), before);
    // The program entries went into the folder object, so the desktop itself holds only the
    // folder.
    EXPECT_EQ(listFolder(desktop), std::vector<std::string>{"Orvendel"});
    // The repeat rewrites nothing visible: the entry is identical byte for byte.
    EXPECT_EQ(readFile(entryPath), entry);

    // An update with some keys changes those and keeps the others.
    EXPECT_EQ(WinCreateObject("WPProgram", "Orvendel\nInstallation", "OBJECTID=<OVInstallObject>;PARAMETERS=D:\\x",
                              "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
              install);
    // The update names <WP_DESKTOP> as its location, yet the same entryPath is rewritten and the
    // folder listing is unchanged, so an existing object stays where it is. EXENAME and STARTUPDIR
    // survive from the old setup, and PARAMETERS=D:\x becomes "D:\\\\x" in Exec.
    std::string updated = readFile(entryPath);
    EXPECT_NE(updated.find("\nExec=" + home + "/Orvendel/Install \"D:\\\\\\\\x\"\n"), std::string::npos) << updated;
    EXPECT_NE(updated.find("\nPath=" + home + "/Orvendel\n"), std::string::npos);
    EXPECT_EQ(listFolder(folderPath), before);
    ovtest::expectValidDesktopEntry(entryPath);

    // Without the update option an existing object is not made again.
    EXPECT_EQ(WinCreateObject("WPProgram", "X", installSetup, location, CO_FAILIFEXISTS), 0u);
}

TEST_F(WpsHome, ForeignFilesAreNeverOverwrittenOrRemoved) {
    fs::create_directories(desktop);
    // A hand-written Link entry already occupies the file name the object would take.
    writeFile(desktop + "/OVNotifyObject.desktop", "[Desktop Entry]\nType=Link\nName=Mine\nURL=https://x\n");
    HOBJECT notify = WinCreateObject("WPProgram", "Orvendel\nBirthday Notification",
                                     "OBJECTID=<OVNotifyObject>;EXENAME=C:\\Orvendel\\OVNotify.exe;PROGTYPE=PM",
                                     "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    ASSERT_NE(notify, 0u);
    // The foreign entry is kept exactly as written.
    EXPECT_EQ(readFile(desktop + "/OVNotifyObject.desktop"), "[Desktop Entry]\nType=Link\nName=Mine\nURL=https://x\n");
    // The object's own entry avoids the taken name by adding a "-2" suffix.
    std::string entry = readFile(desktop + "/OVNotifyObject-2.desktop");
    // With no PARAMETERS, "%f" is appended so a file can be passed.
    EXPECT_NE(entry.find("\nExec=" + home + "/Orvendel/OVNotify %f\n"), std::string::npos) << entry;
    ovtest::expectValidDesktopEntry(desktop + "/OVNotifyObject-2.desktop");

    EXPECT_TRUE(WinDestroyObject(notify));
    // Destroying the object removes only its own "-2" entry; the foreign file remains as the only
    // file on the desktop.
    EXPECT_EQ(listFolder(desktop), std::vector<std::string>{"OVNotifyObject.desktop"});
}

TEST_F(WpsHome, DestroyRemovesExactlyWhatWasMade) {
    // ICONFILE names a file that does not exist; the listing below shows no extra file comes of
    // it.
    HOBJECT folder = WinCreateObject("WPFolder", "Orvendel", "OBJECTID=<TFolder>;ICONFILE=C:\\f.ico", "<WP_DESKTOP>",
                                     CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u);
    // The location is an object id, so the program goes into the folder made just above.
    HOBJECT program =
        WinCreateObject("WPProgram", "Prog", "OBJECTID=<TProg>;EXENAME=C:\\p.exe", "<TFolder>", CO_UPDATEIFEXISTS);
    ASSERT_NE(program, 0u);
    std::string folderPath = desktop + "/Orvendel";
    EXPECT_EQ(listFolder(folderPath), (std::vector<std::string>{".directory", "TProg.desktop"}));
    // A file that no object made; it must block removal of the folder.
    writeFile(folderPath + "/notes.txt", "the user's own");

    // The folder still holds an object and a foreign file: nothing goes.
    EXPECT_FALSE(WinDestroyObject(folder));
    EXPECT_EQ(listFolder(folderPath), (std::vector<std::string>{".directory", "TProg.desktop", "notes.txt"}));
    // After the refused destroy, the folder's id still resolves to the same handle.
    EXPECT_EQ(WinQueryObject("<TFolder>"), folder);

    EXPECT_TRUE(WinDestroyObject(program));
    EXPECT_EQ(listFolder(folderPath), (std::vector<std::string>{".directory", "notes.txt"}));
    EXPECT_EQ(WinQueryObject("<TProg>"), 0u);
    EXPECT_FALSE(recorded("<TProg>"));
    // The handle is gone after the first destroy, so destroying it again fails.
    EXPECT_FALSE(WinDestroyObject(program));

    // notes.txt is still there, so the folder is still refused even though no object remains in
    // it.
    EXPECT_FALSE(WinDestroyObject(folder));
    fs::remove(folderPath + "/notes.txt");
    // Only the folder's own .directory file is left, so now both the file and the directory go.
    EXPECT_TRUE(WinDestroyObject(folder));
    EXPECT_FALSE(fs::exists(folderPath));
    // The desktop folder the object was made in is not removed along with it.
    EXPECT_TRUE(fs::is_directory(desktop));
    EXPECT_EQ(WinQueryObject("<TFolder>"), 0u);
    EXPECT_FALSE(recorded("<TFolder>"));

    // The desktop itself is no object to destroy.
    HOBJECT desktopObject = WinQueryObject("<WP_DESKTOP>");
    ASSERT_NE(desktopObject, 0u);
    EXPECT_FALSE(WinDestroyObject(desktopObject));
    // Handle 0 and a handle that was never given out are both refused.
    EXPECT_FALSE(WinDestroyObject(0));
    EXPECT_FALSE(WinDestroyObject(99999));
}

TEST_F(WpsHome, ObjectsAreFoundByIdFromTheProfileAlone) {
    // A record as another process left it; this process never saw the id.
    std::string made = desktop + "/Elsewhere.desktop";
    // The record's file must exist for the lookup below to find the object.
    writeFile(made, "[Desktop Entry]\n");
    ObjectRecord record;
    record.objectClass = "WPProgram";
    record.title = "Elsewhere";
    record.setup = "OBJECTID=<Elsewhere>;EXENAME=C:\\e.exe";
    record.location = "<WP_DESKTOP>";
    record.path = made;
    // Listing the file as made is what lets the destroy below delete it.
    record.made = {{"file", made}};
    std::string text = recordText(record);
    // The record is stored just as recorded() looks for it: its text under RECORD_APP, keyed by
    // the object id with brackets.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, RECORD_APP, "<Elsewhere>", text.data(), text.size()));

    HOBJECT handle = WinQueryObject("<Elsewhere>");
    ASSERT_NE(handle, 0u);
    // Repeated lookups of the same id give the same handle.
    EXPECT_EQ(WinQueryObject("<Elsewhere>"), handle);
    EXPECT_TRUE(WinDestroyObject(handle));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(recorded("<Elsewhere>"));

    // An object whose files are all gone is not found, and its id is free.
    HOBJECT gone = WinCreateObject("WPProgram", "Gone", "OBJECTID=<Gone>;EXENAME=C:\\g.exe", "<WP_DESKTOP>", 0);
    ASSERT_NE(gone, 0u);
    fs::remove(desktop + "/Gone.desktop");
    EXPECT_NE(WinQueryObject("<Gone>"), 0u);  // its menu entry is still there
    // The application menu copy under data/applications is the object's last file.
    fs::remove(data + "/applications/os2-Gone.desktop");
    // With none of its files left, the id no longer resolves.
    EXPECT_EQ(WinQueryObject("<Gone>"), 0u);
    // The id is free again, so creation with flag 0 succeeds.
    EXPECT_NE(WinCreateObject("WPProgram", "Gone", "OBJECTID=<Gone>;EXENAME=C:\\g.exe", "<WP_DESKTOP>", 0), 0u);

    EXPECT_EQ(WinQueryObject("<NeverMade>"), 0u);
    // These creations must all fail: an unknown location id, an OS/2 path to a folder that does
    // not exist, the unhandled class WPShadow, and a WPProgram with no EXENAME for mapProgram to
    // map.
    EXPECT_EQ(WinCreateObject("WPProgram", "X", "OBJECTID=<X>;EXENAME=C:\\x.exe", "<NoSuchFolder>", 0), 0u);
    EXPECT_EQ(WinCreateObject("WPProgram", "X", "OBJECTID=<X>;EXENAME=C:\\x.exe", "C:\\No\\Such\\Folder", 0), 0u);
    EXPECT_EQ(WinCreateObject("WPShadow", "X", "OBJECTID=<X>", "<WP_DESKTOP>", 0), 0u);
    EXPECT_EQ(WinCreateObject("WPProgram", "X", "OBJECTID=<X>", "<WP_DESKTOP>", 0), 0u);
    // None of the failed creations left a record behind.
    EXPECT_FALSE(recorded("<X>"));
}

TEST_F(WpsHome, AssociationFilterRegistersAndUnregistersAFileType) {
    // The registration is only checked through the databases these tools build, so without them
    // the test cannot run.
    if (!haveProgram("update-mime-database") || !haveProgram("update-desktop-database")) {
        GTEST_SKIP() << "shared-mime-info or desktop-file-utils missing";
    }
    // The program is installed before its object is made (GLib ignores
    // entries whose program is missing).
    writeFile(home + "/Orvendel/Orvendel", "#!/bin/sh\n", 0700);
    // ASSOCFILTER=*.ov asks for a file type and for this program as the opener of that type.
    HOBJECT program =
        WinCreateObject("WPProgram", "Orvendel",
                        "OBJECTID=<OrvendelObject>;ASSOCFILTER=*.ov;EXENAME=C:\\Orvendel\\Orvendel.exe;PROGTYPE=PM",
                        "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    ASSERT_NE(program, 0u);
    std::string entry = readFile(desktop + "/OrvendelObject.desktop");
    // The type "application/x-os2-ov" is derived from the filter. The program has no PARAMETERS,
    // so Exec ends in %f to receive the file.
    EXPECT_NE(entry.find("\nMimeType=application/x-os2-ov;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + home + "/Orvendel/Orvendel %f\n"), std::string::npos) << entry;
    ovtest::expectValidDesktopEntry(desktop + "/OrvendelObject.desktop");

    // The shared-mime-info package is named after the object: os2- plus the id without its
    // brackets.
    std::string package = data + "/mime/packages/os2-OrvendelObject.xml";
    EXPECT_NE(readFile(package).find("<glob pattern=\"*.ov\"/>"), std::string::npos);
    // globs2 is produced by update-mime-database from the package, so finding the glob there
    // proves the package was picked up.
    EXPECT_NE(readFile(data + "/mime/globs2").find("application/x-os2-ov:*.ov"), std::string::npos);
    std::string copy = data + "/applications/os2-OrvendelObject.desktop";
    EXPECT_NE(readFile(copy).find("\nMimeType=application/x-os2-ov;\n"), std::string::npos);
    ovtest::expectValidDesktopEntry(copy);
    // mimeinfo.cache is built by update-desktop-database from the application copy, linking the
    // type to os2-OrvendelObject.desktop.
    EXPECT_NE(readFile(data + "/applications/mimeinfo.cache").find("application/x-os2-ov=os2-OrvendelObject.desktop;"),
              std::string::npos);

    if (haveProgram("gio")) {
        // GLib sees the type of a database file and the program for it.
        writeFile(home + "/Friends.OV", "OV100");
        std::string output;
        ovtest::runShell("gio info -a standard::content-type " + shellQuote(home + "/Friends.OV"), &output);
        EXPECT_NE(output.find("application/x-os2-ov"), std::string::npos) << output;
        ovtest::runShell("gio mime application/x-os2-ov", &output);
        EXPECT_NE(output.find("os2-OrvendelObject.desktop"), std::string::npos) << output;
    }

    // Updated without the filter, the type goes and the entries stay.
    ASSERT_EQ(WinCreateObject("WPProgram", "Orvendel",
                              "OBJECTID=<OrvendelObject>;ASSOCFILTER=;EXENAME=C:\\Orvendel\\Orvendel.exe;PROGTYPE=PM",
                              "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
              program);
    // An empty ASSOCFILTER removes the package and the MimeType lines, but both desktop entries
    // remain.
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(readFile(copy).find("MimeType"), std::string::npos);
    EXPECT_EQ(readFile(data + "/mime/globs2").find("x-os2-ov"), std::string::npos);
    EXPECT_EQ(readFile(desktop + "/OrvendelObject.desktop").find("MimeType"), std::string::npos);

    // This update gives only ASSOCFILTER. EXENAME and PROGTYPE are kept from the stored setup, so
    // the program still maps and the package comes back.
    ASSERT_NE(WinCreateObject("WPProgram", "Orvendel", "OBJECTID=<OrvendelObject>;ASSOCFILTER=*.ov", "<WP_DESKTOP>",
                              CO_UPDATEIFEXISTS),
              0u);
    EXPECT_TRUE(fs::exists(package));
    // Destroying the object removes the package, both entries and the type from the rebuilt
    // databases.
    EXPECT_TRUE(WinDestroyObject(program));
    EXPECT_FALSE(fs::exists(package));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(desktop + "/OrvendelObject.desktop"));
    EXPECT_EQ(readFile(data + "/mime/globs2").find("x-os2-ov"), std::string::npos);
    EXPECT_EQ(readFile(data + "/applications/mimeinfo.cache").find("x-os2-ov"), std::string::npos);
}

// Writes a square image of one colour (PNG, ICO, ... by the name's ending).
void writeImage(const std::string& path, int size, QRgb colour) {
    // The hicolor size folders may not exist yet, so the parent folders are created first.
    fs::create_directories(fs::path(path).parent_path());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    // Qt chooses the image format from the file name's ending. The ASSERT returns only from this
    // helper; the calling test carries on after a failed save.
    ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
}

// Program objects are also entries of the application menu, in the submenu
// of the folder object they stand in, and bring their icons into the user's
// icon theme; destroying the objects takes all of it away again.
TEST_F(WpsHome, MenuEntriesAndThemeIconsComeAndGoWithTheObjects) {
    writeFile(home + "/Orvendel/OVNotify", "#!/bin/sh\n", 0700);
    // A 256-pixel image sits beside the program, so the program's icon is installed at every size
    // up to 256.
    writeImage(home + "/Orvendel/OVNotify.png", 256, qRgb(200, 0, 0));
    // A 32-pixel ICO for the folder, so the folder's icon goes only up to 32.
    writeImage(home + "/Orvendel/OVFolder.ico", 32, qRgb(0, 0, 200));
    writeFile(home + "/Orvendel/Plain", "#!/bin/sh\n", 0700);
    const std::string hicolor = data + "/icons/hicolor";
    const std::string menus = config + "/menus/applications-merged";
    // Someone else's icon of the name the program "Plain" would take.
    writeImage(hicolor + "/16x16/apps/os2-Plain.png", 16, qRgb(0, 200, 0));

    HOBJECT folder = WinCreateObject("WPFolder", "Orvendel", "OBJECTID=<OVFolder>;ICONFILE=C:\\Orvendel\\OVFolder.ico",
                                     "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u);
    const char* notifySetup = "OBJECTID=<OVNotifyObject>;EXENAME=C:\\Orvendel\\OVNotify.exe;PROGTYPE=PM";
    HOBJECT notify =
        WinCreateObject("WPProgram", "Orvendel\nBirthday Notification", notifySetup, "<OVFolder>", CO_UPDATEIFEXISTS);
    ASSERT_NE(notify, 0u);
    // Plain sits directly on the desktop, so it gets no submenu and no menu file.
    HOBJECT plain = WinCreateObject("WPProgram", "Plain", "OBJECTID=<Plain>;EXENAME=C:\\Orvendel\\Plain.exe",
                                    "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    ASSERT_NE(plain, 0u);

    // The entries: in the desktop folder and among the applications, with
    // the program's icon by its theme name.
    std::string entry = data + "/applications/os2-OVNotifyObject.desktop";
    for (const std::string& path : {entry, desktop + "/Orvendel/OVNotifyObject.desktop"}) {
        std::string text = readFile(path);
        EXPECT_NE(text.find("\nName=Orvendel Birthday Notification\n"), std::string::npos) << path << text;
        EXPECT_NE(text.find("\nIcon=os2-OVNotifyObject\n"), std::string::npos) << path << text;
        // No NoDisplay key, so both copies of the entry show in menus.
        EXPECT_EQ(text.find("NoDisplay"), std::string::npos) << path;
        ovtest::expectValidDesktopEntry(path);
    }
    // The program's icon at the usual sizes, the folder's up to its own 32.
    const std::vector<std::string> sizes = {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"};
    std::vector<std::string> expectedIcons;
    // Eight sizes for the program, since its image is 256 pixels. The folder gets only the first
    // four (16 to 32), matching its 32-pixel image. With Plain's foreign icon that makes 13 files,
    // sorted to match filesBelow's order.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        expectedIcons.push_back(sizes[i] + "/apps/os2-OVNotifyObject.png");
        if (i < 4) expectedIcons.push_back(sizes[i] + "/apps/os2-OVFolder.png");
    }
    expectedIcons.push_back("16x16/apps/os2-Plain.png");
    std::sort(expectedIcons.begin(), expectedIcons.end());
    EXPECT_EQ(filesBelow(hicolor), expectedIcons);
    QImage icon48(QString::fromStdString(hicolor + "/48x48/apps/os2-OVNotifyObject.png"));
    EXPECT_EQ(icon48.size(), QSize(48, 48));
    // The scaled icon keeps the image's colour.
    EXPECT_EQ(icon48.pixel(24, 24), qRgb(200, 0, 0));
    QImage folder16(QString::fromStdString(hicolor + "/16x16/apps/os2-OVFolder.png"));
    // The folder's theme icon comes from its ICO file.
    EXPECT_EQ(folder16.pixel(8, 8), qRgb(0, 0, 200));
    // The foreign icon is left alone; that program's entries name its file.
    EXPECT_EQ(QImage(QString::fromStdString(hicolor + "/16x16/apps/os2-Plain.png")).pixel(8, 8), qRgb(0, 200, 0));
    EXPECT_NE(readFile(data + "/applications/os2-Plain.desktop").find("\nIcon=application-x-executable\n"),
              std::string::npos);

    // The folder's submenu: its title and icon, and one merged menu file per
    // program in it. The program on the desktop itself is in no submenu.
    std::string submenu = data + "/desktop-directories/os2-OVFolder.directory";
    EXPECT_NE(readFile(submenu).find("\nName=Orvendel\nIcon=os2-OVFolder\n"), std::string::npos) << readFile(submenu);
    ovtest::expectValidDesktopEntry(submenu);
    // Only the program inside the folder has a menu file; Plain on the desktop has none.
    EXPECT_EQ(filesBelow(menus), std::vector<std::string>{"os2-OVNotifyObject.menu"});
    QXmlStreamReader xml(QString::fromStdString(readFile(menus + "/os2-OVNotifyObject.menu")));
    std::vector<std::string> path;
    std::vector<std::string> found;
    // Walks the menu XML, keeping the chain of open elements. Each non-blank text is recorded with
    // that chain, for example "/Menu/Menu/Name=os2-OVFolder".
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) path.push_back(xml.name().toString().toStdString());
        if (xml.isEndElement()) path.pop_back();
        if (xml.isCharacters() && !xml.isWhitespace()) {
            std::string at;
            for (const std::string& element : path)
                at += "/" + element;
            found.push_back(at + "=" + xml.text().toString().toStdString());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(found, (std::vector<std::string>{"/Menu/Name=Applications", "/Menu/Menu/Name=os2-OVFolder",
                                               "/Menu/Menu/Directory=os2-OVFolder.directory",
                                               "/Menu/Menu/Include/Filename=os2-OVNotifyObject.desktop"}));

    // Made again in place: the same files.
    std::vector<std::string> before = filesBelow(root);
    ASSERT_EQ(
        WinCreateObject("WPProgram", "Orvendel\nBirthday Notification", notifySetup, "<OVFolder>", CO_UPDATEIFEXISTS),
        notify);
    // Making the object again neither adds nor removes a file anywhere under root.
    EXPECT_EQ(filesBelow(root), before);

    // A desktop's own menu prefix names the merge folder.
    setenv("XDG_MENU_PREFIX", "xfce-", 1);
    HOBJECT other = WinCreateObject("WPProgram", "Other", "OBJECTID=<Other>;EXENAME=C:\\Orvendel\\Plain.exe",
                                    "<OVFolder>", CO_UPDATEIFEXISTS);
    unsetenv("XDG_MENU_PREFIX");
    ASSERT_NE(other, 0u);
    EXPECT_TRUE(fs::exists(config + "/menus/xfce-applications-merged/os2-Other.menu"));

    // The programs are destroyed before the folder, because a folder that still holds objects is
    // refused.
    for (HOBJECT object : {other, plain, notify, folder})
        EXPECT_TRUE(WinDestroyObject(object));
    // Of the theme icons, only the foreign one remains.
    EXPECT_EQ(filesBelow(hicolor), std::vector<std::string>{"16x16/apps/os2-Plain.png"});
    EXPECT_EQ(filesBelow(config + "/menus"), std::vector<std::string>{});
    EXPECT_EQ(filesBelow(data + "/desktop-directories"), std::vector<std::string>{});
    // Other files may stay in applications, such as the cache, but no desktop entry may.
    for (const std::string& name : filesBelow(data + "/applications"))
        EXPECT_EQ(name.find(".desktop"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(desktop + "/Orvendel"));
}

// The entry, run as a desktop runs it, passes every argument intact.
TEST_F(WpsHome, EntriesRunWithTheirArgumentsIntact) {
    if (!haveProgram("gio")) GTEST_SKIP() << "gio missing";
    // The folder name holds a blank, a quote, an ampersand, a dollar sign and parentheses, all of
    // which need quoting on the way through Exec and the shell.
    std::string folder = home + "/My Apps/O'Neil & Co $x (1)";
    std::string program = folder + "/show";
    std::string argsFile = root + "/args.txt";
    // The script writes each argument in brackets to a temporary file and then moves it into
    // place, so launch only sees the args file once it is complete.
    writeFile(program,
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " + shellQuote(argsFile) +
                  ".tmp\n"
                  "mv " +
                  shellQuote(argsFile) + ".tmp " + shellQuote(argsFile) + "\n",
              0700);
    // Removes any earlier args file, runs the entry through gio, then polls for up to 500 × 10 ms
    // = 5 s for the program to write its arguments.
    auto launch = [&](const std::string& entryPath, const std::string& file) {
        fs::remove(argsFile);
        std::string output;
        EXPECT_EQ(ovtest::runShell("gio launch " + shellQuote(entryPath) + (file.empty() ? "" : " " + shellQuote(file)),
                                   &output),
                  0)
            << output;
        for (int i = 0; i < 500 && !fs::exists(argsFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readFile(argsFile);
    };

    ASSERT_NE(WinCreateObject("WPProgram", "With\nParameters",
                              "OBJECTID=<WithParams>;EXENAME=C:\\My Apps\\O'Neil & Co $x (1)\\show.exe;"
                              "PARAMETERS=C:\\Orvendel\\ 100% \"two words\";STARTUPDIR=C:\\My Apps;PROGTYPE=PM",
                              "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
              0u);
    ovtest::expectValidDesktopEntry(desktop + "/WithParams.desktop");
    EXPECT_EQ(launch(desktop + "/WithParams.desktop", ""), "[C:\\Orvendel\\]\n[100%]\n[two words]\n");

    // No PARAMETERS, so the entry takes a file through %f.
    ASSERT_NE(WinCreateObject("WPProgram", "Takes a file",
                              "OBJECTID=<TakesFile>;EXENAME=C:\\My Apps\\O'Neil & Co $x (1)\\show.exe;PROGTYPE=PM",
                              "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
              0u);
    ovtest::expectValidDesktopEntry(desktop + "/TakesFile.desktop");
    // A file name with double quotes and a dollar sign must reach the program as a single
    // argument.
    std::string dropped = home + "/a \"b\" $c.ov";
    writeFile(dropped, "OV100");
    EXPECT_EQ(launch(desktop + "/TakesFile.desktop", dropped), "[" + dropped + "]\n");
}

}  // namespace
