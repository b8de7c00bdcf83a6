// Loading and saving the notifier's settings in the user profile.

#include "Settings.h"

#include <cstdio>
#include <cstring>

#include "os2prf.h"
#include "os2win.h"

namespace {

// Application name under which every key this file writes is kept; NATIONAL_APP below is only ever
// read.
PCSZ const APP = "OVNotify";
PCSZ const NATIONAL_APP = "PM_National";

// Room for any 32-bit number in decimal, sign and terminator included.
const size_t numberTextSize = 16;

// The same six characters that isspace accepts in the "C" locale, so parsing does not depend on
// the current locale.
bool isSpace(CHAR c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text's number as atoi reads it: leading white space, an optional sign,
// then decimal digits up to the first other character; 0 without digits.
// Values beyond the 32-bit range stop at its ends.
LONG textToLong(PCSZ text) {
    while (isSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    long long value = 0;
    // A negative number may reach one step further, because -2147483648 fits a LONG while
    // 2147483648 does not. Clamping after each digit also keeps value from overflowing long long:
    // "-99999999999" stops at 2147483648 and returns -2147483648.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > limit) value = limit;
    }
    return static_cast<LONG>(negative ? -value : value);
}

// Writes the value as signed decimal text; numberTextSize leaves room for "-2147483648" plus its
// terminator.
void writeNumber(PCSZ key, LONG value) {
    CHAR text[numberTextSize];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    PrfWriteProfileString(HINI_USERPROFILE, APP, key, text);
}

}  // namespace

// Fields go in NotifySettings order: days 1023 sets all ten day bits, notifyTime 420 is 7:00 (420
// / 60), options 5 is optMinimize | optBringToFront, and desktopNotification is 1.
const NotifySettings defaultSettings = {1023, 0, 0, 0, 0, 420, 5, 0, 0, "", "", 1, 0};

int loadSettings(NotifySettings* settings) {
    settings->notifyTime = PrfQueryProfileInt(HINI_USERPROFILE, APP, "notifyTime", defaultSettings.notifyTime);
    settings->options = PrfQueryProfileInt(HINI_USERPROFILE, APP, "options", defaultSettings.options);
    // The window position falls back to 100,100, not to defaultSettings' zeros.
    settings->xWindow = PrfQueryProfileInt(HINI_USERPROFILE, APP, "xWindow", 100);
    settings->yWindow = PrfQueryProfileInt(HINI_USERPROFILE, APP, "yWindow", 100);
    PrfQueryProfileString(HINI_USERPROFILE, APP, "playNotify", "", settings->playNotify, sizeof(settings->playNotify));
    PrfQueryProfileString(HINI_USERPROFILE, APP, "playBirthday", "", settings->playBirthday,
                          sizeof(settings->playBirthday));
    // Stored as text and read back through the signed integer query, then cast; the ten day bits
    // fit either way.
    settings->days =
        static_cast<ULONG>(PrfQueryProfileInt(HINI_USERPROFILE, APP, "days", static_cast<LONG>(defaultSettings.days)));
    settings->desktopNotification = static_cast<ULONG>(PrfQueryProfileInt(
        HINI_USERPROFILE, APP, "desktopNotification", static_cast<LONG>(defaultSettings.desktopNotification)));

    CHAR text[16];
    // Date and time order come back as text and are parsed by textToLong; the separators keep only
    // the first character.
    PrfQueryProfileString(HINI_USERPROFILE, NATIONAL_APP, "iDate", "2", text, sizeof(text));
    settings->iDate = textToLong(text);
    PrfQueryProfileString(HINI_USERPROFILE, NATIONAL_APP, "sDate", "/", text, sizeof(text));
    settings->sDate = text[0];
    PrfQueryProfileString(HINI_USERPROFILE, NATIONAL_APP, "iTime", "1", text, sizeof(text));
    settings->iTime = textToLong(text);
    const CHAR timeSeparator[2] = {DEFAULT_TIME_SEPARATOR, '\0'};
    PrfQueryProfileString(HINI_USERPROFILE, NATIONAL_APP, "sTime", timeSeparator, text, sizeof(text));
    settings->sTime = text[0];
    return 1;
}

int saveSettings(HWND hwndFrame, NotifySettings* settings) {
    writeNumber("notifyTime", settings->notifyTime);
    writeNumber("options", settings->options);

    // A frame that cannot be queried leaves the remembered position as it is.
    SWP swp;
    std::memset(&swp, 0, sizeof(swp));
    if (WinQueryWindowPos(hwndFrame, &swp)) {
        settings->xWindow = swp.x;
        settings->yWindow = swp.y;
    }
    writeNumber("xWindow", settings->xWindow);
    writeNumber("yWindow", settings->yWindow);

    PrfWriteProfileString(HINI_USERPROFILE, APP, "playNotify", settings->playNotify);
    PrfWriteProfileString(HINI_USERPROFILE, APP, "playBirthday", settings->playBirthday);

    CHAR text[numberTextSize];
    // days is written as unsigned decimal text rather than through writeNumber.
    std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(settings->days));
    PrfWriteProfileString(HINI_USERPROFILE, APP, "days", text);
    writeNumber("desktopNotification", static_cast<LONG>(settings->desktopNotification));
    return 1;
}
