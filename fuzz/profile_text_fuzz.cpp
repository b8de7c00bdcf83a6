// The text form of the user profile: parse, format, parse again.
//
// The input is read as a profile file. When it parses, its formatted text
// must parse to the same profile and format to the same text. The input is
// also taken as one application, key and value (split at its first two NUL
// bytes; names cannot hold NUL), which the writer must write so that the
// reader gives them back byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "profile_text.h"

using os2profile::Profile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Profile read;
    std::string error;
    if (os2profile::parseProfile(text, read, &error)) {
        const std::string written = os2profile::formatProfile(read);
        Profile again;
        FUZZ_CHECK(os2profile::parseProfile(written, again, &error));
        FUZZ_CHECK(again == read);
        FUZZ_CHECK(os2profile::formatProfile(again) == written);
    } else {
        FUZZ_CHECK(error.compare(0, 5, "line ") == 0);
    }

    const size_t first = text.find('\0');
    const size_t second = first == std::string_view::npos ? first : text.find('\0', first + 1);
    if (second != std::string_view::npos && first > 0 && second > first + 1) {
        const std::string app(text.substr(0, first));
        const std::string key(text.substr(first + 1, second - first - 1));
        const std::string value(text.substr(second + 1));
        const Profile one{{app, {{key, value}}}};
        Profile back;
        FUZZ_CHECK(os2profile::parseProfile(os2profile::formatProfile(one), back, &error));
        FUZZ_CHECK(back == one);
    }
    FUZZ_CHECK(os2profile::unescape(os2profile::escapeValue(text)) == text);
    return 0;
}
