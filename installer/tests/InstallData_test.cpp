// The reader of "Install.dat": lines, sections, entries and keys, read
// from data files written into a temporary current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InstallData.h"
#include "os2dos.h"
#include "ovtest.h"

namespace fs = std::filesystem;

namespace {

// A temporary home; the current directory, holding the data file, is the
// folder above it.
class InstallDataTest : public ovtest::HomeTest {
  protected:
    // The current directory becomes root seen through Z:, so the reader finds the data file that
    // writeData puts in root.
    void SetUp() override {
        HomeTest::SetUp();
        // Z: is the host's root folder: Z:\tmp\... is the folder.
        std::string os2Name = "Z:" + root;
        // Host slashes turn into backslashes, giving an OS/2 name: for example /tmp/x becomes
        // Z:\tmp\x.
        for (char& c : os2Name)
            c = c == '/' ? '\\' : c;
        ASSERT_EQ(DosSetCurrentDir(os2Name.c_str()), NO_ERROR);
        // Disk 26 is Z:, so names without a drive resolve there.
        ASSERT_EQ(DosSetDefaultDisk(26), NO_ERROR);
    }

    // Writes into root, the current directory; the name parameter lets a test write the file in
    // another case.
    void writeData(const std::string& text, const char* name = "Install.dat") {
        ovtest::writeFile(root + "/" + name, text);
    }
};

// Builds lines of set lengths for the 63, 64 and 70 character cases.
std::string lineOf(char c, int n) {
    return std::string(n, c);
}

// Runs the operations on a reader of the data file and describes what each
// gave: "S[Doc]" finds a section (1 or 0), "E" and "F" read an installation
// list or the "[Files]" list to its end (the entries between bars), "K<key>"
// finds a key (its value in quotes, or "-"), "R" reads a line (the line in
// quotes, or "-"), "C" shows the current line.
std::string trace(InstallDataReader& reader, const std::vector<std::string>& operations) {
    std::string out;
    for (const std::string& op : operations) {
        // Results are separated by single blanks. Each operation must be non-empty, since op[0] is
        // read unchecked.
        if (!out.empty()) out += ' ';
        char kind = op[0];
        std::string argument = op.substr(1);
        if (kind == 'S') {
            // A search shows the section name followed by ":1" or ":0".
            out += argument + (reader.findSection(argument.c_str()) ? ":1" : ":0");
        } else if (kind == 'E' || kind == 'F') {
            out += "|";
            auto list = kind == 'E' ? InstallDataReader::InstallList : InstallDataReader::FilesList;
            // Each entry is followed by a bar, so an empty list shows as a single "|".
            while (PCSZ entry = reader.nextEntry(list))
                out += std::string(entry) + "|";
        } else if (kind == 'K') {
            PCSZ value = reader.findKey(argument.c_str());
            out += value ? "\"" + std::string(value) + "\"" : "-";
        } else if (kind == 'R') {
            // A failed read shows "-". Otherwise the line read is shown, as currentLine gives it
            // after the read.
            out += reader.readLine() ? "\"" + std::string(reader.currentLine()) + "\"" : "-";
        } else if (kind == 'C') {
            // Shows the current line without reading, so a trace can show where a list or search
            // stopped.
            out += "<" + std::string(reader.currentLine()) + ">";
        }
    }
    return out;
}

// Puts a CR before every LF and leaves other CRs alone: "a\nb" becomes "a\r\nb".
std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string shipped =
    "[Files]\n"
    "[Orvendel]\n"
    "Orvendel.exe\n"
    "Install.exe\n"
    "[Doc]\n"
    "doc\\Orvendel.html\n"
    "[OVNotify]\n"
    "OVNotify.exe\n"
    "[WPInstall]\n"
    "Orvendel=Orvendel.exe\n"
    "Install=Install.exe\n"
    "Doc=Orvendel.html\n"
    "OVNotify=OVNotify.exe\n";

// Sections are read in file order, each followed by its list, then the four keys in the order they
// are stored.
const std::vector<std::string> fullInstallation = {
    "S[Orvendel]",  "E",          "S[Doc]",    "E",     "S[OVNotify]", "E",
    "S[WPInstall]", "KOrvendel=", "KInstall=", "KDoc=", "KOVNotify="};

TEST_F(InstallDataTest, ReadingTable) {
    // The table shows these rules. A line longer than 64 characters is split, so 70 c's read as 64
    // and then "cccccc". A 64-character line is followed by an empty read. Only CR LF ends a line.
    // A "[" line ends a list and is matched by the next search. A key must match up to and
    // including "=".
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> operations;
        std::string expected;
    } cases[] = {
        {"whole installation", shipped, fullInstallation,
         "[Orvendel]:1 |Orvendel.exe|Install.exe| [Doc]:1 |doc\\Orvendel.html| [OVNotify]:1 |OVNotify.exe| "
         "[WPInstall]:1 \"Orvendel.exe\" \"Install.exe\" \"Orvendel.html\" \"OVNotify.exe\""},
        {"CR LF line ends read the same", withCrLf(shipped), fullInstallation,
         "[Orvendel]:1 |Orvendel.exe|Install.exe| [Doc]:1 |doc\\Orvendel.html| [OVNotify]:1 |OVNotify.exe| "
         "[WPInstall]:1 \"Orvendel.exe\" \"Install.exe\" \"Orvendel.html\" \"OVNotify.exe\""},
        {"uninstallation list: every line up to [WPInstall]",
         shipped,
         {"S[Files]", "F", "C"},
         "[Files]:1 |[Orvendel]|Orvendel.exe|Install.exe|[Doc]|doc\\Orvendel.html|[OVNotify]|OVNotify.exe| "
         "<[WPInstall]>"},
        {"[Files] without [WPInstall] runs to the end",
         "a\n[Files]\nx.exe\n[WPInstall] \n\n y\n[Other]\nlast",
         {"S[Files]", "F", "C", "R", "C"},
         "[Files]:1 |x.exe|[WPInstall] |[Other]|last| <last> - <last>"},
        {"63, 64 and 70 characters",
         "[Doc]\n" + lineOf('a', 63) + "\n" + lineOf('b', 64) + "\n" + lineOf('c', 64) + "cccccc\n" + "d\n",
         {"S[Doc]", "E"},
         "[Doc]:1 |" + lineOf('a', 63) + "|" + lineOf('b', 64) + "|" + lineOf('c', 64) + "|cccccc|d|"},
        {"64 characters: the next read is the empty line",
         withCrLf(lineOf('x', 64) + "\n" + lineOf('y', 63) + "\nz"),
         {"R", "R", "R", "R", "R", "C"},
         "\"" + lineOf('x', 64) + "\" \"\" \"" + lineOf('y', 63) + "\" \"z\" - <z>"},
        {"a lone CR is text", "a\rb\r\nc\r", {"R", "R"}, "\"a\rb\" \"c\r\""},
        {"header with a trailing blank is none", "[Doc] \ndoc\\a.html\n", {"S[Doc]", "C"}, "[Doc]:0 <doc\\a.html>"},
        {"header in other case is none", "[doc]\ndoc\\a.html\n", {"S[Doc]"}, "[Doc]:0"},
        {"a list ends at any [ line, which the next search sees",
         "[Orvendel]\na.exe\n[Unknown]\nb.exe\n[Doc]\nc.html\n",
         {"S[Orvendel]", "E", "C", "S[Doc]", "E"},
         "[Orvendel]:1 |a.exe| <[Unknown]> [Doc]:1 |c.html|"},
        {"a header ending a list is matched without reading",
         "[Orvendel]\na.exe\n[Doc]\nd.html\n",
         {"S[Orvendel]", "E", "S[Doc]", "E"},
         "[Orvendel]:1 |a.exe| [Doc]:1 |d.html|"},
        {"no entries: blank, tab, control and empty lines; trailing blanks kept",
         "[Orvendel]\n\n blank.exe\n\ttab.exe\n\x01x.exe\ntrail.exe  \n\xe4u.exe\n",
         {"S[Orvendel]", "E"},
         "[Orvendel]:1 |trail.exe  |\xe4u.exe|"},
        {"only [Doc]: the search passes over [Orvendel]", shipped, {"S[Doc]", "E"}, "[Doc]:1 |doc\\Orvendel.html|"},
        {"sections out of order are missing",
         "[Doc]\nd\n[Orvendel]\no\n",
         {"S[Orvendel]", "E", "S[Doc]"},
         "[Orvendel]:1 |o| [Doc]:0"},
        {"keys out of order: the second is missing",
         "[WPInstall]\nInstall=Install.exe\nOrvendel=Orvendel.exe\n",
         {"S[WPInstall]", "KOrvendel=", "KInstall="},
         "[WPInstall]:1 \"Orvendel.exe\" -"},
        {"key searches cross headers; the current line counts",
         "[WPInstall]\n[Later]\nDoc=\nOVNotify=N.exe x\n",
         {"S[WPInstall]", "KDoc=", "KDoc=", "KOVNotify="},
         "[WPInstall]:1 \"\" \"\" \"N.exe x\""},
        {"a key is compared over its full length", "Do=x\nDocs=y\nDoc =z\ndoc=w\nDoc=v\n", {"KDoc="}, "\"v\""},
        {"nothing to read", "", {"R", "S[Files]", "E", "KDoc="}, "- [Files]:0 | -"},
    };
    for (const Case& c : cases) {
        // Each case rewrites the one data file and reads it with a new reader; the case name
        // labels any failure.
        writeData(c.data);
        InstallDataReader reader;
        ASSERT_TRUE(reader.open()) << c.name;
        EXPECT_EQ(trace(reader, c.operations), c.expected) << c.name;
        reader.close();
    }
}

TEST_F(InstallDataTest, OpensThroughTheDriveMappingAndFailsWithoutAFile) {
    InstallDataReader reader;
    // Before any data file exists, opening fails and the reader neither is open nor reads.
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.isOpen());
    EXPECT_FALSE(reader.readLine());

    // Names are found whatever their case, as on the original file system.
    writeData("[Files]\nx\n", "INSTALL.DAT");
    ASSERT_TRUE(reader.open());
    // Right after opening, the current line is empty and shows as "<>".
    EXPECT_EQ(trace(reader, {"C", "S[Files]", "F"}), "<> [Files]:1 |x|");

    // Opening again starts from the first line with an empty current line.
    ASSERT_TRUE(reader.open());
    EXPECT_STREQ(reader.currentLine(), "");
    EXPECT_EQ(trace(reader, {"R"}), "\"[Files]\"");
    reader.close();
    EXPECT_FALSE(reader.isOpen());
    // After close, reads fail.
    EXPECT_FALSE(reader.readLine());
}

}  // namespace
