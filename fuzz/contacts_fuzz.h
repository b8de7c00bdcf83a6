// What the fuzz targets of the two contacts readers check (vcard_fuzz.cpp,
// csv_fuzz.cpp).
#pragma once

#include <algorithm>
#include <string>

#include "Contacts.h"
#include "fuzz_support.h"
#include "os2cp437.h"
#include "ovdb.h"

namespace fuzz {

// Reader is called as reader(source, callback, &error, notes) and may return false only with an
// error set; a callback that returns false asks it to stop.
template <typename Reader>
void checkContactsReader(Reader reader, const std::string& input) {
    // Each LF and each CR counts as a line break, so "a\r\nb" gives 1 + 1 + 1 = 3, an upper bound
    // whatever line ending the reader follows.
    const long inputLines = 1 + static_cast<long>(std::count(input.begin(), input.end(), '\n')) +
                            static_cast<long>(std::count(input.begin(), input.end(), '\r'));
    long contacts = 0, lastLine = 0;
    auto check = [&](const ovdb::Contact& c) {
        ++contacts;
        FUZZ_CHECK(c.line >= 1 && c.line <= inputLines);
        // Line numbers must rise strictly, so no two contacts share a line.
        FUZZ_CHECK(c.line > lastLine);
        lastLine = c.line;
        if (!c.problem.empty()) return true;
        FUZZ_CHECK(os2cp437::isValidUtf8(c.name.data(), c.name.size()));
        if (c.hasBirthday()) {
            FUZZ_CHECK(c.birthday.dayNumber >= 1 && c.birthday.dayNumber <= 5375311);
            std::string shown = ovdb::formatBirthDate(c.birthday.dayNumber);
            // For an unknown year, only the shown date without its first five characters is parsed
            // back.
            if (c.birthday.year == UNKNOWN_BIRTH_YEAR) shown = shown.substr(5);
            ovdb::ParsedDate again;
            std::string error;
            FUZZ_CHECK(ovdb::parseDate(shown, &again, &error));
            FUZZ_CHECK(again.dayNumber == c.birthday.dayNumber);
        }
        return true;
    };
    ovdb::ByteSource in(input.data(), input.size());
    std::string error;
    ovdb::ReadNotes notes;
    if (!reader(in, check, &error, &notes)) FUZZ_CHECK(!error.empty());
    for (const std::string& note : notes)
        FUZZ_CHECK(!note.empty() && note.find('\n') == std::string::npos);

    // Stopped after the first contact, the reader ends well.
    if (contacts > 0) {
        // A fresh source is needed because the first reading consumed `in`, and notes are passed
        // as null here.
        ovdb::ByteSource again(input.data(), input.size());
        long seen = 0;
        // The callback returns false on its first call, so seen stops at 1, and the reader must
        // still return true.
        FUZZ_CHECK(reader(
            again, [&](const ovdb::Contact&) { return ++seen < 1; }, &error, nullptr));
        FUZZ_CHECK(seen == 1);
    }
}

}  // namespace fuzz
