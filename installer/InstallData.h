// InstallDataReader: the forward-only reader of "Install.dat".
//
// One reader serves one procedure. It owns the open file and the current
// line, reads from the first line forward and never rewinds.
//
//   InstallDataReader reader;
//   if (!reader.open()) ...                       // "Install.dat", current directory
//   if (!reader.findSection("[Orvendel]")) ...    // header not found
//   while (PCSZ entry = reader.nextEntry(InstallDataReader::InstallList)) ...
//   if (PCSZ value = reader.findKey("OVNotify=")) ...
//   reader.close();                               // also done by the destructor
//
// Lines: each read takes the next piece of the file up to and including the
// next line feed, but at most 64 characters, and drops the line feed. A
// carriage return right before a line feed belongs to the line end, so CR LF
// and LF files read the same. A longer line is read as several pieces, each
// acting as a line of its own. At the end of the file a read fails and the
// current line keeps its text. Comparisons are byte for byte and
// case-sensitive; nothing is trimmed.
//
// Entries: a line whose first byte is 32 or less (empty, or starting with a
// blank, tab or control character) is no entry and is skipped.
#pragma once

#include <cstdio>

#include "os2def.h"

struct InstallDataReader {
    // The longest line the reader holds.
    static constexpr int maxLineLength = 64;

    // How a list ends (see nextEntry).
    enum ListKind {
        InstallList,  // "[Orvendel]", "[Doc]", "[OVNotify]": at the end of the file or a line starting with "["
        FilesList,    // "[Files]": at the end of the file or a line that is exactly "[WPInstall]"
    };

    InstallDataReader() = default;
    ~InstallDataReader() { close(); }
    InstallDataReader(const InstallDataReader&) = delete;
    InstallDataReader& operator=(const InstallDataReader&) = delete;

    // Opens the data file (by default "Install.dat", relative to the current
    // directory) as text through os2Fopen; the current line starts out empty.
    // TRUE when opened. A reader that was open is closed first.
    BOOL open(PCSZ fileName = "Install.dat");
    // Closes the file; harmless when not open.
    void close();
    BOOL isOpen() const { return file != nullptr; }

    // The current line (at most 64 characters).
    PCSZ currentLine() const { return line; }

    // Reads the next line into the current line; FALSE at the end of the
    // file, leaving the current line as it was.
    BOOL readLine();

    // TRUE at once when the current line equals the header; otherwise reads
    // until a line equals it (it stays the current line). FALSE at the end of
    // the file.
    BOOL findSection(PCSZ header);

    // Reads lines until it meets an entry and gives it (the current line);
    // nullptr at the end of the list. An InstallList ends at the end of the
    // file or at a line beginning with "[", which stays the current line. A
    // FilesList ends at the end of the file or at a line that is exactly
    // "[WPInstall]"; any other line starting with "[" is an entry there.
    PCSZ nextEntry(ListKind kind);

    // TRUE at once when the current line begins with the key; otherwise
    // reads until a line begins with it, across section headers. Gives the
    // value (the rest of the current line, possibly empty), or nullptr at the
    // end of the file.
    PCSZ findKey(PCSZ key);

  private:
    std::FILE* file = nullptr;
    CHAR line[maxLineLength + 1] = "";
};

// TRUE when a data-file entry names a place outside the program directory:
// an absolute name, a drive, or a ".." part. Such an entry is neither copied
// nor deleted.
BOOL entryLeavesDirectory(PCSZ entry);
