// Reading the birthdays of contacts files: vCard (vcard.cpp) and CSV
// (csv.cpp), as contacts programs export them.
//
// The readers stream their input through a small buffer and keep only the
// few properties they need, so a file of any size is read in bounded memory.
// Each contact they find goes to a sink as soon as it is complete: its name
// and birthday, or why it cannot be taken. A problem with the file as a
// whole (it cannot be read, it is neither format, it holds NUL bytes, text
// outside any vCard) is an error that ends the reading.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ovdb.h"

namespace ovdb {

// Bytes from a file descriptor or from memory, one at a time through a
// buffer.
class ByteSource {
  public:
    // Reads fd (not closed here).
    explicit ByteSource(int fd);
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
    // Takes a UTF-8 byte order mark if one comes next.
    void skipByteOrderMark();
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
    bool fill();

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    const char* data_ = nullptr;
    size_t pos_ = 0, end_ = 0;
    int errno_ = 0;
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

// Reads vCards 2.1, 3.0 and 4.0: FN (or else N) and BDAY. False with the
// problem in *error ("line N: ...") when the input is no vCard file.
bool readVCards(ByteSource& in, const ContactSink& sink, std::string* error);

// Reads CSV with a header row that names a name column and a "Birthday"
// column. False with the problem in *error when the input is no such file.
bool readCsv(ByteSource& in, const ContactSink& sink, std::string* error);

// Reads the contacts file at path (a FIFO or "-" for standard input too):
// a vCard file when it starts with BEGIN:VCARD, otherwise CSV.
bool readContactsFile(const std::string& path, const ContactSink& sink, std::string* error);

// Text of another character set as UTF-8. charset is a name as vCard 2.1
// gives it (UTF-8, US-ASCII, ISO-8859-1, WINDOWS-1252 and their aliases,
// in any case). False when the character set is not one of these or the
// text is not valid in it.
bool toUtf8(const std::string& text, const std::string& charset, std::string* utf8);

}  // namespace ovdb
