// Reads the address-book database file into the birthday list.

#include "Database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OVNotifySetup.h"
#include "os2dos.h"
#include "os2report.h"

namespace {

// Records are read one at a time through the stream's buffer. A larger
// buffer than the default saves most of the read calls of a full file; it
// stays below the size from which the C library maps fresh pages for each
// allocation, so repeated reads reuse the same memory.
const size_t streamBufferSize = 64 * 1024;

ULONG readLittleEndian32(const unsigned char* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}

// The path is an OS/2 name; the platform maps it to the host's file.
std::FILE* openDatabaseFile(PCSZ path) {
    return os2Fopen(path, "rb");
}

void closeDatabaseFile(std::FILE* file, char* streamBuffer) {
    std::fclose(file);
    std::free(streamBuffer);
}

}  // namespace

int recordToEntry(const unsigned char* record, BirthdayEntry* entry) {
    const DayNumber birthday = readLittleEndian32(record + DB_BIRTHDAY_OFFSET);
    if (birthday == 0) return 0;
    std::memset(entry, 0, sizeof(*entry));
    const char* name = reinterpret_cast<const char*>(record + DB_NAME_OFFSET);
    const size_t length = strnlen(name, sizeof(entry->name) - 1);
    std::memcpy(entry->name, name, length);
    entry->dayNumber = birthday;
    entry->notify = static_cast<LONG>(readLittleEndian32(record + DB_NOTIFY_OFFSET));
    return 1;
}

int readDatabase(PCSZ path, BirthdayEntry** list, LONG* count) {
    if (list == nullptr || count == nullptr) return 0;
    *list = nullptr;
    *count = 0;

    std::FILE* file = openDatabaseFile(path);
    if (file == nullptr) return 0;
    // Without memory for the larger buffer the stream keeps its own.
    char* streamBuffer = static_cast<char*>(std::malloc(streamBufferSize));
    if (streamBuffer != nullptr) std::setvbuf(file, streamBuffer, _IOFBF, streamBufferSize);

    unsigned char header[DB_HEADER_SIZE];
    if (std::fread(header, 1, DB_MAGIC_SIZE, file) != DB_MAGIC_SIZE) {
        closeDatabaseFile(file, streamBuffer);
        return 0;
    }
    // The magic is a text of at most seven characters.
    header[DB_MAGIC_SIZE - 1] = 0;
    if (std::fread(header + DB_MAGIC_SIZE, 1, 4, file) != 4) {
        closeDatabaseFile(file, streamBuffer);
        return 0;
    }
    LONG records = static_cast<LONG>(readLittleEndian32(header + DB_MAGIC_SIZE));
    if (std::strcmp(reinterpret_cast<const char*>(header), DB_MAGIC) != 0 || records < 0 || records > MAX_BIRTHDAYS) {
        closeDatabaseFile(file, streamBuffer);
        return 0;
    }

    BirthdayEntry* entries = static_cast<BirthdayEntry*>(
        std::malloc(sizeof(BirthdayEntry) * static_cast<size_t>(records > 0 ? records : 1)));
    if (entries == nullptr) {
        reportAssertion(603, REPORT_SOURCE);
        closeDatabaseFile(file, streamBuffer);
        return 0;
    }

    // Every record is read exactly once: one with a birthday becomes the
    // next entry, one without is dropped from the count.
    unsigned char record[DB_RECORD_SIZE];
    LONG kept = 0;
    bool failed = false;
    while (kept < records) {
        if (std::fread(record, 1, DB_RECORD_SIZE, file) != DB_RECORD_SIZE) {
            failed = true;
            break;
        }
        if (recordToEntry(record, &entries[kept]) != 0) {
            ++kept;
        } else {
            --records;
        }
    }
    closeDatabaseFile(file, streamBuffer);

    if (failed) {
        std::free(entries);
        return 0;
    }
    recomputeBirthdayList(entries, records);
    *list = entries;
    *count = records;
    return 1;
}
