// ovdb's reading of database files and of the dates it is given.
//
// The input is a database file. ovdb reads it (readBirthdayList) exactly
// when its bytes make a database: the magic, a count of 0 to 1024, and that
// many whole records. Its list then has one entry per record with a
// birthday, and both listings have one line per entry, whatever the names
// hold: no control character reaches them but the tabs between the --tsv
// fields and the line ends. The input's first line, up to 16 bytes, is also
// read as a date (parseDate): a date it accepts lies in the calendar's
// range, and the date as the list shows it reads back as the same day.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Database.h"
#include "fuzz_support.h"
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

ULONG le32(const std::string& bytes, size_t offset) {
    ULONG v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

// The lines of a listing; each must hold no control character but tabs.
size_t lines(const std::string& listing, size_t tabsPerLine) {
    size_t count = 0, tabs = 0;
    for (unsigned char c : listing) {
        if (c == '\n') {
            FUZZ_CHECK(tabsPerLine == 0 || tabs == tabsPerLine);
            ++count;
            tabs = 0;
        } else if (c == '\t') {
            ++tabs;
        } else {
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        }
    }
    FUZZ_CHECK(listing.empty() || listing.back() == '\n');
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = fuzz::makeSandboxHome("ovdb") + "/people.ov";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::bytes(data, size);
    ovtest::writeFile(path, bytes);

    // Whether the bytes make a database, and the records with a birthday.
    const LONG count = size >= DB_HEADER_SIZE ? static_cast<LONG>(le32(bytes, DB_MAGIC_SIZE)) : -1;
    const bool database = size >= DB_HEADER_SIZE && std::memcmp(bytes.data(), DB_MAGIC, sizeof DB_MAGIC) == 0 &&
                          count >= 0 && count <= MAX_BIRTHDAYS &&
                          (size - DB_HEADER_SIZE) / DB_RECORD_SIZE >= static_cast<size_t>(count);
    size_t born = 0;
    for (LONG i = 0; database && i < count; ++i)
        born += le32(bytes, DB_HEADER_SIZE + static_cast<size_t>(i) * DB_RECORD_SIZE + DB_BIRTHDAY_OFFSET) != 0;

    std::vector<BirthdayEntry> list;
    std::string error;
    const bool read = ovdb::readBirthdayList(path, &list, &error);
    FUZZ_CHECK(read == database);
    FUZZ_CHECK(read == error.empty());
    std::string plain, tsv, plainError, tsvError;
    FUZZ_CHECK(ovdb::listDatabase(path, false, &plain, &plainError) == read);
    FUZZ_CHECK(ovdb::listDatabase(path, true, &tsv, &tsvError) == read);
    if (read) {
        FUZZ_CHECK(list.size() == born);
        FUZZ_CHECK(lines(plain, 0) == born);
        FUZZ_CHECK(lines(tsv, 5) == born);
    }

    checkDate(bytes.substr(0, std::min(bytes.find('\n'), size_t{16})));
    return 0;
}
