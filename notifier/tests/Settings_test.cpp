// Loading and saving the notifier's settings through a temporary user
// profile.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Settings.h"
#include "os2prf.h"
#include "os2resdata.h"
#include "os2win.h"
#include "ovtest.h"
#include "ovtest_pm.h"

namespace {

// A bare frame to take the position from: dialog 7401 of this test program.
const ULONG FRAME_DIALOG = 7401;
// A single dialog entry, a frame with this test's title. SetUpTestSuite registers it so that
// WinLoadDlg can create the window whose position saveSettings reads.
const Os2ResDialog frameDialogs[] = {
    {FRAME_DIALOG, {"WC_FRAME", FRAME_DIALOG, "Settings test", 10, 10, 120, 60, 0, nullptr, 0}, 0, nullptr, nullptr, 0},
};
// Only the dialog table is filled, with a count of 1; every other table is null with a count of 0.
const Os2ResourceSet frameResources = {frameDialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

// An absent key comes back as "<missing>", which lets a test tell a deleted key from one stored as
// an empty string.
std::string query(PCSZ app, PCSZ key) {
    CHAR buffer[512];
    PrfQueryProfileString(HINI_USERPROFILE, app, key, "<missing>", buffer, sizeof(buffer));
    return buffer;
}

// ASSERT inside a void helper only leaves the helper, so a failed write is reported and the
// calling test carries on.
void write(PCSZ app, PCSZ key, PCSZ value) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, app, key, value));
}

// The key names of an application.
std::set<std::string> keysOf(PCSZ app) {
    CHAR buffer[1024];
    std::set<std::string> keys;
    // With a null key name the profile returns the application's key names, each ending in a NUL,
    // with an empty name closing the list. A result of 0 means the application has no keys.
    if (PrfQueryProfileString(HINI_USERPROFILE, app, nullptr, "", buffer, sizeof(buffer)) == 0) return keys;
    // Steps over each name and its terminator until it reaches the empty name at the end.
    for (PCSZ key = buffer; *key != '\0'; key += std::strlen(key) + 1)
        keys.insert(key);
    return keys;
}

class SettingsTest : public ovtest::HomeTest {
  protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Zeroing the record gives every field that loadSettings leaves alone a known value.
        std::memset(&settings, 0, sizeof(settings));
    }

    NotifySettings settings;
};

TEST_F(SettingsTest, EmptyProfileGivesTheDefaults) {
    // 77 is a marker: notificationEnabled is not loaded, so it must still be 77 afterwards.
    settings.notificationEnabled = 77;
    EXPECT_EQ(loadSettings(&settings), 1);
    EXPECT_EQ(settings.notifyTime, 420);
    EXPECT_EQ(settings.options, 5);
    EXPECT_EQ(settings.xWindow, 100);
    EXPECT_EQ(settings.yWindow, 100);
    EXPECT_STREQ(settings.playNotify, "");
    EXPECT_STREQ(settings.playBirthday, "");
    EXPECT_EQ(settings.days, 1023u);
    EXPECT_EQ(settings.desktopNotification, 1u);
    EXPECT_EQ(settings.iDate, 2);
    EXPECT_EQ(settings.sDate, '/');
    EXPECT_EQ(settings.iTime, 1);
    EXPECT_EQ(settings.sTime, ':');
    EXPECT_EQ(settings.notificationEnabled, 77u);
    // Loading writes nothing.
    EXPECT_TRUE(keysOf("OVNotify").empty());
}

TEST_F(SettingsTest, DefaultSettingsRecord) {
    EXPECT_EQ(defaultSettings.days, 1023u);
    EXPECT_EQ(defaultSettings.notifyTime, 420);
    EXPECT_EQ(defaultSettings.options, optMinimize | optBringToFront);
    EXPECT_STREQ(defaultSettings.playNotify, "");
    EXPECT_STREQ(defaultSettings.playBirthday, "");
    EXPECT_EQ(defaultSettings.desktopNotification, 1u);
}

TEST_F(SettingsTest, StoredValuesAreTakenAsTheyAre) {
    // These values are out of any sensible range, such as 5000 minutes or a negative x. They are
    // expected back unchanged, so loading does no clamping.
    write("OVNotify", "notifyTime", "5000");
    write("OVNotify", "options", "1000");
    write("OVNotify", "xWindow", "-4");
    write("OVNotify", "yWindow", "300");
    write("OVNotify", "days", "512");
    write("OVNotify", "playNotify", "C:\\SOUNDS\\DING.WAV");
    write("OVNotify", "playBirthday", "C:\\APPS\\PARTY.EXE /loud");
    write("OVNotify", "desktopNotification", "0");
    loadSettings(&settings);
    EXPECT_EQ(settings.notifyTime, 5000);
    EXPECT_EQ(settings.options, 1000);
    EXPECT_EQ(settings.xWindow, -4);
    EXPECT_EQ(settings.yWindow, 300);
    EXPECT_EQ(settings.days, 512u);
    EXPECT_STREQ(settings.playNotify, "C:\\SOUNDS\\DING.WAV");
    EXPECT_STREQ(settings.playBirthday, "C:\\APPS\\PARTY.EXE /loud");
    EXPECT_EQ(settings.desktopNotification, 0u);
}

TEST_F(SettingsTest, OverlongFileNamesAreCutToTheirFields) {
    const std::string longName(200, 'n');
    write("OVNotify", "playNotify", longName.c_str());
    write("OVNotify", "playBirthday", longName.c_str());
    // Filling the record with '#' shows which bytes the load writes. The names come back as
    // exactly 80 'n' characters with a terminator. notificationEnabled still holds four '#' bytes,
    // 0x23232323, so it is untouched.
    std::memset(&settings, '#', sizeof(settings));
    loadSettings(&settings);
    EXPECT_EQ(std::string(settings.playNotify), std::string(80, 'n'));
    EXPECT_EQ(std::string(settings.playBirthday), std::string(80, 'n'));
    EXPECT_EQ(settings.notificationEnabled, 0x23232323u);
}

struct NationalCase {
    const char* key;
    const char* value;
    LONG iDate, iTime;
    CHAR sDate, sTime;
};

TEST_F(SettingsTest, NationalFormats) {
    // Each case stores a single key, and the other three fields keep the values shown in their
    // rows. Numbers are read with leading blanks and a sign allowed and trailing text ignored, so
    // "  -3x" gives -3 and "12h" gives 12. Text with no number, or an empty value, gives 0, and
    // overflow stops at INT_MAX. Separators take the first character, so "-/" gives '-' and ""
    // gives '\0'.
    const NationalCase cases[] = {
        {"iDate", "1", 1, 1, '/', ':'},
        {"iDate", "0", 0, 1, '/', ':'},
        {"iDate", "DMY", 0, 1, '/', ':'},
        {"iDate", "", 0, 1, '/', ':'},
        {"iDate", "  -3x", -3, 1, '/', ':'},
        {"iDate", "+7", 7, 1, '/', ':'},
        {"iDate", "2147483647", INT_MAX, 1, '/', ':'},
        {"iDate", "-2147483648", INT_MIN, 1, '/', ':'},
        {"iDate", "99999999999", INT_MAX, 1, '/', ':'},
        {"iDate", "1234567890123456789", INT_MAX, 1, '/', ':'},
        {"sDate", ".", 2, 1, '.', ':'},
        {"sDate", "-/", 2, 1, '-', ':'},
        {"sDate", "", 2, 1, '\0', ':'},
        {"iTime", "0", 2, 0, '/', ':'},
        {"iTime", "12h", 2, 12, '/', ':'},
        {"sTime", ".", 2, 1, '/', '.'},
    };
    for (const NationalCase& c : cases) {
        // Writing with a null key and null data deletes the whole PM_National application, so each
        // case starts from an empty section, as the next line checks.
        PrfWriteProfileData(HINI_USERPROFILE, "PM_National", nullptr, nullptr, 0);
        ASSERT_TRUE(keysOf("PM_National").empty());
        write("PM_National", c.key, c.value);
        loadSettings(&settings);
        EXPECT_EQ(settings.iDate, c.iDate) << c.key << "=" << c.value;
        EXPECT_EQ(settings.iTime, c.iTime) << c.key << "=" << c.value;
        EXPECT_EQ(settings.sDate, c.sDate) << c.key << "=" << c.value;
        EXPECT_EQ(settings.sTime, c.sTime) << c.key << "=" << c.value;
    }
}

// Without "PM_National" in the profile the formats are the user's locale's;
// a value in the profile still wins.
TEST_F(SettingsTest, NationalFormatsOfTheUsersLocale) {
    struct Case {
        const char* locale;
        LONG iDate;
        CHAR sDate;
        LONG iTime;
        CHAR sTime;
    } cases[] = {
        {"de_DE.UTF-8", 1, '.', 1, ':'}, {"fr_FR.UTF-8", 1, '/', 1, ':'}, {"en_US.UTF-8", 0, '/', 0, ':'},
        {"en_GB.UTF-8", 1, '/', 1, ':'}, {"C", 2, '/', 1, ':'},
    };
    ovtest::useTestLocales();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Only LC_TIME changes between cases. Germany gives '.', US English gives 0 for both
        // orders, and the C locale gives 2, '/', 1, ':'.
        setenv("LC_TIME", c.locale, 1);
        loadSettings(&settings);
        EXPECT_EQ(settings.iDate, c.iDate);
        EXPECT_EQ(settings.sDate, c.sDate);
        EXPECT_EQ(settings.iTime, c.iTime);
        EXPECT_EQ(settings.sTime, c.sTime);
    }
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    // A stored iDate of 2 overrides the German locale's 1, while sDate still comes from the locale
    // as '.'. Each key is therefore resolved separately.
    write("PM_National", "iDate", "2");
    loadSettings(&settings);
    EXPECT_EQ(settings.iDate, 2);
    EXPECT_EQ(settings.sDate, '.');
}

// saveSettings needs the main frame window for its position.
class SaveSettingsTest : public SettingsTest {
  protected:
    // Runs once for the suite: the dialog resource and the message queue must both exist before
    // any frame is loaded.
    static void SetUpTestSuite() {
        os2RegisterResources(&frameResources);
        ovtest::startMessageQueue();
    }

    void SetUp() override {
        SettingsTest::SetUp();
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, FRAME_DIALOG, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        SettingsTest::TearDown();
    }

    // SWP_MOVE ignores the zero size. Reading the position back makes sure any later mismatch
    // comes from saveSettings and not from the move.
    void placeFrame(LONG x, LONG y) {
        ASSERT_TRUE(WinSetWindowPos(frame, NULLHANDLE, x, y, 0, 0, SWP_MOVE));
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
        ASSERT_EQ(swp.x, x);
        ASSERT_EQ(swp.y, y);
    }

    HWND frame = NULLHANDLE;
};

TEST_F(SaveSettingsTest, WritesTheEightKeysAsDecimalText) {
    // The frame is placed at -4,300 while the record holds 100,100. The written values and the
    // record's own fields both follow the frame.
    placeFrame(-4, 300);
    settings.days = 1023;
    settings.options = 37;
    settings.notifyTime = 420;
    settings.xWindow = 100;
    settings.yWindow = 100;
    // The national format fields are filled in, yet none of them may appear in the profile
    // afterwards.
    settings.iDate = 1;
    settings.sDate = '.';
    settings.iTime = 0;
    settings.sTime = '.';
    settings.notificationEnabled = 1;
    std::strcpy(settings.playNotify, "C:\\SOUNDS\\DING.WAV");
    std::strcpy(settings.playBirthday, "");
    settings.desktopNotification = 0;
    EXPECT_EQ(saveSettings(frame, &settings), 1);

    EXPECT_EQ(query("OVNotify", "days"), "1023");
    EXPECT_EQ(query("OVNotify", "options"), "37");
    EXPECT_EQ(query("OVNotify", "notifyTime"), "420");
    EXPECT_EQ(query("OVNotify", "xWindow"), "-4");
    EXPECT_EQ(query("OVNotify", "yWindow"), "300");
    EXPECT_EQ(query("OVNotify", "playNotify"), "C:\\SOUNDS\\DING.WAV");
    EXPECT_EQ(query("OVNotify", "playBirthday"), "");
    EXPECT_EQ(query("OVNotify", "desktopNotification"), "0");
    EXPECT_EQ(settings.xWindow, -4);
    EXPECT_EQ(settings.yWindow, 300);
    // Only the eight keys; the national formats are never written.
    EXPECT_EQ(keysOf("OVNotify"), (std::set<std::string>{"days", "desktopNotification", "notifyTime", "options",
                                                         "playBirthday", "playNotify", "xWindow", "yWindow"}));
    EXPECT_TRUE(keysOf("PM_National").empty());
}

TEST_F(SaveSettingsTest, OutOfRangeValuesAreWrittenUnchanged) {
    placeFrame(0, 0);
    // days is unsigned, so 0xFFFFFFFF is written as 4294967295. options and notifyTime are signed,
    // so -1 and INT_MIN keep their minus sign.
    settings.days = 0xFFFFFFFFu;
    settings.options = -1;
    settings.notifyTime = INT_MIN;
    saveSettings(frame, &settings);
    EXPECT_EQ(query("OVNotify", "days"), "4294967295");
    EXPECT_EQ(query("OVNotify", "options"), "-1");
    EXPECT_EQ(query("OVNotify", "notifyTime"), "-2147483648");
    EXPECT_EQ(query("OVNotify", "xWindow"), "0");
}

TEST_F(SaveSettingsTest, RoundTripThroughTheProfile) {
    placeFrame(250, 40);
    NotifySettings saved;
    std::memset(&saved, 0, sizeof(saved));
    saved.days = 0x2A5;
    saved.options = optMessageBox | optRunOnBirthday | optHardwiredColours;
    saved.notifyTime = 1439;
    // 3 + 70 + 7 = 80 characters, which is the full length a name field keeps. It must survive the
    // round trip uncut, while the 200-character name earlier was cut to 80.
    const std::string name80 = "C:\\" + std::string(70, 'f') + "\\ab.wav";
    ASSERT_EQ(name80.size(), 80u);
    std::strcpy(saved.playNotify, name80.c_str());
    std::strcpy(saved.playBirthday, "something");
    saveSettings(frame, &saved);

    // An empty file name is written as an empty value, not deleted.
    std::strcpy(saved.playBirthday, "");
    saveSettings(frame, &saved);
    EXPECT_EQ(query("OVNotify", "playBirthday"), "");

    // After the '#' fill, every field compared below must have come from the load.
    // desktopNotification is 0 because the memset of saved set it to 0 before the save.
    std::memset(&settings, '#', sizeof(settings));
    loadSettings(&settings);
    EXPECT_EQ(settings.days, saved.days);
    EXPECT_EQ(settings.options, saved.options);
    EXPECT_EQ(settings.notifyTime, 1439);
    EXPECT_EQ(settings.xWindow, 250);
    EXPECT_EQ(settings.yWindow, 40);
    EXPECT_EQ(std::string(settings.playNotify), name80);
    EXPECT_STREQ(settings.playBirthday, "");
    EXPECT_EQ(settings.desktopNotification, 0u);
}

}  // namespace
