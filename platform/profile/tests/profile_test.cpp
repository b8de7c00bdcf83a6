// The Prf* functions on real files in a temporary config folder: values,
// defaults, cut-off, handles, other processes writing, killed writers and
// corrupt files; "PM_National" from the user's locale.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "national.h"
#include "os2prf.h"
#include "ovtest.h"
#include "profile_store.h"
#include "profile_text.h"

using namespace std::string_literals;
using os2profile::Profile;
using ovtest::readFile;
using ovtest::writeFile;

namespace {

// Each test works on the members profile, profileFolder, config and home from ovtest::HomeTest.
// The helpers here go through the Prf* API, except parsedFile, which reads the file as it is on
// disk.
class ProfileTest : public ovtest::HomeTest {
  protected:
    // The file as another process would see it, parsed from disk.
    Profile parsedFile() {
        Profile parsed;
        std::string error;
        // A parse failure is reported with its "line N: reason" text, but the test carries on with
        // whatever was parsed.
        EXPECT_TRUE(os2profile::parseProfile(readFile(profile), parsed, &error)) << error;
        return parsed;
    }

    // The length is passed explicitly so values holding NUL bytes are written whole. The
    // const_cast only fits the non-const pointer parameter.
    static bool writeData(PCSZ app, PCSZ key, const std::string& value) {
        return PrfWriteProfileData(HINI_USERPROFILE, app, key, const_cast<char*>(value.data()),
                                   static_cast<ULONG>(value.size()));
    }

    // Asks for the size first, then for exactly that many bytes into a buffer pre-filled with "?",
    // so a short copy would show. "<missing>" stands for a failed size query, and *found tells it
    // apart from a value with that text. With a null app or key, the result is the NUL-separated
    // name list.
    static std::string queryData(HINI hini, PCSZ app, PCSZ key, bool* found = nullptr) {
        ULONG size = 0;
        bool exists = PrfQueryProfileSize(hini, app, key, &size);
        if (found) *found = exists;
        if (!exists) return "<missing>";
        std::string value(size, '?');
        ULONG length = size;
        EXPECT_TRUE(PrfQueryProfileData(hini, app, key, value.data(), &length));
        EXPECT_EQ(length, size);
        return value;
    }

    // The 256-byte buffer is larger than any value these tests read through it.
    static std::string queryString(PCSZ app, PCSZ key, PCSZ fallback) {
        char buffer[256];
        PrfQueryProfileString(HINI_USERPROFILE, app, key, fallback, buffer, sizeof buffer);
        return buffer;
    }

    // Returns the full paths of every entry starting with "OS2.INI.corrupt-"; rfind(prefix, 0) ==
    // 0 is a starts-with test. The exists check keeps directory_iterator from throwing before
    // anything has been written.
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(profileFolder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(profileFolder)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("OS2.INI.corrupt-", 0) == 0) names.push_back(entry.path().string());
        }
        return names;
    }
};

// All 256 byte values in order, so one value meets every escape rule: NUL, the control bytes, "%",
// 0x7F and lone high bytes.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST_F(ProfileTest, AnyByteStringRoundTripsThroughTheFile) {
    const std::vector<std::string> values = {
        "",
        "C:\\Orvendel\\sounds\\bell.wav",
        "line one\nline two\r\n",
        "a = b == c",
        "[OVNotify]",
        "]",
        "\\",
        "\\n is not a newline",
        "%41 %zz 100% %",
        "%",
        "  leading blanks",
        "trailing blanks  ",
        " ",
        "\t tab first and last \t",
        "# not a comment",
        "; not a comment",
        "nul\0in\0data\0"s,
        "\xff\xfe\x80\x7f high bytes",
        "Grüße, été, 日本",
        "\xc3 cut UTF-8, \xed\xa0\x80 surrogate, \xc0\xaf overlong",
        allBytes(),
    };
    const std::vector<std::string> names = {
        "PM_Workplace:Location", "<OVFolder>", "[bracketed]", "a=b", "#hash", ";semi", " lead",  "trail ", "new\nline",
        "back\\slash",           "\xff\x01",   "é",           "[",   "]",     "x = y", "100%25",
    };
    // Each value goes under its own key: v0, v1, and so on.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(writeData("Values", ("v" + std::to_string(i)).c_str(), values[i])) << i;
    // Every name serves as both application and key, and its value is the next name in the list,
    // the last wrapping to the first. A name mixed up with a value or with another name would
    // therefore show.
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(writeData(names[i].c_str(), names[i].c_str(), names[(i + 1) % names.size()]));

    Profile file = parsedFile();
    // 16 names, each its own application, plus "Values" makes 17. This holds only if no two names
    // collide after escaping and unescaping.
    ASSERT_EQ(file.size(), names.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        std::string key = "v" + std::to_string(i);
        EXPECT_EQ(file["Values"][key], values[i]) << i;
        // Reading the same value through the API and through the parser checks the writer's
        // escapes and the reader's unescapes separately.
        EXPECT_EQ(queryData(HINI_USERPROFILE, "Values", key.c_str()), values[i]) << i;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(file[names[i]].size(), 1u) << i;
        EXPECT_EQ(file[names[i]][names[i]], names[(i + 1) % names.size()]) << i;
    }

    // The file is text: lines of printable bytes, no control bytes.
    for (unsigned char c : readFile(profile))
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << int(c);
    // Names with ":", "<" and ">" need no escapes and appear in the file as they are.
    EXPECT_NE(readFile(profile).find("\n[PM_Workplace:Location]\nPM_Workplace:Location = <OVFolder>\n"),
              std::string::npos);
    // Backslashes are plain characters and are not doubled in the file.
    EXPECT_NE(readFile(profile).find("\nv1 = C:\\Orvendel\\sounds\\bell.wav\n"), std::string::npos);
}

TEST_F(ProfileTest, HandWrittenFileIsRead) {
    // The text has a byte-order mark, CRLF line ends, blanks around the header and around "=", an
    // indented comment, a key given twice, and "%" signs that are and are not escapes.
    writeFile(profile,
              "\xEF\xBB\xBF# written by hand\r\n"
              "  [ OVNotify ]  \r\n"
              "notifyTime=480\r\n"
              "  ; comment\n"
              "playNotify   =   C:\\sounds\\a b.wav   \n"
              "options = 1\n"
              "options = 9\n"
              "discount = 50% off %41\n"
              "[PM_National]\n"
              "sDate = .\n");
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "notifyTime", 420), 480);
    EXPECT_EQ(queryString("OVNotify", "playNotify", ""), "C:\\sounds\\a b.wav");
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "options", 5), 9);  // the last one counts
    EXPECT_EQ(queryString("PM_National", "sDate", "/"), ".");
    // "% o" is no escape and stays; "%41" is the byte 0x41, "A".
    EXPECT_EQ(queryString("OVNotify", "discount", ""), "50% off A");
    // A file that parses is never kept aside.
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(ProfileTest, EmptyValueMissingKeyAndDeletion) {
    EXPECT_EQ(queryString("OVNotify", "playBirthday", "none"), "none");  // no file at all
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "days", 1023), 1023);

    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "playBirthday", ""));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", "12"));
    EXPECT_EQ(queryString("OVNotify", "playBirthday", "none"), "");
    // The key exists, so its empty text reads as 0 and the default 99 is not used.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "playBirthday", 99), 0);
    // Preset to 7 so the test sees the call store 0.
    ULONG size = 7;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "OVNotify", "playBirthday", &size));
    EXPECT_EQ(size, 0u);
    // The empty value is a real key in the file, not a deletion.
    EXPECT_EQ(parsedFile()["OVNotify"].count("playBirthday"), 1u);
    EXPECT_EQ(queryString("OVNotify", "other", "none"), "none");  // application there, key missing
    EXPECT_EQ(queryString("Other", "days", "none"), "none");

    // A null text deletes a key, a null key the application.
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", nullptr));
    // Deleting a key that is no longer there reports FALSE.
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", nullptr));
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "days", 1023), 1023);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", "C:\\Orvendel"));
    // A null key with null data deletes the whole application. Doing it a second time, or for an
    // application never written, reports FALSE.
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "OVNotify", nullptr, nullptr, 0));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "OVNotify", nullptr, nullptr, 0));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "OVMail", nullptr, nullptr, 0));
    EXPECT_EQ(queryString("OVNotify", "playBirthday", "none"), "none");
    EXPECT_EQ(queryString("Orvendel", "oVPath", ""), "C:\\Orvendel");
    Profile file = parsedFile();
    EXPECT_EQ(file.count("OVNotify"), 0u);
    EXPECT_EQ(file.size(), 1u);

    // Deleting the last key removes the application.
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", nullptr));
    // Its last key was deleted, so the application went with it and deleting it now fails.
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "Orvendel", nullptr, nullptr, 0));

    // Names must not be empty.
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "", "key", "x"));
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "App", "", "x"));
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "key", "x"));
}

TEST_F(ProfileTest, IntegerIsReadTheWayAtoiReadsIt) {
    // Reading skips leading whitespace, takes one optional sign, then digits up to the first other
    // byte. Out-of-range numbers saturate at the LONG limits, so "99999999999999999999" gives
    // 2147483647, while "- 5" and "0x10" give 0.
    const struct {
        const char* text;
        LONG value;
    } cases[] = {
        {"12", 12},
        {"-4", -4},
        {" 7", 7},
        {"\t\n 3", 3},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"12abc", 12},
        {"- 5", 0},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Numbers", "n", c.text));
        EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "Numbers", "n", 77), c.value) << '"' << c.text << '"';
    }
    // Binary data is read as a number only up to its first NUL, so the value gives 42, not 4299.
    ASSERT_TRUE(writeData("Numbers", "n",
                          "42\0"
                          "99"s));
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "Numbers", "n", 77), 42);
    // A missing key or application returns the default unchanged.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "Numbers", "missing", 77), 77);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "Nothing", "n", -77), -77);
}

TEST_F(ProfileTest, StringIsCutToTheBufferAndTerminated) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "abcdef"));
    // The result counts the terminating NUL. "abcdef" into 16 bytes gives 7; into 6 bytes it gives
    // 5 characters plus the NUL, so 6. The fallback "fallback" has 8 characters, so it gives 9, or
    // "fal" and 4 in a 4-byte buffer.
    const struct {
        PCSZ key;
        ULONG size;
        const char* text;
        ULONG result;
    } cases[] = {
        {"key", 16, "abcdef", 7}, {"key", 7, "abcdef", 7},        {"key", 6, "abcde", 6},
        {"key", 1, "", 1},        {"missing", 16, "fallback", 9}, {"missing", 4, "fal", 4},
    };
    for (const auto& c : cases) {
        char buffer[24];
        // Filling with "X" lets the check below see the first byte past c.size. The 24-byte buffer
        // keeps that byte inside the array for every size up to 16.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", c.key, "fallback", buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer of " << c.size;
    }

    char buffer[8] = "XXXXXXX";
    // A zero-size buffer gets no byte, not even a NUL, and the call returns 0.
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "key", "fallback", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'X');
    // A null fallback for a missing key yields an empty string and 0.
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "missing", nullptr, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");

    // A value with NUL bytes reads as text up to the first of them.
    ASSERT_TRUE(writeData("App", "data", "ab\0cd"s));
    char text[16];
    // 3 is "ab" plus the NUL that ends it.
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "data", "", text, sizeof text), 3u);
    EXPECT_STREQ(text, "ab");

    // Data: the part that fits, and FALSE when it did not all fit.
    char data[4];
    ULONG length = sizeof data;
    // The 6-byte value "abcdef" does not fit 4 bytes. The first 4 are copied, length says 4, and
    // the call reports FALSE.
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "App", "key", data, &length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(data, 4), "abcd");
    length = sizeof data;
    // A missing key copies nothing and sets length to 0.
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "App", "missing", data, &length));
    EXPECT_EQ(length, 0u);
}

TEST_F(ProfileTest, ListsOfApplicationsAndKeys) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "days", "1"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "5"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", "C:\\"));
    // A null application lists the applications, and a null key lists the keys of one application.
    // Each name ends in a NUL, and one more NUL ends the list.
    EXPECT_EQ(queryData(HINI_USERPROFILE, nullptr, nullptr), "OVNotify\0Orvendel\0\0"s);
    EXPECT_EQ(queryData(HINI_USERPROFILE, "OVNotify", nullptr), "days\0options\0\0"s);
    bool found = true;
    // An unknown application has no key list, so the size query fails.
    queryData(HINI_USERPROFILE, "OVMail", nullptr, &found);
    EXPECT_FALSE(found);

    char buffer[10];
    // The whole list of two names with their NULs and the final NUL is 19 bytes. Only 10 fit, so
    // the second name is cut and the call returns the full buffer size, 10.
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, nullptr, nullptr, "", buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), "OVNotify\0\0"s);  // cut, still ending in NUL
}

TEST_F(ProfileTest, SystemProfileAndOtherHandles) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_National", "sDate", "."));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_National", "iDate", "1"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "iDate", "0"));
    // The system profile is a file of its own, created by its first write.
    EXPECT_TRUE(std::filesystem::exists(profileFolder + "/OS2SYS.INI"));

    EXPECT_EQ(queryString("PM_National", "sDate", "/"), "/");  // the user profile alone
    EXPECT_EQ(queryData(HINI_SYSTEMPROFILE, "PM_National", "sDate"), ".");
    // HINI_PROFILE: user first, then system; it writes the user profile.
    EXPECT_EQ(queryData(HINI_PROFILE, "PM_National", "iDate"), "0");
    EXPECT_EQ(queryData(HINI_PROFILE, "PM_National", "sDate"), ".");
    // The keys of both profiles are listed, and iDate appears only once although both hold it.
    EXPECT_EQ(queryData(HINI_PROFILE, "PM_National", nullptr), "iDate\0sDate\0\0"s);
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "PM_National", "sTime", ":"));
    EXPECT_EQ(queryString("PM_National", "sTime", ""), ":");
    // A write through HINI_PROFILE never reaches the system profile.
    EXPECT_EQ(queryData(HINI_SYSTEMPROFILE, "PM_National", "sTime"), "<missing>");

    // Any other handle names no profile.
    const HINI other = 42;
    EXPECT_FALSE(PrfWriteProfileString(other, "App", "key", "x"));
    EXPECT_EQ(PrfQueryProfileInt(other, "PM_National", "iDate", 9), 9);
    EXPECT_EQ(queryData(other, "PM_National", "iDate"), "<missing>");
}

TEST_F(ProfileTest, ReadsSeeChangesMadeByOthers) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "1"));
    // This read leaves a parsed copy in the parent that later reads must not reuse.
    ASSERT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "key", 0), 1);
    // Another process writes a value of the same length, twice in quick
    // succession, so file times and inode numbers may well repeat.
    for (int round = 2; round <= 5; ++round) {
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            bool ok = PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "0") &&
                      PrfWriteProfileString(HINI_USERPROFILE, "App", "key", std::to_string(round).c_str());
            // _exit skips the test framework's exit handlers in the child; the exit status alone
            // carries the result.
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
        // The file's length never changes here, only its bytes. The parent must still see the
        // child's second write instead of its own earlier parse.
        EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "key", 0), round);
    }
    // An edit in place by hand.
    std::string text = readFile(profile);
    // Round 5 left "key = 5"; the replacement has the same length.
    text.replace(text.find("key = 5"), 7, "key = 6");
    writeFile(profile, text);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "key", 0), 6);
}

TEST_F(ProfileTest, TwoProcessesWritingAtOnceLoseNothing) {
    // 1000 keys from each of two writers. Any write built on a read that the other writer then
    // replaced would lose keys.
    constexpr int keysEach = 1000;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> writers;
    for (char name : {'a', 'b'}) {
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(gate[1]);
            char go;
            // read returns 0 only once every write end is closed, which happens when the parent
            // closes its own after both forks. Data or an error exits with 2 instead.
            if (read(gate[0], &go, 1) != 0) _exit(2);  // wait until the gate closes
            int failures = 0;
            for (int i = 0; i < keysEach; ++i) {
                // Keys "a0" to "a999" and "b0" to "b999" never clash, so the file must end with
                // 2000 of them.
                std::string key = name + std::to_string(i);
                if (!PrfWriteProfileString(HINI_USERPROFILE, "Race", key.c_str(), (key + "-value").c_str())) ++failures;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(child);
    }
    close(gate[0]);
    // Both children now see end of file at about the same moment.
    close(gate[1]);  // both start now
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        // A failed write in a child shows as exit status 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
    }

    Profile file = parsedFile();
    ASSERT_EQ(file["Race"].size(), 2u * keysEach);
    for (char name : {'a', 'b'}) {
        for (int i = 0; i < keysEach; ++i) {
            std::string key = name + std::to_string(i);
            EXPECT_EQ(file["Race"][key], key + "-value");
        }
    }
}

// Generation g of a value: its number, then bytes that need escapes.
std::string generationValue(long g) {
    // The value starts with "g", the generation and ":", which the test reads back with
    // stol(substr(1)). The 14-byte pattern is repeated until the value is at least 300 bytes.
    std::string value = "g" + std::to_string(g) + ":";
    while (value.size() < 300)
        value += "line\n=[x]\\ \0\xff "s;
    return value;
}

TEST_F(ProfileTest, WriterKilledMidWriteLeavesAWholeFile) {
    constexpr int keyCount = 12;
    constexpr int rounds = 60;
    // For example, round 3, pass 2 is generation 3000002. Dividing by perRound gives the round
    // back, and the remainder gives the pass.
    constexpr long perRound = 1000000;  // generation = round * perRound + pass
    // A fixed seed gives the same kill delays on every run.
    std::mt19937 random(12345);
    std::vector<long> previous(keyCount, -1);  // each key's generation after the last round; -1 none
    int killedMidPass = 0, passesCompleted = 0;
    for (int round = 0; round < rounds; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Writes pass after pass, each key in turn, until killed.
            close(started[0]);
            for (long pass = 0;; ++pass) {
                std::string value = generationValue(round * perRound + pass);
                for (int k = 0; k < keyCount; ++k) {
                    std::string key = "k" + std::to_string(k);
                    if (!PrfWriteProfileData(HINI_USERPROFILE, "Killed", key.c_str(), value.data(),
                                             static_cast<ULONG>(value.size())))
                        _exit(1);
                    // After the first write of the round, "w" tells the parent the file already
                    // holds this round's data.
                    if (pass == 0 && k == 0 && write(started[1], "w", 1) != 1) _exit(1);
                }
                if (write(started[1], "p", 1) != 1) _exit(1);  // a whole pass written
            }
        }
        // Kill it at a random moment after its first write; every other
        // round after its first whole pass, so later passes get written too,
        // however slow the machine. The pipe stays open until the kill.
        close(started[1]);
        char progress[2];
        // Even rounds wait only for "w"; odd rounds also wait for the "p" of the first whole pass.
        size_t wanted = round % 2 == 0 ? 1 : 2;
        for (size_t got = 0; got < wanted;) {
            ssize_t n = read(started[0], progress + got, wanted - got);
            // read returns 0 once the child's write end is closed, which means the child exited
            // before being killed.
            ASSERT_GT(n, 0) << "writer stopped before it was killed";
            got += static_cast<size_t>(n);
        }
        // Waits between 0 and 9999 microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
        kill(child, SIGKILL);
        // The read end is closed only after the kill, so the child's pipe writes cannot fail while
        // it runs and make it exit on its own.
        close(started[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An ordinary exit, with status 1, would mean a write failed rather than a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own in round " << round;

        // The file parses and every value is one whole generation.
        SCOPED_TRACE("round " + std::to_string(round));
        Profile file;
        std::string error;
        ASSERT_TRUE(os2profile::parseProfile(readFile(profile), file, &error)) << error;
        const auto& keys = file["Killed"];
        std::vector<long> now(keyCount, -1);
        size_t present = 0;
        for (int k = 0; k < keyCount; ++k) {
            auto it = keys.find("k" + std::to_string(k));
            if (it == keys.end()) continue;
            ++present;
            // stol stops at the ":" after the number.
            now[k] = std::stol(it->second.substr(1));
            // The whole value must match, so a value torn between two generations fails here.
            ASSERT_EQ(it->second, generationValue(now[k])) << "key " << k;
        }
        // No key other than k0 to k11 may appear.
        ASSERT_EQ(keys.size(), present);

        // It is the last round's state with the first m writes of this round
        // applied, m >= 1: pass p = m / keyCount has reached key j = m %
        // keyCount; keys before j hold pass p, the others pass p - 1 (or the
        // last round's value while p is 0). Every write happened whole or not
        // at all, and none was lost.
        ASSERT_EQ(now[0] / perRound, round) << "this round's first write is missing";
        long pass = now[0] % perRound;
        int j = 0;
        // j is the first key the current pass has not reached; it stays 12 when that pass was
        // complete.
        while (j < keyCount && now[j] == now[0])
            ++j;
        for (int k = j; k < keyCount; ++k) {
            // For example, killed after 30 writes, k0 to k5 hold pass 2 and k6 to k11 pass 1.
            // While the pass is 0, unreached keys keep the last round's generation, or -1 when
            // never written.
            long expected = pass == 0 ? previous[k] : now[0] - 1;
            ASSERT_EQ(now[k], expected) << "key " << k;
        }
        // Counts rounds where the kill fell between two keys of a pass.
        if (j < keyCount) ++killedMidPass;
        if (pass > 0) ++passesCompleted;
        // This round's state is what the next round's unreached keys must still hold.
        previous = now;
        EXPECT_TRUE(asideFiles().empty());
    }
    // Without both kinds of round, the checks above would not have covered both a kill inside a
    // pass and one after a whole pass.
    EXPECT_GT(killedMidPass, 0) << "no kill fell between two keys of a pass";
    EXPECT_GT(passesCompleted, 0) << "no writer got through a whole pass";
    // Reads through the API agree with the file.
    for (int k = 0; k < keyCount; ++k) {
        // Keys never written are skipped.
        if (previous[k] < 0) continue;
        EXPECT_EQ(queryData(HINI_USERPROFILE, "Killed", ("k" + std::to_string(k)).c_str()),
                  generationValue(previous[k]));
    }
}

TEST_F(ProfileTest, CorruptFileIsKeptAsideAndTheNextWriteStartsAfresh) {
    // The cases in turn: a line with no "=", a key before any header, a header without "]", an
    // empty key, a key holding %00, an empty application name, text after "]", 4096 NUL bytes, and
    // a raw 0x01 byte.
    const std::string corrupt[] = {
        "[OVNotify]\nnotifyTime 480\n",
        "notifyTime = 480\n[OVNotify]\n",
        "[OVNotify\nnotifyTime = 480\n",
        "[OVNotify]\nnotifyTime = 480\n = 1\n",
        "[OVNotify]\nnotifyTime = 480\nkey%00 = 1\n",
        "[OVNotify]\nnotifyTime = 480\n[]\nx = 1\n",
        "[OVNotify] x\nnotifyTime = 480\n",
        std::string(4096, '\0'),
        "[OVNotify]\nnotifyTime = 480\nplay\x01Notify = x\n",
    };
    size_t n = 0;
    for (const std::string& text : corrupt) {
        SCOPED_TRACE("case " + std::to_string(n));
        // Aside files from earlier cases stay, so the new one is the name missing from before.
        auto before = asideFiles();
        writeFile(profile, text);
        ::testing::internal::CaptureStderr();
        // The read itself keeps the file aside and returns the default. The warning it prints to
        // stderr is captured here.
        EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "notifyTime", 420), 420);
        std::string warning = ::testing::internal::GetCapturedStderr();

        auto after = asideFiles();
        ASSERT_EQ(after.size(), before.size() + 1);  // a second one in the same second gets its own name
        std::string aside;
        for (const auto& name : after)
            if (std::find(before.begin(), before.end(), name) == before.end()) aside = name;
        // The kept file is unchanged, byte for byte.
        EXPECT_EQ(readFile(aside), text);
        // The profile's own name is free afterwards.
        EXPECT_FALSE(std::filesystem::exists(profile));
        EXPECT_NE(warning.find(aside), std::string::npos) << warning;

        // Reading again with no file still gives the default.
        EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "notifyTime", 420), 420);
        // The write starts from an empty profile, so notifyTime from the corrupt text is not
        // carried over.
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "OVNotify", "options", "5"));
        Profile file = parsedFile();
        EXPECT_EQ(file.size(), 1u);
        EXPECT_EQ(file["OVNotify"].size(), 1u);
        // The write does not touch the kept file.
        EXPECT_EQ(readFile(aside), text);
        // Removed so the next case starts without a profile.
        std::filesystem::remove(profile);
        ++n;
    }
}

TEST_F(ProfileTest, WriteToACorruptFileKeepsItAsideFirst) {
    writeFile(profile, "[OVNotify]\nnotifyTime = 480\ngarbage\n");
    ::testing::internal::CaptureStderr();
    // The write keeps the corrupt file aside on its own, with no read before it. Its warning is
    // captured and dropped.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Orvendel", "oVPath", "C:\\Orvendel"));
    ::testing::internal::GetCapturedStderr();
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), "[OVNotify]\nnotifyTime = 480\ngarbage\n");
    Profile file = parsedFile();
    // Only the new application appears: nothing of the unparsable file was merged.
    EXPECT_EQ(file.size(), 1u);
    EXPECT_EQ(file["Orvendel"]["oVPath"], "C:\\Orvendel");
}

TEST_F(ProfileTest, UnreadableProfileIsNeverReplaced) {
    // A folder, with something inside it, sits at the profile's name.
    std::filesystem::create_directories(profile + "/inside");  // OS2.INI is a folder
    // It exists but cannot be read, so the write fails instead of replacing it.
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "x"));
    EXPECT_EQ(queryString("App", "key", "fallback"), "fallback");
    EXPECT_TRUE(std::filesystem::is_directory(profile + "/inside"));
    // Unreadable is not corrupt, so nothing is kept aside.
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(ProfileTest, FolderIsCreatedAndFilePermissionsKept) {
    ASSERT_FALSE(std::filesystem::exists(config));
    // The first write creates the missing folders.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "x"));
    EXPECT_TRUE(std::filesystem::is_regular_file(profile));
    using std::filesystem::perms;
    // A new profile is readable and writable by its owner alone.
    EXPECT_EQ(std::filesystem::status(profile).permissions(), perms::owner_read | perms::owner_write);
    // A mode changed by hand survives the next replacement.
    std::filesystem::permissions(profile, perms::owner_read | perms::owner_write | perms::group_read);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "y"));
    EXPECT_EQ(std::filesystem::status(profile).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read);

    // Without XDG_CONFIG_HOME (or with a relative one) it is $HOME/.config.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(os2profile::userProfilePath(), home + "/.config/os2/OS2.INI");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(os2profile::systemProfilePath(), home + "/.config/os2/OS2SYS.INI");
}

// The file at a name the writer uses (the temporary of earlier versions,
// "OS2.INI.new") is never written through, and a FIFO or a device at the
// profile's name is refused at once instead of being waited on.
TEST_F(ProfileTest, NothingPlantedBesideTheProfileIsWrittenThrough) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "old"));
    put("notes.txt", "my notes\n", 0644);
    // A link at "OS2.INI.new" points at a file with mode 0644.
    ASSERT_EQ(symlink(below("notes.txt").c_str(), (profile + ".new").c_str()), 0);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "new"));
    // The write neither followed the link into notes.txt nor changed that file's mode.
    EXPECT_EQ(content("notes.txt"), "my notes\n");
    EXPECT_EQ(std::filesystem::status(below("notes.txt")).permissions(),
              std::filesystem::perms(0644));
    // The link was not renamed into the profile's place.
    EXPECT_FALSE(std::filesystem::is_symlink(profile));
    EXPECT_EQ(parsedFile()["App"]["key"], "new");
    // symlink_status looks at the link itself, and it is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(profile + ".new")));

    std::filesystem::remove(profile);
    // A FIFO at the profile's name. Opening it to read would wait for a writer unless it is
    // refused at once.
    ASSERT_EQ(mkfifo(profile.c_str(), 0600), 0);
    EXPECT_EQ(queryString("App", "key", "fallback"), "fallback");
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "x"));
    // The FIFO is left where it was.
    EXPECT_EQ(std::filesystem::symlink_status(profile).type(), std::filesystem::file_type::fifo);
}

// A linked profile stays a link, a read-only one stays as it is, and one
// larger than a profile may be is left unread.
TEST_F(ProfileTest, LinkedReadOnlyAndOversizedProfiles) {
    folder("dotfiles");
    put("dotfiles/OS2.INI", "[App]\nkey = old\n", 0640);
    std::filesystem::create_directories(profileFolder);
    // The profile is a link to the file in dotfiles.
    ASSERT_EQ(symlink(below("dotfiles/OS2.INI").c_str(), profile.c_str()), 0);
    // The change goes to the file the link points to; the link and the target's mode 0640 both
    // stay.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(profile));
    EXPECT_EQ(parsedFile()["App"]["key"], "new");
    EXPECT_EQ(std::filesystem::status(below("dotfiles/OS2.INI")).permissions(), std::filesystem::perms(0640));

    // With a read-only target, the write is refused and the file, its value and its mode stay
    // unchanged.
    chmod(below("dotfiles/OS2.INI").c_str(), 0444);
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "changed"));
    EXPECT_EQ(queryString("App", "key", "fallback"), "new");
    EXPECT_EQ(std::filesystem::status(below("dotfiles/OS2.INI")).permissions(), std::filesystem::perms(0444));

    // 100 MB (sparse: it takes no room): neither read nor kept aside.
    std::filesystem::remove(profile);
    put(profile, "[App]\nkey = big\n");
    // 100u << 20 is 104857600 bytes, far above the 1 MiB limit; the file grows as a hole.
    std::filesystem::resize_file(profile, 100u << 20);
    // Too large to read, so the default is returned, and the file is not kept aside either.
    EXPECT_EQ(queryString("App", "key", "fallback"), "fallback");
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "x"));
    EXPECT_EQ(std::filesystem::file_size(profile), 100u << 20);
    EXPECT_TRUE(asideFiles().empty());
}

// "PM_National" from the locale -------------------------------------------------

class NationalTest : public ProfileTest {
  protected:
    // LC_TIME and LANG are cleared so only the variable a case sets picks the locale.
    void SetUp() override {
        ProfileTest::SetUp();
        ovtest::useTestLocales();
        unsetenv("LC_TIME");
        unsetenv("LANG");
    }
    // The four keys as the notifier reads them, each with its fall-back.
    static std::string formats(HINI hini = HINI_USERPROFILE) {
        // The four values joined by spaces. "?" marks a key that neither the file nor the locale
        // gives.
        std::string shown;
        for (const char* key : {"iDate", "sDate", "iTime", "sTime"}) {
            char buffer[16];
            PrfQueryProfileString(hini, "PM_National", key, "?", buffer, sizeof buffer);
            shown += std::string(shown.empty() ? "" : " ") + buffer;
        }
        return shown;
    }
};

TEST_F(NationalTest, FormatsOfTheUsersLocale) {
    struct Case {
        const char* variable;
        const char* locale;
        const char* formats;  // iDate sDate iTime sTime
    } cases[] = {
        {"LC_ALL", "de_DE.UTF-8", "1 . 1 :"},
        {"LC_TIME", "fr_FR.UTF-8", "1 / 1 :"},
        {"LANG", "en_US.UTF-8", "0 / 0 :"},
        {"LC_ALL", "en_GB.UTF-8", "1 / 1 :"},  // am and pm texts, but the 24-hour clock
        {"LANG", "de_DE.utf8", "1 . 1 :"},
        // The C locale, and one that is not installed: the fall-backs.
        {"LC_ALL", "C", "? ? ? ?"},
        {"LC_ALL", "POSIX", "? ? ? ?"},
        {"LANG", "C.UTF-8", "? ? ? ?"},
        {"LC_TIME", "xx_YY.UTF-8", "? ? ? ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.locale);
        // Each case sets one variable and clears it again at its end, so cases do not mix.
        setenv(c.variable, c.locale, 1);
        EXPECT_EQ(formats(), c.formats);
        EXPECT_EQ(formats(HINI_PROFILE), c.formats);
        EXPECT_EQ(formats(HINI_SYSTEMPROFILE), "? ? ? ?") << "the system profile is the file alone";
        unsetenv(c.variable);
    }
    EXPECT_FALSE(std::filesystem::exists(profile)) << "answering from the locale writes nothing";
}

// LC_ALL before LC_TIME before LANG, each only when set and not empty.
TEST_F(NationalTest, LocaleIsChosenAsTheCLibraryChoosesIt) {
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // LC_ALL wins over LC_TIME and LANG.
    EXPECT_EQ(formats(), "0 / 0 :");
    // An empty LC_ALL counts as unset, so LC_TIME decides.
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(formats(), "1 . 1 :");
    unsetenv("LC_TIME");
    // With LC_TIME gone too, LANG decides.
    EXPECT_EQ(formats(), "1 / 1 :");
}

TEST_F(NationalTest, ValuesInTheProfileWin) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "sDate", "-"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "iTime", "0"));
    // Each key is taken on its own: sDate and iTime come from the file, iDate and sTime from the
    // locale.
    EXPECT_EQ(formats(), "1 - 0 :");
    // The locale's iDate also reads as an integer, so the default 2 is not used.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "PM_National", "iDate", 2), 1);
    // The application and its keys are listed with the locale's; the file
    // holds only what was written.
    EXPECT_EQ(queryData(HINI_USERPROFILE, nullptr, nullptr), "PM_National\0\0"s);
    EXPECT_EQ(queryData(HINI_USERPROFILE, "PM_National", nullptr), "iDate\0iTime\0sDate\0sTime\0\0"s);
    // The locale's keys are never written to the file.
    EXPECT_EQ(parsedFile(), (Profile{{"PM_National", {{"iTime", "0"}, {"sDate", "-"}}}}));
    // Deleting the application leaves the locale's formats.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "PM_National", nullptr, nullptr, 0));
    EXPECT_EQ(formats(), "1 . 1 :");
}

// Formats of other locales, as nl_langinfo gives them: a separator that is
// not one plain character, and a date in an order of its own, are left to
// the fall-backs.
TEST(NationalFormats, OtherLocalesFormats) {
    // Each case holds the date format, time format, 12-hour time format and am text of a locale,
    // and the keys expected back.
    struct Case {
        const char *date, *time, *amPmTime, *am;
        os2profile::Keys keys;
    } cases[] = {
        {"%Y-%m-%d", "%H.%M.%S", "", "", {{"iDate", "2"}, {"sDate", "-"}, {"iTime", "1"}, {"sTime", "."}}},
        {"%Y. %m. %d.", "%k:%M:%S", "", "", {{"iDate", "2"}, {"sDate", "."}, {"iTime", "1"}, {"sTime", ":"}}},
        {"%Y\u5E74%m\u6708%d\u65E5", "%H\u6642%M\u5206%S\u79D2", "", "", {{"iDate", "2"}, {"iTime", "1"}}},
        {"%D", "%r", "%I:%M:%S %p", "AM", {{"iDate", "0"}, {"sDate", "/"}, {"iTime", "0"}, {"sTime", ":"}}},
        {"%e %b %Y", "%l:%M %p", "", "", {{"iDate", "1"}, {"iTime", "1"}, {"sTime", ":"}}},
        {"%m/%Y/%d", "%M:%S", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        // The key sets are compared whole, so a key returned that a case does not list fails as
        // well.
        EXPECT_EQ(os2profile::nationalFromFormats(c.date, c.time, c.amPmTime, c.am), c.keys);
    }
}

}  // namespace
