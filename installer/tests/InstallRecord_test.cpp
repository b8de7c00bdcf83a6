// The record of what the installations wrote: its digest, its text and how
// a version is added to it, on a temporary home (C:\ is the home folder).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "InstallRecord.h"
#include "ovtest.h"

namespace {

using ovtest::readFile;
using ovtest::writeFile;

class InstallRecordTest : public ovtest::HomeTest {
  protected:
    std::string file() const { return home + "/Orvendel/Install.rec"; }
};

// FNV-1a, 64 bits, with the size: the published check values.
TEST_F(InstallRecordTest, DigestsAreFnv1aOfTheBytes) {
    const struct {
        std::string bytes;
        unsigned long long digest;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
        {std::string(200000, 'x'), 0},  // past one read: only the size is checked
    };
    for (const auto& c : cases) {
        writeFile(home + "/file", c.bytes);
        FileDigest digest;
        ASSERT_TRUE(digestFile("C:\\file", &digest));
        EXPECT_EQ(digest.size, c.bytes.size());
        if (c.digest != 0) EXPECT_EQ(digest.digest, c.digest) << c.bytes;
    }
    FileDigest digest;
    EXPECT_FALSE(digestFile("C:\\missing", &digest));
}

TEST_F(InstallRecordTest, ParsesVersionsAndPassesOverWhatIsNoVersion) {
    std::multimap<std::string, FileDigest> versions;
    ASSERT_TRUE(
        InstallRecord::parse("Orvendel installation record\r\n"
                             "12 00000000000000ff Install\r\n"
                             "12 00000000000000FE Install\n"
                             "5 0123456789abcdef doc\\My Guide.html  \n"
                             "\n"
                             "x 0123456789abcdef bad size\n"
                             "5 0123456789abcde short digest\n"
                             "5 0123456789abcdefg no blank\n"
                             "5 0123456789abcdef \n"
                             "99999999999999999999 0123456789abcdef too large\n"
                             "Orvendel installation record\n"
                             "7 0000000000000001 last line without end",
                             &versions));
    const std::multimap<std::string, FileDigest> expected = {
        {"Install", {12, 0xff}},
        {"Install", {12, 0xfe}},
        {"doc\\My Guide.html  ", {5, 0x0123456789abcdef}},
        {"last line without end", {7, 1}},
    };
    EXPECT_EQ(versions, expected);

    for (const char* text : {"", "orvendel installation record\n", " Orvendel installation record\n",
                             "the user's own notes\nOrvendel installation record\n"})
        EXPECT_FALSE(InstallRecord::parse(text, &versions)) << text;
}

// A version is added as a line of its own, also after an append that was
// killed midway left a part of one; a file that is no record is never
// written to.
TEST_F(InstallRecordTest, AddsVersionsWithoutJoiningAPartOfALine) {
    InstallRecord record;
    ASSERT_EQ(record.load("C:\\Orvendel\\"), InstallRecord::NoRecord);
    writeFile(home + "/Orvendel/.keep", "");
    ASSERT_TRUE(record.add("Install", {3, 0xabc}));
    EXPECT_EQ(readFile(file()), "Orvendel installation record\n3 0000000000000abc Install\n");

    writeFile(file(), readFile(file()) + "16185568 8427aa08");  // killed midway
    ASSERT_EQ(record.load("C:\\Orvendel\\"), InstallRecord::Record);
    ASSERT_TRUE(record.add("OVNotify", {4, 0xdef}));
    InstallRecord again;
    ASSERT_EQ(again.load("C:\\Orvendel\\"), InstallRecord::Record);
    std::multimap<std::string, FileDigest> versions;
    ASSERT_TRUE(InstallRecord::parse(readFile(file()), &versions));
    EXPECT_EQ(versions, (std::multimap<std::string, FileDigest>{{"Install", {3, 0xabc}}, {"OVNotify", {4, 0xdef}}}));

    writeFile(file(), "the user's own notes\n");
    ASSERT_EQ(record.load("C:\\Orvendel\\"), InstallRecord::NotARecord);
    EXPECT_FALSE(record.add("Install", {3, 0xabc}));
    EXPECT_EQ(readFile(file()), "the user's own notes\n");
}

}  // namespace
