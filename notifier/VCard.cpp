// A small reader of the birthdays in vCard files: vCard 2.1, 3.0 (RFC 2426
// on the line format of RFC 2425) and 4.0 (RFC 6350). Of each card it takes
// FN, or else N, BDAY and UID, and passes over every other property without
// keeping it, so a file full of photos costs no memory.
//
// Debian offers no suitable C++ vCard library that goes with Qt 6 (KDE's
// KContacts brings the KDE Frameworks along; the versit parser in libical
// knows vCard 2.1 only), and three properties need little: hence this
// reader of just them.
//
// What it reads:
// - lines ending in CRLF, LF, CR or CR CR LF; folded lines (a line break
//   followed by a blank or tab continues the line: 3.0 and 4.0 drop that
//   blank, 2.1 keeps it), unfolded by the rule of the card's own VERSION
//   wherever in the card it stands; a UTF-8 byte order mark, and UTF-16
//   text (see ByteSource);
// - names of properties with or without a group ("item1.BDAY"), in any
//   case; parameters with quoted values;
// - vCard 2.1's ENCODING=QUOTED-PRINTABLE (also the bare QUOTED-PRINTABLE
//   parameter) with its soft line breaks, its CHARSET (UTF-8, US-ASCII,
//   ISO-8859-1, Windows-1252) and its BASE64 blocks that run to an empty
//   line; text without a CHARSET that is not UTF-8 is read as Windows-1252;
// - the escapes \\ \, \; \n of text values;
// - BDAY as 1990-05-21, 19900521, either with a time after it, and --0521
//   or --05-21 for a birthday without a year; a year the card marks as left
//   out (X-APPLE-OMIT-YEAR, as Apple's programs write it) is unknown.
//
// It is liberal in what it takes, card by card, as contacts programs write
// their exports: a line that is no well-formed property (a vendor's name
// with "_", a line without a colon), text between or after the cards, an
// END:VCARD without its BEGIN, and a card that ends at the next BEGIN:VCARD
// instead of its END are passed over, counted and named once per file in
// the notes. A card without VERSION is read by the rules of 3.0 and 4.0. A
// card it cannot take is handed on with the reason; only input that is no
// vCard file at all (no BEGIN:VCARD in it, a NUL byte) is an error.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Contacts.h"

namespace ovdb {
namespace {

// A property's name and parameters are at most this long.
const size_t headLimit = 1024;
// A value that the reader keeps is at most this long; it is far more than
// any name or date that fits the database.
const size_t valueLimit = 4096;

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isDigits(const std::string& text, size_t from, size_t count) {
    if (from + count > text.size()) return false;
    for (size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// One property line: its name (upper case, without its group), its
// parameters (names upper case; a 2.1 parameter without a name, such as
// QUOTED-PRINTABLE, has the name "") and its value.
struct Property {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
    std::string value;
    bool tooLong = false;
    // Where in the value a folded line's blank was kept: vCard 2.1 keeps
    // it, 3.0 and 4.0 drop it (unfold, once the card's version is known).
    std::vector<size_t> foldBlanks;

    void unfold(const std::string& version) {
        if (version == "2.1") return;
        for (auto at = foldBlanks.rbegin(); at != foldBlanks.rend(); ++at)
            value.erase(*at, 1);
        foldBlanks.clear();
    }

    const std::string* param(const char* key) const {
        for (const auto& p : params) {
            if (p.first == key) return &p.second;
        }
        return nullptr;
    }
    std::string paramUpper(const char* key) const {
        const std::string* v = param(key);
        return v == nullptr ? std::string() : upper(*v);
    }
    // The value encoding: ENCODING=..., or a bare QUOTED-PRINTABLE, BASE64
    // or 8BIT of vCard 2.1.
    std::string encoding() const {
        std::string e = paramUpper("ENCODING");
        for (const auto& p : params) {
            const std::string v = upper(p.second);
            if (p.first.empty() && (v == "QUOTED-PRINTABLE" || v == "BASE64" || v == "8BIT" || v == "7BIT")) e = v;
        }
        return e;
    }
};

// The name of the property in upper case, without its group: what comes
// before the first ';' of "group.NAME;P=V". False when it is not made of
// letters, digits and hyphens.
bool propertyName(const std::string& head, std::string* name) {
    const size_t end = std::min(head.find(';'), head.size());
    const size_t dot = head.rfind('.', end == 0 ? 0 : end - 1);
    const size_t start = dot == std::string::npos || dot >= end ? 0 : dot + 1;
    name->clear();
    for (size_t i = start; i < end; ++i) {
        char c = head[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '-') return false;
        *name += c;
    }
    return !name->empty();
}

// Whether the parameters (after the name) hold the word, in any case.
bool mentions(const std::string& head, const char* word) {
    const size_t semicolon = head.find(';');
    if (semicolon == std::string::npos) return false;
    const size_t n = std::strlen(word);
    for (size_t i = semicolon + 1; i + n <= head.size(); ++i) {
        size_t k = 0;
        while (k < n) {
            const char c = head[i + k];
            if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != word[k]) break;
            ++k;
        }
        if (k == n) return true;
    }
    return false;
}

// Splits "group.NAME;P=V;P=\"V;V\";BARE" into a property; false when the
// name is not one of letters, digits and hyphens.
bool parseHead(const std::string& head, Property* p) {
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    for (char c : head) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(piece);
    std::string name = pieces[0];
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    p->name = upper(name);
    p->params.clear();
    for (size_t i = 1; i < pieces.size(); ++i) {
        const std::string& text = pieces[i];
        const size_t equals = text.find('=');
        std::string key = equals == std::string::npos ? std::string() : upper(trim(text.substr(0, equals)));
        std::string value = trim(equals == std::string::npos ? text : text.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        p->params.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

// The bytes at which a line may end or continue: line ends, the NUL that
// ends the reading, and the "=" of a soft line break.
struct StopBytes {
    bool stop[256] = {};
    StopBytes() {
        for (unsigned char c : {'\r', '\n', '\0', '='})
            stop[c] = true;
    }
};

// Reads logical lines: physical lines joined where folded, and, in a
// quoted-printable value, where a line ends in a soft line break ("=").
class LineReader {
  public:
    explicit LineReader(ByteSource& in) : in_(in) {}

    bool atEnd() { return in_.peek() < 0; }
    // Starts the next logical line.
    void startLine() {
        ended_ = false;
        quotedPrintable_ = false;
        start_ = line_;
    }
    long lineNumber() const { return start_; }
    bool sawNul() const { return nul_; }
    // Whether a folded line keeps its blank in a property's name and
    // parameters: in a card of vCard 2.1.
    void setKeepFoldBlankInHead(bool keep) { keepFoldBlankInHead_ = keep; }
    void setQuotedPrintable(bool on) { quotedPrintable_ = on; }

    // The next byte of the logical line; -1 at its end. foldBlank() tells
    // whether it is the blank of a folded line.
    int next() {
        foldBlank_ = false;
        if (ended_) return -1;
        for (;;) {
            int c = in_.get();
            if (c < 0) {
                ended_ = true;
                return -1;
            }
            if (c == 0) {
                // No text file holds one: the reading ends here.
                nul_ = ended_ = true;
                return -1;
            }
            if (c == '\r') {
                in_.takeRestOfLineEnd();
                c = '\n';
            }
            if (c == '\n') {
                ++line_;
                const int following = in_.peek();
                if (following == ' ' || following == '\t') {
                    in_.get();
                    foldBlank_ = true;
                    return following;
                }
                ended_ = true;
                return -1;
            }
            if (c == '=' && quotedPrintable_) {
                const int following = in_.peek();
                if (following == '\r' || following == '\n') {
                    if (in_.get() == '\r') in_.takeRestOfLineEnd();
                    ++line_;
                    continue;
                }
            }
            return c;
        }
    }
    bool foldBlank() const { return foldBlank_; }

    // The name and parameters, up to the ':' that is not inside double
    // quotes. False when the line has no such ':' (the whole line is then
    // taken, and *head holds its start).
    bool readHead(std::string* head) {
        head->clear();
        bool quoted = false;
        for (int c = next(); c >= 0; c = next()) {
            if (foldBlank_ && !keepFoldBlankInHead_) continue;
            if (c == ':' && !quoted) return true;
            if (c == '"') quoted = !quoted;
            if (head->size() < headLimit) *head += static_cast<char>(c);
        }
        return false;
    }

    // The rest of the line: kept with where its folds were (up to
    // valueLimit bytes; tooLong when there was more), or passed over.
    void readValue(Property* p, bool keep) {
        p->value.clear();
        p->foldBlanks.clear();
        p->tooLong = false;
        if (!keep) {
            // Straight over the bytes that cannot end the line.
            static const StopBytes stops;
            for (;;) {
                in_.skipUntil(stops.stop);
                if (next() < 0) return;
            }
        }
        for (int c = next(); c >= 0; c = next()) {
            if (p->value.size() < valueLimit) {
                if (foldBlank_) p->foldBlanks.push_back(p->value.size());
                p->value += static_cast<char>(c);
            } else {
                p->tooLong = true;
            }
        }
    }

  private:
    ByteSource& in_;
    long line_ = 1;
    long start_ = 1;
    bool ended_ = false;
    bool nul_ = false;
    bool foldBlank_ = false;
    bool keepFoldBlankInHead_ = false;
    bool quotedPrintable_ = false;
};

// What the reader keeps of one card.
struct Card {
    long line = 0;
    std::string version;
    std::string problem;
    bool inBase64 = false;   // the lines of a BASE64 value follow, up to an empty line
    bool agentNext = false;  // a vCard 2.1 AGENT's card follows
    bool hasFn = false, hasN = false, hasBday = false;
    Property fn, n, bday, uid;
    long fnPreference = 0;
};

// PREF=1 (4.0) or TYPE=pref (3.0) marks the preferred one of several; the
// lower the number, the more preferred. Without it: 100.
long preference(const Property& p) {
    if (const std::string* pref = p.param("PREF")) {
        if (isDigits(*pref, 0, pref->size()) && !pref->empty() && pref->size() <= 3) return std::stol(*pref);
    }
    for (const auto& param : p.params) {
        if (param.first == "TYPE" && upper(param.second).find("PREF") != std::string::npos) return 1;
    }
    return 100;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of a text property as UTF-8, before its escapes are read: its
// encoding undone and its character set converted. Text without a CHARSET
// that is not UTF-8 is read as Windows-1252, as programs that write in the
// system's 8-bit code page meant it (*legacy then set).
bool decodeValue(const Property& p, std::string* out, std::string* problem, bool* legacy) {
    const std::string encoding = p.encoding();
    std::string raw;
    if (encoding == "QUOTED-PRINTABLE") {
        const std::string& v = p.value;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '=') {
                raw += v[i];
                continue;
            }
            const int high = i + 1 < v.size() ? hexDigit(v[i + 1]) : -1;
            const int low = i + 2 < v.size() ? hexDigit(v[i + 2]) : -1;
            if (high < 0 || low < 0) {
                *problem = p.name + " is not valid quoted-printable text";
                return false;
            }
            raw += static_cast<char>(high * 16 + low);
            i += 2;
        }
    } else if (encoding.empty() || encoding == "8BIT" || encoding == "7BIT") {
        raw = p.value;
    } else {
        *problem = p.name + " is encoded as " + encoding + ", not as text";
        return false;
    }
    if (const std::string* charset = p.param("CHARSET")) {
        if (!toUtf8(raw, *charset, out)) {
            *problem = p.name + " is not text in the character set " + *charset +
                       " (UTF-8, US-ASCII, ISO-8859-1 and Windows-1252 are read)";
            return false;
        }
        return true;
    }
    if (toUtf8(raw, "UTF-8", out)) return true;
    if (!toUtf8(raw, "WINDOWS-1252", out)) {
        *problem = p.name + " is neither UTF-8 nor Windows-1252 text, and no CHARSET names its character set";
        return false;
    }
    *legacy = true;
    return true;
}

// Reads the escapes of a text value; with components, splits it at the
// semicolons that are not escaped.
std::vector<std::string> unescape(const std::string& text, bool components) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            parts.back() += (e == 'n' || e == 'N') ? '\n' : e;
        } else if (c == ';' && components) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The name: FN, or else N as "prefix given additional family suffix".
std::string cardName(const Card& card, std::string* problem, bool* legacy) {
    std::string decoded;
    if (card.hasFn) {
        if (card.fn.tooLong) {
            *problem = "FN is longer than " + std::to_string(valueLimit) + " bytes";
            return "";
        }
        if (!decodeValue(card.fn, &decoded, problem, legacy)) return "";
        const std::string name = trim(unescape(decoded, false)[0]);
        if (!name.empty()) return name;
    }
    if (!card.hasN) return "";
    if (card.n.tooLong) {
        *problem = "N is longer than " + std::to_string(valueLimit) + " bytes";
        return "";
    }
    if (!decodeValue(card.n, &decoded, problem, legacy)) return "";
    std::vector<std::string> parts = unescape(decoded, true);
    parts.resize(5);
    // N is family;given;additional;prefixes;suffixes, each a list.
    std::string name;
    for (int index : {3, 1, 2, 0, 4}) {
        std::string part = parts[index];
        for (char& c : part) {
            if (c == ',') c = ' ';
        }
        part = trim(part);
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    return name;
}

// BDAY as a date of the database.
bool cardBirthday(const Property& p, ParsedDate* date, std::string* problem) {
    if (p.tooLong) {
        *problem = "BDAY is longer than " + std::to_string(valueLimit) + " bytes";
        return false;
    }
    std::string value;
    bool legacy = false;
    if (!decodeValue(p, &value, problem, &legacy)) return false;
    value = trim(value);
    if (p.paramUpper("VALUE") == "TEXT") {
        *problem = "the birthday is the text '" + value + "', not a date";
        return false;
    }
    const std::string calendar = p.paramUpper("CALSCALE");
    if (!calendar.empty() && calendar != "GREGORIAN") {
        *problem = "the birthday is a date of the calendar " + calendar;
        return false;
    }
    const std::string notADate = "the birthday '" + value + "' is not a date (YYYY-MM-DD, YYYYMMDD or --MM-DD)";
    std::string datePart = value;
    const size_t t = value.find_first_of("Tt");
    if (t != std::string::npos) {
        // A time of day may follow; it does not change the day.
        const std::string time = value.substr(t + 1);
        if (time.empty() || time.find_first_not_of("0123456789:.,+-Zz") != std::string::npos) {
            *problem = notADate;
            return false;
        }
        datePart = value.substr(0, t);
    }
    std::string year, month, day;
    if (datePart.compare(0, 3, "---") == 0) {
        *problem = "the birthday '" + value + "' has no month";
        return false;
    } else if (datePart.compare(0, 2, "--") == 0) {
        const std::string md = datePart.substr(2);
        if (md.size() == 4 && isDigits(md, 0, 4)) {
            month = md.substr(0, 2), day = md.substr(2);
        } else if (md.size() == 5 && isDigits(md, 0, 2) && md[2] == '-' && isDigits(md, 3, 2)) {
            month = md.substr(0, 2), day = md.substr(3);
        } else if (md.size() == 2 && isDigits(md, 0, 2)) {
            *problem = "the birthday '" + value + "' has no day";
            return false;
        } else {
            *problem = notADate;
            return false;
        }
    } else if (datePart.size() == 8 && isDigits(datePart, 0, 8)) {
        year = datePart.substr(0, 4), month = datePart.substr(4, 2), day = datePart.substr(6);
    } else if (datePart.size() == 10 && isDigits(datePart, 0, 4) && datePart[4] == '-' && isDigits(datePart, 5, 2) &&
               datePart[7] == '-' && isDigits(datePart, 8, 2)) {
        year = datePart.substr(0, 4), month = datePart.substr(5, 2), day = datePart.substr(8);
    } else if ((datePart.size() == 4 && isDigits(datePart, 0, 4)) ||
               (datePart.size() == 7 && isDigits(datePart, 0, 4) && datePart[4] == '-' && isDigits(datePart, 5, 2))) {
        *problem = "the birthday '" + value + "' has no " + (datePart.size() == 4 ? "month and day" : "day");
        return false;
    } else {
        *problem = notADate;
        return false;
    }
    // Programs that keep birthdays without a year in a year of their own
    // name it in X-APPLE-OMIT-YEAR.
    const std::string* omitted = p.param("X-APPLE-OMIT-YEAR");
    if (omitted != nullptr && *omitted == year) year.clear();
    std::string error;
    if (!parseDate(year.empty() ? month + "-" + day : year + "-" + month + "-" + day, date, &error)) {
        *problem = "the birthday '" + value + "' " + error.substr(error.find("' ") + 2);
        return false;
    }
    return true;
}

// What the reader passed over or read in a way of its own, for the notes.
struct Tally {
    long count = 0, firstLine = 0;
    std::vector<std::string> names;  // of unknown properties: the first few
    void add(long line) {
        if (count++ == 0) firstLine = line;
    }
};
struct FileTally {
    Tally unknownNames, notProperties, outside, noVersion, noEnd, legacyText;

    void write(ReadNotes* notes) const {
        if (notes == nullptr) return;
        if (unknownNames.count > 0) {
            std::string names;
            for (const std::string& name : unknownNames.names)
                names += (names.empty() ? "" : ", ") + name;
            notes->push_back("ignored " + countOf(unknownNames.count, "line") + " of a property ovdb does not know: " +
                             names + (unknownNames.names.size() == namesShown ? ", ..." : ""));
        }
        if (notProperties.count > 0)
            notes->push_back("ignored " + countOf(notProperties.count, "line") + " in the vCards that " +
                             (notProperties.count == 1 ? "is no property" : "are no properties") + " (" +
                             first(notProperties) + ")");
        if (outside.count > 0)
            notes->push_back("ignored " + countOf(outside.count, "line") + " outside the vCards (" + first(outside) +
                             ")");
        if (noEnd.count > 0)
            notes->push_back(countOf(noEnd.count, "vCard") + " ended at the next BEGIN:VCARD, without END:VCARD (" +
                             first(noEnd) + ")");
        if (noVersion.count > 0)
            notes->push_back("read " + countOf(noVersion.count, "vCard") + " without VERSION as vCard 3.0 (" +
                             first(noVersion) + ")");
        if (legacyText.count > 0)
            notes->push_back("read " + countOf(legacyText.count, "vCard") +
                             " with text that is not UTF-8, and no CHARSET, as Windows-1252 (" + first(legacyText) +
                             ")");
    }
    static std::string first(const Tally& t) {
        return (t.count == 1 ? "line " : "the first on line ") + std::to_string(t.firstLine);
    }
    static constexpr size_t namesShown = 5;
};

Contact finishCard(Card& card, FileTally* tally) {
    Contact contact;
    contact.line = card.line;
    if (card.version.empty()) tally->noVersion.add(card.line);
    for (Property* p : {&card.fn, &card.n, &card.bday, &card.uid})
        p->unfold(card.version);
    contact.uid = card.uid.tooLong ? std::string() : trim(card.uid.value);
    std::string nameProblem, dateProblem;
    bool legacy = false;
    contact.name = cardName(card, &nameProblem, &legacy);
    if (legacy) tally->legacyText.add(card.line);
    if (!card.problem.empty()) {
        contact.problem = card.problem;
    } else if (!card.version.empty() && card.version != "2.1" && card.version != "3.0" && card.version != "4.0") {
        contact.problem = "vCard version '" + card.version + "' is not 2.1, 3.0 or 4.0";
    } else if (!nameProblem.empty()) {
        contact.problem = nameProblem;
    } else if (card.hasBday && !cardBirthday(card.bday, &contact.birthday, &dateProblem)) {
        contact.problem = dateProblem;
    }
    return contact;
}

// The name of a property that is not made of letters, digits and hyphens,
// for the notes: before its parameters, without its group, at most 40
// bytes. Empty when it holds blanks: then the line is no property at all.
std::string unknownName(const std::string& head) {
    std::string name = head.substr(0, head.find(';'));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(0, dot + 1);
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) return "";
    if (name.size() > 40) name = name.substr(0, 37) + "...";
    return name;
}

}  // namespace

bool readVCards(ByteSource& in, const ContactSink& sink, std::string* error, ReadNotes* notes) {
    in.skipByteOrderMark();
    LineReader reader(in);
    Card card;
    FileTally tally;
    int depth = 0;  // 1 inside a card; more inside a card within it (2.1's AGENT)
    long cards = 0;
    bool text = false;  // whether anything but empty lines came
    Property property;
    std::string head, name;
    auto fail = [&](const std::string& what) {
        *error = "line " + std::to_string(reader.lineNumber()) + ": " + what;
        return false;
    };
    auto start = [&]() {
        card = Card();
        card.line = reader.lineNumber();
        reader.setKeepFoldBlankInHead(false);
        ++cards;
    };
    while (!reader.atEnd()) {
        reader.startLine();
        const bool hasColon = reader.readHead(&head);
        if (reader.sawNul()) return fail("a NUL byte: this is no vCard file");
        if (!hasColon) {
            if (trim(head).empty()) {
                card.inBase64 = false;  // an empty line ends a BASE64 value
                continue;
            }
            text = true;
            if (depth == 0) {
                tally.outside.add(reader.lineNumber());
            } else if (!card.inBase64 && depth == 1) {
                tally.notProperties.add(reader.lineNumber());
            }
            continue;
        }
        text = true;
        // Only the properties it keeps have their parameters read; of the
        // others it needs to know only whether their lines continue.
        const bool named = propertyName(head, &name);
        const bool wanted =
            named && (name == "BEGIN" || name == "END" ||
                      (depth == 1 && (name == "VERSION" || name == "FN" || name == "N" || name == "BDAY" ||
                                      name == "AGENT" || name == "UID")));
        if (wanted) parseHead(head, &property);
        const std::string encoding = wanted                               ? property.encoding()
                                     : mentions(head, "QUOTED-PRINTABLE") ? "QUOTED-PRINTABLE"
                                     : mentions(head, "BASE64")           ? "BASE64"
                                                                          : "";
        reader.setQuotedPrintable(encoding == "QUOTED-PRINTABLE");
        reader.readValue(&property, wanted);
        if (reader.sawNul()) return fail("a NUL byte: this is no vCard file");
        if (!named) {
            const std::string unknown = unknownName(head);
            if (depth == 0) {
                tally.outside.add(reader.lineNumber());
            } else if (depth > 1) {
                // Inside an agent's card: not this card's line.
            } else if (unknown.empty()) {
                tally.notProperties.add(reader.lineNumber());
            } else {
                tally.unknownNames.add(reader.lineNumber());
                auto& names = tally.unknownNames.names;
                if (names.size() < FileTally::namesShown &&
                    std::find(names.begin(), names.end(), unknown) == names.end())
                    names.push_back(unknown);
            }
            continue;
        }
        // A BASE64 value of vCard 2.1 runs on over the lines that follow.
        card.inBase64 = encoding == "BASE64";
        const bool isCard = (name == "BEGIN" || name == "END") && upper(trim(property.value)) == "VCARD";
        if (name == "BEGIN" && isCard) {
            if (depth == 0) {
                depth = 1;
                start();
            } else if (card.agentNext || depth > 1) {
                ++depth;
            } else {
                // The card before ends here, without its END:VCARD.
                tally.noEnd.add(card.line);
                if (!sink(finishCard(card, &tally))) return true;
                start();
            }
            card.agentNext = false;
            continue;
        }
        if (name == "END" && isCard) {
            if (depth == 0) {
                tally.outside.add(reader.lineNumber());
            } else if (--depth == 0 && !sink(finishCard(card, &tally))) {
                return true;
            }
            continue;
        }
        if (depth == 0) {
            tally.outside.add(reader.lineNumber());
            continue;
        }
        if (depth > 1) continue;
        card.agentNext = name == "AGENT" && trim(property.value).empty();
        if (name == "VERSION") {
            card.version = trim(property.value);
            // vCard 2.1 keeps the blank of a folded line; later versions drop it.
            reader.setKeepFoldBlankInHead(card.version == "2.1");
        } else if (name == "FN") {
            const long pref = preference(property);
            if (!card.hasFn || pref < card.fnPreference) {
                card.fn = property;
                card.fnPreference = pref;
                card.hasFn = true;
            }
        } else if (name == "N" && !card.hasN) {
            card.n = property;
            card.hasN = true;
        } else if (name == "BDAY" && !card.hasBday) {
            card.bday = property;
            card.hasBday = true;
        } else if (name == "UID" && card.uid.name.empty()) {
            card.uid = property;
        }
    }
    if (in.failed()) {
        *error = std::string("cannot read: ") + std::strerror(in.readErrno());
        return false;
    }
    if (depth > 0) {
        card.problem = "the file ends before END:VCARD";
        if (!sink(finishCard(card, &tally))) return true;
    }
    if (cards == 0 && text) {
        *error = "not a vCard file: no line in it is BEGIN:VCARD";
        return false;
    }
    tally.write(notes);
    return true;
}

}  // namespace ovdb
