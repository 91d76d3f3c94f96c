#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/report/plan_page.hpp"
#include "orbit_envelope/report/pictures.hpp"
#include "orbit_envelope/report/report.hpp"
#include "orbit_envelope/bare_report.hpp"
#include "platform/clock.hpp"
#include "text/json_text.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {



constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
#include "plan_fixture.inc"

constexpr double DEG = 3.14159265358979323846 / 180;
constexpr double ARCSEC = 1.0 / 3600;

double angle_apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Degrees between two places on the sky.
double separation(double ra1, double dec1, double ra2, double dec2) {
    const double c = std::sin(dec1 * DEG) * std::sin(dec2 * DEG) +
                     std::cos(dec1 * DEG) * std::cos(dec2 * DEG) * std::cos((ra1 - ra2) * DEG);
    const double s = std::hypot(std::cos(dec2 * DEG) * std::sin((ra1 - ra2) * DEG),
                                std::cos(dec1 * DEG) * std::sin(dec2 * DEG) -
                                    std::sin(dec1 * DEG) * std::cos(dec2 * DEG) * std::cos((ra1 - ra2) * DEG));
    return std::atan2(s, c) / DEG;
}

void expect_value(double got, double want, double tolerance, const char* what) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << " " << got;
    } else {
        EXPECT_NEAR(got, want, tolerance) << what;
    }
}

struct SitePlan {
    Plan plan;
    std::map<std::string, const PlanRow*> by_name;
};

// Every figure of the plan against an independent computation of the same
// definitions (scipy DOP853 with ERFA's bodies, ERFA's own CIRS-to-observed
// routine for the horizon; tools/envelope-fixtures/make_plan_fixtures.py):
// objects 0.01 to 0.8 AU away, spread a few arcminutes to degrees, from a
// site at night, at dusk, at dawn, by day and from the geocentre.
TEST(Plan, AgreesWithAnIndependentComputation) {
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, PLAN_OBSCODES);
    const auto samples = parse_samples(PLAN_ORBITS);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    const PlanSettings settings;  // the defaults the fixture uses
    std::map<std::string, SitePlan> plans;
    for (const PlanSkyExpected& e : PLAN_SKY) {
        SCOPED_TRACE(e.site);
        MotionCollector motions(when, 60.0, parse_site(e.site, list));
        for (const auto& s : samples) motions.add(s);
        SitePlan& p = plans[e.site];
        p.plan = motions.plan(motions.site_rows(), settings);
        for (const PlanRow& r : p.plan.rows) p.by_name[r.designation] = &r;
        expect_value(p.plan.sky.sun_altitude_deg, e.sun_altitude_deg, 0.02, "Sun");
        expect_value(p.plan.sky.moon_altitude_deg, e.moon_altitude_deg, 0.02, "Moon");
        EXPECT_NEAR(p.plan.sky.moon_illumination, e.moon_illumination, 0.005);
    }
    double worst_place = 0, worst_spread = 0, worst_horizon = 0, worst_v = 0;
    int stretches = 0;
    for (const PlanExpected& e : PLAN_EXPECTED) {
        SCOPED_TRACE(std::string(e.site) + " " + e.designation);
        const PlanRow& row = *plans.at(e.site).by_name.at(e.designation);
        const double apart = separation(row.ra_deg, row.dec_deg, e.ra_deg, e.dec_deg);
        EXPECT_LE(apart, ARCSEC);
        EXPECT_NEAR(row.spread_p95_arcmin, e.spread_p95_arcmin, 1.0 / 60);
        EXPECT_NEAR(row.spread_max_arcmin, e.spread_max_arcmin, 1.0 / 60);
        worst_place = std::max(worst_place, apart * 3600);
        worst_spread = std::max({worst_spread, std::fabs(row.spread_p95_arcmin - e.spread_p95_arcmin) * 60,
                                 std::fabs(row.spread_max_arcmin - e.spread_max_arcmin) * 60});
        expect_value(row.altitude_deg, e.altitude_deg, 0.02, "altitude");
        if (std::isnan(e.azimuth_deg)) {
            EXPECT_TRUE(std::isnan(row.azimuth_deg));
        } else {
            EXPECT_LE(angle_apart(row.azimuth_deg, e.azimuth_deg), 0.02);
            worst_horizon = std::max({worst_horizon, std::fabs(row.altitude_deg - e.altitude_deg),
                                      angle_apart(row.azimuth_deg, e.azimuth_deg)});
        }
        EXPECT_NEAR(row.moon_separation_deg, e.moon_separation_deg, 0.02);
        expect_value(row.v_mag, e.v_mag, 0.01, "V");
        if (!std::isnan(e.v_mag)) worst_v = std::max(worst_v, std::fabs(row.v_mag - e.v_mag));
        if (e.observable < 0) {
            EXPECT_FALSE(row.observable.has_value());
        } else {
            ASSERT_TRUE(row.observable.has_value());
            EXPECT_EQ(*row.observable, e.observable == 1);
        }
        // The stretch within one 5-minute step.
        EXPECT_EQ(row.visible_from_utc.empty(), e.visible_from < 0);
        EXPECT_EQ(row.visible_until_utc.empty(), e.visible_until < 0);
        if (e.visible_from >= 0 && !row.visible_from_utc.empty()) {
            ++stretches;
            const double step = 5.0 / 1440;
            EXPECT_NEAR(iso_to_jd(row.visible_from_utc), when + e.visible_from * step, step * 1.001);
            EXPECT_NEAR(iso_to_jd(row.visible_until_utc), when + e.visible_until * step, step * 1.001);
        }
        EXPECT_EQ(row.grid_rate_step, e.grid_rate_step);
        EXPECT_NEAR(row.grid_pa_step, e.grid_pa_step, 1e-3 * e.grid_pa_step);
        ASSERT_TRUE(row.grid_trials.has_value());
        ASSERT_TRUE(row.pointings.has_value());
        if (!e.trials_near_a_step) {
            EXPECT_EQ(*row.grid_trials, e.grid_trials);
        }
        if (!e.pointings_near_a_step) {
            EXPECT_EQ(*row.pointings, e.pointings);
        }
    }
    EXPECT_GT(stretches, 20);  // the walk is exercised, not only its absence
    std::printf("largest differences: place %.2g arcsec, spread %.2g arcsec, horizon %.2g deg, V %.2g mag\n",
                worst_place, worst_spread, worst_horizon, worst_v);
}

// The page gains the plan's table with its line on the Sun, the Moon and
// the optics, and a sky picture beside each motion picture; the document's
// site rows gain the plan's members, the site member "sky" and "plan".
TEST(Plan, PageAndDocument) {
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, PLAN_OBSCODES);
    const auto samples = parse_samples(PLAN_ORBITS);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    for (const char* where : {"568", "500"}) {
        SCOPED_TRACE(where);
        MotionCollector motions(when, 60.0, parse_site(where, list));
        for (const auto& s : samples) motions.add(s);
        EnvelopeReport site = bare_report(when, samples.size());
        site.site = parse_site(where, list);
        site.plan_settings.field_width_arcmin = 12.5;
        EnvelopeResult result = motions.result({site.plan_settings, samples.size()});
        site.sky = result.sky;
        site.objects = std::move(result.objects);
        const auto rows = motions.rows();
        const std::string page = report_html(site);
        const auto plan_at = page.find("    <h2>Beobachtungsplan</h2>\n    <section class=\"card\"><strong>Sonne:</strong> ");
        ASSERT_NE(plan_at, std::string::npos);
        EXPECT_LT(page.find("<th>5–95 %"), plan_at);
        EXPECT_LT(plan_at, page.find("<h2>Bewegung und Himmel je Objekt</h2>"));
        EXPECT_NE(page.find(" &nbsp; <strong>Optik:</strong> FWHM 3″, Stapel 30 min, Feld 12.5′ × 20′ &nbsp; "
                            "<strong>Grenzen:</strong> Höhe ≥ 20°, Sonne ≤ -12°, V ≤ 20.5 mag</section>\n", plan_at),
                  std::string::npos);
        std::size_t svgs = 0;
        for (auto at = page.find("<svg "); at != std::string::npos; at = page.find("<svg ", at + 1)) ++svgs;
        // With a horizon, the chart of the whole sky above the table.
        const bool horizon = std::string(where) == "568";
        EXPECT_EQ(svgs, 2 * rows.size() + (horizon ? 1 : 0));
        EXPECT_EQ(page.find("aria-label=\"Himmel über dem Standort\"") < page.find("<table>", plan_at), horizon);
        EXPECT_EQ(page.find("<p>Die Priorität (0–100) verbindet drei Teile") != std::string::npos, horizon);
        EXPECT_NE(page.find("aria-label=\"Himmel um P00010\""), std::string::npos);
        EXPECT_EQ(page.find("nan"), std::string::npos);
        // The highest priority first; then observable objects, then by V, objects without V last.
        std::vector<const PlanRow*> shown;
        for (std::size_t at = page.find("<tr><td>", plan_at); at != std::string::npos && at < page.find("</table>", plan_at);
             at = page.find("<tr><td>", at + 1)) {
            const std::string name = page.substr(at + 8, page.find("</td>", at) - at - 8);
            for (const ObjectEnvelope& o : site.objects)
                if (o.plan->designation == name) shown.push_back(&*o.plan);
        }
        ASSERT_EQ(shown.size(), rows.size());
        for (std::size_t i = 1; i < shown.size(); ++i) {
            const int pa = shown[i - 1]->priority.value_or(-1), pb = shown[i]->priority.value_or(-1);
            EXPECT_GE(pa, pb);
            if (pa != pb) continue;
            const bool a = shown[i - 1]->observable.value_or(false), b = shown[i]->observable.value_or(false);
            EXPECT_GE(a, b);
            if (a == b && std::isfinite(shown[i]->v_mag)) {
                EXPECT_LE(shown[i - 1]->v_mag, shown[i]->v_mag);
            }
        }
        EXPECT_TRUE(std::isnan(shown.back()->v_mag));  // P30800 has no H

        const text::Json topo = text::Json::parse(report_json(site, platform::Instant{}))
                                    .back();
        std::vector<std::string> keys;
        for (const auto& [k, v] : topo.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"site", "earth", "propagation", "sky", "plan", "rows"}));
        EXPECT_EQ(topo.at("plan").dump(), R"({"fwhm_arcsec":3.0,"stack_minutes":30.0,"field_arcmin":[12.5,20.0],)"
                                          R"("min_altitude_deg":20.0,"sun_limit_deg":-12.0,"limiting_magnitude":20.5})");
        keys.clear();
        for (const auto& [k, v] : topo.at("rows").at(0).items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "designation", "variants", "rate_min", "rate_max", "rate_median", "rate_p05", "rate_p95",
                            "pa_start", "pa_end", "pa_width", "ra_deg", "dec_deg", "spread_p95_arcmin",
                            "spread_max_arcmin", "altitude_deg", "azimuth_deg", "moon_separation_deg", "v_mag",
                            "observable", "visible_from_utc", "visible_until_utc", "grid_rate_step", "grid_pa_step",
                            "grid_trials", "pointings", "neo_share", "distance_au", "close_share",
                            "last_observed_utc", "days_unseen", "spread_p95_tomorrow_arcmin", "pointings_tomorrow",
                            "hours_left", "detectable", "priority", "priority_parts"}));
        const auto& first = topo.at("rows").at(0);
        EXPECT_EQ(first.at("ra_deg").get<double>(), site.objects[0].plan->ra_deg);
        EXPECT_TRUE(first.at("grid_trials").is_number_integer());
        EXPECT_TRUE(topo.at("rows").at(3).at("v_mag").is_null());
        if (where[0] == '5' && where[1] == '0') {
            EXPECT_TRUE(topo.at("sky").at("sun_altitude_deg").is_null());
            EXPECT_TRUE(topo.at("sky").at("moon_altitude_deg").is_null());
            EXPECT_TRUE(topo.at("sky").at("moon_illumination").is_number());
            for (const char* key : {"altitude_deg", "azimuth_deg", "observable", "visible_from_utc", "visible_until_utc",
                                    "hours_left", "priority", "priority_parts"})
                EXPECT_TRUE(first.at(key).is_null()) << key;
            EXPECT_TRUE(first.at("moon_separation_deg").is_number());
        } else {
            // P10050 stands high at Maunakea's night from the instant on.
            const auto& high = topo.at("rows").at(1);
            EXPECT_EQ(high.at("observable"), true);
            EXPECT_EQ(high.at("visible_from_utc"), "2026-12-16T09:00:00+00:00");
            EXPECT_TRUE(high.at("visible_until_utc").get<std::string>().starts_with("2026-12-16T11:"));
            EXPECT_GE(high.at("priority").get<int>(), 1);
            EXPECT_GT(high.at("hours_left").get<double>(), 2);
            for (const char* part : {"neo", "urgency", "feasibility"}) {
                const double value = high.at("priority_parts").at(part).get<double>();
                EXPECT_TRUE(value >= 0 && value <= 1) << part;
            }
        }
    }
}

// The page's cells: the stretch names its days, values without a figure are dashes.
TEST(Plan, PageCells) {
    PlanRow r;
    r.designation = "X<1";
    r.ra_deg = 359.99999;
    r.dec_deg = -0.5;
    r.visible_from_utc = "2026-12-16T23:50:00+00:00";
    r.visible_until_utc = "2026-12-17T01:05:00+00:00";
    r.grid_trials = 12345;
    EXPECT_EQ(html_row(r), "<tr><td>X&lt;1</td><td>–</td><td>00:00:00.0 -00:30:00</td><td>–</td><td>–</td><td>–</td>"
                           "<td>–</td><td>–</td><td>12-16 23:50 – 12-17 01:05</td><td>–</td><td>12,345</td>"
                           "<td>–</td></tr>");
    r.visible_until_utc = "2026-12-16T23:55:00+00:00";
    r.observable = true;
    EXPECT_NE(html_row(r).find("<td>ja</td><td>12-16 23:50 – 23:55</td>"), std::string::npos);
    r.priority = 7;
    EXPECT_TRUE(html_row(r).starts_with("<tr><td>X&lt;1</td><td>7</td>"));
}

TEST(Plan, MagnitudeInTheHGSystem) {
    // At opposition both phase functions are 1: V = H + 5 log10(r delta).
    EXPECT_NEAR(hg_magnitude(20.0, 0.15, 2.0, 1.0, 0.0), 20.0 + 5 * std::log10(2.0), 1e-12);
    // 30 degrees of phase with G = 0.15: Phi1 = exp(-3.33 tan(15 deg)^0.63), Phi2 = exp(-1.87 tan(15 deg)^1.22).
    const double t = std::tan(15 * DEG);
    const double expected = 18.0 - 2.5 * std::log10(0.85 * std::exp(-3.33 * std::pow(t, 0.63)) +
                                                    0.15 * std::exp(-1.87 * std::pow(t, 1.22)));
    EXPECT_NEAR(hg_magnitude(18.0, 0.15, 1.0, 1.0, 30 * DEG), expected, 1e-12);
    EXPECT_GT(hg_magnitude(18.0, 0.15, 1.0, 1.0, 30 * DEG), 18.0);
}

// The grid and the fields from one object's rows, with the values at their
// edges: a width that is a whole number of steps asks for no extra step, a
// motion of 0 for the whole circle.
TEST(Plan, GridAndPointingsCountWholeSteps) {
    Site geocentre;
    geocentre.code = "500";
    const ObserverInstant at = observer_at(geocentre, iso_to_jd("2026-12-16T09:00:00Z"));
    PlanSettings settings;  // 0.1 "/min per step
    const PlanMaker maker(geocentre, at, settings);
    EXPECT_FALSE(maker.has_horizon());
    EXPECT_TRUE(maker.walk().empty());
    const auto row_for = [&](double p05, double p95, double width, std::vector<Vec3> places) {
        SiteRow site;
        site.designation = "X";
        site.variants = 3;
        site.rate_p05 = p05;
        site.rate_p95 = p95;
        site.pa_width = width;
        PlanVariants v;
        v.places = std::move(places);
        v.h.assign(v.places.size(), 20.0f);
        v.g.assign(v.places.size(), NAN);
        return maker.row(site, v, [](std::size_t) -> std::vector<Vec3> { ADD_FAILURE(); return {}; });
    };
    // Three variants along RA at 0h, 0 Dec, 10 and 50 arcmin apart, 0.1 AU away.
    const double a = 10.0 / 60 * DEG, b = 50.0 / 60 * DEG;
    const std::vector<Vec3> line{{0.1, 0, 0}, {0.1 * std::cos(a), 0.1 * std::sin(a), 0},
                                 {0.1 * std::cos(b), 0.1 * std::sin(b), 0}};
    struct Case {
        double p05, p95, width;
        double pa_step;
        long long trials;
    } cases[] = {
        {1.0, 1.3, 0.0, 0.1 / 1.3 / DEG, (3 + 1) * (0 + 1)},   // 0.3 / 0.1 is 2.9999999999999996
        {1.0, 2.0, 5.0, 0.05 / DEG, (10 + 1) * (2 + 1)},        // 5 / 2.8648 degrees
        {0.0, 0.0, 0.0, 360.0, 1},                               // no motion: one trial
        {0.0, 1e-4, 0.0, 360.0, (1 + 1) * (0 + 1)},              // a step wider than the circle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p95);
        const PlanRow row = row_for(c.p05, c.p95, c.width, line);
        EXPECT_DOUBLE_EQ(row.grid_pa_step, c.pa_step);
        EXPECT_EQ(row.grid_trials, c.trials);
    }
    const PlanRow row = row_for(1.0, 2.0, 5.0, line);
    EXPECT_FALSE(row.observable.has_value());
    EXPECT_TRUE(std::isnan(row.altitude_deg));
    EXPECT_TRUE(row.visible_from_utc.empty());
    EXPECT_TRUE(std::isfinite(row.v_mag));  // G not a number: 0.15
    EXPECT_NEAR(row.dec_deg, 0, 1e-9);
    // The centre is the normalised mean: the 95 % circle leaves out the
    // farthest variant, so the box is the two nearer ones, 10' wide: one field.
    EXPECT_EQ(row.pointings, 1);
    // A 10' wide field needs more columns, never fewer than one row.
    settings.field_width_arcmin = 4;
    const PlanMaker narrow(geocentre, at, settings);
    SiteRow site;
    site.designation = "X";
    site.variants = 0;  // no variant moves by a finite amount from the site
    PlanVariants v{line, {20, 20, 20}, {0.15f, 0.15f, 0.15f}, {}};
    const PlanRow narrow_row = narrow.row(site, v, [](std::size_t) { return std::vector<Vec3>{}; });
    EXPECT_EQ(narrow_row.picture.rows, 1);
    EXPECT_EQ(narrow_row.pointings, narrow_row.picture.columns);
    EXPECT_GE(narrow_row.picture.columns, 3);
    EXPECT_FALSE(narrow_row.grid_trials.has_value());  // no motion known: no grid
}

// A variant's place from the geocentre, 0.1 AU away.
Vec3 place_at(double ra_deg, double dec_deg) {
    return {0.1 * std::cos(dec_deg * DEG) * std::cos(ra_deg * DEG), 0.1 * std::cos(dec_deg * DEG) * std::sin(ra_deg * DEG),
            0.1 * std::sin(dec_deg * DEG)};
}

// One row from the geocentre for a rate band, a PA width and places.
PlanRow geocentre_row(const PlanSettings& settings, double p05, double p95, double pa_width, std::vector<Vec3> places) {
    Site geocentre;
    geocentre.code = "500";
    const PlanMaker maker(geocentre, observer_at(geocentre, iso_to_jd("2026-12-16T09:00:00Z")), settings);
    SiteRow site;
    site.designation = "X";
    site.variants = static_cast<std::int64_t>(places.size());
    site.rate_p05 = p05;
    site.rate_p95 = p95;
    site.pa_width = pa_width;
    PlanVariants v;
    v.places = std::move(places);
    v.h.assign(v.places.size(), 20.0f);
    v.g.assign(v.places.size(), 0.15f);
    return maker.row(site, v, [](std::size_t) { return std::vector<Vec3>{}; });
}

SiteRow site_row_of(const PlanRow& plan) {
    SiteRow site;
    site.designation = plan.designation;
    site.variants = 3;
    return site;
}

// A count beyond 10^9 is no number but "too many", in every place it is
// shown; one at the limit is still a number.
TEST(Plan, CountsBeyondTheLimitAreTooMany) {
    PlanSettings one_per_step;  // 1 "/min per step
    one_per_step.fwhm_arcsec = 30;
    one_per_step.stack_minutes = 30;
    const std::vector<Vec3> close_by{place_at(0, 0), place_at(0.1, 0), place_at(0, 0.1)};
    const struct {
        double p05, p95;
        std::optional<std::int64_t> trials;
    } bands[] = {
        {0, 999'999'999, 1'000'000'000},  // 999,999,999 steps and the start: the limit itself
        {0, 1e9, std::nullopt},
        {0, 1e300, std::nullopt},  // beyond any integer
        {1, 3, 3},
    };
    for (const auto& b : bands) {
        SCOPED_TRACE(b.p95);
        const PlanRow row = geocentre_row(one_per_step, b.p05, b.p95, 0, close_by);
        EXPECT_EQ(row.grid_trials, b.trials);
        EXPECT_EQ(row.grid_trials_note, b.trials ? CountNote::none : CountNote::too_many);
    }

    // Variants 35 degrees around the centre under 0.1' x 0.1' fields:
    // about 48,000 fields across and as many up.
    PlanSettings tiny_field;
    tiny_field.field_width_arcmin = 0.1;
    tiny_field.field_height_arcmin = 0.1;
    PlanRow row = geocentre_row(tiny_field, 1, 2, 5,
                                {place_at(0, 0), place_at(35, 0), place_at(-35, 0), place_at(0, 35), place_at(0, -35)});
    EXPECT_FALSE(row.pointings.has_value());
    EXPECT_EQ(row.pointings_note, CountNote::too_many);
    EXPECT_GT(row.picture.columns, 40'000);
    EXPECT_TRUE(row.grid_trials.has_value());
    row.grid_trials.reset();
    row.grid_trials_note = CountNote::too_many;

    const std::string cells = html_row(row);
    EXPECT_NE(cells.find("<td>&gt; 1.000.000.000</td><td>&gt; 1.000.000.000</td></tr>"), std::string::npos) << cells;
    const text::Json json = json_row(site_row_of(row), row);
    EXPECT_TRUE(json.at("grid_trials").is_null());
    EXPECT_EQ(json.at("grid_trials_note"), "too_many");
    EXPECT_TRUE(json.at("pointings").is_null());
    EXPECT_EQ(json.at("pointings_note"), "too_many");
    const std::string svg = sky_svg(row, tiny_field);
    EXPECT_NE(svg.find(", &gt; 1.000.000.000 Felder</text>"), std::string::npos) << svg.substr(svg.size() - 120);
    EXPECT_EQ(svg.find("fill-opacity"), std::string::npos);
    EXPECT_TRUE(sky_geometry(row.picture, tiny_field, 100).fields.empty());
}

// Clouds spread over more than a hemisphere's worth of sky: the tangent
// plane cannot hold them, so there are no fields, and every place says so.
// A far variant beyond the 95 % spread leaves the rest tiled.
TEST(Plan, CloudsTooWideToTile) {
    const PlanSettings settings;
    const struct {
        const char* what;
        std::vector<Vec3> places;
    } wide[] = {
        {"two, 176 degrees apart", {place_at(0, 0), place_at(176, 0)}},
        {"three over 130 degrees", {place_at(0, 0), place_at(60, 0), place_at(130, 0)}},
        {"four over 150 degrees", {place_at(0, 0), place_at(50, 10), place_at(100, -10), place_at(150, 0)}},
        {"four around the pole", {place_at(0, 20), place_at(90, 20), place_at(180, 20), place_at(270, 30)}},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(c.what);
        const PlanRow row = geocentre_row(settings, 1, 2, 5, c.places);
        EXPECT_FALSE(row.pointings.has_value());
        EXPECT_EQ(row.pointings_note, CountNote::too_wide);
        EXPECT_GT(row.spread_p95_arcmin, 60 * 60);
        EXPECT_TRUE(row.grid_trials.has_value());  // the grid does not depend on the spread
        EXPECT_EQ(row.picture.columns * row.picture.rows, 0);
        EXPECT_EQ(row.picture.east.size(), c.places.size());

        EXPECT_TRUE(html_row(row).ends_with("<td>zu weit verteilt</td></tr>")) << html_row(row);
        const text::Json json = json_row(site_row_of(row), row);
        EXPECT_TRUE(json.at("pointings").is_null());
        EXPECT_EQ(json.at("pointings_note"), "too_wide");
        EXPECT_FALSE(json.contains("grid_trials_note"));
        const std::string svg = sky_svg(row, settings);
        EXPECT_TRUE(svg.ends_with("′, zu weit verteilt</text></svg>")) << svg.substr(svg.size() - 120);
        EXPECT_EQ(svg.find("fill-opacity"), std::string::npos);
        EXPECT_TRUE(sky_geometry(row.picture, settings, 100).fields.empty());
    }
    // 100 degrees from the others, the third variant lies beyond the 95 %
    // spread; the two within it are a few arcminutes apart and tiled.
    const PlanRow row = geocentre_row(settings, 1, 2, 5, {place_at(0, 0), place_at(1, 0), place_at(100, 0)});
    EXPECT_GT(row.spread_max_arcmin, 60 * 60);
    EXPECT_EQ(row.pointings_note, CountNote::none);
    ASSERT_TRUE(row.pointings.has_value());
    EXPECT_EQ(*row.pointings, row.picture.columns * row.picture.rows);
    EXPECT_GE(*row.pointings, 2);
    EXPECT_FALSE(json_row(site_row_of(row), row).contains("pointings_note"));
}

// Each value within its range, the ends included; anything else refused.
TEST(Plan, SettingsAreChecked) {
    EXPECT_NO_THROW(check_plan_settings({}));
    EXPECT_NO_THROW(check_plan_settings({0.1, 0.5, 0.1, 0.1, -90, -90}));
    EXPECT_NO_THROW(check_plan_settings({60, 600, 600, 600, 90, 90}));
    const PlanSettings bad[] = {
        {0.0999, 30, 30, 20, 20, -12}, {60.001, 30, 30, 20, 20, -12}, {1e-9, 30, 30, 20, 20, -12},
        {1e300, 30, 30, 20, 20, -12},  {NAN, 30, 30, 20, 20, -12},    {3, 0.4999, 30, 20, 20, -12},
        {3, 600.01, 30, 20, 20, -12},  {3, INFINITY, 30, 20, 20, -12}, {3, 30, 0.0999, 20, 20, -12},
        {3, 30, 30, 600.01, 20, -12},  {3, 30, 1e-9, 1e-9, 20, -12},  {3, 30, 30, -2, 20, -12},
        {3, 30, 30, 20, 90.5, -12},    {3, 30, 30, 20, 20, -91},      {3, 30, 30, 20, 20, NAN},
    };
    for (const PlanSettings& s : bad) {
        EXPECT_THROW(check_plan_settings(s), Error)
            << s.fwhm_arcsec << " " << s.stack_minutes << " " << s.field_width_arcmin << "," << s.field_height_arcmin;
    }
}

}  // namespace
}  // namespace larkspan::orbit_envelope
