#pragma once
// An in-process HTTP(S) server on 127.0.0.1 with a free port, for tests that
// need real downloads. Routes are registered before start().
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace larkspan::test {

struct TlsFiles {
    std::filesystem::path cert;
    std::filesystem::path key;
};

class LoopbackServer {
public:
    LoopbackServer();  // plain HTTP
    explicit LoopbackServer(const TlsFiles& tls);
    ~LoopbackServer();

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void get(const std::string& pattern, Handler handler);
    // Serves a fixed body with an optional Last-Modified header.
    void serve(const std::string& path, std::string body, const std::string& last_modified = "",
               int status = 200);

    void start();
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:{port}/" (or https).
    std::string base_url() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
};

// A test CA, a server certificate for 127.0.0.1 signed by it, and a
// self-signed certificate that no client trusts. Made with the openssl tool.
struct TestPki {
    std::filesystem::path ca_cert;
    TlsFiles signed_by_ca;
    TlsFiles self_signed;
};
TestPki make_test_pki(const std::filesystem::path& folder);

// "Sat, 01 Mar 2025 18:04:11 GMT" for Unix seconds.
std::string http_date(long long unix_seconds);

}  // namespace larkspan::test
