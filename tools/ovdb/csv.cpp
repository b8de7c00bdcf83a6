// A small, strict reader of the birthdays in CSV contacts files (RFC 4180):
// comma-separated fields, double quotes around fields that hold commas,
// quotes or line breaks (a quote inside written twice), rows ending in CRLF
// or LF, a UTF-8 byte order mark. The first row names the columns. Of each
// row it keeps only the name and the birthday and passes over the other
// fields, so rows with long notes cost no memory.
//
// Debian offers no suitable C++ CSV library that goes with Qt 6, and two
// columns need little: hence this reader of just them.
//
// Columns, named in any case, with or without blanks, hyphens or
// underscores:
// - the name: "Name", "Full Name", "Display Name" or "Formatted Name"; or
//   else, as contacts programs write them, "First Name" (or "Given Name"),
//   "Middle Name" (or "Additional Name") and "Last Name" (or "Family Name",
//   "Surname"), joined with blanks;
// - the birthday: "Birthday" (or "Birth Date", "Date of Birth", "BDAY"),
//   as YYYY-MM-DD, or --MM-DD without a year; an empty field is no birthday.
// A row it cannot take is handed on with the reason; a file without those
// columns, with a NUL byte or with a quoted field that never ends is an
// error.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "contacts.h"
#include "os2cp437.h"

namespace ovdb {
namespace {

// A field of the header row is at most this long; it has at most this many
// columns.
const size_t HEADER_FIELD_LIMIT = 256;
const size_t COLUMN_LIMIT = 4096;
// A field that the reader keeps is at most this long.
const size_t FIELD_LIMIT = 4096;

// A column name reduced for comparing: lower case, without blanks, hyphens
// and underscores.
std::string columnKey(const std::string& name) {
    std::string key;
    for (unsigned char c : name) {
        if (c == ' ' || c == '-' || c == '_' || c == '\t') continue;
        key += static_cast<char>(std::tolower(c));
    }
    return key;
}

bool oneOf(const std::string& key, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (key == n) return true;
    }
    return false;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// How a field ended.
enum class FieldEnd { Comma, Row, Input };

// Reads fields, keeping those asked for.
class CsvReader {
  public:
    explicit CsvReader(ByteSource& in) : in_(in) {}

    long line() const { return line_; }
    bool atEnd() { return in_.peek() < 0; }
    bool sawNul() const { return nul_; }
    bool unterminated() const { return unterminated_; }
    // Whether the last field held anything.
    bool fieldHadText() const { return hadText_; }
    // The first problem of the row so far; cleared by startRow.
    const std::string& problem() const { return problem_; }
    void startRow() { problem_.clear(); }

    // Reads one field into *field when keep (at most limit bytes; more is a
    // problem of the row) and tells how it ended.
    FieldEnd readField(std::string* field, bool keep, size_t limit) {
        field->clear();
        hadText_ = false;
        auto add = [&](int c) {
            hadText_ = true;
            if (!keep) return;
            if (field->size() < limit) {
                *field += static_cast<char>(c);
            } else if (problem_.empty()) {
                problem_ = "a field is longer than " + std::to_string(limit) + " bytes";
            }
        };
        int c = get();
        if (c == '"') {
            for (;;) {
                c = get();
                if (c < 0) {
                    unterminated_ = true;
                    return FieldEnd::Input;
                }
                if (c == '"') {
                    if (in_.peek() == '"') {
                        get();
                        add('"');
                        continue;
                    }
                    break;
                }
                add(c);
            }
            c = get();
            if (c >= 0 && c != ',' && c != '\n' && problem_.empty()) problem_ = "text follows a closing double quote";
        }
        for (;; c = get()) {
            if (c < 0) return FieldEnd::Input;
            if (c == ',') return FieldEnd::Comma;
            if (c == '\n') return FieldEnd::Row;
            if (c == '"' && problem_.empty()) problem_ = "a double quote inside a field that does not start with one";
            add(c);
        }
    }

  private:
    // The next byte, with CRLF and CR read as LF. A NUL byte ends the input:
    // no text file holds one.
    int get() {
        int c = in_.get();
        if (c == 0) {
            nul_ = true;
            return -1;
        }
        if (c == '\r') {
            if (in_.peek() == '\n') in_.get();
            c = '\n';
        }
        if (c == '\n') ++line_;
        return c;
    }

    ByteSource& in_;
    long line_ = 1;
    bool nul_ = false;
    bool unterminated_ = false;
    bool hadText_ = false;
    std::string problem_;
};

// Where the wanted fields are: column numbers, or -1.
struct Columns {
    long name = -1, first = -1, middle = -1, last = -1, birthday = -1;
    bool wanted(long column) const {
        return column == name || column == first || column == middle || column == last || column == birthday;
    }
};

}  // namespace

bool readCsv(ByteSource& in, const ContactSink& sink, std::string* error) {
    in.skipByteOrderMark();
    CsvReader reader(in);
    const char* notContacts =
        "not a contacts file: it does not start with BEGIN:VCARD (vCard), and its first line is no CSV header ";

    // The header row.
    Columns columns;
    long count = 0;
    std::string field;
    for (FieldEnd end = FieldEnd::Comma; end == FieldEnd::Comma;) {
        end = reader.readField(&field, true, HEADER_FIELD_LIMIT);
        if (reader.sawNul()) {
            *error = "line 1: a NUL byte: this is no contacts file";
            return false;
        }
        const char* why = !reader.problem().empty()                   ? reader.problem().c_str()
                          : reader.unterminated()                     ? "a quoted field never ends"
                          : ++count > static_cast<long>(COLUMN_LIMIT) ? "it has more than 4096 columns"
                                                                      : nullptr;
        if (why != nullptr) {
            *error = std::string(notContacts) + "(" + why + ")";
            return false;
        }
        const std::string key = columnKey(field);
        const long column = count - 1;
        long* slot = nullptr;
        if (oneOf(key, {"name", "fullname", "displayname", "formattedname"})) slot = &columns.name;
        if (oneOf(key, {"firstname", "givenname"})) slot = &columns.first;
        if (oneOf(key, {"middlename", "additionalname"})) slot = &columns.middle;
        if (oneOf(key, {"lastname", "familyname", "surname"})) slot = &columns.last;
        if (oneOf(key, {"birthday", "birthdate", "dateofbirth", "bday"})) slot = &columns.birthday;
        if (slot != nullptr && *slot < 0) *slot = column;
    }
    if (columns.birthday < 0 || (columns.name < 0 && columns.first < 0 && columns.last < 0)) {
        *error = std::string(notContacts) + "with " +
                 (columns.birthday < 0 ? "a \"Birthday\" column"
                                       : "a name column (\"Name\", or \"First Name\" and \"Last Name\")");
        return false;
    }

    // The rows.
    std::vector<std::string> kept(static_cast<size_t>(count));
    while (!reader.atEnd()) {
        reader.startRow();
        const long line = reader.line();
        long fields = 0;
        for (FieldEnd end = FieldEnd::Comma; end == FieldEnd::Comma;) {
            const bool wanted = columns.wanted(fields);
            end = reader.readField(&field, wanted, FIELD_LIMIT);
            if (wanted) kept[static_cast<size_t>(fields)] = field;
            ++fields;
        }
        const bool empty = fields == 1 && !reader.fieldHadText();
        if (reader.sawNul()) {
            *error = "line " + std::to_string(line) + ": a NUL byte: this is no contacts file";
            return false;
        }
        if (reader.unterminated()) {
            *error = "line " + std::to_string(line) + ": a quoted field never ends";
            return false;
        }
        // An empty line is no row.
        if (empty && reader.problem().empty()) continue;

        Contact contact;
        contact.line = line;
        auto fieldAt = [&](long column) {
            return column >= 0 && column < fields ? trim(kept[static_cast<size_t>(column)]) : std::string();
        };
        contact.name = fieldAt(columns.name);
        if (contact.name.empty()) {
            for (long column : {columns.first, columns.middle, columns.last}) {
                const std::string part = fieldAt(column);
                if (part.empty()) continue;
                if (!contact.name.empty()) contact.name += ' ';
                contact.name += part;
            }
        }
        const std::string birthday = fieldAt(columns.birthday);
        if (!reader.problem().empty()) {
            contact.problem = reader.problem();
        } else if (fields != count) {
            contact.problem = "the row has " + std::to_string(fields) + " fields, the header " + std::to_string(count);
        } else if (!os2cp437::isValidUtf8(contact.name.data(), contact.name.size())) {
            contact.problem = "the name is not UTF-8 text";
        } else if (!birthday.empty()) {
            const bool noYear = birthday.compare(0, 2, "--") == 0;
            const bool withYear = birthday.size() == 10 && birthday[4] == '-' && birthday[7] == '-' &&
                                  birthday.find_first_not_of("0123456789", 8) == std::string::npos &&
                                  birthday.substr(0, 4).find_first_not_of("0123456789") == std::string::npos &&
                                  birthday.substr(5, 2).find_first_not_of("0123456789") == std::string::npos;
            std::string problem;
            if (noYear && (birthday.size() != 7 || birthday[4] != '-')) {
                contact.problem = "the birthday '" + birthday + "' is not YYYY-MM-DD or --MM-DD";
            } else if (!noYear && !withYear) {
                contact.problem = "the birthday '" + birthday + "' is not YYYY-MM-DD or --MM-DD";
            } else if (!parseDate(noYear ? birthday.substr(2) : birthday, &contact.birthday, &problem,
                                  noYear ? DateForm::NoYear : DateForm::WithYear)) {
                contact.problem = "the birthday '" + birthday + "' " + problem.substr(problem.find("' ") + 2);
            }
        }
        if (!sink(contact)) return true;
    }
    if (in.failed()) {
        *error = std::string("cannot read: ") + std::strerror(in.readErrno());
        return false;
    }
    return true;
}

}  // namespace ovdb
