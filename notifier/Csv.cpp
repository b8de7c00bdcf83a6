// A small reader of the birthdays in CSV contacts files, as contacts
// programs and spreadsheets write them (RFC 4180 and its variants): fields
// separated by commas, semicolons or tabs, whichever the header row has
// most of (or as a first line "sep=;" says); double quotes around fields
// that hold separators, quotes or line breaks (a quote inside written
// twice); rows ending in CRLF, LF, CR or CR CR LF; UTF-8 with or without a
// byte order mark, UTF-16 with one (see ByteSource), and fields that are
// not UTF-8 read as Windows-1252, the 8-bit code page that Windows programs
// export in. The first row names the columns. Of each row it keeps only the
// name and the birthday and passes over the other fields, so rows with long
// notes cost no memory.
//
// Debian offers no suitable C++ CSV library that goes with Qt 6, and two
// columns need little: hence this reader of just them.
//
// Columns, named in any case, with or without blanks, hyphens or
// underscores, as English, German and French contacts programs write them:
// - the name: "Name", "Full Name", "Display Name", "Formatted Name"
//   ("Anzeigename", "Nom à afficher"); or else "First Name" (or "Given
//   Name"; "Vorname", "Prénom"), "Middle Name" (or "Additional Name";
//   "Weitere Vornamen", "Deuxième prénom") and "Last Name" (or "Family
//   Name", "Surname"; "Nachname", "Nom"), joined with blanks;
// - the birthday: "Birthday" (or "Birth Date", "Date of Birth", "BDAY";
//   "Geburtstag", "Geburtsdatum", "Anniversaire"), or the columns of its
//   parts as Thunderbird writes them, "Birth Year", "Birth Month" and
//   "Birth Day" ("Geburtsjahr", "Geburtsmonat", "Geburtstag"; "Année de
//   naissance", "Mois", "Jour"), where a row without a year is a birthday
//   without a year.
// A birthday is YYYY-MM-DD or --MM-DD without a year, or a date as the
// exporting program's locale writes it, as Outlook does: 4/23/1980,
// 23.04.1980, 23/04/1980, 1980/04/23, two-digit years as the latest such
// year that has begun. Day and month are told apart where a number is above
// 12; where neither is, by the other dates of the file, else by dots (which
// follow the day), else by the date order of the user's locale, and the
// notes say which. An empty field, and Outlook's 0/0/00, is no birthday.
// A row with more fields than the header is read when the fields past the
// header's are empty, as Thunderbird writes its rows.
// A row it cannot take is handed on with the reason; a file without those
// columns, with a NUL byte or with a quoted field that never ends is an
// error.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Contacts.h"
#include "os2cp437.h"
#include "os2dos.h"
#include "os2prf.h"

namespace ovdb {
namespace {

// A field of the header row is at most this long; it has at most this many
// columns.
const size_t headerFieldLimit = 256;
const size_t columnLimit = 4096;
// A field that the reader keeps is at most this long.
const size_t fieldLimit = 4096;
// While the order of day and month is open, the rows wait in memory, up to
// this many bytes; past it, the locale's order decides.
const size_t waitingLimit = 8 << 20;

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

bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// How a field ended.
enum class FieldEnd { Separator, Row, Input };

// Reads fields, keeping those asked for.
class CsvReader {
  public:
    CsvReader(ByteSource& in, char separator) : in_(in), separator_(separator) {}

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
            hadText_ = true;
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
            if (c >= 0 && c != separator_ && c != '\n' && problem_.empty())
                problem_ = "text follows a closing double quote";
        }
        for (;; c = get()) {
            if (c < 0) return FieldEnd::Input;
            if (c == separator_) return FieldEnd::Separator;
            if (c == '\n') return FieldEnd::Row;
            if (c == '"' && problem_.empty()) problem_ = "a double quote inside a field that does not start with one";
            add(c);
        }
    }

  private:
    // The next byte, with CRLF, CR CR LF and CR read as LF. A NUL byte ends
    // the input: no text file holds one.
    int get() {
        int c = in_.get();
        if (c == 0) {
            nul_ = true;
            return -1;
        }
        if (c == '\r') {
            in_.takeRestOfLineEnd();
            c = '\n';
        }
        if (c == '\n') ++line_;
        return c;
    }

    ByteSource& in_;
    char separator_;
    long line_ = 1;
    bool nul_ = false;
    bool unterminated_ = false;
    bool hadText_ = false;
    std::string problem_;
};

// The separator of the fields: a first line "sep=;" (as spreadsheets write
// it) names it and is taken; otherwise the one of comma, semicolon and tab
// that the header's first line has most of outside quotes (a comma when
// there is none).
char findSeparator(ByteSource& in, long* linesTaken) {
    const std::string start = in.peekText(64 * 1024);
    if (start.size() >= 5 && columnKey(start.substr(0, 4)) == "sep=" && start[4] != '\r' && start[4] != '\n') {
        const char separator = start[4];
        size_t end = 5;
        while (end < start.size() && start[end] != '\r' && start[end] != '\n')
            ++end;
        if (end == 5) {
            for (size_t i = 0; i < end; ++i)
                in.get();
            const int c = in.get();
            if (c == '\r') in.takeRestOfLineEnd();
            *linesTaken = 1;
            return separator;
        }
    }
    long commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : start) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

std::string separatorName(char separator) {
    return separator == ';' ? "semicolons" : separator == '\t' ? "tabs" : "commas";
}

// Where the wanted fields are: column numbers, or -1.
struct Columns {
    long name = -1, first = -1, middle = -1, last = -1, birthday = -1, year = -1, month = -1, day = -1;
    bool wanted(long column) const {
        for (long c : {name, first, middle, last, birthday, year, month, day}) {
            if (c == column) return true;
        }
        return false;
    }
};

// Text of a field as UTF-8: as it is, or else read as Windows-1252. False
// when it is neither.
bool fieldText(const std::string& field, std::string* text, bool* legacy) {
    if (os2cp437::isValidUtf8(field.data(), field.size())) {
        *text = field;
        return true;
    }
    if (!toUtf8(field, "WINDOWS-1252", text)) return false;
    *legacy = true;
    return true;
}

// The order of day and month in a date such as 4/5/1980.
enum class DateOrder { Open, MonthFirst, DayFirst };

std::string orderName(DateOrder order, char separator) {
    const std::string s(1, separator);
    return order == DateOrder::DayFirst ? "day" + s + "month" + s + "year" : "month" + s + "day" + s + "year";
}

// A birthday field as read.
struct FieldDate {
    enum Kind { None, Date, Problem, Ambiguous } kind = None;
    ParsedDate date;
    std::string problem;
    // A date in a locale's form: its text, its numbers, and the order of
    // day and month that it shows (where one of them is above 12).
    std::string text;
    LONG first = 0, second = 0, year = 0;
    char separator = 0;
    DateOrder shows = DateOrder::Open;
};

void makeDate(FieldDate* d, LONG year, LONG month, LONG day, bool withYear) {
    const std::string iso =
        (withYear ? std::to_string(year) + "-" : std::string()) + std::to_string(month) + "-" + std::to_string(day);
    std::string error;
    if (parseDate(iso, &d->date, &error, withYear ? DateForm::WithYear : DateForm::NoYear)) {
        d->kind = FieldDate::Date;
    } else {
        d->kind = FieldDate::Problem;
        d->problem = "the birthday '" + d->text + "' " + error.substr(error.find("' ") + 2);
    }
}

// Reads a date of a locale's form in the order given.
void decide(FieldDate* d, DateOrder order) {
    const bool dayFirst = order == DateOrder::DayFirst;
    makeDate(d, d->year, dayFirst ? d->second : d->first, dayFirst ? d->first : d->second, true);
}

// A two-digit year: the latest year that ends in those digits and has begun.
LONG fullYear(LONG twoDigits) {
    DATETIME now{};
    DosGetDateTime(&now);
    LONG year = now.year - (now.year % 100) + twoDigits;
    return year > now.year ? year - 100 : year;
}

FieldDate readDate(const std::string& field) {
    FieldDate d;
    d.text = trim(field);
    const std::string& t = d.text;
    if (t.empty() || t.find_first_not_of("0/.-") == std::string::npos) return d;  // Outlook's 0/0/00
    const char* notADate =
        "' is not a date (YYYY-MM-DD, --MM-DD, or as a locale writes it, such as 4/23/1980 or 23.04.1980)";

    // YYYY-MM-DD, perhaps with a time after it, and --MM-DD.
    std::string date = t.substr(0, t.find_first_of(" T"));
    const std::string time = date.size() < t.size() ? trim(t.substr(date.size() + 1)) : "";
    if (!time.empty() && time.find_first_not_of("0123456789:.") != std::string::npos) {
        d.kind = FieldDate::Problem;
        d.problem = "the birthday '" + t + notADate;
        return d;
    }
    if (date.size() == 7 && date.compare(0, 2, "--") == 0 && date[4] == '-' && isDigits(date.substr(2, 2)) &&
        isDigits(date.substr(5))) {
        makeDate(&d, 0, std::stol(date.substr(2, 2)), std::stol(date.substr(5)), false);
        return d;
    }
    // Three numbers with the same separator between them.
    std::vector<std::string> parts;
    char separator = 0;
    size_t from = 0;
    for (size_t i = 0; i <= date.size(); ++i) {
        if (i < date.size() && std::isdigit(static_cast<unsigned char>(date[i]))) continue;
        if (i < date.size()) {
            if (separator == 0 && std::strchr("/.-", date[i]) != nullptr) separator = date[i];
            if (date[i] != separator) break;
        }
        parts.push_back(date.substr(from, i - from));
        from = i + 1;
    }
    const bool three = parts.size() == 3 && from == date.size() + 1 && isDigits(parts[0]) && isDigits(parts[1]) &&
                       isDigits(parts[2]) && parts[0].size() <= 4 && parts[1].size() <= 2 && parts[2].size() <= 4;
    if (!three) {
        d.kind = FieldDate::Problem;
        d.problem = "the birthday '" + t + notADate;
        return d;
    }
    if (parts[0].size() == 4) {
        // Year first: YYYY-MM-DD, 1980/04/23, 1980.04.23.
        if (parts[2].size() > 2) {
            d.kind = FieldDate::Problem;
            d.problem = "the birthday '" + t + notADate;
            return d;
        }
        makeDate(&d, std::stol(parts[0]), std::stol(parts[1]), std::stol(parts[2]), true);
        return d;
    }
    if (separator == '-' && parts[2].size() != 4) {
        // 21-05-90 reads as too many things.
        d.kind = FieldDate::Problem;
        d.problem = "the birthday '" + t + notADate;
        return d;
    }
    if (parts[2].size() != 2 && parts[2].size() != 4) {
        d.kind = FieldDate::Problem;
        d.problem = "the birthday '" + t + notADate;
        return d;
    }
    d.first = std::stol(parts[0]);
    d.second = std::stol(parts[1]);
    d.year = parts[2].size() == 2 ? fullYear(std::stol(parts[2])) : std::stol(parts[2]);
    d.separator = separator;
    if (d.first > 12 && d.second <= 12) {
        d.shows = DateOrder::DayFirst;
        decide(&d, DateOrder::DayFirst);
    } else if (d.second > 12 && d.first <= 12) {
        d.shows = DateOrder::MonthFirst;
        decide(&d, DateOrder::MonthFirst);
    } else if (d.first == d.second || d.first > 12) {
        decide(&d, DateOrder::MonthFirst);  // the same date either way, or none
    } else {
        d.kind = FieldDate::Ambiguous;
    }
    return d;
}

// A birthday from the columns of its parts: year (perhaps empty), month
// and day.
FieldDate readDateParts(const std::string& year, const std::string& month, const std::string& day) {
    FieldDate d;
    if (year.empty() && month.empty() && day.empty()) return d;
    d.text = year + "-" + month + "-" + day;
    d.kind = FieldDate::Problem;
    if (month.empty() || day.empty()) {
        d.problem = std::string("the birthday has no ") + (month.empty() ? "month" : "day") + " ('" + d.text + "')";
    } else if ((!year.empty() && (!isDigits(year) || year.size() > 4)) || !isDigits(month) || month.size() > 2 ||
               !isDigits(day) || day.size() > 2) {
        d.problem = "the birthday '" + d.text + "' is not a date";
    } else {
        makeDate(&d, year.empty() ? 0 : std::stol(year), std::stol(month), std::stol(day), !year.empty());
    }
    return d;
}

// The order of day and month that the user's locale writes dates in: the
// "PM_National" setting, which follows the locale unless the user set it.
DateOrder localeOrder() {
    char text[8] = "";
    PrfQueryProfileString(HINI_USERPROFILE, "PM_National", "iDate", "", text, sizeof text);
    if (std::strcmp(text, "0") == 0) return DateOrder::MonthFirst;
    if (std::strcmp(text, "1") == 0) return DateOrder::DayFirst;
    return DateOrder::Open;
}

// The rows of a file, handed on in order; those whose order of day and
// month is open wait, with every row after them, until a date of the file
// or the end decides it.
class RowQueue {
  public:
    RowQueue(const ContactSink& sink) : sink_(sink) {}

    // False when the sink stops the reading.
    bool add(Contact contact, FieldDate date) {
        if (date.shows != DateOrder::Open && order_ == DateOrder::Open) {
            order_ = date.shows;
            reason_ = ", as line " + std::to_string(contact.line) + " shows (" + date.text + ")";
        }
        if (date.kind == FieldDate::Ambiguous && order_ == DateOrder::Open && date.separator == '.') {
            order_ = DateOrder::DayFirst;
            reason_ = ", as dates with dots are written";
        }
        if (date.kind == FieldDate::Ambiguous && order_ == DateOrder::Open) waiting_ = true;
        if (!waiting_) return pass(contact, date);
        waitingBytes_ += sizeof(Contact) + contact.name.size() + contact.problem.size() + sizeof(FieldDate);
        rows_.push_back({std::move(contact), std::move(date)});
        // Once this row decides the order (or too much waits), the rows go on.
        return (order_ == DateOrder::Open && waitingBytes_ < waitingLimit) || finish();
    }

    // Hands on the rows that wait; false when the sink stops the reading.
    bool finish() {
        if (order_ == DateOrder::Open) {
            order_ = localeOrder();
            reason_ = ", the date order of your locale, as no date in the file tells";
            if (order_ == DateOrder::Open) {
                order_ = DateOrder::MonthFirst;
                reason_ = ": neither a date in the file nor your locale tells";
            }
        }
        waiting_ = false;
        std::vector<std::pair<Contact, FieldDate>> rows;
        rows.swap(rows_);
        waitingBytes_ = 0;
        for (auto& row : rows) {
            if (!pass(row.first, row.second)) return false;
        }
        return true;
    }

    // The note on how dates of open order were read, if there were any.
    std::string note() const {
        if (ambiguous_ == 0) return "";
        return (ambiguous_ == 1 ? "read the date " : "read " + countOf(ambiguous_, "date") + " such as ") + example_ +
               " as " + orderName(order_, exampleSeparator_) + reason_;
    }

  private:
    bool pass(Contact& contact, FieldDate& date) {
        if (date.kind == FieldDate::Ambiguous) {
            if (ambiguous_++ == 0) {
                example_ = date.text;
                exampleSeparator_ = date.separator;
            }
            decide(&date, order_);
        }
        if (contact.problem.empty()) {
            if (date.kind == FieldDate::Date) contact.birthday = date.date;
            if (date.kind == FieldDate::Problem) contact.problem = date.problem;
        }
        return sink_(contact);
    }

    const ContactSink& sink_;
    std::vector<std::pair<Contact, FieldDate>> rows_;
    size_t waitingBytes_ = 0;
    bool waiting_ = false;
    DateOrder order_ = DateOrder::Open;
    std::string reason_;
    long ambiguous_ = 0;
    std::string example_;
    char exampleSeparator_ = '/';
};

}  // namespace

bool readCsv(ByteSource& in, const ContactSink& sink, std::string* error, ReadNotes* notes) {
    in.skipByteOrderMark();
    long linesTaken = 0;
    const char separator = findSeparator(in, &linesTaken);
    CsvReader reader(in, separator);
    const std::string notContacts =
        "not a contacts file: it does not start with BEGIN:VCARD (vCard), and its first line is no CSV header ";

    // The header row.
    Columns columns;
    long dayPart = -1;  // "Birth Day", "Geburtstag": the day, when there is a month column
    long count = 0;
    std::string field;
    std::vector<std::string> shownColumns;  // the first few, for the error
    for (FieldEnd end = FieldEnd::Separator; end == FieldEnd::Separator;) {
        end = reader.readField(&field, true, headerFieldLimit);
        if (reader.sawNul()) {
            *error = "line " + std::to_string(reader.line() + linesTaken) + ": a NUL byte: this is no contacts file";
            return false;
        }
        const char* why = !reader.problem().empty()                  ? reader.problem().c_str()
                          : reader.unterminated()                    ? "a quoted field never ends"
                          : ++count > static_cast<long>(columnLimit) ? "it has more than 4096 columns"
                                                                     : nullptr;
        if (why != nullptr) {
            *error = notContacts + "(" + why + ")";
            return false;
        }
        std::string name;
        bool legacy = false;
        if (!fieldText(field, &name, &legacy)) name.clear();
        if (shownColumns.size() < 6 && !trim(name).empty()) shownColumns.push_back(trim(name));
        const std::string key = columnKey(name);
        const long column = count - 1;
        long* slot = nullptr;
        if (oneOf(key, {"name", "fullname", "displayname", "formattedname", "anzeigename", "nom\u00e0afficher"}))
            slot = &columns.name;
        if (oneOf(key, {"firstname", "givenname", "vorname", "pr\u00e9nom"})) slot = &columns.first;
        if (oneOf(key, {"middlename", "additionalname", "weiterevornamen", "deuxi\u00e8mepr\u00e9nom"}))
            slot = &columns.middle;
        if (oneOf(key, {"lastname", "familyname", "surname", "nachname", "nom", "nomdefamille"})) slot = &columns.last;
        if (oneOf(key, {"birthday", "birthdate", "dateofbirth", "bday", "geburtstag", "geburtsdatum", "anniversaire"}))
            slot = &columns.birthday;
        if (oneOf(key, {"birthyear", "geburtsjahr", "ann\u00e9ednaissance"})) slot = &columns.year;
        if (oneOf(key, {"birthmonth", "geburtsmonat", "mois"})) slot = &columns.month;
        if (oneOf(key, {"jour"})) slot = &columns.day;
        // "Birth Day" (not "Birthday") and "Geburtstag" name the day of a
        // birthday that has a month column too.
        if ((key == "birthday" && trim(name).size() != 8) || key == "geburtstag") {
            if (dayPart < 0) dayPart = column;
        }
        if (slot != nullptr && *slot < 0) *slot = column;
    }
    if (columns.month >= 0 && columns.day < 0 && dayPart >= 0) {
        columns.day = dayPart;
        if (columns.birthday == dayPart) columns.birthday = -1;
    }
    const bool parts = columns.birthday < 0 && columns.month >= 0 && columns.day >= 0;
    if (!parts) columns.year = columns.month = columns.day = -1;
    if ((columns.birthday < 0 && !parts) || (columns.name < 0 && columns.first < 0 && columns.last < 0)) {
        std::string shown;
        for (const std::string& c : shownColumns)
            shown += (shown.empty() ? "" : ", ") + ("\"" + c + "\"");
        if (!shown.empty() && static_cast<long>(shownColumns.size()) < count) shown += ", ...";
        *error = notContacts + "with " +
                 (columns.birthday < 0 && !parts ? "a \"Birthday\" column"
                                                 : "a name column (\"Name\", or \"First Name\" and \"Last Name\")");
        if (!shown.empty()) *error += "; its columns, separated by " + separatorName(separator) + ": " + shown;
        return false;
    }

    // The rows.
    RowQueue queue(sink);
    long legacyFields = 0, firstLegacyLine = 0;
    std::vector<std::string> kept(static_cast<size_t>(count));
    while (!reader.atEnd()) {
        reader.startRow();
        const long line = reader.line() + linesTaken;
        long fields = 0;
        bool textPastHeader = false;
        for (FieldEnd end = FieldEnd::Separator; end == FieldEnd::Separator;) {
            const bool wanted = columns.wanted(fields);
            end = reader.readField(&field, wanted, fieldLimit);
            if (wanted) kept[static_cast<size_t>(fields)] = field;
            if (fields >= count && reader.fieldHadText()) textPastHeader = true;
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
        bool legacy = false, unreadable = false;
        auto fieldAt = [&](long column, bool* unreadable) {
            std::string text;
            if (column < 0 || column >= fields) return text;
            if (!fieldText(kept[static_cast<size_t>(column)], &text, &legacy)) *unreadable = true;
            return trim(text);
        };
        bool dateUnreadable = false;
        auto dateAt = [&](long column) { return fieldAt(column, &dateUnreadable); };
        contact.name = fieldAt(columns.name, &unreadable);
        if (contact.name.empty()) {
            for (long column : {columns.first, columns.middle, columns.last}) {
                const std::string part = fieldAt(column, &unreadable);
                if (part.empty()) continue;
                if (!contact.name.empty()) contact.name += ' ';
                contact.name += part;
            }
        }
        FieldDate date = parts ? readDateParts(dateAt(columns.year), dateAt(columns.month), dateAt(columns.day))
                               : readDate(dateAt(columns.birthday));
        if (legacy && legacyFields++ == 0) firstLegacyLine = line;
        if (!reader.problem().empty()) {
            contact.problem = reader.problem();
        } else if (fields < count || textPastHeader) {
            contact.problem = "the row has " + std::to_string(fields) + " fields, the header " + std::to_string(count);
        } else if (unreadable) {
            contact.problem = "the name is neither UTF-8 nor Windows-1252 text";
            contact.name.clear();
        }
        if (!contact.problem.empty()) date = FieldDate();
        if (!queue.add(std::move(contact), std::move(date))) return true;
    }
    if (in.failed()) {
        *error = std::string("cannot read: ") + std::strerror(in.readErrno());
        return false;
    }
    if (!queue.finish()) return true;
    if (notes != nullptr) {
        if (legacyFields > 0)
            notes->push_back("read " + countOf(legacyFields, "row") + " with text that is not UTF-8 as Windows-1252 (" +
                             (legacyFields == 1 ? "line " : "the first on line ") + std::to_string(firstLegacyLine) +
                             ")");
        const std::string dates = queue.note();
        if (!dates.empty()) notes->push_back(dates);
    }
    return true;
}

}  // namespace ovdb
