// Contacts files: the byte source the readers stream, character sets, and
// telling a vCard file from a CSV file.

#include "Contacts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "os2cp437.h"

namespace ovdb {
namespace {

const size_t bufferSize = 64 * 1024;

// Windows-1252: the code points of the bytes 0x80 to 0x9F; 0 where the
// code page has none. Every other byte is its Latin-1 code point.
const char16_t windows1252[32] = {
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

ByteSource::ByteSource(std::FILE* stream) : stream_(stream), buffer_(new char[bufferSize]) {
    data_ = buffer_.get();
}

ByteSource::ByteSource(const char* data, size_t size) : data_(data), end_(size) {
    inputEnded_ = true;
}

size_t ByteSource::readInput(char* into, size_t size) {
    if (inputEnded_) return 0;
    if (stream_ == nullptr) {
        const size_t n = std::min(size, memoryLeft_);
        std::memcpy(into, memory_, n);
        memory_ += n;
        memoryLeft_ -= n;
        if (memoryLeft_ == 0) inputEnded_ = true;
        return n;
    }
    errno = 0;
    const size_t n = std::fread(into, 1, size, stream_);
    if (n < size) {
        // The end, or a read error.
        if (std::ferror(stream_)) errno_ = errno != 0 ? errno : EIO;
        inputEnded_ = true;
    }
    return n;
}

bool ByteSource::fill() {
    if (buffer_ == nullptr) return false;  // memory read as it is: all of it was there
    pos_ = end_ = 0;
    return more();
}

bool ByteSource::more() {
    if (buffer_ == nullptr) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    char* out = buffer_.get();
    if (encoding_ == Encoding::Bytes) {
        const size_t n = readInput(out + end_, bufferSize - end_);
        end_ += n;
        return n > 0;
    }
    // UTF-16: code units from raw_, each written as UTF-8 (at most 4 bytes).
    const size_t before = end_;
    const bool little = encoding_ == Encoding::Utf16LittleEndian;
    for (;;) {
        if (raw_.size() - rawPos_ < 4 && !inputEnded_) {
            raw_.erase(0, rawPos_);
            rawPos_ = 0;
            const size_t had = raw_.size();
            raw_.resize(had + bufferSize / 2);
            raw_.resize(had + readInput(&raw_[had], bufferSize / 2));
            continue;
        }
        const size_t left = raw_.size() - rawPos_;
        if (left == 0 || bufferSize - end_ < 4) break;
        const auto* p = reinterpret_cast<const unsigned char*>(raw_.data() + rawPos_);
        auto unit = [&](size_t i) -> char32_t { return little ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1]; };
        char32_t code = 0xFFFD;  // for a lone surrogate and an odd last byte
        size_t taken = std::min<size_t>(2, left);
        if (left >= 2) {
            const char32_t first = unit(0);
            if (first < 0xD800 || first > 0xDFFF) {
                code = first;
            } else if (first <= 0xDBFF && left >= 4 && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF) {
                code = 0x10000 + ((first - 0xD800) << 10) + (unit(2) - 0xDC00);
                taken = 4;
            }
        }
        rawPos_ += taken;
        std::string utf8;
        os2cp437::appendUtf8(utf8, code);
        std::memcpy(out + end_, utf8.data(), utf8.size());
        end_ += utf8.size();
    }
    return end_ > before;
}

std::string ByteSource::peekText(size_t n) {
    // What is left of the buffer moves to its start and is topped up, so the
    // first bytes of a pipe that arrive in pieces are seen together.
    while (end_ - pos_ < n && n <= bufferSize && more()) {
    }
    return std::string(data_ + pos_, std::min(n, end_ - pos_));
}

void ByteSource::startUtf16(Encoding encoding, size_t markSize) {
    // What is in the buffer past the mark is UTF-16, still to be converted;
    // so is the memory behind it.
    if (buffer_ == nullptr) {
        memory_ = data_ + pos_ + markSize;
        memoryLeft_ = end_ - pos_ - markSize;
        inputEnded_ = memoryLeft_ == 0;
        buffer_.reset(new char[bufferSize]);
    } else {
        raw_.assign(data_ + pos_ + markSize, end_ - pos_ - markSize);
    }
    rawPos_ = 0;
    data_ = buffer_.get();
    pos_ = end_ = 0;
    encoding_ = encoding;
}

void ByteSource::skipByteOrderMark() {
    if (encoding_ != Encoding::Bytes) return;
    const std::string start = peekText(4);
    auto ascii = [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; };
    if (start.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos_ += 3;
    } else if (start.compare(0, 2, "\xFF\xFE") == 0) {
        startUtf16(Encoding::Utf16LittleEndian, 2);
    } else if (start.compare(0, 2, "\xFE\xFF") == 0) {
        startUtf16(Encoding::Utf16BigEndian, 2);
    } else if (start.size() == 4 && ascii(start[0]) && start[1] == 0 && ascii(start[2]) && start[3] == 0) {
        startUtf16(Encoding::Utf16LittleEndian, 0);
    } else if (start.size() == 4 && start[0] == 0 && ascii(start[1]) && start[2] == 0 && ascii(start[3])) {
        startUtf16(Encoding::Utf16BigEndian, 0);
    }
}

void ByteSource::takeRestOfLineEnd() {
    const int next = peek();
    if (next == '\n') {
        ++pos_;
    } else if (next == '\r') {
        const std::string ahead = peekText(16);
        const size_t lf = ahead.find_first_not_of('\r');
        if (lf != std::string::npos && ahead[lf] == '\n') pos_ += lf + 1;
    }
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
            code = windows1252[c - 0x80];
            if (code == 0) return false;
        }
        os2cp437::appendUtf8(out, code);
    }
    *utf8 = std::move(out);
    return true;
}

std::string countOf(long count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

bool readContactsFile(const std::string& path, const ContactSink& sink, std::string* error, ReadNotes* notes) {
    // A FIFO is read as it comes (a shell's <(...) is one): it is opened
    // with the standard library, which waits for its writer.
    std::FILE* stream = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        *error = "cannot open: " + std::string(std::strerror(errno));
        return false;
    }
    ByteSource in(stream);
    // A byte order mark may come first; a vCard file has a line BEGIN:VCARD
    // near its start, perhaps after empty lines or a line of text. A CSV
    // file's first line is its header.
    in.skipByteOrderMark();
    const std::string start = in.peekText(4096);
    bool vcard = false;
    for (size_t line = 0; line < start.size() && !vcard;) {
        const size_t end = std::min(start.find_first_of("\r\n", line), start.size());
        const size_t first = start.find_first_not_of(" \t", line);
        const size_t last = start.find_last_not_of(" \t", end - 1);
        vcard = first < end && last - first + 1 == 11 && upper(start.substr(first, 11)) == "BEGIN:VCARD";
        line = end + 1;
    }
    bool ok;
    if (in.failed()) {
        *error = "cannot read: " + std::string(std::strerror(in.readErrno()));
        ok = false;
    } else {
        ok = vcard ? readVCards(in, sink, error, notes) : readCsv(in, sink, error, notes);
    }
    if (stream != stdin) std::fclose(stream);
    return ok;
}

}  // namespace ovdb
