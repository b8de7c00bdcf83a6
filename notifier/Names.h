// Names as people type them: a name the user gives is matched against the
// names of a list whatever its case (Unicode's case folding: "FRANÇOISE"
// is "Françoise", "STRASSE" is "Straße"), and where none matches, the names
// that differ only in their accents ("Francoise") or that it begins are the
// close ones to suggest.
//
// Names are UTF-8; bytes that are not UTF-8 are code page 437 characters,
// as the list's window shows them. Blanks at the ends do not count, and a
// run of blanks counts as one.
#pragma once

#include <string>
#include <string_view>

// The name case folded, in decomposed form: two names that a reader takes
// for the same whatever their case have the same folded name.
std::string foldedName(std::string_view name);

// The folded name without its accents (combining marks dropped, "æ" as
// "ae", "ł" as "l"): what a user types who has no such keys.
std::string plainName(std::string_view name);

// Whether the name is close to what the user typed: the same without case
// and accents, or what the user typed begins it or one of its words
// (typed "ahmed" or "Benali" for "Ahmed Benali").
bool isCloseName(std::string_view name, std::string_view typed);

// The table of NameFolding.cpp (made by scripts/make-name-folding.py): the
// letters beyond ASCII whose folded or plain form is another text, sorted
// by code point.
struct NameFolding {
    char32_t code;
    const char* folded;
    const char* plain;
};
extern const NameFolding nameFoldings[];
extern const int nameFoldingCount;
