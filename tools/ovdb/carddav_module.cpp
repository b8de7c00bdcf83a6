// The network module of ovdb sync (see carddav_module.h): requests through
// libcurl, answers read with libxml2.
//
// Requests authenticate with Basic, sent with the first request as CardDAV
// clients do (ovdb speaks plain HTTP only with a server on this machine, so
// the password travels inside TLS or not at all over the network). A
// server that asks for Digest instead gets Digest. The password comes from
// the settings or from ~/.netrc, which libcurl reads itself; it is never
// put into a URL, a message or a log.

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "carddav_module.h"

namespace ovdb::dav {
namespace {

const char DAV_NS[] = "DAV:";
const char CARDDAV_NS[] = "urn:ietf:params:xml:ns:carddav";
const char CALENDARSERVER_NS[] = "http://calendarserver.org/ns/";

// A whole request may take this many times the time-out.
const long WHOLE_REQUEST = 10;

// Overwrites a secret before its memory goes back.
void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

// Where the system keeps its certificates for OpenSSL: libcurl's own
// default, which --ca-file must not replace.
std::string systemCaPath() {
    std::string path = "/etc/ssl/certs";
    if (CURL* probe = curl_easy_init()) {
        char* capath = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &capath) == CURLE_OK && capath != nullptr) path = capath;
        curl_easy_cleanup(probe);
    }
    return path;
}

// The body of an answer, up to a limit.
struct Body {
    std::string* text = nullptr;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t takeBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t bytes = size * count;
    if (body->text->size() + bytes > body->limit) {
        body->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    body->text->append(data, bytes);
    return bytes;
}

std::string megabytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

class CurlSession : public Session {
  public:
    explicit CurlSession(const Settings& settings) : settings_(settings) {}
    ~CurlSession() override {
        if (curl_ != nullptr) curl_easy_cleanup(curl_);
        wipe(settings_.password);
    }

    bool start(std::string* error) {
        curl_ = curl_easy_init();
        if (curl_ == nullptr) {
            *error = "libcurl cannot make a connection handle";
            return false;
        }
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(curl_, CURLOPT_USERAGENT, settings_.userAgent.c_str());
        curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, takeBody);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        // Redirects are followed (a server's /.well-known/carddav is one),
        // keeping the method and the body, never to another scheme than
        // http and https, and never from https to http. Credentials stay
        // with the host they were given for (libcurl's default).
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl_, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        // Time-outs: to connect, for a stalled answer (less than a byte a
        // second for that long), and for a whole request, ten times as long,
        // so that a server that trickles its answer ends too.
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, settings_.timeoutSeconds);
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, settings_.timeoutSeconds);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, WHOLE_REQUEST * settings_.timeoutSeconds);
        curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxResponseBytes));
        // Certificates are checked against the system's store (libcurl's
        // default); a certificate of the user's own comes on top of it.
        if (!settings_.caFile.empty()) {
            curl_easy_setopt(curl_, CURLOPT_CAINFO, settings_.caFile.c_str());
            caPath_ = systemCaPath();
            curl_easy_setopt(curl_, CURLOPT_CAPATH, caPath_.c_str());
        }
        curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, authMethod_);
        applyCredentials();
        return true;
    }

    void setCredentials(const std::string& user, const std::string& password) override {
        wipe(settings_.password);
        settings_.user = user;
        settings_.password = password;
        applyCredentials();
    }

    bool request(const char* method, const std::string& url, const char* depth, const std::string& body,
                 Response* response, std::string* error) override {
        for (int attempt = 0;; ++attempt) {
            if (!perform(method, url, depth, body, response, error)) return false;
            // A server that takes Digest but not Basic: ask again with Digest.
            if (response->status == 401 && attempt == 0 && authMethod_ == CURLAUTH_BASIC) {
                long offered = 0;
                curl_easy_getinfo(curl_, CURLINFO_HTTPAUTH_AVAIL, &offered);
                if ((offered & CURLAUTH_DIGEST) != 0 && (offered & CURLAUTH_BASIC) == 0) {
                    authMethod_ = CURLAUTH_DIGEST;
                    curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, authMethod_);
                    continue;
                }
            }
            return true;
        }
    }

  private:
    void applyCredentials() {
        curl_easy_setopt(curl_, CURLOPT_USERNAME, settings_.user.empty() ? nullptr : settings_.user.c_str());
        curl_easy_setopt(curl_, CURLOPT_PASSWORD, settings_.password.empty() ? nullptr : settings_.password.c_str());
        // Without a password libcurl looks in ~/.netrc for the host (and for
        // the user, when one is given).
        curl_easy_setopt(curl_, CURLOPT_NETRC,
                         static_cast<long>(settings_.password.empty() ? CURL_NETRC_OPTIONAL : CURL_NETRC_IGNORED));
    }

    bool perform(const char* method, const std::string& url, const char* depth, const std::string& requestBody,
                 Response* response, std::string* error) {
        *response = Response();
        body_ = Body{&response->body, settings_.maxResponseBytes, false};
        errorText_[0] = '\0';
        curl_slist* headers = nullptr;
        const std::string depthHeader = depth != nullptr ? std::string("Depth: ") + depth : std::string();
        if (depth != nullptr) headers = curl_slist_append(headers, depthHeader.c_str());
        if (!requestBody.empty()) headers = curl_slist_append(headers, "Content-Type: application/xml; charset=utf-8");
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        // https stays https through redirects.
        curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR,
                         url.compare(0, 8, "https://") == 0 ? "https" : "http,https");
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, requestBody.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
        const CURLcode code = curl_easy_perform(curl_);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);
        if (code != CURLE_OK) {
            response->tooLarge = body_.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
            *error = describe(code);
            return false;
        }
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response->status);
        char* effective = nullptr;
        if (curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
            response->url = effective;
        return true;
    }

    // A failed transfer in one line.
    std::string describe(CURLcode code) const {
        const std::string detail = errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(code);
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT: {
                double seconds = 0;
                curl_easy_getinfo(curl_, CURLINFO_TOTAL_TIME, &seconds);
                if (seconds >= static_cast<double>(WHOLE_REQUEST * settings_.timeoutSeconds))
                    return "no whole answer within " + std::to_string(WHOLE_REQUEST * settings_.timeoutSeconds) +
                           " seconds (" + detail + ")";
                return "no answer within " + std::to_string(settings_.timeoutSeconds) + " seconds (" + detail + ")";
            }
            case CURLE_COULDNT_RESOLVE_HOST:
                return "cannot find the server (" + detail + ")";
            case CURLE_COULDNT_CONNECT:
                return "cannot connect to the server (" + detail + ")";
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
                return "the server's certificate is not trusted (" + detail +
                       "); --ca-file adds the certificate of a server with its own";
            case CURLE_SSL_CONNECT_ERROR:
                return "TLS failed (" + detail + ")";
            case CURLE_FILESIZE_EXCEEDED:
                return "the answer is larger than " + megabytes(settings_.maxResponseBytes);
            case CURLE_WRITE_ERROR:
                if (body_.tooLarge) return "the answer is larger than " + megabytes(settings_.maxResponseBytes);
                return detail;
            case CURLE_PARTIAL_FILE:
                return "the answer was cut off (" + detail + ")";
            case CURLE_GOT_NOTHING:
                return "the server closed the connection without an answer";
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
                return "the connection broke (" + detail + ")";
            default:
                return detail;
        }
    }

    Settings settings_;
    CURL* curl_ = nullptr;
    Body body_;
    long authMethod_ = CURLAUTH_BASIC;
    std::string caPath_;
    char errorText_[CURL_ERROR_SIZE] = {};
};

Session* openSession(const Settings& settings, std::string* error) {
    auto* session = new CurlSession(settings);
    if (!session->start(error)) {
        delete session;
        return nullptr;
    }
    return session;
}

// XML ---------------------------------------------------------------------------

bool isElement(const xmlNode* node, const char* ns, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* child(const xmlNode* node, const char* ns, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (isElement(c, ns, name)) return c;
    }
    return nullptr;
}

std::string text(const xmlNode* node) {
    if (node == nullptr) return "";
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The code of a status line such as "HTTP/1.1 404 Not Found": three digits,
// the first not 0, after the first blank and before the next or the end; 0
// when there is none.
long statusCode(const std::string& line) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || space + 4 > line.size()) return 0;
    if (space + 4 < line.size() && line[space + 4] != ' ') return 0;
    long code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code >= 100 ? code : 0;
}

// The text of the first DAV:href inside node.
std::string hrefIn(const xmlNode* node) {
    return node == nullptr ? std::string() : trimmed(text(child(node, DAV_NS, "href")));
}

void readProperties(const xmlNode* prop, Resource* r) {
    for (const xmlNode* p = prop->children; p != nullptr; p = p->next) {
        if (isElement(p, DAV_NS, "resourcetype")) {
            r->collection = child(p, DAV_NS, "collection") != nullptr;
            r->addressBook = child(p, CARDDAV_NS, "addressbook") != nullptr;
        } else if (isElement(p, DAV_NS, "getetag")) {
            r->etag = trimmed(text(p));
        } else if (isElement(p, CALENDARSERVER_NS, "getctag")) {
            r->ctag = trimmed(text(p));
        } else if (isElement(p, DAV_NS, "sync-token")) {
            r->syncToken = trimmed(text(p));
        } else if (isElement(p, DAV_NS, "displayname")) {
            r->displayName = trimmed(text(p));
        } else if (isElement(p, DAV_NS, "current-user-principal")) {
            r->principal = hrefIn(p);
        } else if (isElement(p, CARDDAV_NS, "addressbook-home-set")) {
            r->home = hrefIn(p);
        } else if (isElement(p, CARDDAV_NS, "address-data")) {
            r->hasAddressData = true;
            r->addressData = text(p);
        }
    }
}

// The parsed document, freed when it goes.
struct Document {
    xmlDocPtr doc = nullptr;
    ~Document() {
        if (doc != nullptr) xmlFreeDoc(doc);
    }
};

// Parses an answer. Entities are not expanded and nothing is loaded from
// the network: an answer is data, never a reference to more.
bool parseDocument(const std::string& body, Document* document, std::string* error) {
    document->doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "answer.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document->doc == nullptr) {
        const xmlError* e = xmlGetLastError();
        std::string why = e != nullptr && e->message != nullptr ? trimmed(e->message) : "unreadable";
        if (e != nullptr && e->line > 0) why += " at line " + std::to_string(e->line);
        *error = "the answer is not XML: " + why;
        return false;
    }
    return true;
}

bool parseMultistatus(const std::string& body, Multistatus* out, std::string* error) {
    *out = Multistatus();
    Document document;
    if (!parseDocument(body, &document, error)) return false;
    const xmlNode* root = xmlDocGetRootElement(document.doc);
    if (!isElement(root, DAV_NS, "multistatus")) {
        *error = "the answer is not a WebDAV multistatus";
        return false;
    }
    for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (isElement(node, DAV_NS, "sync-token")) {
            out->syncToken = trimmed(text(node));
            continue;
        }
        if (!isElement(node, DAV_NS, "response")) continue;
        Resource r;
        r.href = hrefIn(node);
        if (const xmlNode* status = child(node, DAV_NS, "status")) r.status = statusCode(trimmed(text(status)));
        for (const xmlNode* ps = node->children; ps != nullptr; ps = ps->next) {
            if (!isElement(ps, DAV_NS, "propstat")) continue;
            const xmlNode* prop = child(ps, DAV_NS, "prop");
            if (prop != nullptr && statusCode(trimmed(text(child(ps, DAV_NS, "status")))) == 200)
                readProperties(prop, &r);
        }
        out->resources.push_back(std::move(r));
    }
    return true;
}

std::vector<std::string> errorConditions(const std::string& body) {
    std::vector<std::string> names;
    Document document;
    std::string ignored;
    if (body.empty() || !parseDocument(body, &document, &ignored)) return names;
    const xmlNode* root = xmlDocGetRootElement(document.doc);
    if (!isElement(root, DAV_NS, "error")) return names;
    for (const xmlNode* c = root->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string ns = c->ns != nullptr ? reinterpret_cast<const char*>(c->ns->href) : "";
        names.push_back(ns + " " + reinterpret_cast<const char*>(c->name));
    }
    return names;
}

// URLs ---------------------------------------------------------------------------

// A URL handle, freed when it goes.
struct Url {
    CURLU* handle = curl_url();
    ~Url() { curl_url_cleanup(handle); }
    std::string get(CURLUPart part, unsigned flags = 0) const {
        char* value = nullptr;
        if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) return "";
        std::string out = value;
        curl_free(value);
        return out;
    }
};

std::string resolve(const std::string& base, const std::string& reference) {
    Url url;
    if (url.handle == nullptr || curl_url_set(url.handle, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.handle, CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
        return "";
    }
    return url.get(CURLUPART_URL);
}

bool splitUrl(const std::string& text, UrlParts* parts, std::string* error) {
    *parts = UrlParts();
    Url url;
    const CURLUcode code =
        url.handle == nullptr ? CURLUE_OUT_OF_MEMORY : curl_url_set(url.handle, CURLUPART_URL, text.c_str(), 0);
    if (code != CURLUE_OK) {
        *error = std::string("not a URL: ") + curl_url_strerror(code);
        return false;
    }
    parts->scheme = url.get(CURLUPART_SCHEME);
    parts->user = url.get(CURLUPART_USER, CURLU_URLDECODE);
    char* password = nullptr;
    parts->hasPassword = curl_url_get(url.handle, CURLUPART_PASSWORD, &password, 0) == CURLUE_OK;
    curl_free(password);
    parts->host = url.get(CURLUPART_HOST);
    const std::string port = url.get(CURLUPART_PORT);
    parts->port = port.empty() ? 0 : std::stol(port);
    parts->path = url.get(CURLUPART_PATH);
    return true;
}

std::string withoutUser(const std::string& text) {
    Url url;
    if (url.handle == nullptr || curl_url_set(url.handle, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return text;
    curl_url_set(url.handle, CURLUPART_USER, nullptr, 0);
    curl_url_set(url.handle, CURLUPART_PASSWORD, nullptr, 0);
    return url.get(CURLUPART_URL);
}

std::string unescape(const std::string& text) {
    int length = 0;
    char* decoded = curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &length);
    if (decoded == nullptr) return text;
    std::string out(decoded, static_cast<size_t>(length));
    curl_free(decoded);
    return out;
}

}  // namespace
}  // namespace ovdb::dav

extern "C" __attribute__((visibility("default"))) const ovdb::dav::Module* ovdbDavModule() {
    static std::once_flag started;
    std::call_once(started, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        xmlInitParser();
    });
    static const ovdb::dav::Module module = {
        OVDB_DAV_MODULE_VERSION, ovdb::dav::openSession, ovdb::dav::parseMultistatus, ovdb::dav::errorConditions,
        ovdb::dav::resolve,      ovdb::dav::splitUrl,    ovdb::dav::withoutUser,      ovdb::dav::unescape,
    };
    return &module;
}
