// DosGetDateTime: the local date and time, or the clock that a test set.

#include <chrono>
#include <ctime>
#include <mutex>

#include "os2dos.h"
#include "os2dostest.h"

namespace {

// A test clock: the local time it was set to, and the moment it was set.
struct TestClock {
    bool active = false;
    std::tm base{};
    std::chrono::steady_clock::time_point setAt;
};

std::mutex clockMutex;
TestClock testClock;

}  // namespace

void os2SetClock(int year, int month, int day, int hours, int minutes, int seconds) {
    std::lock_guard<std::mutex> lock(clockMutex);
    testClock.active = true;
    testClock.base = std::tm{};
    testClock.base.tm_year = year - 1900;
    testClock.base.tm_mon = month - 1;
    testClock.base.tm_mday = day;
    testClock.base.tm_hour = hours;
    testClock.base.tm_min = minutes;
    testClock.base.tm_sec = seconds;
    testClock.base.tm_isdst = -1;
    testClock.setAt = std::chrono::steady_clock::now();
}

void os2ClearClock() {
    std::lock_guard<std::mutex> lock(clockMutex);
    testClock.active = false;
}

APIRET DosGetDateTime(PDATETIME pdt) {
    if (pdt == nullptr) return ERROR_INVALID_PARAMETER;
    std::tm local{};
    long hundredths = 0;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (testClock.active) {
            // The set time runs on. Normalise through timegm so the fields
            // are plain calendar arithmetic, free of daylight-saving steps.
            std::tm t = testClock.base;
            auto elapsed = std::chrono::steady_clock::now() - testClock.setAt;
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
            t.tm_isdst = 0;
            std::time_t seconds = timegm(&t) + static_cast<std::time_t>(ms / 1000);
            gmtime_r(&seconds, &local);
            hundredths = (ms % 1000) / 10;
        }
    }
    if (local.tm_mday == 0) {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        localtime_r(&seconds, &local);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        hundredths = (ms % 1000) / 10;
    }
    pdt->hours = static_cast<UCHAR>(local.tm_hour);
    pdt->minutes = static_cast<UCHAR>(local.tm_min);
    pdt->seconds = static_cast<UCHAR>(local.tm_sec);
    pdt->hundredths = static_cast<UCHAR>(hundredths);
    pdt->day = static_cast<UCHAR>(local.tm_mday);
    pdt->month = static_cast<UCHAR>(local.tm_mon + 1);
    pdt->year = static_cast<USHORT>(local.tm_year + 1900);
    pdt->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
    pdt->weekday = static_cast<UCHAR>(local.tm_wday);
    return NO_ERROR;
}
