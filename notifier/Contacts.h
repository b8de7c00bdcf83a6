// Reading the birthdays of contacts files: vCard (vcard.cpp) and CSV
// (csv.cpp), as contacts programs export them.
//
// The readers stream their input through a small buffer and keep only the
// few properties they need, so a file of any size is read in bounded memory.
// Each contact they find goes to a sink as soon as it is complete: its name
// and birthday, or why it cannot be taken. They are liberal in what they
// take: what a file holds besides its contacts (lines that are no vCard
// property, text between the cards, fields that are not UTF-8) is passed
// over or read as the exporting program meant it, and said once per file in
// notes for the import's report. Only a problem with the file as a whole
// ends the reading with an error: it cannot be read, it is neither format,
// it holds NUL bytes.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AddressBook.h"

namespace ovdb {

// Bytes from a stream or from memory, one at a time through a buffer. Text
// in UTF-16 (after its byte order mark) comes out as UTF-8.
class ByteSource {
  public:
    // Reads the stream (not closed here).
    explicit ByteSource(std::FILE* stream);
    // Reads the bytes given (which must outlive the source).
    ByteSource(const char* data, size_t size);

    // The next byte, or -1 at the end (and on a read error: failed()).
    int get() {
        if (pos_ == end_ && !fill()) return -1;
        return static_cast<unsigned char>(data_[pos_++]);
    }
    // The next byte without taking it, or -1.
    int peek() {
        if (pos_ == end_ && !fill()) return -1;
        return static_cast<unsigned char>(data_[pos_]);
    }
    // Up to n of the next bytes without taking them (fewer at the end).
    std::string peekText(size_t n);
    // Takes a UTF-8 byte order mark if one comes next. After a UTF-16 one
    // (or at the start of UTF-16 text without one: an ASCII character and a
    // NUL byte), the rest is read as UTF-16 and given as UTF-8.
    void skipByteOrderMark();
    // Called after a CR: takes the LF of a CRLF, and the CRs and the LF of
    // a CR CR LF (as text that went through two conversions has it), so
    // that either is one line end.
    void takeRestOfLineEnd();
    // Takes the bytes up to the next one that stop marks (which stays), or
    // up to the end. The readers pass over long values this way.
    void skipUntil(const bool stop[256]) {
        for (;;) {
            if (pos_ == end_ && !fill()) return;
            const auto* p = reinterpret_cast<const unsigned char*>(data_);
            while (pos_ < end_ && !stop[p[pos_]])
                ++pos_;
            if (pos_ < end_) return;
        }
    }

    bool failed() const { return errno_ != 0; }
    int readErrno() const { return errno_; }

  private:
    enum class Encoding { Bytes, Utf16LittleEndian, Utf16BigEndian };

    // Refills the buffer once all of it is taken; false at the end.
    bool fill();
    // Adds what comes next to the end of the buffer; false when nothing
    // more comes.
    bool more();
    // Input bytes as they are, from the file or the memory; 0 at the end.
    size_t readInput(char* into, size_t size);
    void startUtf16(Encoding encoding, size_t markSize);

    std::FILE* stream_ = nullptr;
    const char* memory_ = nullptr;  // the memory's bytes not yet in the buffer
    size_t memoryLeft_ = 0;
    std::unique_ptr<char[]> buffer_;
    const char* data_ = nullptr;
    size_t pos_ = 0, end_ = 0;
    int errno_ = 0;
    Encoding encoding_ = Encoding::Bytes;
    std::string raw_;  // UTF-16 input read but not yet converted, from rawPos_
    size_t rawPos_ = 0;
    bool inputEnded_ = false;
};

// One contact of a contacts file.
struct Contact {
    long line = 0;        // the line of the file where it starts
    std::string name;     // UTF-8; empty when it has none
    ParsedDate birthday;  // dayNumber 0 when it has none
    std::string problem;  // why it cannot be taken; empty when it can
    std::string uid;      // the vCard's UID; empty when it has none (and in CSV)
    bool hasBirthday() const { return birthday.dayNumber != 0; }
};

// Takes a contact; false stops the reading there (the reader then gives true).
using ContactSink = std::function<bool(const Contact& contact)>;

// What a reader says of a file as a whole, one line each: what it passed
// over ("ignored 3 lines of a property ovdb does not know: X_TAG") and how
// it read what could be read more than one way ("read 2 names that are not
// UTF-8 as Windows-1252"). Given with the file's contacts read (a reader
// that ends with an error may leave them incomplete).
using ReadNotes = std::vector<std::string>;

// Reads vCards 2.1, 3.0 and 4.0: FN (or else N) and BDAY, folded lines
// unfolded by the rule of each card's own VERSION. False with the problem
// in *error ("line N: ...") when the input is no vCard file.
bool readVCards(ByteSource& in, const ContactSink& sink, std::string* error, ReadNotes* notes = nullptr);

// Reads CSV with a header row that names a name column and a birthday
// column (or the year, month and day columns of one), in English, German or
// French, separated by commas, semicolons or tabs. False with the problem
// in *error when the input is no such file.
bool readCsv(ByteSource& in, const ContactSink& sink, std::string* error, ReadNotes* notes = nullptr);

// Reads the contacts file at path (a FIFO or "-" for standard input too):
// a vCard file when it starts with BEGIN:VCARD, otherwise CSV. UTF-8, with
// or without a byte order mark, or UTF-16 with one.
bool readContactsFile(const std::string& path, const ContactSink& sink, std::string* error, ReadNotes* notes = nullptr);

// Text of another character set as UTF-8. charset is a name as vCard 2.1
// gives it (UTF-8, US-ASCII, ISO-8859-1, WINDOWS-1252 and their aliases,
// in any case). False when the character set is not one of these or the
// text is not valid in it.
bool toUtf8(const std::string& text, const std::string& charset, std::string* utf8);

// "1 line", "3 lines": a count for the notes, with the noun's plural made
// by an "s".
std::string countOf(long count, const std::string& noun);

}  // namespace ovdb
