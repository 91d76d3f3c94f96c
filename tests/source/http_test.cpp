#include "platform/http.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "source/orbfeed.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using platform::http_get;
using platform::HttpError;
using platform::HttpRequest;

HttpRequest request(const std::string& url, const std::string& ca = "") { return {url, "Larkspan/1.0", 1, ca}; }

TEST(HttpGet, RedirectsHeadersAndReasonPhrase) {
    test::LoopbackServer server;
    server.get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    server.get("/new", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Twice", "first");
        res.set_header("X-Twice", "second");
        res.set_header("last-modified", "Sat, 01 Mar 2025 18:04:11 GMT");
        res.set_content("body", "text/plain");
    });
    server.get("/busy", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server.get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server.start();

    const auto r = http_get(request(server.base_url() + "old"));
    EXPECT_EQ(r.body, "body");
    EXPECT_EQ(r.header("X-TWICE"), "second");
    EXPECT_EQ(r.header("Last-Modified"), "Sat, 01 Mar 2025 18:04:11 GMT");
    EXPECT_FALSE(r.header("Location"));  // headers of the redirect are not mixed in

    try {
        http_get(request(server.base_url() + "busy"));
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Service Unavailable");
    }
    EXPECT_THROW(http_get(request(server.base_url() + "loop")), HttpError);
}

TEST(HttpGet, TransportFailures) {
    test::LoopbackServer server;
    server.get("/dropped", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("partial", 7);
            return false;  // the connection goes away mid-body
        });
    });
    server.get("/stalled", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("x", 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            sink.done();
            return true;
        });
    });
    server.start();
    EXPECT_THROW(http_get(request(server.base_url() + "dropped")), HttpError);
    EXPECT_THROW(http_get(request(server.base_url() + "stalled")), HttpError);
    EXPECT_THROW(http_get(request("ftp://127.0.0.1/")), HttpError);

    // Nothing listens on a port just released.
    int port = 0;
    {
        test::LoopbackServer gone;
        gone.start();
        port = gone.port();
    }
    EXPECT_THROW(http_get(request("http://127.0.0.1:" + std::to_string(port) + "/")), HttpError);
}

TEST(HttpGet, CertificatesAreVerified) {
#ifdef _WIN32
    GTEST_SKIP() << "WinHTTP trusts only the system's certificate store, and the MinGW test server has no TLS";
#endif
    test::TempDir dir;
    const auto pki = test::make_test_pki(dir.path());
    {
        test::LoopbackServer trusted(pki.signed_by_ca);
        trusted.serve("/x", "secure");
        trusted.start();
        EXPECT_EQ(http_get(request(trusted.base_url() + "x", pki.ca_cert.string())).body, "secure");
        // The system's store does not know our test CA.
        EXPECT_THROW(http_get(request(trusted.base_url() + "x")), HttpError);
    }
    {
        test::LoopbackServer self_signed(pki.self_signed);
        self_signed.serve("/x", "insecure");
        self_signed.start();
        EXPECT_THROW(http_get(request(self_signed.base_url() + "x", pki.ca_cert.string())), HttpError);
    }
}

TEST(HttpGet, DownloadErrorsCarryTheGermanPrefix) {
    test::LoopbackServer server;
    server.start();
    try {
        _download_response(server.base_url() + "missing", {1, ""});
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Download der aktuellen Bahnen fehlgeschlagen: Not Found");
    }
}

TEST(ParseHttpDate, Forms) {
    EXPECT_EQ(platform::parse_http_date("Sat, 01 Mar 2025 18:04:11 GMT"), 1740852251);
    EXPECT_EQ(platform::parse_http_date("Saturday, 01-Mar-25 18:04:11 GMT"), 1740852251);
    EXPECT_EQ(platform::parse_http_date("Sat Mar  1 18:04:11 2025"), 1740852251);
    EXPECT_FALSE(platform::parse_http_date("not a date"));
}

}  // namespace
}  // namespace larkspan
