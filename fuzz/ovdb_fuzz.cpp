// ovdb's reading of database files and of the dates it is given.
//
// The input is a database file: ovdb's own check (loadDatabase) and its
// listing through the notifier's reader (listDatabase, both forms) must
// agree on whether it is a database, and the listing must have one line per
// person with a birthday. The input's first line, up to 16 bytes, is also
// read as a date (parseDate): a date it accepts lies in the calendar's
// range, and the date as the list shows it reads back as the same day.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Database.h"
#include "fuzz_support.h"
#include "os2pmtest.h"
#include "ovdb.h"

namespace {

std::string path;

void checkDate(const std::string& text) {
    ovdb::ParsedDate date;
    std::string error;
    if (!ovdb::parseDate(text, &date, &error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(date.dayNumber >= 1 && date.dayNumber <= 5375311);
    std::string shown = ovdb::formatBirthDate(date.month, date.day, date.year);
    // The unknown year shows as "????"; it is given as MM-DD.
    if (date.year == UNKNOWN_BIRTH_YEAR) shown = shown.substr(5);
    ovdb::ParsedDate again;
    FUZZ_CHECK(ovdb::parseDate(shown, &again, &error));
    FUZZ_CHECK(again.dayNumber == date.dayNumber && again.year == date.year);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = fuzz::makeSandboxHome("ovdb") + "/people.ov";
    os2SetMessageBoxResponder([](const Os2MessageBoxRecord& box) -> ULONG {
        fuzz::fail("message box \"%s\": %s", box.title.c_str(), box.text.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::bytes(data, size);
    ovtest::writeFile(path, bytes);

    ovdb::DatabaseFile file;
    std::string error;
    const bool loaded = ovdb::loadDatabase(path, &file, &error);
    FUZZ_CHECK(loaded == error.empty());
    std::string plain, tsv, plainError, tsvError;
    const bool listed = ovdb::listDatabase(path, false, &plain, &plainError);
    FUZZ_CHECK(listed == loaded);
    FUZZ_CHECK(ovdb::listDatabase(path, true, &tsv, &tsvError) == loaded);
    if (loaded) {
        // One line per person with a birthday, in both forms; names are
        // listed as stored, line feeds included.
        LONG lines = 0;
        for (LONG i = 0; i < file.count; ++i) {
            const char* record = file.bytes.data() + DB_HEADER_SIZE + static_cast<size_t>(i) * DB_RECORD_SIZE;
            if (std::string_view(record + DB_BIRTHDAY_OFFSET, 4) == std::string_view("\0\0\0\0", 4)) continue;
            const std::string_view name(record + DB_NAME_OFFSET, strnlen(record + DB_NAME_OFFSET, DB_NAME_SIZE - 1));
            lines += 1 + std::count(name.begin(), name.end(), '\n');
        }
        FUZZ_CHECK(std::count(tsv.begin(), tsv.end(), '\n') == lines);
        FUZZ_CHECK(std::count(plain.begin(), plain.end(), '\n') == lines);
    }

    checkDate(bytes.substr(0, std::min(bytes.find('\n'), size_t{16})));
    return 0;
}
