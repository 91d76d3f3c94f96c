#include "source/orbfeed.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>

#include "source/service_url.hpp"
#include "platform/utc_time.hpp"
#include "support/loopback_server.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using text::Json;

// Local time is part of the texts under test; pin it to UTC+1 without DST.
class Berlin : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef _WIN32
        _putenv_s("TZ", "CET-1");
        _tzset();
#else
        setenv("TZ", "CET-1", 1);
        tzset();
#endif
    }
};
const auto* const berlin = ::testing::AddGlobalTestEnvironment(new Berlin);

platform::Instant at(const char* iso) { return parse_utc(iso); }

std::string record(const std::string& key) {
    return key + " 18.50 0.15 K26CG  12.34567" + std::string(160, ' ') + "20261216";
}

const std::string ORBITS = "# orbfeed\n" + record("A1aaaaa") + "\n" + record("C4ccccc") + "\n";

Json fresh_status() {
    return Json::parse(R"({"schema": "orbfeed.activity-status.v1", "mpc_retrieval_ok": true,
        "checked_utc": "2025-03-01T18:04:11Z", "poll_interval_seconds": 300,
        "mpc_changed": false, "build_in_progress": false,
        "last_build_utc": "2025-03-01T18:00:00Z", "last_mpc_change_utc": "2025-03-01T17:59:00Z"})");
}

TEST(ParseUtc, FormsAndOffsets) {
    const auto base = at("2025-03-01T18:04:11Z");
    EXPECT_EQ(at("2025-03-01T18:04:11+00:00"), base);
    EXPECT_EQ(at("2025-03-01T19:04:11+01:00"), base);
    EXPECT_EQ(at("2025-03-01 18:04:11Z"), base);
    EXPECT_EQ(at("2025-03-01T19:04:11"), base);  // local time (UTC+1 here)
    EXPECT_EQ(at("2025-03-01T18:04:11.250Z") - base, std::chrono::milliseconds(250));
    for (const char* bad : {"", "2025-03-01T18:04:11Zjunk", "2025-02-30T00:00:00Z", "yesterday", "2025-13-01"})
        EXPECT_THROW(parse_utc(bad), Error) << bad;
}

TEST(IsoUtc, SettingsForm) {
    EXPECT_EQ(iso_utc(at("2025-03-01T18:04:11Z")), "2025-03-01T18:04:11+00:00");
    EXPECT_EQ(iso_utc(at("2025-03-01T18:04:11.000042Z")), "2025-03-01T18:04:11.000042+00:00");
}

TEST(OrbfeedIsCurrent, RulesInOrder) {
    const auto checked = at("2025-03-01T18:04:11Z");
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        Json patch;
        std::chrono::seconds age;
        bool accepted;
        std::string text;
    } cases[] = {
        {"fresh", Json::object(), 60s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"retrieval failed wins", Json{{"mpc_retrieval_ok", false}, {"mpc_changed", true}}, 60s, false,
         "der letzte MPC-Abruf ist fehlgeschlagen"},
        {"retrieval absent", Json{{"mpc_retrieval_ok", nullptr}}, 60s, false,
         "der letzte MPC-Abruf ist fehlgeschlagen"},
        {"900 s with default", Json::object(), 900s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"960 s with default", Json::object(), 960s, false, "die letzte MPC-Prüfung ist 16 Minuten alt"},
        {"interval 200 still 900", Json{{"poll_interval_seconds", 200}}, 901s, false,
         "die letzte MPC-Prüfung ist 15 Minuten alt"},
        {"interval 600 gives 1800", Json{{"poll_interval_seconds", 600}}, 1800s, true,
         "MPC geprüft: 01.03.2025 19:04:11"},
        {"interval as text", Json{{"poll_interval_seconds", "600"}}, 1800s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"interval fraction cut", Json{{"poll_interval_seconds", 600.9}}, 1801s, false,
         "die letzte MPC-Prüfung ist 30 Minuten alt"},
        {"huge interval", Json{{"poll_interval_seconds", 1e300}}, 100000s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"check in the future", Json::object(), -3600s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"changed and building", Json{{"mpc_changed", true}, {"build_in_progress", 1}}, 60s, false,
         "MPC-Daten haben sich geändert und orbfeed berechnet die neue Ausgabe noch"},
        {"changed only", Json{{"mpc_changed", true}}, 60s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"build equal to change", Json{{"last_build_utc", "2025-03-01T18:00:00Z"}, {"last_mpc_change_utc", "2025-03-01T18:00:00Z"}},
         60s, true, "MPC geprüft: 01.03.2025 19:04:11"},
        {"build one second older", Json{{"last_build_utc", "2025-03-01T17:59:59Z"}, {"last_mpc_change_utc", "2025-03-01T18:00:00Z"}},
         60s, false, "die veröffentlichte Orbitdatei ist älter als die letzte MPC-Änderung"},
        {"empty build skips rule", Json{{"last_build_utc", ""}, {"last_mpc_change_utc", "2025-03-01T18:00:00Z"}}, 60s,
         true, "MPC geprüft: 01.03.2025 19:04:11"},
    };
    for (const auto& c : cases) {
        Json status = fresh_status();
        for (const auto& [k, v] : c.patch.items()) status[k] = v;
        if (c.patch.contains("mpc_retrieval_ok") && c.patch["mpc_retrieval_ok"].is_null()) status.erase("mpc_retrieval_ok");
        const auto verdict = orbfeed_is_current(status, checked + c.age);
        EXPECT_EQ(verdict.accepted, c.accepted) << c.name;
        EXPECT_EQ(verdict.text, c.text) << c.name;
    }
}

TEST(OrbfeedIsCurrent, UnreadableValuesAreErrors) {
    for (const Json& patch : {Json{{"checked_utc", nullptr}}, Json{{"checked_utc", "gestern"}},
                              Json{{"poll_interval_seconds", "zehn"}}, Json{{"poll_interval_seconds", Json::array()}}}) {
        Json status = fresh_status();
        for (const auto& [k, v] : patch.items()) status[k] = v;
        if (patch.contains("checked_utc") && patch["checked_utc"].is_null()) status.erase("checked_utc");
        EXPECT_THROW(orbfeed_is_current(status, at("2025-03-01T18:05:00Z")), Error) << patch.dump();
    }
}

TEST(HttpGet, DownloadErrorsCarryTheGermanPrefix) {
    test::LoopbackServer server;
    server.start();
    try {
        download_response(server.base_url() + "missing", {1, ""}, platform::DOCUMENT_LIMITS);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Download der aktuellen Bahnen fehlgeschlagen: Not Found");
    }
}

TEST(StatusUrl, BesideTheSource) {
    EXPECT_EQ(status_url_for(default_source_url()), default_status_url());
    EXPECT_EQ(status_url_for("https://h.example/mirror/CUSTOM.ORB"), "https://h.example/mirror/status.json");
    EXPECT_EQ(status_url_for("CUSTOM.ORB"), "CUSTOM.ORB/status.json");
}

class DownloadCurrent : public ::testing::Test {
protected:
    // "now" for every case; the Last-Modified header is set relative to it.
    const platform::Instant now = at("2025-03-01T18:10:00Z");
    const long long now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::vector<std::pair<int, Activity>> progress;
    ProgressCallback record_progress = [this](const Progress& p) { progress.emplace_back(p.percent, p.activity); };
    DownloadOptions fast{2, ""};
};

TEST_F(DownloadCurrent, LastModifiedRule) {
    struct Case {
        long long age;
        bool by_header;
        std::string detail;
    } cases[] = {
        {3600, true, "orbfeed-Datei ist 60 Minuten alt und damit aktuell"},
        {-300, true, "orbfeed-Datei ist 0 Minuten alt und damit aktuell"},
        {3601, false, "orbfeed aktuell; MPC geprüft: 01.03.2025 19:04:11"},
    };
    for (const auto& c : cases) {
        test::LoopbackServer server;
        server.serve("/feed/CUSTOM.ORB", ORBITS, test::http_date(now_s - c.age));
        server.serve("/feed/status.json", fresh_status().dump());
        server.start();
        progress.clear();
        const auto result = download_current(server.base_url() + "feed/CUSTOM.ORB", record_progress, fast, now);
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_EQ(result.orbits.keys(), (std::vector<std::string>{"A1aaaaa", "C4ccccc"}));
        if (c.by_header) {
            EXPECT_EQ(progress, (std::vector<std::pair<int, Activity>>{{15, Activity::load_orbit_file},
                                                                        {65, Activity::accept_fresh_file}}));
        } else {
            EXPECT_EQ(progress, (std::vector<std::pair<int, Activity>>{{15, Activity::load_orbit_file},
                                                                        {45, Activity::check_service_status},
                                                                        {65, Activity::check_orbit_format}}));
        }
    }
}

TEST_F(DownloadCurrent, RefusalsAndFailures) {
    Json stale = fresh_status();
    stale["mpc_retrieval_ok"] = false;
    Json foreign = fresh_status();
    foreign["schema"] = "something.else";
    struct Case {
        const char* name;
        std::string orbits;
        int orbit_status;
        std::string last_modified;
        std::string status_body;
        std::string message;
    } cases[] = {
        {"refused", ORBITS, 200, "", stale.dump(),
         "Die Online-Orbitdatei wird noch nicht verwendet: der letzte MPC-Abruf ist fehlgeschlagen. Es erfolgt "
         "ausdrücklich kein Zugriff auf ein lokales orbfeed."},
        {"foreign schema", ORBITS, 200, "", foreign.dump(), "Die orbfeed-Statusdatei hat ein unbekanntes Format."},
        {"not an object", ORBITS, 200, "", "[1, 2]", "Die orbfeed-Statusdatei hat ein unbekanntes Format."},
        {"404", ORBITS, 404, "", fresh_status().dump(), "Download der aktuellen Bahnen fehlgeschlagen: Not Found"},
        {"no records", "# nothing here\n", 200, test::http_date(now_s), "", "Keine lesbaren MPCORB-Datensätze gefunden."},
        {"status missing", ORBITS, 200, "", "", "Download der aktuellen Bahnen fehlgeschlagen: Not Found"},
    };
    for (const auto& c : cases) {
        test::LoopbackServer server;
        server.serve("/CUSTOM.ORB", c.orbits, c.last_modified, c.orbit_status);
        if (!c.status_body.empty()) server.serve("/status.json", c.status_body);
        server.start();
        try {
            download_current(server.base_url() + "CUSTOM.ORB", {}, fast, now);
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST_F(DownloadCurrent, StatusDocumentWithBomAndBadJson) {
    for (const auto& [body, ok] : std::vector<std::pair<std::string, bool>>{
             {"\xEF\xBB\xBF" + fresh_status().dump(), true}, {"{not json", false}, {"\xFF{}", false}}) {
        test::LoopbackServer server;
        server.serve("/CUSTOM.ORB", ORBITS);
        server.serve("/status.json", body);
        server.start();
        if (ok) {
            EXPECT_NO_THROW(download_current(server.base_url() + "CUSTOM.ORB", {}, fast, now));
        } else {
            EXPECT_THROW(download_current(server.base_url() + "CUSTOM.ORB", {}, fast, now), Error);
        }
    }
}

TEST_F(DownloadCurrent, HostileTextStaysOneShortLine) {
    Json two_lines = fresh_status();
    two_lines["checked_utc"] = "2025-03-01\nT18:04:11Z";
    Json wide = fresh_status();
    wide["poll_interval_seconds"] = Json::array();
    for (int i = 0; i < 100000; ++i) wide["poll_interval_seconds"].push_back(i);
    const std::string deep = "{\"schema\": \"orbfeed.activity-status.v1\", \"mpc_retrieval_ok\": true, \"checked_utc\": " +
                             std::string(200000, '[') + std::string(200000, ']') + "}";
    struct Case {
        const char* name;
        std::string last_modified;
        std::string status_body;
        std::string message;
    } cases[] = {
        {"line break in a stamp", "", two_lines.dump(), "Ungültiger Zeitstempel: '2025-03-01\\nT18:04:11Z'"},
        {"deep stamp", "", deep, "Die orbfeed-Statusdatei ist kein gültiges JSON: mehr als 100 Ebenen verschachtelt"},
        {"wide value", "", wide.dump(),
         "Die orbfeed-Statusdatei enthält kein gültiges poll_interval_seconds: [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"
         "16,17,18,19,20,21,22,23,24,25,26,27,28,29…"},
        {"escape in Last-Modified", "Tue, 16 Dec 2026 \x1b[2J10:00:00 GMT", "",
         "Ungültiges Last-Modified-Datum der orbfeed-Datei: 'Tue, 16 Dec 2026 \\x1B[2J10:00:00 GMT'"},
        {"year out of range", "Tue, 16 Dec 2147483647 10:00:00 GMT", "",
         "Ungültiges Last-Modified-Datum der orbfeed-Datei: 'Tue, 16 Dec 2147483647 10:00:00 GMT'"},
    };
    for (const auto& c : cases) {
        test::LoopbackServer server;
        server.serve("/CUSTOM.ORB", ORBITS, c.last_modified);
        if (!c.status_body.empty()) server.serve("/status.json", c.status_body);
        server.start();
        try {
            download_current(server.base_url() + "CUSTOM.ORB", {}, fast, now);
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST_F(DownloadCurrent, EveryRequestCarriesOurUserAgent) {
    std::vector<std::string> agents;
    std::mutex m;
    test::LoopbackServer server;
    auto handler = [&](const std::string& body) {
        return [&, body](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m);
            agents.push_back(req.get_header_value("User-Agent"));
            res.set_content(body, "text/plain");
        };
    };
    server.get("/CUSTOM.ORB", handler(ORBITS));
    server.get("/status.json", handler(fresh_status().dump()));
    server.start();
    download_current(server.base_url() + "CUSTOM.ORB", {}, fast, now);
    EXPECT_EQ(agents, (std::vector<std::string>{"Larkspan/1.0", "Larkspan/1.0"}));
}

}  // namespace
}  // namespace larkspan
