// CardDAV (RFC 6352) for ovdb sync: finding the user's address books, and
// what an address book holds now, asking the server only for what changed.
//
// - Finding: a PROPFIND on the URL tells whether it is an address book; if
//   not, its addressbook-home-set (a principal's), or else its
//   current-user-principal and that one's home, leads to the address books
//   in the home (RFC 6764's /.well-known/carddav when the URL is a bare
//   server).
// - What changed: the collection's sync token (RFC 6578, sync-collection)
//   gives the members added, changed and deleted since the last sync; a
//   server without it is asked for its ctag, and when that changed, for
//   every member's etag.
// - Only the cards whose etag changed are fetched, with
//   addressbook-multiget, in batches that halve when an answer would pass
//   the size limit.
// The requests and answers go through the network module
// (carddav_module.h): libcurl and libxml2.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "carddav_module.h"
#include "ovversion.h"
#include "sync.h"

namespace ovdb {
namespace {

// Cards fetched in one addressbook-multiget, at most.
const size_t MULTIGET_BATCH = 250;
// Rounds of a sync-collection that the server cuts short (507), at most.
const int SYNC_ROUNDS = 100;

// readlink does not end the buffer with a NUL and returns -1 on failure. The length it returns is
// used as it stands, and one byte is held back from the buffer. A failure or a zero length gives
// an empty string.
std::string programFile() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// Looks for the network module, loads it and checks it once per process: the statics keep the
// result, a failure included. Every later call returns the same module, or writes the same problem
// into *error.
const dav::Module* davModule(std::string* error) {
    static const dav::Module* module = nullptr;
    static std::string problem;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::string program = programFile();
        // The folder keeps its trailing slash: "/usr/bin/ovdb" gives "/usr/bin/". When
        // programFile() came back empty, rfind gives npos, npos + 1 wraps to 0, and the folder is
        // "", so both places are looked up relative to the current directory.
        const std::string folder = program.substr(0, program.rfind('/') + 1);
        std::string path;
        // Beside the program first, then in ../lib/orvendel/ under the program's folder, for
        // example "/usr/bin/../lib/orvendel/". The first readable file wins.
        for (const char* place : {"", "../lib/orvendel/"}) {
            const std::string candidate = folder + place + OVDB_DAV_MODULE_FILE;
            if (::access(candidate.c_str(), R_OK) == 0) {
                path = candidate;
                break;
            }
        }
        // RTLD_NOW resolves every symbol of the module here, so a missing one fails at load and
        // not in the middle of a sync. RTLD_LOCAL keeps its symbols out of the global namespace.
        void* handle = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry =
            handle == nullptr ? nullptr : reinterpret_cast<OvdbDavModuleEntry>(::dlsym(handle, OVDB_DAV_MODULE_ENTRY));
        // A handle without the entry symbol leaves module null, and that case is reported below as
        // not being the network module.
        module = entry != nullptr ? entry() : nullptr;
        if (path.empty()) {
            problem = std::string(OVDB_DAV_MODULE_FILE) +
                      ", through which ovdb talks to CardDAV servers, is neither "
                      "beside " +
                      program + " nor in ../lib/orvendel";
        } else if (handle == nullptr) {
            const char* why = ::dlerror();
            problem = "cannot load " + path + (why != nullptr ? std::string(": ") + why : std::string());
        } else if (module == nullptr || module->version != OVDB_DAV_MODULE_VERSION) {
            module = nullptr;
            problem = path + " is not the network module of this ovdb";
        }
    }
    // *error is written only on failure; the caller must pass a non-null error.
    if (module == nullptr) *error = problem;
    return module;
}

namespace {

// Text for an XML element's content.
std::string xmlText(const std::string& text) {
    // Only &, < and > are replaced; quotes are left as they are, since the text goes into element
    // content and not into attributes. For example "a<b&c" becomes "a&lt;b&amp;c"; each character
    // is looked at once, so nothing is escaped twice.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

const char XML_HEAD[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The props go in without escaping, so callers pass fixed element text. The d, card and cs
// prefixes used in those elements are declared here.
std::string propfind(const char* props) {
    return std::string(XML_HEAD) +
           "<d:propfind xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\" "
           "xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>" +
           props + "</d:prop></d:propfind>";
}

// An empty token gives an empty sync-token element, which asks for every member. sync-level 1 asks
// only for the members directly in the book, each with its etag.
std::string syncCollectionBody(const std::string& token) {
    return std::string(XML_HEAD) + "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + xmlText(token) +
           "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
}

// Each href is escaped and becomes one <d:href>. For every card the server is asked for its etag
// and its vCard together.
std::string multigetBody(const std::vector<std::string>& hrefs) {
    std::string body = std::string(XML_HEAD) +
                       "<card:addressbook-multiget xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
                       "<d:prop><d:getetag/><card:address-data/></d:prop>";
    for (const std::string& href : hrefs)
        body += "<d:href>" + xmlText(href) + "</d:href>";
    return body + "</card:addressbook-multiget>";
}

// An HTTP status with its reason phrase.
std::string statusText(long status) {
    static const std::map<long, const char*> reasons = {
        {200, "OK"},
        {207, "Multi-Status"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {412, "Precondition Failed"},
        {415, "Unsupported Media Type"},
        {423, "Locked"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {507, "Insufficient Storage"},
    };
    // A status without a reason phrase in the table is shown as the bare number: 507 gives "507
    // Insufficient Storage", 418 gives "418".
    const auto it = reasons.find(status);
    return std::to_string(status) + (it != reasons.end() ? std::string(" ") + it->second : std::string());
}

bool isLocalHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host == "::1" || host.compare(0, 4, "127.") == 0;
}

// The last segment of a URL's path, decoded: a resource's name.
std::string lastSegment(const dav::Module& m, const std::string& url) {
    // Trailing slashes are stripped so that a collection URL such as ".../ab/" names "ab". Without
    // a slash, rfind gives npos and npos + 1 is 0, so the whole path is used.
    std::string path = url;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return m.unescape(path.substr(path.rfind('/') + 1));
}

// How a sync-collection went.
enum class SyncAnswer { Done, TokenInvalid, Unsupported, Failed };

// One client serves one run. start() must succeed before any other call, since it creates
// session_, which the client owns and deletes. m_ and options_ are references that must outlive
// the client.
class CardDavClient {
  public:
    CardDavClient(const dav::Module& module, const SyncOptions& options) : m_(module), options_(options) {}
    ~CardDavClient() {
        // The password is wiped before its memory is released; deleting a null session_ (start
        // never reached open) does nothing.
        wipeSecret(password_);
        delete session_;
    }

    // Tells the caller whether a password was typed on the terminal during this run.
    bool askedPassword() const { return asked_; }

    // Checks the URL and opens a session for it.
    bool start(const std::string& url, std::string* error) {
        dav::UrlParts parts;
        if (!m_.splitUrl(url, &parts, error)) return false;
        if (parts.scheme != "https" && parts.scheme != "http") {
            *error = shown(url) + ": ovdb speaks to CardDAV servers over https:// (or http:// on this machine), not " +
                     parts.scheme;
            return false;
        }
        if (parts.hasPassword) {
            *error = shown(url) +
                     ": the URL holds a password; ovdb takes it from ~/.netrc, --password-command or the terminal";
            return false;
        }
        // Plain http is allowed only to a local host, because the password would otherwise cross
        // the network unprotected.
        if (parts.scheme == "http" && !isLocalHost(parts.host)) {
            *error = shown(url) +
                     ": plain http:// sends the password unprotected; ovdb uses it only with a server on this "
                     "machine: use https://";
            return false;
        }
        host_ = parts.host;
        // Every later request, and every URL a redirect ends at, is compared with this origin.
        origin_ = origin(url);
        // --user takes precedence over a user written in the URL.
        user_ = !options_.user.empty() ? options_.user : parts.user;
        // An explicit password makes a later 401 final: send() then reports the refusal and never
        // asks on the terminal.
        if (!options_.passwordCommand.empty()) {
            if (!runPasswordCommand(options_.passwordCommand, &password_, error)) return false;
            explicitPassword_ = true;
        }
        dav::Settings settings;
        settings.user = user_;
        // Empty unless the password command gave one; a 401 later may fill it from the terminal
        // through setCredentials.
        settings.password = password_;
        settings.caFile = options_.caFile;
        settings.timeoutSeconds = options_.timeoutSeconds;
        settings.maxResponseBytes = options_.maxResponseBytes;
        settings.userAgent = std::string("ovdb/") + ovversion::number;
        session_ = m_.open(settings, error);
        // The settings' copy of the password is no longer needed once the session is open, so it
        // is wiped.
        wipeSecret(settings.password);
        return session_ != nullptr;
    }

    // The address book that the URL leads to.
    bool findAddressBook(const std::string& url, std::string* book, std::string* error) {
        std::vector<AddressBook> books;
        if (!findAddressBooks(url, &books, error)) return false;
        // Exactly one address book is needed. None, or several, is an error, and with several the
        // message points to --list.
        if (books.size() == 1) {
            *book = books[0].url;
            return true;
        }
        if (books.empty()) {
            *error = shown(url) + ": the server has no address book for this user";
        } else {
            *error = shown(url) + ": the server has " + std::to_string(books.size()) +
                     " address books; give the URL of one as SOURCE ('ovdb sync --list " + shown(url) + "' lists them)";
        }
        return false;
    }

    bool findAddressBooks(const std::string& url, std::vector<AddressBook>* books, std::string* error) {
        // wellKnown starts as true so that a bare server URL may try /.well-known/carddav, once.
        return findAddressBooks(url, books, error, true);
    }

    // What the address book holds now.
    bool fetch(const std::string& book, const SyncState& last, SourceListing* now, std::string* error) {
        // The saved etags and contacts apply only to the same address book. Another book makes
        // every card count as new, so every card is fetched.
        const bool sameBook = last.location == book;
        // The etag of each card last time, and its contacts.
        std::map<std::string, std::string> lastEtags;
        // One card can hold several contacts. The pointers point into last.contacts and are valid
        // only while last lives.
        std::map<std::string, std::vector<const TrackedContact*>> lastContacts;
        if (sameBook) {
            for (const TrackedContact& t : last.contacts) {
                lastEtags[t.contact.resource] = t.contact.etag;
                lastContacts[t.contact.resource].push_back(&t);
            }
        }
        // The members now: their URLs, with their etags and hrefs.
        std::map<std::string, std::string> etags;
        now->location = book;
        bool listed = false;
        std::string token = sameBook ? last.token : "";
        // A server that had no sync tokens last time is not asked again.
        const bool tokens = !(sameBook && last.token.empty() && !last.ctag.empty());
        if (!token.empty()) {
            // Incremental: the server reports only what differs since the token, and that is
            // applied onto a copy of last time's etags.
            etags = lastEtags;
            const SyncAnswer answer = syncCollection(book, &token, &etags, error);
            if (answer == SyncAnswer::Failed) return false;
            listed = answer == SyncAnswer::Done;
            // A refused token, or no support, clears the token so that the second attempt lists
            // everything.
            if (!listed) token.clear();
        }
        // A full sync-collection from an empty token, starting from no etags.
        if (!listed && tokens) {
            etags.clear();
            const SyncAnswer answer = syncCollection(book, &token, &etags, error);
            if (answer == SyncAnswer::Failed) return false;
            listed = answer == SyncAnswer::Done;
            if (!listed) token.clear();
        }
        if (!listed) {
            // No sync tokens here: the ctag tells whether anything changed,
            // the etags what.
            std::string ctag;
            if (!collectionCtag(book, &ctag, error)) return false;
            // An unchanged ctag on a book that went by ctag last time means nothing changed, so
            // the old etags stand without a listing. An empty ctag (the server has none) always
            // leads to a full etag listing.
            if (!ctag.empty() && sameBook && last.token.empty() && ctag == last.ctag) {
                etags = lastEtags;
            } else if (!memberEtags(book, &etags, error)) {
                return false;
            }
            // The ctag is saved only on this path, and the token stays empty, so the next sync of
            // this book goes straight to the ctag.
            now->ctag = ctag;
        }
        now->token = token;

        std::vector<std::string> changed;
        // A card keeps its old contacts, unfetched, only when its etag is non-empty and equal to
        // last time's; an empty etag cannot be compared, so the card is fetched again. Cards
        // deleted on the server are not in etags, so their contacts drop out. Example: last {a:1,
        // b:2}, now {a:1, c:5} keeps a's contacts and fetches only c.
        for (const auto& [url, etag] : etags) {
            const auto was = lastEtags.find(url);
            if (was != lastEtags.end() && !etag.empty() && was->second == etag) {
                for (const TrackedContact* t : lastContacts[url])
                    now->contacts.push_back(t->contact);
            } else {
                changed.push_back(url);
            }
        }
        // fetchCards appends the changed cards' contacts after the reused ones.
        return fetchCards(book, changed, now, error);
    }

  private:
    // Messages show URLs without the user part.
    std::string shown(const std::string& url) const { return m_.withoutUser(url); }

    // The scheme, host and port of a URL; empty when it has none.
    std::string origin(const std::string& url) const {
        dav::UrlParts parts;
        std::string ignored;
        if (!m_.splitUrl(url, &parts, &ignored)) return "";
        std::string host = parts.host;
        for (char& c : host)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const long port = parts.port != 0 ? parts.port : parts.scheme == "https" ? 443 : 80;
        return parts.scheme + "://" + host + ":" + std::to_string(port);
    }

    // Sends a request to the server the user named, and to no other: the
    // password given for it goes nowhere else, whatever an answer or a
    // redirect points to.
    bool ask(const char* method, const std::string& url, const char* depth, const std::string& body,
             dav::Response* response, std::string* error) {
        // The check comes before sending, so URLs taken from the server's answers (home set,
        // principal, hrefs) cannot lead ovdb to another host.
        if (origin(url) != origin_) {
            *error = "the server sends ovdb on to another server (" + shown(url) +
                     "); give that URL as SOURCE if you trust it";
            return false;
        }
        std::string problem;
        if (!session_->request(method, url, depth, body, response, &problem)) {
            *error = shown(url) + ": " + problem;
            return false;
        }
        // response->url is where the request ended after redirects. An end on another origin is
        // refused, and that answer is not used.
        if (!response->url.empty() && origin(response->url) != origin_) {
            *error = shown(url) + ": the server redirects ovdb to another server (" + shown(response->url) +
                     "); give that URL as SOURCE if you trust it";
            return false;
        }
        return true;
    }

    // Sends a request; answers the server's question for a password once.
    bool send(const char* method, const std::string& url, const char* depth, const std::string& body,
              dav::Response* response, std::string* error) {
        // Asks on the terminal at most once: after the prompt asked_ is true, so a second 401 ends
        // with the refusal. After new credentials, the loop repeats the same request.
        for (;;) {
            if (!ask(method, url, depth, body, response, error)) return false;
            if (response->status != 401) return true;
            const std::string refused = shown(url) + ": the server did not accept the user name and password (" +
                                        statusText(response->status) + ")";
            if (explicitPassword_ || asked_) {
                *error = refused;
                return false;
            }
            const std::string noPassword = shown(url) + ": the server asks for a password (" +
                                           statusText(response->status) + "); ~/.netrc has none for " + host_ +
                                           ", or a wrong one: give --password-command, or run ovdb sync on a terminal";
            if (!options_.mayAskPassword) {
                *error = noPassword;
                return false;
            }
            std::string user = user_;
            // The user name is asked only when none came from --user or the URL.
            if (user.empty() && !askOnTerminal("User name for " + host_ + ": ", true, &user)) {
                *error = noPassword;
                return false;
            }
            if (user.empty() || !askOnTerminal("Password for " + user + " at " + host_ + ": ", false, &password_)) {
                *error = noPassword;
                return false;
            }
            user_ = user;
            asked_ = true;
            // The credentials change on the open session, so the requests that follow also use
            // them.
            session_->setCredentials(user_, password_);
        }
    }

    // A request whose answer must be a multistatus.
    bool multistatus(const char* method, const std::string& url, const char* depth, const std::string& body,
                     dav::Multistatus* out, std::string* base, std::string* error) {
        dav::Response response;
        if (!send(method, url, depth, body, &response, error)) return false;
        // Only 207 counts as success here; 200 or any other status is reported with its reason
        // phrase.
        if (response.status != 207) {
            *error = shown(url) + ": the server answered " + statusText(response.status) + " to " + method;
            return false;
        }
        std::string problem;
        if (!m_.parseMultistatus(response.body, out, &problem)) {
            *error = shown(url) + ": " + problem;
            return false;
        }
        *base = response.url.empty() ? url : response.url;
        return true;
    }

    // The response about the URL itself in a Depth 0 answer.
    static const dav::Resource* self(const dav::Multistatus& answer) {
        // The first response is taken to be the one about the requested URL. An empty answer gives
        // nullptr, which callers check.
        return answer.resources.empty() ? nullptr : &answer.resources.front();
    }

    // Tries, in order: the URL is itself an address book; its addressbook-home-set; its
    // current-user-principal's home set (one more PROPFIND); and only for a bare server,
    // /.well-known/carddav. Then the home is listed at Depth 1.
    bool findAddressBooks(const std::string& url, std::vector<AddressBook>* books, std::string* error, bool wellKnown) {
        dav::Multistatus answer;
        std::string base;
        if (!multistatus("PROPFIND", url, "0",
                         propfind("<d:resourcetype/><d:displayname/><d:current-user-principal/>"
                                  "<card:addressbook-home-set/>"),
                         &answer, &base, error)) {
            return false;
        }
        const dav::Resource* r = self(answer);
        if (r != nullptr && r->addressBook) {
            // base, not url, so a redirected address book is stored under the URL that answered.
            books->push_back({base, r->displayName});
            return true;
        }
        std::string home = r != nullptr && !r->home.empty() ? m_.resolve(base, r->home) : "";
        if (home.empty() && r != nullptr && !r->principal.empty()) {
            const std::string principal = m_.resolve(base, r->principal);
            dav::Multistatus about;
            std::string principalBase;
            if (!multistatus("PROPFIND", principal, "0", propfind("<card:addressbook-home-set/>"), &about,
                             &principalBase, error)) {
                return false;
            }
            if (const dav::Resource* p = self(about); p != nullptr && !p->home.empty())
                home = m_.resolve(principalBase, p->home);
        }
        if (home.empty()) {
            dav::UrlParts parts;
            std::string ignored;
            if (wellKnown && m_.splitUrl(base, &parts, &ignored) && (parts.path.empty() || parts.path == "/"))
                return findAddressBooks(m_.resolve(base, "/.well-known/carddav"), books, error, false);
            *error = shown(url) + ": no address book, and the server names no address books of the user there";
            return false;
        }
        dav::Multistatus members;
        std::string homeBase;
        if (!multistatus("PROPFIND", home, "1", propfind("<d:resourcetype/><d:displayname/>"), &members, &homeBase,
                         error)) {
            return false;
        }
        for (const dav::Resource& member : members.resources) {
            // Every response flagged as an address book is kept, the home's own included if it is
            // one; other resources in the home are ignored.
            if (member.addressBook) books->push_back({m_.resolve(homeBase, member.href), member.displayName});
        }
        return true;
    }

    // Whether an href names a card of the book rather than the book or a
    // collection in it.
    bool isMember(const std::string& book, const std::string& url) const {
        return !url.empty() && url != book && url.back() != '/';
    }

    // A sync-collection from *token (empty: everything), applied to etags;
    // *token becomes the new one.
    SyncAnswer syncCollection(const std::string& book, std::string* token, std::map<std::string, std::string>* etags,
                              std::string* error) {
        // A 507 on a non-member response means the server sent only part of the changes. The loop
        // then asks again from the token it just got, at most SYNC_ROUNDS times.
        for (int round = 0; round < SYNC_ROUNDS; ++round) {
            dav::Response response;
            if (!send("REPORT", book, "0", syncCollectionBody(*token), &response, error)) return SyncAnswer::Failed;
            if (response.status != 207) {
                const bool tokenGiven = !token->empty();
                bool tokenInvalid = false;
                // The body's error conditions are read first, so that a stale token can be told
                // apart from a missing sync-collection.
                for (const std::string& condition : m_.errorConditions(response.body)) {
                    if (condition == "DAV: valid-sync-token") tokenInvalid = true;
                }
                if (response.status == 404) {
                    *error = shown(book) + ": there is no address book here (" + statusText(404) + ")";
                    return SyncAnswer::Failed;
                }
                // With a token given, any other client error is taken as a stale token. Without a
                // token, it is taken as no support unless the body names valid-sync-token.
                if (response.status >= 400 && response.status < 500 && response.status != 401) {
                    // An old token that the server no longer knows; or no
                    // sync-collection at all.
                    if (tokenGiven || tokenInvalid) return SyncAnswer::TokenInvalid;
                    return SyncAnswer::Unsupported;
                }
                // 501 also means no support; any other server error ends the sync.
                if (response.status == 501) return SyncAnswer::Unsupported;
                *error = shown(book) + ": the server answered " + statusText(response.status) + " to REPORT";
                return SyncAnswer::Failed;
            }
            dav::Multistatus answer;
            std::string problem;
            if (!m_.parseMultistatus(response.body, &answer, &problem)) {
                *error = shown(book) + ": " + problem;
                return SyncAnswer::Failed;
            }
            const std::string base = response.url.empty() ? book : response.url;
            bool cutShort = false;
            for (const dav::Resource& r : answer.resources) {
                const std::string url = m_.resolve(base, r.href);
                if (!isMember(book, url)) {
                    if (r.status == 507) cutShort = true;
                    continue;
                }
                // A 404 member was deleted since the token. Any other status adds the member or
                // updates its etag, and records the href exactly as the server wrote it, for the
                // multiget.
                if (r.status == 404) {
                    etags->erase(url);
                } else {
                    (*etags)[url] = r.etag;
                    hrefs_[url] = r.href;
                }
            }
            // The new token is needed both for the next round and for the next sync, so an answer
            // without one is a failure.
            if (answer.syncToken.empty()) {
                *error = shown(book) + ": the server's sync-collection answer has no sync token";
                return SyncAnswer::Failed;
            }
            *token = answer.syncToken;
            if (!cutShort) return SyncAnswer::Done;
        }
        *error =
            shown(book) + ": the server cut its sync-collection answer short " + std::to_string(SYNC_ROUNDS) + " times";
        return SyncAnswer::Failed;
    }

    bool collectionCtag(const std::string& book, std::string* ctag, std::string* error) {
        dav::Multistatus answer;
        std::string base;
        if (!multistatus("PROPFIND", book, "0", propfind("<cs:getctag/>"), &answer, &base, error)) return false;
        // An empty answer leaves *ctag as the caller gave it; fetch passes it empty.
        if (const dav::Resource* r = self(answer)) *ctag = r->ctag;
        return true;
    }

    bool memberEtags(const std::string& book, std::map<std::string, std::string>* etags, std::string* error) {
        dav::Multistatus answer;
        std::string base;
        if (!multistatus("PROPFIND", book, "1", propfind("<d:resourcetype/><d:getetag/>"), &answer, &base, error))
            return false;
        // The etags are cleared only after the listing succeeded, so a failed request leaves them
        // as they were.
        etags->clear();
        for (const dav::Resource& r : answer.resources) {
            const std::string url = m_.resolve(base, r.href);
            // Collections are skipped both when their resourcetype says so and when their URL ends
            // in '/'.
            if (r.collection || !isMember(book, url)) continue;
            (*etags)[url] = r.etag;
            hrefs_[url] = r.href;
        }
        return true;
    }

    // Fetches the cards with addressbook-multiget; a card gone meanwhile is
    // left out.
    bool fetchCards(const std::string& book, const std::vector<std::string>& urls, SourceListing* now,
                    std::string* error) {
        // Halving: 250 becomes 125, then 62, and so on. The batch never grows back for later
        // cards.
        size_t batch = MULTIGET_BATCH;
        for (size_t first = 0; first < urls.size();) {
            const size_t count = std::min(batch, urls.size() - first);
            std::vector<std::string> hrefs;
            std::set<std::string> asked;
            for (size_t i = first; i < first + count; ++i) {
                const auto raw = hrefs_.find(urls[i]);
                // The server's own href is sent when one is known, so the request names each card
                // as the server wrote it; otherwise the full URL is sent.
                hrefs.push_back(raw != hrefs_.end() ? raw->second : urls[i]);
                asked.insert(urls[i]);
            }
            dav::Response response;
            std::string problem;
            // ask() and not send(): a 401 here gets no password prompt and falls to the status
            // check below.
            if (!ask("REPORT", book, "1", multigetBody(hrefs), &response, error)) {
                if (response.tooLarge && count > 1) {
                    // The same cards are asked for again in a smaller batch, since first does not
                    // move.
                    batch = count / 2;
                    continue;
                }
                // ask() has already set *error; a single card too large for the limit is named.
                if (response.tooLarge) *error += " (one card: " + lastSegment(m_, urls[first]) + ")";
                return false;
            }
            if (response.status != 207) {
                *error =
                    shown(book) + ": the server answered " + statusText(response.status) + " to addressbook-multiget";
                return false;
            }
            dav::Multistatus answer;
            if (!m_.parseMultistatus(response.body, &answer, &problem)) {
                *error = shown(book) + ": " + problem;
                return false;
            }
            const std::string base = response.url.empty() ? book : response.url;
            for (const dav::Resource& r : answer.resources) {
                const std::string url = m_.resolve(base, r.href);
                // Responses for cards not in this batch, or repeated, are skipped, so each asked
                // card is handled once.
                if (asked.erase(url) == 0) continue;
                if (r.hasAddressData) {
                    const std::string where = lastSegment(m_, url);
                    // One card may give several contacts, each stored with the card's URL and
                    // etag.
                    if (!resourceContacts(url, r.etag, where, r.addressData, &now->contacts, &problem)) {
                        *error = shown(book) + ": the card " + where + " cannot be read: " + problem;
                        return false;
                    }
                } else if (r.status != 404) {
                    *error = shown(book) + ": the server sent no vCard for " + lastSegment(m_, url) +
                             (r.status != 0 ? " (" + statusText(r.status) + ")" : std::string());
                    return false;
                }
            }
            // Any asked card that the answer leaves out is an error; the first by sorted URL is
            // named.
            if (!asked.empty()) {
                *error = shown(book) + ": the server did not send the card " + lastSegment(m_, *asked.begin());
                return false;
            }
            first += count;
        }
        // Runs once, over the reused and the fetched contacts together, after every batch.
        makeIdentitiesUnique(&now->contacts);
        return true;
    }

    const dav::Module& m_;
    const SyncOptions& options_;
    dav::Session* session_ = nullptr;
    std::string host_, origin_, user_, password_;
    bool explicitPassword_ = false;             // from --password-command
    bool asked_ = false;                        // asked on the terminal
    // Filled by syncCollection and memberEtags, read by fetchCards.
    std::map<std::string, std::string> hrefs_;  // each member's URL: its href as the server wrote it
};

}  // namespace

bool fetchCardDav(const std::string& url, const SyncOptions& options, const SyncState& last, SourceListing* now,
                  bool* askedPassword, std::string* error) {
    const dav::Module* module = davModule(error);
    if (module == nullptr) return false;
    CardDavClient client(*module, options);
    // The lambda lets askedPassword be reported on every path once the client exists, failure
    // included.
    const bool ok = [&] {
        if (!client.start(url, error)) return false;
        // The address book found last time is used again without asking.
        std::string book = last.location;
        // A location saved from an earlier sync skips the discovery requests; discovery runs only
        // for a first sync.
        if (book.empty() && !client.findAddressBook(url, &book, error)) return false;
        return client.fetch(book, last, now, error);
    }();
    *askedPassword = client.askedPassword();
    return ok;
}

bool listAddressBooks(const std::string& url, const SyncOptions& options, std::vector<AddressBook>* books,
                      bool* askedPassword, std::string* error) {
    const dav::Module* module = davModule(error);
    if (module == nullptr) return false;
    CardDavClient client(*module, options);
    // The && stops before discovery when start fails, and askedPassword is still set.
    const bool ok = client.start(url, error) && client.findAddressBooks(url, books, error);
    *askedPassword = client.askedPassword();
    return ok;
}

}  // namespace ovdb
