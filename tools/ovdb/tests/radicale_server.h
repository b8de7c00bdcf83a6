// A CardDAV server of a test's own: Debian's Radicale on 127.0.0.1 on a free
// port, with one user (htpasswd authentication), over plain HTTP or over TLS
// with a certificate made by openssl when it starts; and a small proxy in
// front of a server (dav_proxy.py) that logs each request and can answer
// wrongly on purpose. Contacts are put and deleted with plain HTTP requests
// through libcurl.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ovdbtest {

class RadicaleServer {
  public:
    static constexpr const char* USER = "ada";
    static constexpr const char* PASSWORD = "correct-horse-battery";

    // Starts the server with its storage and files in folder (made when
    // missing); with an address book "contacts" of the user. ok() tells
    // whether it runs, error() why not.
    explicit RadicaleServer(const std::string& folder, bool tls = false);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // The certificate (PEM) of a TLS server.
    const std::string& certificate() const { return certificate_; }
    // The server's URL with the path after the slash.
    std::string url(const std::string& path = "") const;
    // The user's address book "contacts".
    std::string book() const { return url(std::string(USER) + "/contacts/"); }

    // Makes an address book below the user's home (such as "work/").
    long makeAddressBook(const std::string& path, const std::string& name);
    // Puts a vCard as book/NAME; the HTTP status.
    long put(const std::string& name, const std::string& vcard);
    // Deletes book/NAME; the HTTP status.
    long remove(const std::string& name);
    // A request with the user's credentials: the status, and the body in
    // *body when given.
    long request(const std::string& method, const std::string& url, const std::string& body, const char* depth,
                 std::string* answer = nullptr);

    // Stops the server (and waits until it has).
    void stop();

  private:
    bool start(const std::string& folder, bool tls);

    std::string folder_, certificate_, error_;
    bool tls_ = false;
    int port_ = 0;
    pid_t pid_ = -1;
};

// dav_proxy.py in front of a server: forwards every request, logging it;
// what it does instead is set with mode().
class DavProxy {
  public:
    DavProxy(const std::string& folder, const std::string& upstream);
    ~DavProxy();
    DavProxy(const DavProxy&) = delete;
    DavProxy& operator=(const DavProxy&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    // The proxy's URL with the path after the slash.
    std::string url(const std::string& path = "") const;
    // What it does with the requests from now on: "pass" (forward),
    // "cut" (send half of the answer's body, then close), "flood" (a
    // multistatus that never ends), "status 500" (that status), "redirect
    // URL" (301 to URL), "slow N" (forward after N seconds),
    // "no-sync-collection" (forward, but answer 501 to sync-collection).
    void mode(const std::string& mode);
    // The requests since the last call, one a line: the method, the Depth,
    // and the body's report or propfind kind with the hrefs it names, as
    // "REPORT 1 addressbook-multiget 2" (a multiget of two hrefs).
    std::vector<std::string> requests();

  private:
    std::string folder_, error_;
    int port_ = 0;
    pid_t pid_ = -1;
    size_t seen_ = 0;
};

}  // namespace ovdbtest
