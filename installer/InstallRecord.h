// InstallRecord: what the installations into a program directory wrote
// there, so that a later installation replaces only the suite's own files
// and the uninstallation deletes only those, and only unchanged.
//
// The record is the text file "Install.rec" in the program directory itself:
// it describes that directory's files, goes wherever the directory goes, and
// serves the uninstallation started from the installed copy; installations
// into several directories keep a record each, and a profile that is reset
// forgets nothing of them. Its first line is "Orvendel installation record";
// each further line is one version of a file that an installation wrote:
// its size, its digest (FNV-1a, 64 bits, of its bytes, as 16 hexadecimal
// digits) and its name as the data file's entry gives it:
//
//   Orvendel installation record
//   2187 5f0c6e1b7d2a9c43 doc\Orvendel.html
//
// Lines end in LF. A line is added before each copy, with the digest of the
// copy's source, and none is ever rewritten: an installation killed midway
// leaves a record of everything it may have written, and an installation
// over an earlier one adds the new versions to the old. A file counts as
// the installations' own when its size and digest are those of one of its
// name's versions. Lines that do not read as a version are passed over.
#pragma once

#include <map>
#include <string>

#include "os2def.h"

// The size and digest of a file's bytes.
struct FileDigest {
    unsigned long long size = 0;
    unsigned long long digest = 0;
    bool operator==(const FileDigest& other) const { return size == other.size && digest == other.digest; }
};

// Reads the file (an OS/2 name) whole for its digest; false when it cannot
// be read.
bool digestFile(PCSZ name, FileDigest* out);

class InstallRecord {
  public:
    // The record's name in the program directory.
    static constexpr const char* fileName = "Install.rec";
    // A record larger than this is no record of ours.
    static constexpr unsigned long maxSize = 4ul << 20;

    enum Kind {
        NoRecord,    // no file of the record's name
        Record,      // a record
        NotARecord,  // a file of that name that is no record: the user's
    };
    // What a name in the program directory is to the installations.
    enum FileState {
        Absent,      // nothing stands there
        Folder,      // a folder: no copy replaces it and no deletion removes it
        Written,     // a file they wrote, unchanged since
        Changed,     // a file they wrote, changed since
        NotWritten,  // a file (or FIFO, device) they did not write
    };

    // Reads the record of the program directory whose prefix (ending in a
    // separator) is given.
    Kind load(PCSZ prefix);
    Kind kind() const { return kind_; }

    // What the file the entry names in the program directory is.
    FileState state(PCSZ entry) const;

    // Adds a version of the entry to the record, making the record when
    // there is none; false when it cannot be written (errno tells why).
    bool add(PCSZ entry, const FileDigest& digest);

    // Parses a record's text into the versions it holds; false when the text
    // is no record. For load, and for the fuzz target.
    static bool parse(const std::string& text, std::multimap<std::string, FileDigest>* versions);

  private:
    std::string prefix_;
    Kind kind_ = NoRecord;
    // Whether the record ends with a whole line: an append killed midway
    // leaves a part of one, which the next version must not join.
    bool endsWithLine_ = true;
    std::multimap<std::string, FileDigest> versions_;
};
