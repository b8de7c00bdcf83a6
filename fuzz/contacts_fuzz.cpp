// ovdb's reading of contacts files through the real file path
// (readContactsFile in contacts.cpp), as an import reads them: the file is
// opened, its start decides between vCard and CSV, and the reader streams
// it through its buffer, refill after refill.
//
// The input is a contacts file. What is read from the file is what one of
// the two readers reads from the same bytes in memory, contact for contact,
// with the same error when there is one.

#include <cstdint>
#include <string>
#include <vector>

#include "Contacts.h"
#include "fuzz_support.h"

namespace {

std::string path;

// The contacts a reading gives, and its result, as one comparable text.
std::string describe(const std::vector<ovdb::Contact>& contacts, bool ok, const std::string& error) {
    std::string text = ok ? "ok\n" : "error: " + error + "\n";
    for (const ovdb::Contact& c : contacts) {
        text += std::to_string(c.line) + "|" + c.name + "|" + std::to_string(c.birthday.dayNumber) + "|" +
                c.problem + "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = fuzz::makeSandboxHome("contacts") + "/contacts.vcf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::bytes(data, size);
    ovtest::writeFile(path, input);

    std::vector<ovdb::Contact> fromFile;
    std::string fileError;
    const bool fileOk = ovdb::readContactsFile(
        path,
        [&](const ovdb::Contact& c) {
            fromFile.push_back(c);
            return true;
        },
        &fileError);
    if (!fileOk) FUZZ_CHECK(!fileError.empty());

    // The same bytes in memory, through either reader: the file was read
    // by one of them (its start chose which), in bounded pieces, and gave
    // what that reader gives from memory.
    std::string fromMemory[2];
    for (int vcard = 0; vcard < 2; ++vcard) {
        std::vector<ovdb::Contact> contacts;
        std::string error;
        ovdb::ByteSource in(input.data(), input.size());
        in.skipByteOrderMark();
        auto collect = [&](const ovdb::Contact& c) {
            contacts.push_back(c);
            return true;
        };
        const bool ok = vcard ? ovdb::readVCards(in, collect, &error) : ovdb::readCsv(in, collect, &error);
        fromMemory[vcard] = describe(contacts, ok, error);
    }
    const std::string read = describe(fromFile, fileOk, fileError);
    if (read != fromMemory[0] && read != fromMemory[1]) {
        fuzz::fail("the file reads otherwise than its bytes in memory by either reader");
    }
    return 0;
}
