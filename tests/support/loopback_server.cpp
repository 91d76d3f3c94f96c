#include "support/loopback_server.hpp"

#include <httplib.h>

#include <cstdlib>
#include <ctime>
#include <chrono>
#include <stdexcept>

namespace larkspan::test {
namespace fs = std::filesystem;

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
LoopbackServer::LoopbackServer(const TlsFiles& tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.cert.c_str(), tls.key.c_str())), tls_(true) {
    if (!server_->is_valid()) throw std::runtime_error("TLS server could not load its certificate");
}
#else
LoopbackServer::LoopbackServer(const TlsFiles&) { throw std::runtime_error("this build's test server has no TLS"); }
#endif

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::get(const std::string& pattern, Handler handler) { server_->Get(pattern, std::move(handler)); }

void LoopbackServer::serve(const std::string& path, std::string body, const std::string& last_modified,
                           int status) {
    server_->Get(path, [body = std::move(body), last_modified, status](const httplib::Request&,
                                                                       httplib::Response& res) {
        res.status = status;
        if (!last_modified.empty()) res.set_header("Last-Modified", last_modified);
        res.set_content(body, "application/octet-stream");
    });
}

void LoopbackServer::start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string LoopbackServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

namespace {
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}
}  // namespace

TestPki make_test_pki(const fs::path& dir) {
    fs::create_directories(dir);
    const std::string d = dir.string();
    TestPki pki;
    pki.ca_cert = dir / "ca.pem";
    pki.signed_by_ca = {dir / "server.pem", dir / "server.key"};
    pki.self_signed = {dir / "self.pem", dir / "self.key"};
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=LarkspanTestCA -keyout " + d +
        "/ca.key -out " + d + "/ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + d + "/server.key -out " + d +
        "/server.csr");
    {
        std::FILE* f = std::fopen((d + "/ext.cnf").c_str(), "w");
        std::fputs("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n", f);
        std::fclose(f);
    }
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -days 2 -extfile " + d + "/ext.cnf -out " + d + "/server.pem");
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
        "-keyout " + d + "/self.key -out " + d + "/self.pem");
    return pki;
}

std::string http_date(long long unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

}  // namespace larkspan::test
