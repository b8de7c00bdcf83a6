// The notifier's national texts: textToTime on any text, timeToText and
// dateToText on any values, and the round trip of what they write.
//
// The input gives, in turn: the clock (iTime), the time separator, the
// fallback time and the text that textToTime reads; a time of day and any
// hours and minutes for timeToText; and the date order (iDate), the date
// separator and any month, day and year for dateToText. Every buffer is
// allocated at its documented size, so that AddressSanitizer sees a write
// past it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "National.h"
#include "fuzz_support.h"
#include "os2pmtest.h"

namespace {

// A separator that the texts can be read back with: not a digit (it would
// run into the numbers), not a lower-case letter (textToTime reads the text
// in upper case), not NUL (it would end the text).
bool readableTimeSeparator(char c) {
    return c != '\0' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z');
}

// For dates also not the minus sign of years before AD 1, nor "?" of an
// unknown year.
bool readableDateSeparator(char c) {
    return readableTimeSeparator(c) && c != '-' && c != '?';
}

struct Buffer {
    explicit Buffer(size_t size) : bytes(new char[size]) {}
    std::unique_ptr<char[]> bytes;
    char* get() { return bytes.get(); }
};

// textToTime on any text.
void readTime(FuzzedDataProvider& in) {
    const LONG iTime = in.ConsumeBool() ? 1 : in.ConsumeIntegral<LONG>();
    const char sTime = in.ConsumeIntegral<char>();
    const LONG fallback = in.ConsumeBool() ? in.ConsumeIntegralInRange<LONG>(0, 1439) : in.ConsumeIntegral<LONG>();
    const std::string typed = in.ConsumeRandomLengthString(TIME_TEXT_MAX - 1);

    Buffer text(TIME_TEXT_MAX);
    std::memset(text.get(), 0, TIME_TEXT_MAX);
    std::memcpy(text.get(), typed.data(), typed.size());
    const LONG minutes = textToTime(text.get(), iTime, sTime, fallback);
    FUZZ_CHECK(minutes == fallback || (minutes >= 0 && minutes < 24 * 60));

    // The text now shows the result.
    Buffer shown(TIME_TEXT_MAX);
    timeToText(shown.get(), minutes / 60, minutes % 60, iTime, sTime);
    FUZZ_CHECK(std::strcmp(text.get(), shown.get()) == 0);

    // Read again, that text gives the same time (-1 is no time of day).
    if (minutes >= 0 && minutes < 24 * 60 && readableTimeSeparator(sTime)) {
        FUZZ_CHECK(textToTime(shown.get(), iTime, sTime, -1) == minutes);
    }
}

// timeToText on a time of day, read back; and on any hours and minutes.
void writeTime(FuzzedDataProvider& in) {
    const LONG iTime = in.ConsumeBool() ? 1 : in.ConsumeIntegral<LONG>();
    const char sTime = in.ConsumeIntegral<char>();
    const LONG hours = in.ConsumeIntegralInRange<LONG>(0, 23);
    const LONG minutes = in.ConsumeIntegralInRange<LONG>(0, 59);
    Buffer text(TIME_TEXT_MAX);
    FUZZ_CHECK(timeToText(text.get(), hours, minutes, iTime, sTime) == text.get());
    FUZZ_CHECK(std::strlen(text.get()) < TIME_TEXT_MAX);
    if (readableTimeSeparator(sTime)) FUZZ_CHECK(textToTime(text.get(), iTime, sTime, -1) == hours * 60 + minutes);

    Buffer any(TIME_TEXT_MAX);
    timeToText(any.get(), in.ConsumeIntegral<LONG>(), in.ConsumeIntegral<LONG>(), iTime, sTime);
    FUZZ_CHECK(strnlen(any.get(), TIME_TEXT_MAX) < TIME_TEXT_MAX);
}

// The three fields of a date text, split at the separator.
std::vector<std::string> fields(const char* text, char separator) {
    std::vector<std::string> out(1);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == separator)
            out.emplace_back();
        else
            out.back() += *p;
    }
    return out;
}

// A year as dateToText writes it: "??" for the unknown year, two digits for
// 1900 to 1999, otherwise in full.
LONG readYear(const std::string& text) {
    if (text == "??") return 10004;
    const long long value = std::stoll(text);
    return text.size() == 2 ? static_cast<LONG>(1900 + value) : static_cast<LONG>(value);
}

// dateToText on a real month and day of any year, read back; and on any
// values at all.
void writeDate(FuzzedDataProvider& in) {
    const LONG iDate = in.ConsumeBool() ? in.ConsumeIntegralInRange<LONG>(0, 2) : in.ConsumeIntegral<LONG>();
    const char sDate = in.ConsumeIntegral<char>();
    const LONG month = in.ConsumeIntegralInRange<LONG>(1, 12);
    const LONG day = in.ConsumeIntegralInRange<LONG>(1, 31);
    const LONG year = in.ConsumeIntegral<LONG>();
    Buffer text(DATE_TEXT_MAX);
    FUZZ_CHECK(dateToText(text.get(), month, day, year, iDate, sDate) == text.get());
    FUZZ_CHECK(std::strlen(text.get()) < DATE_TEXT_MAX);
    if (readableDateSeparator(sDate)) {
        const std::vector<std::string> parts = fields(text.get(), sDate);
        FUZZ_CHECK(parts.size() == 3);
        const std::string& m = parts[iDate == 1 ? 1 : iDate == 2 ? 1 : 0];
        const std::string& d = parts[iDate == 1 ? 0 : iDate == 2 ? 2 : 1];
        const std::string& y = parts[iDate == 1 ? 2 : iDate == 2 ? 0 : 2];
        FUZZ_CHECK(m.size() == 2 && std::stol(m) == month);
        FUZZ_CHECK(d.size() == 2 && std::stol(d) == day);
        FUZZ_CHECK(readYear(y) == year);
    }

    Buffer any(DATE_TEXT_MAX);
    dateToText(any.get(), in.ConsumeIntegral<LONG>(), in.ConsumeIntegral<LONG>(), in.ConsumeIntegral<LONG>(), iDate,
               sDate);
    FUZZ_CHECK(strnlen(any.get(), DATE_TEXT_MAX) < DATE_TEXT_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A null buffer is reported in an assertion box; none may appear here.
    setenv(ovtest::qtPlatformVariable, ovtest::headlessQtPlatform, 1);
    os2SetMessageBoxResponder([](const Os2MessageBoxRecord& box) -> ULONG {
        fuzz::fail("message box \"%s\": %s", box.title.c_str(), box.text.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    readTime(in);
    writeTime(in);
    writeDate(in);
    return 0;
}
