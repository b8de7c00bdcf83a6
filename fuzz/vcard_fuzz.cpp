// ovdb's vCard reader (readVCards), as an import reads a contacts file.
//
// The input is a vCard file, in UTF-8 or, after its byte order mark, UTF-16.
// The reader either finishes, with a note of one line for each kind of
// thing it passed over, or ends with an error. Every contact it hands on
// starts on a line of the input, after the one before; a contact it can
// take (no problem) has a UTF-8 name and, when it has a birthday, a date of
// the calendar's range that reads back as the same day. Reading stops when
// the sink says so, and the reader then still ends well.

#include <cstdint>
#include <string>

#include "Contacts.h"
#include "contacts_fuzz.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::checkContactsReader(ovdb::readVCards, fuzz::bytes(data, size));
    return 0;
}
