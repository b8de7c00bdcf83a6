// Contacts files: the byte source the readers stream, character sets, and
// telling a vCard file from a CSV file.

#include "contacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "os2cp437.h"

namespace ovdb {
namespace {

const size_t BUFFER_SIZE = 64 * 1024;

// Windows-1252: the code points of the bytes 0x80 to 0x9F; 0 where the
// code page has none. Every other byte is its Latin-1 code point.
const char16_t WINDOWS_1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

ByteSource::ByteSource(int fd) : fd_(fd), buffer_(new char[BUFFER_SIZE]) {
    data_ = buffer_.get();
}

ByteSource::ByteSource(const char* data, size_t size) : data_(data), end_(size) {}

bool ByteSource::fill() {
    if (fd_ < 0 || errno_ != 0) return false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get(), BUFFER_SIZE);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) errno_ = errno;
        if (n <= 0) return false;
        pos_ = 0;
        end_ = static_cast<size_t>(n);
        return true;
    }
}

std::string ByteSource::peekText(size_t n) {
    // What is left of the buffer moves to its start and is topped up, so the
    // first bytes of a pipe that arrive in pieces are seen together.
    if (fd_ >= 0 && end_ - pos_ < n && n <= BUFFER_SIZE) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        while (end_ < n && errno_ == 0) {
            const ssize_t got = ::read(fd_, buffer_.get() + end_, BUFFER_SIZE - end_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) errno_ = errno;
            if (got <= 0) break;
            end_ += static_cast<size_t>(got);
        }
    }
    return std::string(data_ + pos_, std::min(n, end_ - pos_));
}

void ByteSource::skipByteOrderMark() {
    if (peekText(3) == "\xEF\xBB\xBF") pos_ += 3;
}

bool toUtf8(const std::string& text, const std::string& charset, std::string* utf8) {
    const std::string name = upper(charset);
    if (name == "UTF-8" || name == "UTF8") {
        if (!os2cp437::isValidUtf8(text.data(), text.size())) return false;
        *utf8 = text;
        return true;
    }
    if (name == "US-ASCII" || name == "ASCII") {
        for (unsigned char c : text) {
            if (c >= 0x80) return false;
        }
        *utf8 = text;
        return true;
    }
    const bool latin1 = name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "LATIN-1";
    const bool windows = name == "WINDOWS-1252" || name == "CP1252" || name == "WINDOWS1252";
    if (!latin1 && !windows) return false;
    std::string out;
    for (unsigned char c : text) {
        char32_t code = c;
        if (windows && c >= 0x80 && c <= 0x9F) {
            code = WINDOWS_1252[c - 0x80];
            if (code == 0) return false;
        }
        os2cp437::appendUtf8(out, code);
    }
    *utf8 = std::move(out);
    return true;
}

bool readContactsFile(const std::string& path, const ContactSink& sink, std::string* error) {
    int fd = 0;
    if (path != "-") {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            *error = "cannot open: " + std::string(std::strerror(errno));
            return false;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            *error = "cannot read: " + std::string(std::strerror(EISDIR));
            return false;
        }
    }
    ByteSource in(fd);
    // A byte order mark may come first; vCard files start with BEGIN:VCARD,
    // perhaps after empty lines.
    in.skipByteOrderMark();
    const std::string start = in.peekText(256);
    const size_t text = start.find_first_not_of("\r\n");
    const bool vcard = text != std::string::npos && upper(start.substr(text, 11)) == "BEGIN:VCARD";
    bool ok;
    if (in.failed()) {
        *error = "cannot read: " + std::string(std::strerror(in.readErrno()));
        ok = false;
    } else {
        ok = vcard ? readVCards(in, sink, error) : readCsv(in, sink, error);
    }
    if (fd > 0) ::close(fd);
    return ok;
}

}  // namespace ovdb
