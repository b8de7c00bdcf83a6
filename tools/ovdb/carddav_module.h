// The network module of ovdb sync: HTTP, TLS and authentication through
// libcurl, WebDAV multistatus answers read with libxml2.
//
// ovdb links neither library: they and theirs (OpenSSL, nghttp2, LDAP, ...)
// would cost every ovdb command about 13 ms at start. `ovdb sync` from a
// CardDAV server loads the module ovdb_carddav.so with dlopen, as the
// notifier loads its sound module, and looks for it relative to ovdb's own
// file in this order:
//   1. beside ovdb: the distribution folder, and a program directory that
//      the installer filled;
//   2. ../lib/orvendel/: an installed prefix (bin/ovdb finds
//      lib/orvendel/ovdb_carddav.so), and the build tree (build/bin and
//      build/tests find build/lib/orvendel).
// The module knows nothing of CardDAV or of databases: carddav.cpp speaks
// the protocol through it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ovdb::dav {

// How a session talks to its server.
struct Settings {
    std::string user;          // empty: the login from ~/.netrc, or none
    std::string password;      // empty: the password from ~/.netrc, or none
    std::string caFile;        // a certificate (PEM) trusted besides the system's
    long timeoutSeconds = 60;  // to connect, and at most this long without a byte
    size_t maxResponseBytes = 16u << 20;
    std::string userAgent;
};

struct Response {
    long status = 0;        // the HTTP status of the last answer
    std::string body;       // its body, decoded
    std::string url;        // the URL that answered (after redirects)
    bool tooLarge = false;  // no whole answer: it was larger than the limit
};

// One connection to a server, kept open between requests where the server
// allows.
class Session {
  public:
    virtual ~Session() = default;
    // Sends method to url (an absolute http or https URL) with a Depth
    // header (none when depth is null) and an XML body (none when empty),
    // following redirects, and waits for the whole answer. False when no
    // whole answer came: the problem, in one line, in *error (no password is
    // ever part of it). An answer of any HTTP status is true.
    virtual bool request(const char* method, const std::string& url, const char* depth, const std::string& body,
                         Response* response, std::string* error) = 0;
    // The user name and password for the requests from now on (after the
    // server asked for them).
    virtual void setCredentials(const std::string& user, const std::string& password) = 0;
};

// One <response> of a multistatus, with the properties this tool asks for.
// A property counts only where its propstat says 200.
struct Resource {
    std::string href;  // as the server wrote it
    long status = 0;   // the response's own status (404 for a member gone), 0 when it has none
    bool collection = false;
    bool addressBook = false;
    std::string etag;
    std::string ctag;       // getctag of the calendar server extensions
    std::string syncToken;  // the DAV:sync-token property
    std::string displayName;
    std::string principal;  // the href in current-user-principal
    std::string home;       // the first href in addressbook-home-set
    bool hasAddressData = false;
    std::string addressData;  // the vCard text
};

struct Multistatus {
    std::vector<Resource> resources;
    std::string syncToken;  // the sync-token of a sync-collection answer
};

// The parts of a URL.
struct UrlParts {
    std::string scheme, user, host, path;
    bool hasPassword = false;
    long port = 0;  // 0: the scheme's own
};

// What the module offers; the table comes from its entry function, named
// OVDB_DAV_MODULE_ENTRY, and ovdb uses it only when its version is the one
// it was built with.
struct Module {
    int version;
    // A new session; null with the problem in *error.
    Session* (*open)(const Settings& settings, std::string* error);
    // Reads a multistatus answer. False with the problem in *error when the
    // body is no XML or no DAV:multistatus.
    bool (*parseMultistatus)(const std::string& body, Multistatus* out, std::string* error);
    // The names (namespace URI, a space, local name) of the elements in a
    // DAV:error answer, such as "DAV: valid-sync-token"; none when the body
    // is no DAV:error.
    std::vector<std::string> (*errorConditions)(const std::string& body);
    // A reference (an href) resolved against an absolute URL; empty when
    // it cannot be.
    std::string (*resolve)(const std::string& base, const std::string& reference);
    // Splits an absolute URL; false with the problem in *error.
    bool (*splitUrl)(const std::string& url, UrlParts* parts, std::string* error);
    // The URL with its user name (and password) left out, for messages.
    std::string (*withoutUser)(const std::string& url);
    // Percent-escapes decoded, for showing a resource's name.
    std::string (*unescape)(const std::string& text);
};

}  // namespace ovdb::dav

namespace ovdb {
// The network module, loaded at the first call (carddav.cpp); null with the
// problem in *error.
const dav::Module* davModule(std::string* error);
}  // namespace ovdb

extern "C" {
typedef const ovdb::dav::Module* (*OvdbDavModuleEntry)();
}

#define OVDB_DAV_MODULE_FILE "ovdb_carddav.so"
#define OVDB_DAV_MODULE_ENTRY "ovdbDavModule"
#define OVDB_DAV_MODULE_VERSION 1
