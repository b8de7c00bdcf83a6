// ovdb sync's reading of a CardDAV server's answers (carddav_module.cpp and
// resourceContacts), as a sync reads what a server sends.
//
// The input is a WebDAV answer. Read as a multistatus it is either refused
// with a reason, or gives responses whose hrefs, etags and tokens carry no
// blanks at either end and whose statuses are 0 or three digits; every
// href resolves against the address book's URL to an http URL or to
// nothing. The vCards in it are read as a sync reads a card: taken, or
// refused with a reason, and the contacts taken have identities that are
// unique once makeIdentitiesUnique has run. Read as a DAV:error it gives
// element names with their namespace.

#include <cstdint>
#include <string>
#include <vector>

#include "carddav_module.h"
#include "fuzz_support.h"
#include "sync.h"

extern "C" const ovdb::dav::Module* ovdbDavModule();

namespace {

bool trimmed(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ovdb::dav::Module& m = *ovdbDavModule();
    const std::string body = fuzz::bytes(data, size);
    const std::string book = "https://dav.example.org/ada/contacts/";
    ovdb::dav::Multistatus answer;
    std::string error;
    if (!m.parseMultistatus(body, &answer, &error)) {
        FUZZ_CHECK(!error.empty());
    } else {
        FUZZ_CHECK(trimmed(answer.syncToken));
        std::vector<ovdb::SourceContact> contacts;
        for (const ovdb::dav::Resource& r : answer.resources) {
            FUZZ_CHECK(trimmed(r.href) && trimmed(r.etag) && trimmed(r.syncToken) && trimmed(r.ctag));
            FUZZ_CHECK(r.status == 0 || (r.status >= 100 && r.status <= 999));
            const std::string url = m.resolve(book, r.href);
            FUZZ_CHECK(url.empty() || url.compare(0, 8, "https://") == 0 || url.compare(0, 7, "http://") == 0);
            if (!r.hasAddressData) continue;
            std::string problem;
            const size_t before = contacts.size();
            if (!ovdb::resourceContacts(url, r.etag, "card", r.addressData, &contacts, &problem)) {
                FUZZ_CHECK(!problem.empty() && contacts.size() == before);
            }
        }
        ovdb::makeIdentitiesUnique(&contacts);
        for (size_t i = 0; i < contacts.size(); ++i) {
            for (size_t j = i + 1; j < contacts.size(); ++j)
                FUZZ_CHECK(contacts[i].identity != contacts[j].identity);
        }
    }
    for (const std::string& name : m.errorConditions(body))
        FUZZ_CHECK(name.find(' ') != std::string::npos);
    return 0;
}
