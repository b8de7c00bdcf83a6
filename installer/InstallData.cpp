// The reader of "Install.dat".
#include "InstallData.h"

#include <cstring>

#include "os2dos.h"

BOOL InstallDataReader::open(PCSZ fileName) {
    close();
    file = os2Fopen(fileName, "r");
    line[0] = '\0';
    return file != nullptr;
}

void InstallDataReader::close() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

BOOL InstallDataReader::readLine() {
    if (!file) return FALSE;
    CHAR piece[maxLineLength + 1];
    int length = 0;
    bool readAny = false;
    // A piece ends after its line feed or after maxLineLength characters, so a
    // line of exactly maxLineLength characters leaves its line feed for the next
    // read, which then gives an empty line.
    while (length < maxLineLength) {
        int c = std::getc(file);
        if (c == EOF) break;
        readAny = true;
        if (c == '\r') {
            // CR LF is one line end; a CR anywhere else is text.
            int next = std::getc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        if (c == '\n') break;
        piece[length++] = static_cast<CHAR>(c);
    }
    if (!readAny) return FALSE;
    piece[length] = '\0';
    std::memcpy(line, piece, length + 1);
    return TRUE;
}

BOOL InstallDataReader::findSection(PCSZ header) {
    while (std::strcmp(line, header) != 0) {
        if (!readLine()) return FALSE;
    }
    return TRUE;
}

PCSZ InstallDataReader::nextEntry(ListKind kind) {
    for (;;) {
        if (!readLine()) return nullptr;
        if (kind == InstallList) {
            if (line[0] == '[') return nullptr;
        } else if (std::strcmp(line, "[WPInstall]") == 0) {
            return nullptr;
        }
        if (static_cast<unsigned char>(line[0]) > 32) return line;
    }
}

PCSZ InstallDataReader::findKey(PCSZ key) {
    std::size_t keyLength = std::strlen(key);
    while (std::strncmp(line, key, keyLength) != 0) {
        if (!readLine()) return nullptr;
    }
    return line + keyLength;
}

BOOL entryLeavesDirectory(PCSZ entry) {
    auto separator = [](CHAR c) { return c == '\\' || c == '/'; };
    if (separator(entry[0]) || (entry[0] != '\0' && entry[1] == ':')) return TRUE;
    const CHAR* part = entry;
    while (true) {
        size_t length = std::strcspn(part, "\\/");
        if (length == 2 && part[0] == '.' && part[1] == '.') return TRUE;
        if (part[length] == '\0') return FALSE;
        part += length + 1;
    }
}
