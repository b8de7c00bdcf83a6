// The reader of the address-book database file.
//
// The file: an 8-byte magic ("OV100" and a NUL; bytes 6 and 7 are not
// examined), a signed 32-bit count of 0 to 1024, then count person records
// of 908 bytes each. All integers are little-endian. Anything after the last
// counted record is ignored. The notifier never writes the file.
#pragma once

#include "BirthdayList.h"
#include "os2def.h"

// Layout of the file.
#define DB_MAGIC "OV100"  // in the first DB_MAGIC_SIZE bytes, with its NUL
#define DB_HEADER_SIZE 12
#define DB_MAGIC_SIZE 8
#define DB_RECORD_SIZE 908
// Fields of a person record (AddressRecord); all other bytes belong to the
// address-book application.
#define DB_NAME_OFFSET 0
#define DB_NAME_SIZE 68  // at most 67 characters and a NUL
#define DB_BIRTHDAY_OFFSET 148
#define DB_NOTIFY_OFFSET 152

// Reads the database file at path into a new birthday list of the people
// with a birthday, computed and sorted by recomputeBirthdayList. Allocates
// the list with std::malloc (caller frees with std::free). 1 on success, 0
// on failure; after a failure *list is null and *count 0.
int readDatabase(PCSZ path, BirthdayEntry** list, LONG* count);
