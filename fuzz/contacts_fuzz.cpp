// ovdb's reading of contacts files through the real file path
// (readContactsFile in contacts.cpp), as an import reads them: the file is
// opened, its start decides between vCard and CSV, and the reader streams
// it through its buffer, refill after refill.
//
// The input is a contacts file. What is read from the file is what the
// reader of its kind reads from the same bytes in memory, contact for
// contact (the checks of contacts_fuzz.h hold for each), and the same error
// when there is one.

#include <cstdint>
#include <string>
#include <vector>

#include "contacts_fuzz.h"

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

    // The same bytes in memory, through the reader the file's start chose:
    // a vCard file starts with BEGIN:VCARD (after a byte order mark and
    // empty lines), anything else is CSV.
    size_t start = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const std::string head = input.substr(start, 256);
    const size_t text = head.find_first_not_of("\r\n");
    std::string word = text == std::string::npos ? std::string() : head.substr(text, 11);
    for (char& c : word)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const bool vcard = word == "BEGIN:VCARD";
    std::vector<ovdb::Contact> fromMemory;
    std::string memoryError;
    ovdb::ByteSource in(input.data() + start, input.size() - start);
    auto collect = [&](const ovdb::Contact& c) {
        fromMemory.push_back(c);
        return true;
    };
    const bool memoryOk =
        vcard ? ovdb::readVCards(in, collect, &memoryError) : ovdb::readCsv(in, collect, &memoryError);
    if (describe(fromFile, fileOk, fileError) != describe(fromMemory, memoryOk, memoryError)) {
        fuzz::fail("the file and the same bytes in memory read differently");
    }

    fuzz::checkContactsReader(vcard ? ovdb::readVCards : ovdb::readCsv, input.substr(start));
    return 0;
}
