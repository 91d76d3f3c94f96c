#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "tools/sim_process.hpp"


namespace larkspan {
namespace {
namespace fs = std::filesystem;
using platform::http_get;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;

struct Stats {
    long long requests = -1, not_modified = -1, bytes_sent = -1;
};

// The stats file as it stands once it counts `requests` responses: it is
// written just after each response has gone out, which can be after the
// client has read it.
Stats stats_after(const fs::path& file, long long requests) {
    static const std::regex FORM(
        R"(\{"requests": (\d+), "not_modified": (\d+), "bytes_sent": (\d+), "custom_orb_requests": \d+\}\n)");
    Stats stats;
    for (int i = 0; i < 1000; ++i) {
        std::smatch m;
        const std::string text = fs::exists(file) ? test::read_file(file) : "";
        if (std::regex_match(text, m, FORM)) {
            stats = {std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3])};
            if (stats.requests >= requests) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return stats;
}

// The bytes of a response as the sim writes it, from what the client got.
long long wire_bytes(const HttpResponse& r, const std::string& reason, std::size_t body) {
    long long n = static_cast<long long>(("HTTP/1.1 " + std::to_string(r.status) + " " + reason + "\r\n\r\n").size() + body);
    for (const auto& [name, value] : r.headers) n += static_cast<long long>(name.size() + 2 + value.size() + 2);
    return n;
}

TEST(OrbfeedSim, AnswersConditionallyAndCountsWhatItSends) {
    test::TempDir dir;
    fs::create_directory(dir / "service");
    test::write_file(dir / "service" / "CUSTOM.ORB", "first orbits\n");
    Sim sim({"--root", (dir / "service").string(), "--stats-file", (dir / "stats.json").string(), "--no-compression"});

    const auto first = http_get(sim.request("CUSTOM.ORB"));
    EXPECT_EQ(first.body, "first orbits\n");
    const auto v = platform::validators_of(first);
    ASSERT_TRUE(v.etag.starts_with("\"") && v.etag.ends_with("\"")) << v.etag;  // strong: no W/
    ASSERT_TRUE(platform::parse_http_date(v.last_modified));
    const std::string earlier = "Sat, 01 Mar 2020 18:04:11 GMT";

    // Each case: the conditions sent and the status they must get. If-None-Match,
    // when present, decides alone.
    struct Case {
        const char* name;
        platform::Validators conditions;
        long status;
    };
    const std::vector<Case> cases{
        {"same tag", {v.etag, ""}, 304},
        {"same tag, weak", {"W/" + v.etag, ""}, 304},
        {"tag in a list", {"\"other\", " + v.etag, ""}, 304},
        {"any tag", {"*", ""}, 304},
        {"not modified since", {"", v.last_modified}, 304},
        {"modified since", {"", earlier}, 200},
        {"other tag, old date", {"\"other\"", v.last_modified}, 200},
        {"no date at all", {"", "yesterday"}, 200},
    };
    long long expected_bytes = wire_bytes(first, "OK", first.body.size());
    long long not_modified = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = http_get(sim.request("CUSTOM.ORB", c.conditions));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.status == 200 ? "first orbits\n" : "");
        EXPECT_EQ(r.header("ETag"), v.etag);
        EXPECT_EQ(r.header("Last-Modified"), v.last_modified);
        EXPECT_EQ(r.header("Content-Length"), c.status == 200 ? std::optional<std::string>("13") : std::nullopt);
        expected_bytes += wire_bytes(r, c.status == 200 ? "OK" : "Not Modified", r.body.size());
        not_modified += c.status == 304;
    }

    // New content, new tag: the old one no longer matches.
    test::write_file(dir / "service" / "CUSTOM.ORB", "second orbits\n");
    const auto changed = http_get(sim.request("CUSTOM.ORB", v));
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "second orbits\n");
    EXPECT_NE(changed.header("ETag"), v.etag);
    expected_bytes += wire_bytes(changed, "OK", changed.body.size());

    const auto stats = stats_after(dir / "stats.json", 2 + static_cast<long long>(cases.size()));
    EXPECT_EQ(stats.requests, 2 + static_cast<long long>(cases.size()));
    EXPECT_EQ(stats.not_modified, not_modified);
    EXPECT_EQ(stats.bytes_sent, expected_bytes);
}

TEST(OrbfeedSim, ScriptStepsAndFaults) {
    test::TempDir dir;
    for (const char* step : {"a", "b", "c"}) {
        fs::create_directory(dir / step);
        test::write_file(dir / step / "CUSTOM.ORB", std::string("orbits of ") + step + std::string(90, '.') + "\n");
        test::write_file(dir / step / "status.json", std::string("{\"step\": \"") + step + "\"}\n");
        test::write_file(dir / step / "orbits.all", std::string("all of ") + step + "\n");
    }
    // Relative to the script's folder, or absolute.
    test::write_file(dir / "script",
                     "# a quiet step, then one of each fault\n"
                     "a\n"
                     "\n" +
                         (dir / "b").string() + " 500:status.json\n"
                         "c drop:CUSTOM.ORB truncate:orbits.all\n"
                         "a truncate:CUSTOM.ORB drop:status.json\n");
    Sim sim({"--script", (dir / "script").string(), "--stats-file", (dir / "stats.json").string()});
    const auto get = [&](const std::string& name, const platform::Validators& conditions = {}) -> std::string {
        try {
            const auto r = http_get(sim.request(name, conditions));
            return r.status == 304 ? "304" : r.body.substr(0, r.body.find('.'));
        } catch (const HttpError& e) {
            return std::string("error: ") + e.what();
        }
    };
    // Before the first CUSTOM.ORB: step 0.
    EXPECT_EQ(get("status.json"), "{\"step\": \"a\"}\n");
    EXPECT_EQ(get("CUSTOM.ORB"), "orbits of a");
    EXPECT_EQ(get("orbits.all"), "all of a\n");

    const auto tag_of_b = platform::validators_of(http_get(sim.request("CUSTOM.ORB"))).etag;
    EXPECT_EQ(get("status.json"), "error: Internal Server Error");
    EXPECT_EQ(get("orbits.all"), "all of b\n");

    EXPECT_EQ(get("CUSTOM.ORB"), "error: Empty reply from server");
    EXPECT_EQ(get("status.json"), "{\"step\": \"c\"}\n");
    EXPECT_EQ(get("orbits.all"), "error: Verbindung vor dem Ende der Daten abgebrochen (4 von 9 Bytes)");

    // Stays on the last step; a conditional request moves on too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(get("CUSTOM.ORB", {tag_of_b, ""}), "error: Verbindung vor dem Ende der Daten abgebrochen (51 von 102 Bytes)");
        EXPECT_EQ(get("status.json"), "error: Empty reply from server");
        EXPECT_EQ(get("orbits.all"), "all of a\n");
    }
    // Every answer counts, none left out.
    EXPECT_EQ(stats_after(dir / "stats.json", 15).requests, 15);
}

TEST(OrbfeedSim, CyclingScriptStartsAgain) {
    test::TempDir dir;
    for (const char* step : {"a", "b"}) {
        fs::create_directory(dir / step);
        test::write_file(dir / step / "CUSTOM.ORB", std::string("orbits of ") + step + "\n");
    }
    test::write_file(dir / "script", "a\nb\n");
    Sim sim({"--script", (dir / "script").string(), "--script-cycle"});
    const auto a = http_get(sim.request("CUSTOM.ORB"));
    EXPECT_EQ(a.body, "orbits of a\n");
    const auto conditions = platform::validators_of(a);
    // The conditional ones move on as well: b differs, a again does not.
    const std::vector<std::pair<long, std::string>> expected{{200, "orbits of b\n"}, {304, ""}, {200, "orbits of b\n"}, {304, ""}};
    for (const auto& [status, body] : expected) {
        const auto r = http_get(sim.request("CUSTOM.ORB", conditions));
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, body);
    }
}

TEST(OrbfeedSim, RefusesWrongOptionsAndScripts) {
    test::TempDir dir;
    fs::create_directory(dir / "a");
    const std::vector<std::pair<std::string, std::string>> scripts{
        {"unknown fault", "a slow:CUSTOM.ORB\n"},
        {"unknown file", "a drop:other.txt\n"},
        {"missing folder", "a\nnowhere\n"},
        {"no step", "# nothing\n\n"},
    };
    for (const auto& [name, text] : scripts) {
        SCOPED_TRACE(name);
        test::write_file(dir / "script", text);
        const auto r = test::run_program(LARKSPAN_ORBFEED_SIM, {"--script", (dir / "script").string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
    test::write_file(dir / "script", "a\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--root", (dir / "a").string(), "--script", (dir / "script").string()},
             {"--root", (dir / "a").string(), "--script-cycle"},
         }) {
        EXPECT_EQ(test::run_program(LARKSPAN_ORBFEED_SIM, args).status, 2);
    }
}

}  // namespace
}  // namespace larkspan
