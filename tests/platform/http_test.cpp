#include "platform/http.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <zlib.h>
#endif

#include "support/loopback_server.hpp"
#include "support/raw_server.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using platform::http_get;
using platform::HttpError;
using platform::HttpRequest;

HttpRequest request(const std::string& url, const std::string& ca = "") {
    HttpRequest r;
    r.url = url;
    r.user_agent = "Larkspan/1.0";
    r.timeout_seconds = 1;
    r.ca_bundle = ca;
    return r;
}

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

TEST(HttpGet, StreamedBodyArrivesInPiecesOnlyFromASuccessfulResponse) {
    std::string big(3 * platform::MIB, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    test::LoopbackServer server;
    server.get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    // Not a text type: served as it is, not compressed, so the announced
    // length is the body's.
    server.get("/new", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    server.get("/busy", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content("an error page", "text/plain");
    });
    server.start();
    auto req = request(server.base_url() + "old");
    req.limits = platform::ORBIT_FILE_LIMITS;

    std::string got;
    std::size_t pieces = 0;
    std::uint64_t announced = 0;
    const auto r = http_get(
        req,
        [&](std::string_view piece) {
            EXPECT_EQ(announced, big.size());  // heard before the first piece
            got.append(piece);
            ++pieces;
        },
        [&](std::uint64_t length) { announced = length; });
    EXPECT_EQ(got, big);
    EXPECT_GT(pieces, 1U);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.status, 200);

    // An error page is nobody's data.
    std::string seen;
    EXPECT_THROW(http_get(request(server.base_url() + "busy"), [&](std::string_view p) { seen.append(p); }),
                 HttpError);
    EXPECT_EQ(seen, "");

    // The consumer's own exception ends the transfer and comes out unchanged.
    struct Enough {};
    std::size_t calls = 0;
    EXPECT_THROW(http_get(req,
                          [&](std::string_view) {
                              ++calls;
                              throw Enough{};
                          }),
                 Enough);
    EXPECT_EQ(calls, 1U);
}

// A cancel ends a transfer while the server is silent; a reader that holds
// the transfer back does not use up its deadline.
TEST(HttpGet, CancelAndTheTimeAReaderHolds) {
    test::LoopbackServer server;
    server.get("/silent", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("x", 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            sink.done();
            return true;
        });
    });
    server.get("/three", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset < 3) {
                sink.write(&std::string_view("abc")[offset], 1);
            } else {
                sink.done();
            }
            return true;
        });
    });
    server.start();

    HttpRequest silent = request(server.base_url() + "silent");
    silent.timeout_seconds = 10;
    const auto started = std::chrono::steady_clock::now();
    silent.cancelled = [&] { return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(300); };
    try {
        http_get(silent, [](std::string_view) {});
        FAIL() << "not cancelled";
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Download abgebrochen");
    }

    HttpRequest held = request(server.base_url() + "three");
    held.limits.deadline_seconds = 1;
    std::string got;
    http_get(held, [&](std::string_view piece) {
        got += piece;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    EXPECT_EQ(got, "abc");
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

std::string reply(const std::string& headers, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

// Each case: what the server sends and the one reason the download must end with.
TEST(HttpGet, MisbehavingServersEndTheDownload) {
    struct Case {
        const char* name;
        std::string reply;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"2^64", reply("Content-Length: 18446744073709551616\r\n", "abc"), "Antwort größer als 1 MiB; Download abgebrochen."},
        {"40 digits", reply("Content-Length: " + std::string(40, '9') + "\r\n", "abc"),
         "Antwort größer als 1 MiB; Download abgebrochen."},
        {"beyond the limit", reply("Content-Length: 1048577\r\n", "abc"), "Antwort größer als 1 MiB; Download abgebrochen."},
        {"negative", reply("Content-Length: -3\r\n", "abc"), "Ungültige Content-Length in der Antwort"},
        {"unreadable", reply("Content-Length: 3x\r\n", "abc"), "Ungültige Content-Length in der Antwort"},
        {"two values", reply("Content-Length: 3\r\nContent-Length: 4\r\n", "abcd"),
         "Widersprüchliche Content-Length in der Antwort (3 und 4)"},
        {"a list", reply("Content-Length: 4, 3\r\n", "abcd"), "Widersprüchliche Content-Length in der Antwort (4 und 3)"},
        {"short body", reply("Content-Length: 10\r\n", "abc"),
         "Verbindung vor dem Ende der Daten abgebrochen (3 von 10 Bytes)"},
        {"too long without length", reply("", std::string(platform::MIB + 1, 'x')),
         "Antwort größer als 1 MiB; Download abgebrochen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept or streamed, the body is held to the same rules.
        for (const bool streamed : {false, true}) {
            test::RawServer server(c.reply);
            try {
                const auto url = request(server.base_url() + "CUSTOM.ORB");
                if (streamed) {
                    http_get(url, [](std::string_view) {});
                } else {
                    http_get(url);
                }
                ADD_FAILURE() << "accepted, streamed " << streamed;
            } catch (const HttpError& e) {
                EXPECT_EQ(std::string(e.what()), c.reason) << "streamed " << streamed;
            }
        }
    }
    // Repeating the same length is allowed.
    test::RawServer same(reply("Content-Length: 3\r\nContent-Length: 3, 3\r\n", "abc"));
    EXPECT_EQ(http_get(request(same.base_url())).body, "abc");
}

TEST(HttpGet, TheDeadlineEndsADrippingServer) {
    test::LoopbackServer server;
    server.get("/drip", [](const httplib::Request&, httplib::Response& res) {
        // Never silent long enough for the no-data rule; ends by itself after
        // 10 s, so a server thread never outlives the test.
        auto sent = std::make_shared<int>(0);
        res.set_chunked_content_provider("text/plain", [sent](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (++*sent > 100) {
                sink.done();
                return true;
            }
            return sink.is_writable() && sink.write("x", 1);
        });
    });
    server.start();
    auto r = request(server.base_url() + "drip");
    r.limits.deadline_seconds = 1;
    try {
        http_get(r);
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Antwort dauerte länger als 1 Sekunde; Download abgebrochen.");
    }
}

// A file served only when it changed, the way the orbit service does it.
struct ConditionalServer {
    std::string etag = "\"v1\"";
    std::string last_modified = "Sat, 01 Mar 2025 18:04:11 GMT";
    std::vector<httplib::Headers> seen;  // the headers of every request, in order
    std::mutex mutex;
    test::LoopbackServer server;

    ConditionalServer() {
        server.get("/CUSTOM.ORB", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.push_back(req.headers);
            res.set_header("ETag", etag);
            res.set_header("Last-Modified", last_modified);
            const bool unchanged = req.has_header("If-None-Match") ? req.get_header_value("If-None-Match") == etag
                                   : req.has_header("If-Modified-Since")
                                       ? req.get_header_value("If-Modified-Since") == last_modified
                                       : false;
            if (unchanged) {
                res.status = 304;
                return;
            }
            res.set_content("the orbits", "application/octet-stream");
        });
        server.get("/always-304", [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
        server.start();
    }
    std::string url(const std::string& path = "CUSTOM.ORB") const { return server.base_url() + path; }
};

// Whole or streamed, an unchanged file comes back as an empty 304 that no
// consumer hears of; a changed one as the file.
TEST(HttpConditional, NotModifiedIsAnAnswerWhenAskedFor) {
    ConditionalServer service;
    const auto first = http_get(request(service.url()));
    ASSERT_EQ(first.body, "the orbits");
    const auto validators = platform::validators_of(first);
    EXPECT_EQ(validators.etag, "\"v1\"");
    EXPECT_EQ(validators.last_modified, "Sat, 01 Mar 2025 18:04:11 GMT");

    struct Case {
        const char* name;
        platform::Validators validators;
        long status;
        std::string body;
    };
    const std::vector<Case> cases{
        {"both", validators, 304, ""},
        {"ETag only", {validators.etag, ""}, 304, ""},
        {"date only", {"", validators.last_modified}, 304, ""},
        {"ETag changed", {"\"v0\"", validators.last_modified}, 200, "the orbits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto conditional = request(service.url());
        platform::add_conditions(conditional, c.validators);
        const auto whole = http_get(conditional);
        EXPECT_EQ(whole.status, c.status);
        EXPECT_EQ(whole.body, c.body);
        EXPECT_EQ(whole.header("ETag"), "\"v1\"");  // a 304 still tells the current validators

        std::string streamed;
        int expected = 0;
        const auto piecewise = http_get(
            conditional, [&](std::string_view piece) { streamed += piece; },
            [&](std::uint64_t) { ++expected; });
        EXPECT_EQ(piecewise.status, c.status);
        EXPECT_EQ(streamed, c.body);
        EXPECT_EQ(expected, c.status == 304 ? 0 : 1);
        EXPECT_TRUE(piecewise.body.empty());
    }
    // The server heard exactly the conditions that were set, once each.
    std::lock_guard lock(service.mutex);
    ASSERT_EQ(service.seen.size(), 1 + 2 * cases.size());
    const auto& both = service.seen[1];
    EXPECT_EQ(both.count("If-None-Match"), 1U);
    EXPECT_EQ(both.find("If-None-Match")->second, "\"v1\"");
    EXPECT_EQ(both.find("If-Modified-Since")->second, "Sat, 01 Mar 2025 18:04:11 GMT");
    EXPECT_EQ(service.seen[3].count("If-Modified-Since"), 0U);
    EXPECT_EQ(service.seen[5].count("If-None-Match"), 0U);
}

TEST(HttpConditional, NotModifiedWithoutAConditionIsAnError) {
    ConditionalServer service;
    // Another header is no condition.
    auto plain = request(service.url("always-304"));
    plain.headers = {{"X-Round", "7"}};
    try {
        http_get(plain);
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Not Modified");
    }
    EXPECT_THROW(http_get(plain, [](std::string_view) {}), HttpError);
    // The condition's name is matched without regard to case.
    auto lower = request(service.url("always-304"));
    lower.headers = {{"if-none-match", "\"v1\""}};
    EXPECT_EQ(http_get(lower).status, 304);
}

// A server that sends bytes after a 304, or names the length of the file it
// did not send (beyond the limit here): neither is a body nor an error.
TEST(HttpConditional, TheBodyOfANotModifiedNeverReachesAConsumer) {
    const std::vector<std::string> replies{
        "HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\nContent-Length: 10\r\nConnection: close\r\n\r\nnot a file",
        "HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\n",
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply);
        for (const bool streamed : {false, true}) {
            test::RawServer server(reply);
            auto r = request(server.base_url() + "CUSTOM.ORB");
            platform::add_conditions(r, {"\"v1\"", ""});
            std::string seen;
            const auto got = streamed ? http_get(r, [&](std::string_view p) { seen += p; }) : http_get(r);
            EXPECT_EQ(got.status, 304);
            EXPECT_EQ(got.body, "");
            EXPECT_EQ(seen, "");
            EXPECT_EQ(got.header("ETag"), "\"v1\"");
        }
    }
}

// Whatever could end a header line or the request's head is refused before
// any connection is made.
TEST(HttpConditional, UnsafeHeadersAreRefused) {
    ConditionalServer service;
    const std::vector<std::pair<std::string, std::string>> unsafe{
        {"If-None-Match", "\"v1\"\r\nX-Injected: 1"},
        {"If-None-Match", "\"v1\"\nX-Injected: 1"},
        {"If-None-Match", "\"v1\"\r"},
        {"If-None-Match", std::string("\"v1\"\0X", 6)},
        {"X-Injected: 1\r\nIf-None-Match", "\"v1\""},
        {"If None Match", "\"v1\""},
        {"If-None-Match:", "\"v1\""},
        {"", "\"v1\""},
        {"X-T\xc3\xa4g", "1"},
    };
    for (const auto& header : unsafe) {
        SCOPED_TRACE(header.first + " / " + header.second);
        auto r = request(service.url());
        r.headers = {{"X-Fine", "1"}, header};
        EXPECT_THROW(http_get(r), HttpError);
        EXPECT_THROW(http_get(r, [](std::string_view) {}), HttpError);
    }
    std::lock_guard lock(service.mutex);
    EXPECT_TRUE(service.seen.empty());
}

TEST(HttpConditional, ValidatorsAreTakenOnlyWhenTheyCanBeSentBack) {
    platform::HttpResponse response;
    response.headers = {{"etag", "W/\"abc\""}, {"LAST-MODIFIED", "Sat, 01 Mar 2025 18:04:11 GMT"}};
    auto v = platform::validators_of(response);
    EXPECT_EQ(v.etag, "W/\"abc\"");
    EXPECT_EQ(v.last_modified, "Sat, 01 Mar 2025 18:04:11 GMT");
    EXPECT_FALSE(v.empty());

    response.headers = {{"ETag", "\"a\"\r\nX-Injected: 1"}, {"Last-Modified", std::string("x\0y", 3)}};
    EXPECT_TRUE(platform::validators_of(response).empty());
    EXPECT_TRUE(platform::validators_of(platform::HttpResponse{}).empty());

    // Conditions replace earlier ones, whatever their case; empty ones are not sent.
    HttpRequest r;
    r.headers = {{"if-none-match", "\"old\""}, {"X-Round", "7"}};
    platform::add_conditions(r, {"\"new\"", ""});
    const std::vector<std::pair<std::string, std::string>> expected{{"X-Round", "7"}, {"If-None-Match", "\"new\""}};
    EXPECT_EQ(r.headers, expected);
}

#ifndef _WIN32
// A few KiB that inflate to 16 MiB: the limit holds for the decoded body.
// (WinHTTP is not asked to decode, so there it stays a small body.)
std::string gzip_bomb() {
    const std::string zeros(16 * platform::MIB, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, zeros.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(HttpGet, GzipBombStopsAtTheLimit) {
    const std::string bomb = gzip_bomb();
    ASSERT_LT(bomb.size(), 64u * 1024);
    test::LoopbackServer server;
    server.get("/CUSTOM.ORB", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/octet-stream");
    });
    server.start();
    try {
        http_get(request(server.base_url() + "CUSTOM.ORB"));
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Antwort größer als 1 MiB; Download abgebrochen.");
    }
}

TEST(HttpGet, HttpsNeverRedirectsToHttp) {
    test::TempDir dir;
    const auto pki = test::make_test_pki(dir.path());
    test::LoopbackServer plain;
    plain.serve("/x", "plain");
    plain.start();
    test::LoopbackServer secure(pki.signed_by_ca);
    const std::string target = plain.base_url() + "x";
    secure.get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
    secure.get("/up", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/secure"); });
    secure.serve("/secure", "secure");
    secure.start();
    try {
        http_get(request(secure.base_url() + "down", pki.ca_cert.string()));
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(std::string(e.what()), "Weiterleitung von HTTPS auf HTTP abgelehnt: " + target);
    }
    EXPECT_EQ(http_get(request(secure.base_url() + "up", pki.ca_cert.string())).body, "secure");
}
#endif

TEST(ParseHttpDate, Forms) {
    EXPECT_EQ(platform::parse_http_date("Sat, 01 Mar 2025 18:04:11 GMT"), 1740852251);
    EXPECT_EQ(platform::parse_http_date("Saturday, 01-Mar-25 18:04:11 GMT"), 1740852251);
    EXPECT_EQ(platform::parse_http_date("Sat Mar  1 18:04:11 2025"), 1740852251);
    // What neither form allows is refused on every system alike.
    for (const char* other : {"not a date", "Sat, 01 Mar 2025 18:04:11", "Sat, 01 Mar 2025 18:04:11 +0000",
                              "Sat, 01 Mar 2025 18:04:11 UTC", "2025-03-01T18:04:11Z", "01 Mar 2025 18:04:11 GMT",
                              "Sat, 31 Feb 2025 18:04:11 GMT", "Sat, 01 Mar 2025 18:04:11 GMT then more"})
        EXPECT_FALSE(platform::parse_http_date(other)) << other;
}

}  // namespace
}  // namespace larkspan
