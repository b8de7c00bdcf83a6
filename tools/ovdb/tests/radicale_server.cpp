// A Radicale server and a logging proxy of a test's own (radicale_server.h).

#include "radicale_server.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ovtest.h"

namespace ovdbtest {
namespace {

// Long enough for a loaded machine to start Python and Radicale.
const int START_DEADLINE_MS = 60000;

// A port on 127.0.0.1 that nothing listens on now.
int freePort() {
    // Binding with port 0 (sin_port is zeroed by the value-initialisation) lets the kernel pick an
    // unused port, and getsockname reads it back. The socket is closed before returning, so
    // another program may take the port before Radicale binds it; start() checks for that. The
    // result is 0 when bind or getsockname fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A non-blocking waitpid that reaps the child once it has ended. A second call on a reaped pid no
// longer returns the pid, so callers that ask more than once must remember a true answer, as
// start() does with its gone flag.
bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// The libcurl write callback. It appends each chunk to the std::string given as CURLOPT_WRITEDATA
// and returns the full byte count, because any other return value makes libcurl abort the
// transfer.
size_t keep(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// An extended MKCOL body that asks for a collection that is also a CardDAV address book. The %s
// takes the display name, which makeAddressBook has already escaped for XML text.
const char MKCOL_BODY[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:mkcol xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
    "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:displayname>%s</d:displayname>"
    "</d:prop></d:set></d:mkcol>";

}  // namespace

// Up to five tries. start() returns false only when retrying cannot help (openssl or the spawn
// failed), which ends the loop. It returns true with pid_ at -1 when another port may work. Once
// the server runs, any status but 201 for the "contacts/" book stops it, so ok() turns false and
// error() says why.
RadicaleServer::RadicaleServer(const std::string& folder, bool tls) : folder_(folder), tls_(tls) {
    std::filesystem::create_directories(folder);
    for (int attempt = 0; attempt < 5 && !ok(); ++attempt) {
        if (!start(folder, tls)) break;
    }
    if (ok() && makeAddressBook("contacts/", "Contacts") != 201) {
        error_ = "cannot make the address book";
        stop();
    }
}

RadicaleServer::~RadicaleServer() {
    stop();
}

// The htpasswd file holds the password in plain text with mode 0600 and is rewritten on every try.
// The owner_only rights mean the user reaches only collections below its own name, such as
// ada/contacts/.
bool RadicaleServer::start(const std::string& folder, bool tls) {
    ovtest::writeFile(folder + "/users", std::string(USER) + ":" + PASSWORD + "\n", 0600);
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     "-m",
                                     "radicale",
                                     "--config",
                                     "",
                                     "--storage-filesystem-folder",
                                     folder + "/storage",
                                     "--auth-type",
                                     "htpasswd",
                                     "--auth-htpasswd-filename",
                                     folder + "/users",
                                     "--auth-htpasswd-encryption",
                                     "plain",
                                     "--rights-type",
                                     "owner_only",
                                     "--logging-level",
                                     "warning"};
    if (tls) {
        certificate_ = folder + "/certificate.pem";
        const std::string key = folder + "/key.pem";
        if (!std::filesystem::exists(certificate_)) {
            const ovtest::RunResult made =
                ovtest::runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", certificate_,
                                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
            if (made.status != 0) {
                error_ = "openssl cannot make a certificate: " + made.err;
                return false;
            }
        }
        argv.insert(argv.end(), {"--server-ssl", "--server-certificate", certificate_, "--server-key", key});
    }
    // A new port on each try, because the previous one may have been taken in the meantime.
    port_ = freePort();
    argv.insert(argv.end(), {"--server-hosts", "127.0.0.1:" + std::to_string(port_)});
    // The child's standard error is read from the ".err" file beside the log when the start fails.
    pid_ = ovtest::startProgram(argv, folder + "/radicale.log", {}, true);
    if (pid_ <= 0) {
        error_ = "cannot start radicale";
        return false;
    }
    // Up when it accepts connections and still runs (not some other
    // program that took the port meanwhile).
    bool gone = false;
    // The lambda ends the wait as soon as the process has ended or the port accepts connections.
    // The return value of waitFor is ignored because the checks below decide the outcome either
    // way.
    ovtest::waitFor(
        [&] {
            gone = gone || exited(pid_);
            return gone || accepts(port_);
        },
        START_DEADLINE_MS);
    // Still running and accepting means it is up. Still running but never accepting before the
    // deadline means it is ended here, so no stray server is left behind.
    if (!gone && !exited(pid_)) {
        if (accepts(port_)) return true;
        ovtest::endProgram(pid_, true);
    }
    error_ = "radicale did not start: " + ovtest::readFile(folder + "/radicale.log.err");
    pid_ = -1;
    // A true return with pid_ at -1 makes the constructor try again on a fresh port.
    return true;  // another port may do
}

std::string RadicaleServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

long RadicaleServer::request(const std::string& method, const std::string& url, const std::string& body,
                             const char* depth, std::string* answer) {
    CURL* curl = curl_easy_init();
    std::string received;
    curl_slist* headers = nullptr;
    const std::string depthHeader = std::string("Depth: ") + (depth != nullptr ? depth : "0");
    if (depth != nullptr) headers = curl_slist_append(headers, depthHeader.c_str());
    // A vCard type for PUT and an XML type for every other method, including DELETE and MKCOL.
    headers = curl_slist_append(headers, method == "PUT" ? "Content-Type: text/vcard; charset=utf-8"
                                                         : "Content-Type: application/xml; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, USER);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, PASSWORD);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // An empty body sets no POSTFIELDS, so DELETE and bodiless requests send nothing.
    // CUSTOMREQUEST only changes the method name on the request line.
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    // certificate_ is set only by a TLS start, and then it is the one CA used to verify the
    // server.
    if (!certificate_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, certificate_.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    long status = 0;
    // The status stays 0 on any transport failure (refused connection, timeout, TLS error), so
    // callers comparing it with 201 or 204 see a failure.
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // The body is handed over even when the status is 0, so *answer may hold part of an answer.
    if (answer != nullptr) *answer = received;
    return status;
}

// Only & and < are escaped, which is enough for element text. The path is relative to the user's
// home, so "work/" becomes url("ada/work/"). A successful MKCOL answers 201.
long RadicaleServer::makeAddressBook(const std::string& path, const std::string& name) {
    std::string text;
    for (char c : name)
        text += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    char body[sizeof MKCOL_BODY + 512];
    std::snprintf(body, sizeof body, MKCOL_BODY, text.c_str());
    return request("MKCOL", url(std::string(USER) + "/" + path), body, nullptr);
}

// The name is appended as given to book(), which already ends in a slash.
long RadicaleServer::put(const std::string& name, const std::string& vcard) {
    return request("PUT", book() + name, vcard, nullptr);
}

long RadicaleServer::remove(const std::string& name) {
    return request("DELETE", book() + name, "", nullptr);
}

// Safe to call more than once: pid_ is reset, so a later stop() or the destructor does nothing.
void RadicaleServer::stop() {
    if (pid_ > 0) ovtest::endProgram(pid_, true);
    pid_ = -1;
}

// The script gets the folder and the upstream URL and writes the port it listens on into
// folder/port. Startup fails when the spawn fails, when the wait times out, or when the proxy
// exits without writing that file. The proxy is ended in each case and pid_ is left at -1.
DavProxy::DavProxy(const std::string& folder, const std::string& upstream) : folder_(folder) {
    std::filesystem::create_directories(folder);
    pid_ =
        ovtest::startProgram({"/usr/bin/python3", OVDB_TEST_PROXY, folder, upstream}, folder + "/proxy.log", {}, true);
    if (pid_ <= 0 ||
        !ovtest::waitFor([&] { return std::filesystem::exists(folder + "/port") || exited(pid_); },
                         START_DEADLINE_MS) ||
        !std::filesystem::exists(folder + "/port")) {
        error_ = "the proxy did not start: " + ovtest::readFile(folder + "/proxy.log.err");
        if (pid_ > 0) ovtest::endProgram(pid_, true);
        pid_ = -1;
        return;
    }
    port_ = std::stoi(ovtest::readFile(folder + "/port"));
}

DavProxy::~DavProxy() {
    if (pid_ > 0) ovtest::endProgram(pid_, true);
}

std::string DavProxy::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

// Writing to mode.new and renaming it over mode replaces the file in one step on the same
// filesystem, so the proxy never reads a half-written mode.
void DavProxy::mode(const std::string& mode) {
    ovtest::writeFile(folder_ + "/mode.new", mode);
    std::filesystem::rename(folder_ + "/mode.new", folder_ + "/mode");
}

std::vector<std::string> DavProxy::requests() {
    std::istringstream log(ovtest::readFile(folder_ + "/log"));
    std::vector<std::string> lines;
    size_t number = 0;
    for (std::string line; std::getline(log, line); ++number) {
        if (number >= seen_) lines.push_back(line);
    }
    seen_ = number;
    return lines;
}

}  // namespace ovdbtest
