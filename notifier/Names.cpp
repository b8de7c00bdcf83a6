// Names as people type them: folding and matching (see Names.h).

#include "Names.h"

#include <algorithm>

#include "os2cp437.h"

namespace {

// Combining marks: accents written after their letter.
bool isCombining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// A binary search, so nameFoldings must be sorted by code in ascending order; a code that is not
// found gives null.
const NameFolding* foldingOf(char32_t c) {
    const NameFolding* end = nameFoldings + nameFoldingCount;
    const NameFolding* at =
        std::lower_bound(nameFoldings, end, c, [](const NameFolding& f, char32_t code) { return f.code < code; });
    return at != end && at->code == c ? at : nullptr;
}

// The name, character by character, folded or plain.
std::string transform(std::string_view name, bool plain) {
    std::string out;
    out.reserve(name.size());
    bool blank = false;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        std::size_t length = os2cp437::utf8Sequence(p + i, name.size() - i, &c);
        // Length 0 means the bytes at i are not a UTF-8 sequence; one byte is then taken and
        // mapped through the code page 437 table.
        if (length == 0) {
            c = os2cp437::highHalf[p[i] - 0x80];  // not UTF-8: a code page 437 byte
            length = 1;
        }
        i += length;
        // Runs of blanks become one space, and leading and trailing blanks are dropped: "  Ann
        // Lee " gives "ann lee".
        if (c == ' ' || c == '\t' || c == 0xA0) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        // ASCII capitals are lowered here; other characters below 0x80 pass through unchanged.
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (const NameFolding* f = c >= 0x80 ? foldingOf(c) : nullptr) {
            out += plain ? f->plain : f->folded;
        } else if (!(plain && isCombining(c))) {
            os2cp437::appendUtf8(out, c);
        }
    }
    return out;
}

}  // namespace

std::string foldedName(std::string_view name) {
    return transform(name, false);
}

std::string plainName(std::string_view name) {
    return transform(name, true);
}

bool isCloseName(std::string_view name, std::string_view typed) {
    const std::string plain = plainName(name), wanted = plainName(typed);
    // An empty or all-blank typed text never matches.
    if (wanted.empty()) return false;
    // The typed text is tried at the start of each word; for "Anna Lee" and "le", offset 0 fails,
    // then the space at 4 moves word to 5, where "le" matches.
    for (std::size_t word = 0; word != std::string::npos; word = plain.find(' ', word)) {
        if (word > 0) ++word;
        if (plain.compare(word, wanted.size(), wanted) == 0) return true;
    }
    return false;
}
