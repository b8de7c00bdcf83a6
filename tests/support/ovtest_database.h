// Address-book database files for tests and benchmarks, written with the
// format's own named constants (notifier/Database.h). Only tests that link
// ovnotify_core include this header.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Database.h"
#include "ovtest.h"

namespace ovtest {

using Bytes = std::string;

// A 32-bit little-endian number, as the file stores its integers.
inline Bytes le32(ULONG value) {
    Bytes bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The magic as the address book writes it: "OV100", NUL bytes to its size.
inline Bytes databaseMagic() {
    Bytes magic(DB_MAGIC_SIZE, '\0');
    magic.replace(0, std::strlen(DB_MAGIC), DB_MAGIC);
    return magic;
}

// The file header: the magic and the record count.
inline Bytes databaseHeader(LONG count, const Bytes& magic = databaseMagic()) {
    return magic + le32(static_cast<ULONG>(count));
}

// A person record: the name (its bytes as given, the rest of its field NUL),
// the birthday's day number and the notify flag, over background, the bytes
// the notifier does not read (the address book's own data; zero unless
// given).
inline Bytes databaseRecord(const Bytes& name, DayNumber birthday, ULONG notify = 0,
                            const Bytes& background = Bytes(DB_RECORD_SIZE, '\0')) {
    Bytes record = background;
    record.resize(DB_RECORD_SIZE, '\0');
    record.replace(DB_NAME_OFFSET, DB_NAME_SIZE, DB_NAME_SIZE, '\0');
    record.replace(DB_NAME_OFFSET, name.size(), name);
    record.replace(DB_BIRTHDAY_OFFSET, 4, le32(birthday));
    record.replace(DB_NOTIFY_OFFSET, 4, le32(notify));
    return record;
}

// A person record whose every byte the notifier does not read is fill.
inline Bytes databaseRecord(const Bytes& name, DayNumber birthday, ULONG notify, char fill) {
    return databaseRecord(name, birthday, notify, Bytes(DB_RECORD_SIZE, fill));
}

// A whole file: the header counting the records, then the records.
inline Bytes database(const std::vector<Bytes>& records) {
    Bytes bytes = databaseHeader(static_cast<LONG>(records.size()));
    for (const Bytes& record : records)
        bytes += record;
    return bytes;
}

}  // namespace ovtest
