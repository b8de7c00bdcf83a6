// The vCard reader: files written after RFC 2426 and RFC 6350, the vCard 2.1
// standard, and as common contacts programs export them, then each
// rule of the format on a small card of its own, and what it passes over.

#include <gtest/gtest.h>

#include <string>

#include "Contacts.h"
#include "os2cp437.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

std::string readVCards(const std::string& text) {
    return readAll(ovdb::readVCards, text);
}

// A card with the properties given, in vCard 3.0 unless they name a VERSION.
std::string card(const std::string& properties) {
    const bool versioned = properties.find("VERSION:") != std::string::npos;
    return "BEGIN:VCARD\r\n" + std::string(versioned ? "" : "VERSION:3.0\r\n") + properties + "END:VCARD\r\n";
}

TEST(VCardFiles, FromTheStandardsAndFromContactsPrograms) {
    const struct {
        const char* file;
        const char* contacts;
    } cases[] = {
        {"rfc6350.vcf",
         "1 Simone Perrin ?\?\?\?-02-03\n"
         "21 Basic Date 1996-04-15\n"
         "26 Date And Time 1953-10-15\n"
         "31 Text Birthday ! the birthday is the text 'circa 1800', not a date\n"
         "36 Best Name ?\?\?\?-04-15\n"},
        {"rfc2426.vcf",
         "1 Frank Doe -\n"
         "12 Tim Roe -\n"
         "22 Mr. John Quinlan Public Esq. 1996-04-15\n"
         "27 Dr. John Philip Paul Stevenson Jr. M.D. A.C.P. 1953-10-15\n"
         "32 Mr. Folded Name 1987-09-27\n"
         "38 Escaped, ;Name\\ 1970-01-01\n"},
        {"vcard21.vcf",
         "1 Mr. John M. Smith Esq. 1995-04-15\n"
         "9 Jane Doe 1995-04-15\n"
         "24 J\u00fcrgen M\u00fcller 1960-12-24\n"},
        {"google-contacts.vcf",
         "1 Ada Example 1990-05-21\n"
         "12 Ben Example ?\?\?\?-03-14\n"
         "19 Colleague Without Birthday -\n"},
        {"apple-contacts.vcf",
         "1 Margit Okafor ?\?\?\?-02-28\n"
         "10 Tobias Lindqvist 1988-02-29\n"},
        {"android-contacts.vcf",
         "1 Bj\u00f6rn \u00c5str\u00f6m 1979-11-03\n"
         "12 \u5c71\u7530\u592a\u90ce 2001-07-07\n"},
        {"outlook-contact.vcf", "1 Hans M\u00fcller \u2013 B\u00fcro 1965-03-07\n"},
        {"thunderbird.vcf",
         "1 In\u00eas Carvalho 1999-02-27\n"
         "9 Helga Brandt ?\?\?\?-02-28\n"},
        {"android-vendor.vcf",
         "1 Chidi Okonkwo 1986-10-09\n"
         "9 Eszter Varga ?\?\?\?-06-30\n"
         "16 Plumber -\n"
         "note: ignored 3 lines of a property ovdb does not know: OPPO_RECENT_CALL\n"},
        {"iphone.vcf", "1 Linnea Svensson 1992-08-17\n"},  // CR CR LF
        {"kde.vcf",
         "1 Maria Lopez 1978-12-02\n"  // folded before VERSION
         "10 Kenji Watanabe ?\?\?\?-04-05\n"},
        {"evolution.vcf",
         "1 Astrid Lindgren 1985-07-12\n"
         "20 Emil Berg 2001-02-28\n"},
        {"trailing-text.vcf",
         "1 Noor Haddad 1995-03-11\n"
         "note: ignored 2 lines outside the vCards (the first on line 6)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFileContacts(fixture(c.file)), c.contacts) << c.file;
}

// Text as UTF-16, little-endian or big-endian.
std::string utf16(const std::string& utf8, bool bigEndian) {
    std::u32string codes;
    for (size_t i = 0; i < utf8.size();) {
        char32_t code = 0;
        const size_t n =
            os2cp437::utf8Sequence(reinterpret_cast<const unsigned char*>(utf8.data()) + i, utf8.size() - i, &code);
        codes += code;
        i += n;
    }
    std::string out;
    auto unit = [&](char32_t u) {
        out += static_cast<char>(bigEndian ? u >> 8 : u & 0xFF);
        out += static_cast<char>(bigEndian ? u & 0xFF : u >> 8);
    };
    for (char32_t c : codes) {
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// A file is read as vCard when a line near its start is BEGIN:VCARD (after
// a byte order mark, empty lines or a line of text, in any case), otherwise
// as CSV.
class ContactsFile : public DatabaseFolder {};

TEST_F(ContactsFile, VCardOrCsvByItsStart) {
    const struct {
        std::string text;
        const char* read;
    } cases[] = {
        {"\r\n\r\nbegin:vcard\r\nversion:3.0\r\nfn:Ann\r\nend:vcard\r\n", "3 Ann -\n"},
        {"\xEF\xBB\xBF"
         "BEGIN:VCARD\nVERSION:4.0\nFN:Ann\nEND:VCARD\n",
         "1 Ann -\n"},
        {"Name,Birthday\nBEGIN:VCARD,--01-01\n", "2 BEGIN:VCARD ?\?\?\?-01-01\n"},
        {"Exported 1 contact\r\n\r\nBEGIN:VCARD \r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n",
         "3 Ann -\nnote: ignored 1 line outside the vCards (line 1)\n"},
        {"BEGIN:VCAR\n",
         "error: not a contacts file: it does not start with BEGIN:VCARD (vCard), and its first line "
         "is no CSV header with a \"Birthday\" column; its columns, separated by commas: \"BEGIN:VCAR\"\n"},
        // UTF-16 with its byte order mark, either way round; without one,
        // from its first character.
        {utf16("\uFEFFBEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\u00f6rg \U0001D11E\r\nEND:VCARD\r\n", false),
         "1 J\u00f6rg \U0001D11E -\n"},
        {utf16("\uFEFFBEGIN:VCARD\nVERSION:3.0\nFN:Ann\nBDAY:--0101\nEND:VCARD\n", true), "1 Ann ?\?\?\?-01-01\n"},
        {utf16("Name,Birthday\nAnn,--01-01\n", false), "2 Ann ?\?\?\?-01-01\n"},
    };
    for (const auto& c : cases) {
        writeFile(path("contacts"), c.text);
        EXPECT_EQ(readFileContacts(path("contacts")), c.read) << c.text;
    }
    EXPECT_EQ(readFileContacts(path("none")), "error: cannot open: No such file or directory\n");
    EXPECT_EQ(readFileContacts(dir), "error: cannot read: Is a directory\n");
}

TEST(VCardBirthdays, EveryForm) {
    const struct {
        const char* property;
        const char* read;
    } cases[] = {
        {"BDAY:1990-05-21", "1990-05-21"},
        {"BDAY:19900521", "1990-05-21"},
        {"BDAY:19900521T000000", "1990-05-21"},
        {"BDAY:1990-05-21T23:59:59+01:00", "1990-05-21"},
        {"BDAY:--0521", "?\?\?\?-05-21"},
        {"BDAY:--05-21", "?\?\?\?-05-21"},
        {"BDAY;VALUE=date:--0229", "?\?\?\?-02-29"},
        {"BDAY;VALUE=DATE-AND-OR-TIME:20000229", "2000-02-29"},
        {"item3.BDAY: 1990-05-21 ", "1990-05-21"},
        {"bday:1990-05-21", "1990-05-21"},
        {"BDAY;X-APPLE-OMIT-YEAR=1604:1604-07-04", "?\?\?\?-07-04"},
        {"BDAY;X-APPLE-OMIT-YEAR=1604:1990-07-04", "1990-07-04"},
        {"BDAY:1700-02-29", "1700-02-29"},  // Julian, as ovdb add takes it
        {"BDAY:1990", "! the birthday '1990' has no month and day"},
        {"BDAY:1990-05", "! the birthday '1990-05' has no day"},
        {"BDAY:--05", "! the birthday '--05' has no day"},
        {"BDAY:---21", "! the birthday '---21' has no month"},
        {"BDAY:2023-02-29", "! the birthday '2023-02-29' does not exist"},
        {"BDAY:0000-05-21", "! the birthday '0000-05-21' does not exist: there is no year 0 (1 BC is year -1)"},
        {"BDAY:21.05.1990", "! the birthday '21.05.1990' is not a date (YYYY-MM-DD, YYYYMMDD or --MM-DD)"},
        {"BDAY:1990-05-21Tnoon", "! the birthday '1990-05-21Tnoon' is not a date (YYYY-MM-DD, YYYYMMDD or --MM-DD)"},
        {"BDAY;VALUE=text:sometime in May", "! the birthday is the text 'sometime in May', not a date"},
        {"BDAY;CALSCALE=hebrew:57500521", "! the birthday is a date of the calendar HEBREW"},
        {"EMAIL:no@birthday.example", "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readVCards(card("FN:Ann\r\n" + std::string(c.property) + "\r\n")),
                  std::string("1 Ann ") + c.read + "\n")
            << c.property;
    }
}

TEST(VCardNames, EncodingsCharacterSetsAndEscapes) {
    const struct {
        const char* properties;
        const char* name;  // or "! " and the problem
    } cases[] = {
        {"FN:  Ann Lee  ", "Ann Lee"},
        {"N:Lee;Ann;;;", "Ann Lee"},
        {"FN:\r\nN:Lee;Ann;;;", "Ann Lee"},  // an empty FN: N
        {"N:Lee\\;Smith;Ann;;;", "Ann Lee;Smith"},
        {"FN:Lee\\, Ann", "Lee, Ann"},
        {"FN:Ann\\nLee", "Ann\nLee"},  // the importer refuses the line feed
        {"VERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=B6rg", "J\u00f6rg"},
        {"VERSION:2.1\r\nFN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:J=F6rg", "J\u00f6rg"},
        {"VERSION:2.1\r\nFN;CHARSET=windows-1252:\x93Quoted\x94", "\u201cQuoted\u201d"},
        {"VERSION:2.1\r\nFN;CHARSET=us-ascii:Ann", "Ann"},
        {"VERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:A=\r\nn=\r\nn", "Ann"},  // soft line breaks
        {"VERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:J=G6rg", "! FN is not valid quoted-printable text"},
        {"VERSION:2.1\r\nFN;CHARSET=KOI8-R:\xe1\xee\xee", "! FN is not text in the character set KOI8-R"},
        {"VERSION:2.1\r\nFN;CHARSET=windows-1252:\x81", "! FN is not text in the character set windows-1252"},
        {"VERSION:2.1\r\nFN;CHARSET=US-ASCII:J\xf6rg", "! FN is not text in the character set US-ASCII"},
        {"FN:J\xf6rg", "J\u00f6rg"},  // and a note: read as Windows-1252
        {"FN:J\x81rg", "! FN is neither UTF-8 nor Windows-1252 text, and no CHARSET names its character set"},
        {"FN;ENCODING=b:QW5u", "! FN is encoded as B, not as text"},
    };
    for (const auto& c : cases) {
        const std::string expected = c.name[0] == '!' ? std::string("1  ") + c.name : std::string("1 ") + c.name + " -";
        std::string got = readVCards(card(std::string(c.properties) + "\r\n"));
        EXPECT_EQ(got.substr(0, expected.size()), expected) << c.properties;
    }
}

// Folded lines: a line break and one blank or tab continue the line; 2.1
// keeps that blank, 3.0 and 4.0 drop it, wherever VERSION stands in the
// card. Line ends of every kind.
TEST(VCardLines, FoldingAndLineEnds) {
    EXPECT_EQ(readVCards(card("FN:Ann\r\n  Lee\r\nBDAY:1990-\r\n\t05-21\r\n")), "1 Ann Lee 1990-05-21\n");
    EXPECT_EQ(readVCards(card("VERSION:2.1\r\nFN:Ann\r\n Lee\r\nBDAY:19900521\r\n")), "1 Ann Lee 1990-05-21\n");
    EXPECT_EQ(
        readVCards("BEGIN:VCARD\r\nFN:Ann Le\r\n e\r\nBDAY;VALUE=\r\n date:1990-05-21\r\nVERSION:4.0\r\nEND:VCARD\r\n"),
        "1 Ann Lee 1990-05-21\n");
    EXPECT_EQ(readVCards("BEGIN:VCARD\r\nFN:Ann\r\n Lee\r\nVERSION:2.1\r\nEND:VCARD\r\n"), "1 Ann Lee -\n");
    EXPECT_EQ(readVCards("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Ann\r\r\n  Lee\r\r\nEND:VCARD\r\r\n"), "1 Ann Lee -\n");
    EXPECT_EQ(readVCards(card("VERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:A=\r\r\nnn\r\n")), "1 Ann -\n");
    EXPECT_EQ(readVCards("BEGIN:VCARD\nVERSION:4.0\nFN:Ann\nBDAY:--0521\nEND:VCARD\n"), "1 Ann ?\?\?\?-05-21\n");
    EXPECT_EQ(readVCards("BEGIN:VCARD\rVERSION:4.0\rFN:Ann\rEND:VCARD"), "1 Ann -\n");
    EXPECT_EQ(readVCards("\xEF\xBB\xBF"
                         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nEND:VCARD\r\n\r\n\r\n"),
              "1 Ann -\n");
    // A property's parameters may hold a colon in quotes.
    EXPECT_EQ(readVCards(card("FN;X-NOTE=\"a:b;c\":Ann\r\n")), "1 Ann -\n");
}

// What the reader passes over costs nothing: a photo of 8 MB on one line, a
// 2.1 photo in BASE64 lines up to an empty line, an agent's card inside a
// card, properties it does not know.
TEST(VCardLines, WhatIsPassedOver) {
    const std::string photo(8 << 20, 'A');
    EXPECT_EQ(readVCards(card("PHOTO;ENCODING=b;TYPE=JPEG:" + photo + "\r\nFN:Ann\r\n")), "1 Ann -\n");
    EXPECT_EQ(readVCards(card("VERSION:2.1\r\nPHOTO;ENCODING=BASE64;TYPE=GIF:\r\n" + std::string(76, 'Q') + "\r\n" +
                              std::string(76, 'w') + "==\r\n\r\nFN:Ann\r\n")),
              "1 Ann -\n");
    EXPECT_EQ(readVCards(card("VERSION:2.1\r\nFN:Ann\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Agent\r\n"
                              "BDAY:19990101\r\nEND:VCARD\r\nBDAY:19900521\r\n")),
              "1 Ann 1990-05-21\n");
    EXPECT_EQ(readVCards(card("X-CUSTOM;A=1:whatever\r\nFN:Ann\r\n")), "1 Ann -\n");
}

// A card it cannot take is handed on with the reason; the reading goes on.
TEST(VCardCards, CardsThatCannotBeTaken) {
    const struct {
        std::string text;
        const char* read;
    } cases[] = {
        {card("VERSION:5.0\r\nFN:Ann\r\n"), "1 Ann ! vCard version '5.0' is not 2.1, 3.0 or 4.0\n"},
        {card("FN:" + std::string(5000, 'a') + "\r\n"), "1  ! FN is longer than 4096 bytes\n"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n", "1 Ann ! the file ends before END:VCARD\n"},
        {card("EMAIL:x@example.com\r\n"), "1  -\n"},
        {card("FN:Ann\r\n") + card("FN:Bo\r\nBDAY:--1224\r\n"), "1 Ann -\n5 Bo ?\?\?\?-12-24\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readVCards(c.text), c.read) << c.text;
}

// What is no well-formed part of a card is passed over, the card is taken,
// and the notes say once per file what was passed over and where.
TEST(VCardCards, WhatIsNoPartOfACardIsPassedOverAndNamed) {
    const struct {
        std::string text;
        const char* read;
    } cases[] = {
        {card("FN:Ann\r\nX_ONE:1\r\nBDAY:--0101\r\nX_ONE:2\r\nitem1.X_TWO;A=b:3\r\n") + card("FN:Bo\r\nX_ONE:4\r\n"),
         "1 Ann ?\?\?\?-01-01\n9 Bo -\n"
         "note: ignored 4 lines of a property ovdb does not know: X_ONE, X_TWO\n"},
        {card("FN:Ann\r\nB@D:x\r\n"), "1 Ann -\nnote: ignored 1 line of a property ovdb does not know: B@D\n"},
        {card("FN:Ann\r\nthis is no property\r\nnor is: this one\r\n"),
         "1 Ann -\nnote: ignored 2 lines in the vCards that are no properties (the first on line 4)\n"},
        {card("FN:Ann\r\n\r\n\r\n"), "1 Ann -\n"},  // empty lines say nothing
        {"Exported contacts\r\n\r\n" + card("FN:Ann\r\n") + "END:VCARD\r\nX-TOTAL:1\r\n",
         "3 Ann -\nnote: ignored 3 lines outside the vCards (the first on line 1)\n"},
        // A card without its END ends at the next BEGIN; an agent's card
        // (vCard 2.1) is part of the card around it.
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n" + card("FN:Bo\r\n"),
         "1 Ann -\n4 Bo -\nnote: 1 vCard ended at the next BEGIN:VCARD, without END:VCARD (line 1)\n"},
        {card("VERSION:2.1\r\nFN:Ann\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Agent\r\nX_A:1\r\nEND:VCARD\r\n"),
         "1 Ann -\n"},
        {"BEGIN:VCARD\r\nFN:Ann\r\nBDAY:19900521\r\nEND:VCARD\r\n",
         "1 Ann 1990-05-21\nnote: read 1 vCard without VERSION as vCard 3.0 (line 1)\n"},
        {card("FN:J\xf6rg\r\n") + card("N:M\xfcller;Hans\r\n"),
         "1 J\u00f6rg -\n5 Hans M\u00fcller -\n"
         "note: read 2 vCards with text that is not UTF-8, and no CHARSET, as Windows-1252 (the first on line 1)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readVCards(c.text), c.read) << c.text;
}

// Input that holds no vCard at all, or a NUL byte, is no vCard file: an
// error.
TEST(VCardCards, FilesThatAreNoVCardFiles) {
    const struct {
        std::string text;
        const char* read;
    } cases[] = {
        {"Name,Birthday\r\n", "error: not a vCard file: no line in it is BEGIN:VCARD\n"},
        {"FN:Ann\r\nEND:VCARD\r\n", "error: not a vCard file: no line in it is BEGIN:VCARD\n"},
        {card(std::string("FN:A\0nn\r\n", 9)), "error: line 3: a NUL byte: this is no vCard file\n"},
        {std::string(64, '\0'), "error: line 1: a NUL byte: this is no vCard file\n"},
        {"", ""},
        {"\r\n\r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readVCards(c.text), c.read) << c.text;
}

}  // namespace
