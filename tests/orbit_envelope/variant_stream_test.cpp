#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/envelope/variant_stream.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>
#include <chrono>
#include <atomic>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "support/loopback_server.hpp"
#include "support/raw_server.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"
#include "text/json_text.hpp"

namespace larkspan::orbit_envelope {
namespace {

// About 4 MB of variant lines, so the file comes in several blocks: objects
// of 1 to 700 variants (runs of one object are cut every 256), some with a
// second epoch, some lines unusable, CR LF line ends. Every seventh object's
// lines come in two stretches, the second after the next object's or, for
// the first of them, at the very end of the file.
std::string variant_file() {
    std::string text = "Object H G Epoch M Peri Node Incl e n a\r\n";
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    const auto next = [&] {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        return static_cast<double>(x % 1000000) / 1e6;
    };
    char line[256];
    std::string held, at_end;
    for (int object = 0; text.size() < 4'000'000; ++object) {
        const int variants = 1 + static_cast<int>(next() * 700);
        const double m = 360 * next(), w = 360 * next(), node = 360 * next(), incl = 40 * next();
        const double e = 0.1 + 0.6 * next(), a = 0.9 + 2 * next();
        for (int v = 0; v < variants; ++v) {
            const char* epoch = (object % 5 == 0 && v > variants / 2) ? "K25CE" : "K25CD";
            const double ev = v % 97 == 50 ? 1.0 : e + 0.01 * next();
            std::snprintf(line, sizeof line, "Q%05d 24.3 0.15 %s %.5f %.5f %.5f %.5f %.7f 0 %.7f E NEOCPV%04d\r\n",
                          object, epoch, m + next(), w + next(), node + next(), incl + next(), ev,
                          a + 0.05 * next(), v);
            const bool later = object % 7 == 3 && v % 2 == 1;
            (later ? (object == 3 ? at_end : held) : text) += line;
        }
        if (object % 7 == 4) text += std::exchange(held, {});
    }
    return text + at_end;
}

void expect_same(MotionCollector& streamed, MotionCollector& direct) {
    ASSERT_EQ(streamed.size(), direct.size());
    ASSERT_EQ(streamed.objects(), direct.objects());
    EXPECT_EQ(streamed.rows(), direct.rows());
    const auto site_rows = direct.site_rows();
    EXPECT_EQ(streamed.site_rows(), site_rows);
    // The plan reads every variant's place, magnitude and orbit.
    const Plan a = streamed.plan(site_rows, {}), b = direct.plan(site_rows, {});
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        ASSERT_EQ(text::json_text(json_row(site_rows[i], a.rows[i])), text::json_text(json_row(site_rows[i], b.rows[i])));
        ASSERT_EQ(a.rows[i].picture.east, b.rows[i].picture.east);
        ASSERT_EQ(a.rows[i].picture.north, b.rows[i].picture.north);
    }
}

TEST(CollectVariants, ReadingWhileItArrivesGivesTheSameBitsAsTheWholeText) {
    const std::string text = variant_file();
    test::LoopbackServer server;
    server.serve("/orbits.all", text);
    server.start();
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, "<pre>\nCode  Long.   cos      sin    Name\n"
                           "568 204.5278 0.94171 +0.33725 Mauna Kea\n</pre>\n");
    const double when = iso_to_jd("2025-12-16T00:00:00Z");

    struct Case {
        const char* name;
        std::optional<Site> site;
        Propagation propagation;
    };
    const Case cases[] = {{"geocentric", std::nullopt, Propagation::n_body},
                          {"two-body", parse_site("568", list), Propagation::two_body},
                          {"n-body", parse_site("568", list), Propagation::n_body}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionCollector direct(when, 60.0, c.site, c.propagation);
        const LineTally expected = for_each_sample_tallied(decode_text(text), [&](SampleOrbit&& s) { direct.add(s); });

        MotionCollector streamed(when, 60.0, c.site, c.propagation);
        std::size_t calls = 0;
        const LineTally tally = collect_variants(server.base_url() + "orbits.all", {}, streamed,
                                                 [&](std::size_t objects, std::size_t samples) {
                                                     ++calls;
                                                     ASSERT_EQ(samples, calls);
                                                     ASSERT_LE(objects, samples);
                                                 });
        EXPECT_EQ(tally.lines, expected.lines);
        EXPECT_EQ(tally.parabolic, expected.parabolic);
        EXPECT_GT(expected.parabolic, 0u);
        EXPECT_EQ(calls, direct.size());
        expect_same(streamed, direct);
    }
}

TEST(CollectVariants, AStopOrAFailedDownloadEndsEverything) {
    const std::string text = variant_file();
    test::LoopbackServer server;
    server.serve("/orbits.all", text);
    server.start();
    const double when = iso_to_jd("2025-12-16T00:00:00Z");

    // A limit reached on the way stops the download and every thread.
    struct Limit {};
    MotionCollector motions(when, 60.0);
    EXPECT_THROW(collect_variants(server.base_url() + "orbits.all", {}, motions,
                                  [](std::size_t, std::size_t samples) {
                                      if (samples == 10000) throw Limit{};
                                  }),
                 Limit);

    MotionCollector missing(when, 60.0);
    try {
        collect_variants(server.base_url() + "nothing.all", {}, missing, {});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Download der Variantenbahnen fehlgeschlagen: Not Found");
    }
    EXPECT_EQ(missing.size(), 0u);
}

// A limit met by the lines already here ends the run while the server is
// silent: the lines are read without waiting for more.
TEST(CollectVariants, ALimitEndsTheRunWhileTheServerIsSilent) {
#ifdef _WIN32
    // WinHTTP hands a body without a length over only when its buffer fills
    // or the connection ends; reading what is available first is still to do.
    GTEST_SKIP() << "WinHTTP holds the first piece back";
#endif
    std::string head;
    for (int k = 0; k < 100; ++k) head += "Q" + std::to_string(10000 + k) + " 24.3 0.15 K25CD 1 2 3 4 0.1 0 1.5\n";
    // The server stays silent for 200 polls of 50 ms, then sends the rest;
    // its length is not announced, so nothing tells the client more is due.
    std::atomic<int> polls{0};
    std::atomic<bool> rest_due{false};
    test::RawServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + head, head, [&] {
        if (++polls > 200) rest_due = true;
        return rest_due.load();
    });
    struct Limit {};
    bool while_silent = false;
    MotionCollector motions(iso_to_jd("2025-12-16T00:00:00Z"), 60.0);
    EXPECT_THROW(collect_variants(server.base_url() + "orbits.all", {}, motions,
                                  [&](std::size_t objects, std::size_t) {
                                      if (objects < 50) return;
                                      while_silent = !rest_due;
                                      throw Limit{};
                                  }),
                 Limit);
    EXPECT_TRUE(while_silent);
}

// Runs taken out while samples still come and moved elsewhere land where the
// whole collection would have put them.
TEST(CollectVariants, PartsAndRunsMovedApartAddUp) {
    const std::string text = variant_file().substr(0, 400'000);
    const auto samples = parse_samples(text);
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, "<pre>\nCode  Long.   cos      sin    Name\n"
                           "W84 289.1941 0.86560 -0.49980 Cerro Tololo\n</pre>\n");
    const double when = iso_to_jd("2025-12-15T06:00:00Z");
    MotionCollector direct(when, 90.0, parse_site("W84", list));
    for (const auto& s : samples) direct.add(s);

    MotionCollector joined(when, 90.0, parse_site("W84", list));
    std::size_t at = 0, size = 1;
    while (at < samples.size()) {
        MotionCollector part = joined.part();
        for (std::size_t k = at; k < std::min(samples.size(), at + size); ++k) part.add(samples[k]);
        at += size;
        size = size * 3 % 1000 + 1;
        joined.absorb(std::move(part));
        for (auto& run : joined.take_runs()) {
            ASSERT_LE(run.orbits.size(), MotionCollector::RUN_LENGTH);
            joined.move(run);
            joined.put_moved(std::move(run));
        }
    }
    expect_same(joined, direct);
}

}  // namespace
}  // namespace larkspan::orbit_envelope
