// Times the envelope from orbits.all text to both report files, step by step:
// parse, propagate, rows, write. Run under /usr/bin/time -v for peak memory.
//
//   envelope_bench [--split] [--site SITE [--two-body] [--no-plan]] ORBITS_ALL [OUT_FOLDER] [TIME] [CADENCE]
//
// By default the text goes through the streaming path of generate_report;
// --split times parse, propagate and rows one after the other instead.
// --site adds the envelope from that site (MPC code or LON,LAT,ALT) with its
// table and pictures, as generate_report does with a site; --two-body moves
// the variants on their Kepler ellipses instead of under the planets. With a
// site the observing plan is a step of its own ("plan") and enters the
// files, as in generate_report; --no-plan leaves it out, to see what it adds.
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/report/report.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"

namespace env = larkspan::orbit_envelope;
using Clock = std::chrono::steady_clock;

namespace {
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
// CPU time of this process: on a shared machine it says more than the wall
// clock (std::clock is wall time on Windows).
double cpu_ms() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }
}  // namespace

int main(int argc, char** argv) {
    bool split = false;
    bool plan = true;
    env::Propagation propagation = env::Propagation::n_body;
    std::optional<env::Site> site;
    while (argc > 1 && std::string(argv[1]).starts_with("--")) {
        const std::string flag = argv[1];
        if (flag == "--split") {
            split = true;
        } else if (flag == "--no-plan") {
            plan = false;
        } else if (flag == "--two-body") {
            propagation = env::Propagation::two_body;
        } else if (flag == "--site" && argc > 2) {
            site = env::parse_site(argv[2], LARKSPAN_OBSCODES);
            --argc;
            ++argv;
        } else {
            break;
        }
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--split] [--site SITE [--two-body] [--no-plan]] ORBITS_ALL [OUT_FOLDER] [TIME] [CADENCE]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path input = argv[1];
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "envelope_bench";
    const std::string when = argc > 3 ? argv[3] : "2025-12-13T06:00:00Z";
    const double cadence = argc > 4 ? std::atof(argv[4]) : 60.0;

    struct Step {
        const char* name;
        double wall_ms, cpu_ms;
    };
    std::vector<Step> steps;
    auto timed = [&](const char* name, auto&& work) {
        const auto wall = Clock::now();
        const double cpu = cpu_ms();
        work();
        steps.push_back({name, ms_since(wall), cpu_ms() - cpu});
    };

    std::string bytes;
    timed("read", [&] { bytes = larkspan::platform::read_file_bytes(input); });
    const std::size_t file_size = bytes.size();

    const double when_jd = env::iso_to_jd(when);
    std::size_t line_count = 0, sample_count = 0, parabolic_count = 0;
    std::vector<env::EnvelopeRow> rows;
    env::EnvelopeReport report;
    report.when_jd = when_jd;
    report.cadence_seconds = cadence;
    report.source_url = "https://bench.invalid/orbits.all";
    report.site = site;
    report.propagation = propagation;
    // The site's rows and pictures belong to the rows step.
    std::vector<env::SiteRow> seen;
    std::vector<env::MotionPicture> pictures;
    const auto site_rows = [&](env::MotionCollector& motions) {
        if (!site) return;
        seen = motions.site_rows();
        pictures = motions.pictures(rows, seen);
    };
    env::Plan planned;
    const auto site_plan = [&](env::MotionCollector& motions) {
        if (!site || !plan) return;
        timed("plan", [&] { planned = motions.plan(seen, report.plan_settings); });
    };
    if (split) {
        // The steps one after the other, as parse_samples and make_rows do.
        std::vector<env::SampleOrbit> samples;
        timed("parse", [&] {
            const std::string text = env::decode_text(std::move(bytes));
            samples = env::parse_samples(text, line_count);
        });
        env::MotionCollector motions(when_jd, cadence, site, propagation);
        timed("propagate", [&] {
            motions.reserve(samples.size());
            for (const auto& s : samples) motions.add(s);
        });
        sample_count = samples.size();
        timed("rows", [&] {
            rows = motions.rows();
            site_rows(motions);
        });
        site_plan(motions);
    } else {
        // As generate_report does: every sample from its line straight into
        // the motion table, the text let go before the rows.
        env::MotionCollector motions(when_jd, cadence, site, propagation);
        timed("parse+propagate", [&] {
            std::string text = env::decode_text(std::move(bytes));
            motions.reserve(env::sample_capacity_hint(text));
            const auto tally = env::for_each_sample_tallied(text, [&](env::SampleOrbit&& s) { motions.add(s); });
            line_count = tally.lines;
            parabolic_count = tally.parabolic;
        });
        sample_count = motions.size();
        timed("rows", [&] {
            rows = motions.rows();
            site_rows(motions);
        });
        site_plan(motions);
    }
    report.samples = sample_count;
    report.lines = line_count;
    report.parabolic = parabolic_count;
    report.sky = planned.sky;
    report.objects.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        env::ObjectEnvelope& o = report.objects[i];
        o.row = rows[i];
        if (i < seen.size()) o.site = seen[i];
        if (i < planned.rows.size()) o.plan = planned.rows[i];
        if (i < pictures.size()) o.picture = pictures[i];
    }

    timed("write", [&] {
        const auto html = folder / "bewegung_pa_huelle.html";
        larkspan::platform::atomic_write(html, env::report_html(report));
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        larkspan::platform::atomic_write(env::json_path_beside(html), env::report_json(report, now));
    });

    if (site) {
        std::printf("site %s, %s%s\n", env::site_label(*site).c_str(), env::propagation_name(propagation),
                    plan ? ", with the plan" : ", without the plan");
    }
    std::printf("%s: %zu bytes, %zu lines, %zu samples, %zu objects\n", input.string().c_str(), file_size,
                line_count, sample_count, rows.size());
    double wall_total = 0, cpu_total = 0;
    for (const Step& s : steps) {
        std::printf("  %-10s wall %8.1f ms   cpu %8.1f ms\n", s.name, s.wall_ms, s.cpu_ms);
        if (std::string(s.name) != "read") {
            wall_total += s.wall_ms;
            cpu_total += s.cpu_ms;
        }
    }
    std::printf("  %-10s wall %8.1f ms   cpu %8.1f ms\n", "text->files", wall_total, cpu_total);
    return 0;
}
