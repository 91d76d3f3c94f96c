// The night watch's rounds, driven directly against a loopback orbit service
// whose files change between rounds, with real files.
#include "workflow/watch.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "platform/system.hpp"
#include "platform/utc_time.hpp"
#include "support/orbit_files.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "workflow/update_run.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using Kind = WatchEvent::Kind;

constexpr double NONE = orbit_envelope::PLAN_NONE;
#include "orbit_envelope/plan_fixture.inc"

std::string rec(const std::string& key, const std::string& version = "v1") { return test::record_line(key, version); }
std::string orbits(const std::vector<std::string>& lines) { return test::service_orbits(lines); }

const platform::Instant NOW = parse_utc("2026-12-17T21:05:00Z");
long long seconds_of(platform::Instant t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// What the service answers for CUSTOM.ORB this round: its text and how.
struct Service {
    enum class How { serve, fail_500, truncate, stale };
    std::mutex mutex;
    std::string body;
    How how = How::serve;
    int requests = 0, not_modified = 0;
};

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.get("/CUSTOM.ORB", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(service.mutex);
            ++service.requests;
            const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(service.body)) + "\"";
            switch (service.how) {
                case Service::How::fail_500:
                    res.status = 500;
                    res.set_content("busy", "text/plain");
                    return;
                case Service::How::truncate: {
                    const std::string half = service.body.substr(0, service.body.size() / 2);
                    res.set_content_provider(service.body.size(), "text/plain",
                                             [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                 if (offset == 0) sink.write(half.data(), half.size());
                                                 return false;  // the connection ends short
                                             });
                    return;
                }
                case Service::How::stale:
                    // Two hours old, and no status document that vouches for it.
                    res.set_header("Last-Modified", test::http_date(seconds_of(NOW) - 7200));
                    res.set_content(service.body, "text/plain");
                    return;
                case Service::How::serve:
                    break;
            }
            if (req.get_header_value("If-None-Match") == etag) {
                ++service.not_modified;
                res.status = 304;
                return;
            }
            res.set_header("ETag", etag);
            res.set_header("Last-Modified", test::http_date(seconds_of(NOW) - 60));
            res.set_content(service.body, "text/plain");
        });
        server.serve("/status.json", "{}", "", 404);
        server.start();
    }
    void set(const std::string& body, Service::How how = Service::How::serve) {
        std::lock_guard lock(service.mutex);
        service.body = body;
        service.how = how;
    }
    WatchOptions options(bool apply = false) {
        WatchOptions w;
        w.source_url = server.base_url() + "CUSTOM.ORB";
        w.orbit_path = platform::path_to_utf8(orbit_file);
        w.apply = apply;
        w.download.timeout_seconds = 5;
        return w;
    }
    static std::vector<std::pair<Kind, std::string>> kinds(const WatchRound& r) {
        std::vector<std::pair<Kind, std::string>> out;
        for (const auto& e : r.events) out.emplace_back(e.kind, e.designation);
        return out;
    }

    Service service;
    test::LoopbackServer server;
    test::TempDir dir;
    fs::path orbit_file = dir / "tycho" / "CUSTOM.ORB";
    Settings settings = Settings::object();
};

// Round after round the events say what changed, in order; a round that
// fails says why, writes nothing and loses nothing: the next one compares
// with the last good round. Each applied round leaves the user's file as a
// batch apply of the same orbits would.
TEST_F(WatchTest, EventsRoundByRoundAndFailedRoundsWriteNothing) {
    write_file(orbit_file, orbits({rec("Z9zzzzz"), rec("A1aaaaa")}));
    Watch watch(options(true));
    const auto expect_as_batch = [&](const std::string& before, const std::string& current) {
        // The batch road on a copy of the file as it was before the round.
        const fs::path copy = dir / "batch" / "CUSTOM.ORB";
        write_file(copy, before);
        UpdateRun run(parse_orbit_text(current), read_orbit_file(copy), "", platform::path_to_utf8(copy));
        Settings s = Settings::object();
        run.apply(run.current().keys(), s);
        EXPECT_EQ(read_file(orbit_file), read_file(copy));
    };

    const std::string first = orbits({rec("A1aaaaa"), rec("B2bbbbb"), rec("C3ccccc")});
    set(first);
    std::string before = read_file(orbit_file);
    WatchRound r = watch.round(NOW, settings);
    EXPECT_TRUE(r.events.empty());  // a started watch is not a flood
    EXPECT_TRUE(r.orbits_changed);
    expect_as_batch(before, first);

    // Nothing changed: the service answers 304 and nothing is written.
    before = read_file(orbit_file);
    r = watch.round(NOW, settings);
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(r.orbits_changed);
    EXPECT_EQ(service.not_modified, 1);
    EXPECT_EQ(read_file(orbit_file), before);

    const std::string second = orbits({rec("A1aaaaa"), rec("B2bbbbb", "v2"), rec("D4ddddd")});
    set(second);
    r = watch.round(NOW, settings);
    EXPECT_EQ(kinds(r), (std::vector<std::pair<Kind, std::string>>{
                            {Kind::gone, "C3ccccc"}, {Kind::changed, "B2bbbbb"}, {Kind::new_object, "D4ddddd"}}));
    expect_as_batch(before, second);

    // Every way a round can fail: one event with the reason, the file as it was.
    const std::string third = orbits({rec("E5eeeee")});
    const struct {
        Service::How how;
        std::string body;
        const char* reason;
    } failing[] = {
        {Service::How::fail_500, third, "Download der aktuellen Bahnen fehlgeschlagen"},
        {Service::How::truncate, third, "Download der aktuellen Bahnen fehlgeschlagen"},
        {Service::How::serve, "# only a header\n", "Keine lesbaren MPCORB-Datensätze"},
        {Service::How::stale, third, "Download der aktuellen Bahnen fehlgeschlagen"},  // no status document
    };
    before = read_file(orbit_file);
    for (const auto& f : failing) {
        set(f.body, f.how);
        r = watch.round(NOW, settings);
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, Kind::failed);
        EXPECT_TRUE(r.events[0].reason.starts_with(f.reason)) << r.events[0].reason;
        EXPECT_EQ(read_file(orbit_file), before);
    }
    EXPECT_EQ(watch.failures(), 4);
    EXPECT_EQ(watch.next_wait(std::chrono::seconds(300)), std::chrono::seconds(1200));

    // Back to the second state: the last good round knew it, so nothing happened.
    set(second);
    r = watch.round(NOW, settings);
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(r.orbits_changed);
    EXPECT_EQ(watch.failures(), 0);
    EXPECT_EQ(read_file(orbit_file), before);
}

// Asked for, the first round names what is there as new; an object that
// leaves and comes back is not new again.
TEST_F(WatchTest, InitialRoundAndReturningObjects) {
    WatchOptions o = options();
    o.initial = true;
    Watch watch(o);
    set(orbits({rec("A1aaaaa"), rec("B2bbbbb")}));
    EXPECT_EQ(kinds(watch.round(NOW, settings)),
              (std::vector<std::pair<Kind, std::string>>{{Kind::new_object, "A1aaaaa"}, {Kind::new_object, "B2bbbbb"}}));
    set(orbits({rec("A1aaaaa")}));
    EXPECT_EQ(kinds(watch.round(NOW, settings)), (std::vector<std::pair<Kind, std::string>>{{Kind::gone, "B2bbbbb"}}));
    set(orbits({rec("A1aaaaa"), rec("B2bbbbb")}));
    EXPECT_TRUE(watch.round(NOW, settings).events.empty());
    // Without apply the user's file is never touched.
    EXPECT_FALSE(fs::exists(orbit_file));
}

// With a site each round plans the night from orbits.all, asked for only if
// changed: a new object comes with its priority and stretch, and an object
// whose visible stretch begins says so.
TEST_F(WatchTest, WithASiteThePlanOfEachRound) {
    // Two objects of the plan's fixture: P10050 rises at Maunakea before 09:00 UTC.
    std::string all = "Object H G Epoch M Peri Node Incl e n a\n", custom;
    std::istringstream in(PLAN_ORBITS);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("P10050 ") && !line.starts_with("P00010 ")) continue;
        all += line + "\n";
        if (custom.find(line.substr(0, 7)) == std::string::npos) custom += line + "\n";
    }
    int variant_requests = 0, variant_bodies = 0;
    test::LoopbackServer variants;
    variants.get("/orbits.all", [&](const httplib::Request& req, httplib::Response& res) {
        ++variant_requests;
        if (req.get_header_value("If-None-Match") == "\"all\"") {
            res.status = 304;
            return;
        }
        ++variant_bodies;
        res.set_header("ETag", "\"all\"");
        res.set_content(all, "text/plain");
    });
    variants.start();
    write_file(dir / "ObsCodes.html", PLAN_OBSCODES);
    WatchOptions o = options();
    o.orbit_path.clear();
    o.initial = true;
    o.variants_url = variants.base_url() + "orbits.all";
    o.report_html = dir / "web" / "page.html";
    o.report_json = dir / "web" / "page.json";
    orbit_envelope::ReportOptions report;
    report.site = orbit_envelope::parse_site("568", dir / "ObsCodes.html");
    report.propagation = orbit_envelope::Propagation::two_body;
    o.envelope = report;
    Watch watch(o);
    set("# orbfeed current orbits\n" + custom);

    WatchRound r = watch.round(parse_utc("2026-12-16T04:00:00Z"), settings);
    ASSERT_EQ(r.events.size(), 2u) << (r.events.empty() ? "" : r.events[0].reason);
    EXPECT_EQ(r.events[1].designation, "P10050");
    EXPECT_TRUE(r.events[1].priority.has_value());
    EXPECT_FALSE(r.events[1].visible_until_utc.empty());
    EXPECT_NE(read_file(o.report_json).find("\"priority\""), std::string::npos);

    r = watch.round(parse_utc("2026-12-16T09:00:00Z"), settings);
    EXPECT_EQ(kinds(r), (std::vector<std::pair<Kind, std::string>>{{Kind::observable, "P10050"}}));
    EXPECT_EQ(variant_requests, 2);
    EXPECT_EQ(variant_bodies, 1);  // the second round planned from the file it had
    EXPECT_NE(read_file(o.report_json).find("2026-12-16T09:00:00"), std::string::npos);
}

TEST(WatchEvents, LinesAndJson) {
    WatchEvent e;
    e.utc = NOW;
    e.designation = "ZTF0Abc";
    e.priority = 72;
    e.visible_from_utc = "2026-12-17T20:00:00+00:00";
    e.visible_until_utc = "2026-12-17T23:40:00+00:00";
    EXPECT_EQ(event_line(e), "2026-12-17 21:05 UTC | neu | ZTF0Abc | Priorität 72 | sichtbar bis 23:40");
    e.kind = Kind::observable;
    e.visible_from_utc = "2026-12-17T22:10:00+00:00";
    EXPECT_EQ(event_line(e), "2026-12-17 21:05 UTC | sichtbar | ZTF0Abc | Priorität 72 | sichtbar 22:10–23:40");
    EXPECT_EQ(event_json(e).dump(), R"({"utc":"2026-12-17T21:05:00+00:00","event":"observable","designation":"ZTF0Abc",)"
                                    R"("priority":72,"visible_from_utc":"2026-12-17T22:10:00+00:00",)"
                                    R"("visible_until_utc":"2026-12-17T23:40:00+00:00","reason":null})");
    WatchEvent failed;
    failed.kind = Kind::failed;
    failed.utc = NOW;
    failed.reason = "Download der aktuellen Bahnen fehlgeschlagen: Internal Server Error";
    EXPECT_EQ(event_line(failed),
              "2026-12-17 21:05 UTC | fehlgeschlagen | Download der aktuellen Bahnen fehlgeschlagen: Internal Server Error");
    WatchEvent changed;
    changed.kind = Kind::changed;
    changed.utc = NOW;
    changed.designation = "A1";
    EXPECT_EQ(event_line(changed), "2026-12-17 21:05 UTC | geändert | A1");
}

}  // namespace
}  // namespace larkspan
