#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/report/pictures.hpp"
#include "orbit_envelope/report/report.hpp"
#include "orbit_envelope/bare_report.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"
#include "text/json_text.hpp"

namespace larkspan::orbit_envelope {
namespace {


using test::TempDir;

#include "topocentric_fixture.inc"

constexpr double RATE_TOLERANCE = 0.01;  // arcsec/min
constexpr double PA_TOLERANCE = 0.05;    // degrees

double angle_apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

class SiteList : public ::testing::Test {
protected:
    void SetUp() override { test::write_file(list, TOPO_OBSCODES); }
    TempDir dir;
    std::filesystem::path list = dir / "ObsCodes.html";
};

// Two-body rates and angles from the site against an independent pyerfa computation,
// for objects 0.003 to 2 AU away and sites north, south, east and west.
TEST_F(SiteList, AgreesWithAnIndependentErfaComputation) {
    const auto samples = parse_samples(TOPO_ORBITS);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    std::map<std::string, std::map<std::string, SiteRow>> seen;
    for (const TopoExpected& e : TOPO_EXPECTED) {
        if (seen.count(e.site)) continue;
        MotionCollector motions(when, 60.0, parse_site(e.site, list), Propagation::two_body);
        for (const auto& s : samples) motions.add(s);
        for (SiteRow& row : motions.site_rows()) seen[e.site][row.designation] = row;
    }
    double worst_rate = 0, worst_pa = 0;
    for (const TopoExpected& e : TOPO_EXPECTED) {
        SCOPED_TRACE(std::string(e.site) + " " + e.designation);
        const SiteRow& row = seen.at(e.site).at(e.designation);
        ASSERT_EQ(row.variants, 1);
        EXPECT_NEAR(row.rate_min, e.rate, RATE_TOLERANCE);
        EXPECT_LE(angle_apart(row.pa_start, e.pa), PA_TOLERANCE);
        worst_rate = std::max(worst_rate, std::fabs(row.rate_min - e.rate));
        worst_pa = std::max(worst_pa, angle_apart(row.pa_start, e.pa));
    }
    std::printf("largest difference: rate %.2e arcsec/min, PA %.2e deg over %zu cases\n", worst_rate, worst_pa,
                std::size(TOPO_EXPECTED));
}

TEST_F(SiteList, TheGeocentricRowsStayTheSameBits) {
    const auto samples = parse_samples(TOPO_ORBITS);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    MotionCollector motions(when, 60.0, parse_site("-70.7366,-30.2407,2715", list));
    for (const auto& s : samples) motions.add(s);
    EXPECT_EQ(motions.rows(), make_rows(samples, when, 60.0));
}

TEST_F(SiteList, ReadsBothFormsOfASite) {
    const Site maunakea = parse_site(" 568 ", list);
    EXPECT_EQ(maunakea.code, "568");
    EXPECT_EQ(maunakea.name, "Maunakea");
    EXPECT_EQ(maunakea.longitude_deg, 204.5278);
    EXPECT_EQ(maunakea.rho_cos_phi, 0.94171);
    EXPECT_EQ(maunakea.rho_sin_phi, 0.33725);
    EXPECT_EQ(parse_site("g96", list).rho_sin_phi, 0.533611);  // columns run together
    EXPECT_EQ(site_label(parse_site("g96", list)), "G96");

    const Site rubin = parse_site("-70.7366,-30.2407,2715", list);
    EXPECT_FALSE(rubin.code);
    EXPECT_EQ(rubin.longitude_deg, -70.7366);
    EXPECT_EQ(rubin.latitude_deg, -30.2407);
    EXPECT_EQ(rubin.altitude_m, 2715);
    EXPECT_EQ(site_label(rubin), "-70.7366,-30.2407,2715");
    EXPECT_EQ(parse_site("10, 90, 0", list).latitude_deg, 90);

    // The geocentre has no offset; a site on the equator one Earth radius out.
    const SiteVector centre = site_itrs_au(parse_site("500", list));
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.z, 0);
    const SiteVector equator = site_itrs_au(parse_site("90,0,0", list));
    EXPECT_NEAR(equator.y * 149597870.7, 6378.137, 1e-6);
    EXPECT_NEAR(equator.x, 0, 1e-15);
}

TEST_F(SiteList, RefusesWhatIsNoSite) {
    const struct {
        const char* text;
        const char* message_start;
    } cases[] = {
        {"Mars", "Ungültiger Standort: 'Mars'. Erwartet wird ein MPC-Beobachtungsort-Code"},
        {"", "Ungültiger Standort: ''."},
        {"10,20", "Ungültiger Standort: '10,20'."},
        {"10,20,30,40", "Ungültiger Standort: '10,20,30,40'."},
        {"a,b,c", "Ungültiger Standort: 'a,b,c'."},
        {"10,nan,0", "Ungültiger Standort: '10,nan,0'."},
        {"10,90.5,0", "Die geodätische Breite des Standorts muss zwischen -90 und 90 Grad liegen: 90.5."},
        {"10,-91,0", "Die geodätische Breite des Standorts muss zwischen -90 und 90 Grad liegen: -91."},
        {"247", "Der Beobachtungsort 247 (Roving Observer) hat keine festen Koordinaten"},
        {"Z99", "Der Beobachtungsort-Code Z99 steht nicht in der Liste der Beobachtungsorte"},
        {"+-5,0,0", "Ungültiger Standort: '+-5,0,0'."},
        {"10,20,--5", "Ungültiger Standort: '10,20,--5'."},
        // Lines of the list that are no place on the Earth.
        {"X01", "Der Beobachtungsort X01 (Far) ist kein Ort auf der Erde: Länge 999.5° liegt nicht zwischen 0 und "
                "360°."},
        {"X02", "Der Beobachtungsort X02 (Deep) ist kein Ort auf der Erde: ρ cos φ′ = 9999999 liegt nicht "
                "zwischen 0 und 1.01 Erdradien."},
        {"X03", "Der Beobachtungsort X03 (Inside out) ist kein Ort auf der Erde: ρ cos φ′ = -0.5 liegt nicht"},
        {"X04", "Der Beobachtungsort X04 (High) ist kein Ort auf der Erde: ρ sin φ′ = -1.5 liegt nicht zwischen "
                "-1.01 und 1.01 Erdradien."},
        {"X05", "Der Beobachtungsort X05 (Not a number) steht in einer unlesbaren Zeile der Liste der "
                "Beobachtungsorte: 'X05 204.5278     nan +0.33725 Not a number'."},
        {"X06", "Der Beobachtungsort X06 (Half) steht in einer unlesbaren Zeile"},
        {"X07", "Der Beobachtungsort X07 (Endless) steht in einer unlesbaren Zeile"},
    };
    test::write_file(list, std::string(TOPO_OBSCODES) + "247                           Roving Observer\n"
                                                        "X01 999.5000 0.94171 +0.33725 Far\n"
                                                        "X02 204.5278 9999999 +0.33725 Deep\n"
                                                        "X03 204.5278 -0.5000 +0.33725 Inside out\n"
                                                        "X04 204.5278 0.50000 -1.50000 High\n"
                                                        "X05 204.5278     nan +0.33725 Not a number\n"
                                                        "X06 204.5278 0.94171          Half\n"
                                                        "X07 204.5278 0.94171      inf Endless\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_site(c.text, list);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message_start)) << e.what();
        }
    }
    EXPECT_THROW(parse_site("568", dir / "missing.html"), Error);
}

// The list is outside text: whatever its encoding and size, names reach the
// report as short, valid UTF-8 without control characters, and a list that
// is no regular file of sane size is not read at all.
TEST_F(SiteList, NamesAndListsFromOutside) {
    const std::string long_name(300, 'x');
    test::write_file(list, std::string(TOPO_OBSCODES) +
                               "L01 204.5278 0.94171 +0.33725 Observatoire de Haute-Provence \xe9t\xe9\n"
                               "L02 204.5278 0.94171 +0.33725 Bell\x01\x1b[31m ring\xc2\x85 &amp; bell\n"
                               "L03 204.5278 0.94171 +0.33725 " + long_name + "\n");
    EXPECT_EQ(parse_site("L01", list).name, "Observatoire de Haute-Provence été");
    EXPECT_EQ(parse_site("L02", list).name, "Bell[31m ring & bell");
    EXPECT_EQ(parse_site("L03", list).name, std::string(100, 'x') + "…");
    EXPECT_EQ(parse_site("568", list).name, "Maunakea");

    const auto refused = [&](const std::filesystem::path& path) {
        try {
            parse_site("568", path);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("(accepted)");
    };
    EXPECT_NE(refused(dir.path()).find("keine gewöhnliche Datei"), std::string::npos) << refused(dir.path());
    test::write_file(dir / "huge.html", std::string(TOPO_OBSCODES) + std::string(5 * 1024 * 1024, ' '));
    EXPECT_NE(refused(dir / "huge.html").find("größer als 4 MB"), std::string::npos);
#ifndef _WIN32
    // A pipe nobody writes to: refused at once, not waited on.
    ASSERT_EQ(::mkfifo((dir / "fifo.html").c_str(), 0600), 0);
    EXPECT_NE(refused(dir / "fifo.html").find("keine gewöhnliche Datei"), std::string::npos);
#endif
}

TEST_F(SiteList, CoordinatesPrintAsEntered) {
    EXPECT_EQ(site_label(parse_site("10.5,-20,100000", list)), "10.5,-20,100000");
    EXPECT_EQ(site_label(parse_site("-70.7366,-30.2407,0.25", list)), "-70.7366,-30.2407,0.25");
    EXPECT_EQ(coordinate_text(1e-7), "0.0000001");
}

TEST(SiteRows, PercentilesInterpolateBetweenNeighbours) {
    const struct {
        std::vector<double> sorted;
        double p, expected;
    } cases[] = {
        {{1, 2, 3, 4, 5}, 0.05, 1.2},  {{1, 2, 3, 4, 5}, 0.95, 4.8}, {{1, 2, 3, 4, 5}, 0.5, 3},
        {{7}, 0.05, 7},                {{7}, 0.95, 7},               {{0, 10}, 0.05, 0.5},
        {{0, 10}, 0.95, 9.5},          {{0, 10}, 1.0, 10},
    };
    for (const auto& c : cases) EXPECT_NEAR(percentile_of_sorted(c.sorted, c.p), c.expected, 1e-12);

    const SiteRow row = site_row("X", {5, 1, 4, 2, 3, 6}, {350, 10, 0, 5, 355, 2});
    EXPECT_EQ(row.variants, 6);
    EXPECT_EQ(row.rate_min, 1);
    EXPECT_EQ(row.rate_max, 6);
    EXPECT_EQ(row.rate_median, 3.5);
    EXPECT_NEAR(row.rate_p05, 1.25, 1e-12);
    EXPECT_NEAR(row.rate_p95, 5.75, 1e-12);
    EXPECT_EQ(row.pa_start, 350);
    EXPECT_EQ(row.pa_end, 10);
    EXPECT_EQ(row.pa_width, 20);
}

TEST(MotionPictures, NorthUpEastLeftAndOnePointPerHalfPixel) {
    MotionPicture pic;
    pic.designation = "P<1";
    pic.geo = {1.0, 2.0, 80, 100};
    // Rate 2 fills the ring of 2"/min: east (PA 90) lies left, north (0) on top
    // (the path counts half pixels).
    pic.geo_rate = {2.0f, 2.0f, 2.0f, 1.0f};
    pic.geo_pa = {90.0f, 90.0f, 0.0f, 180.0f};
    const std::string svg = motion_svg(pic);
    EXPECT_NE(svg.find("M40 240h0"), std::string::npos) << svg;
    EXPECT_NE(svg.find("M240 40h0"), std::string::npos);
    EXPECT_NE(svg.find("M240 340h0"), std::string::npos);
    EXPECT_EQ(svg.find("M40 240h0", svg.find("M40 240h0") + 1), std::string::npos);
    EXPECT_NE(svg.find("aria-label=\"Bewegung von P&lt;1\""), std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("#d97706"), std::string::npos);  // no site, no second colour

    for (const auto& [rate, scale] : std::vector<std::pair<double, double>>{
             {0.7, 1}, {1, 1}, {1.01, 2}, {4.2, 5}, {5.5, 10}, {120, 200}, {0.013, 0.02}})
        EXPECT_DOUBLE_EQ(picture_scale(rate), scale) << rate;
}

// With a site the page gains a table and a picture per object, the document
// its "topocentric" member; the geocentric part keeps its text.
TEST_F(SiteList, ReportWithASite) {
    const auto samples = parse_samples(TOPO_ORBITS);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    for (const char* where : {"568", "-70.7366,-30.2407,2715"}) {
        SCOPED_TRACE(where);
        MotionCollector motions(when, 60.0, parse_site(where, list));
        for (const auto& s : samples) motions.add(s);
        EnvelopeReport plain_report = bare_report(when, samples.size());
        for (const EnvelopeRow& row : motions.rows()) plain_report.objects.push_back({row, {}, {}, {}});
        const std::size_t objects = plain_report.objects.size();
        // The site's rows and pictures, without the plan.
        EnvelopeReport site = plain_report;
        site.site = parse_site(where, list);
        const auto rows = motions.rows();
        const auto site_rows = motions.site_rows();
        const auto pictures = motions.pictures(rows, site_rows);
        ASSERT_EQ(pictures.size(), objects);
        for (std::size_t i = 0; i < objects; ++i) {
            site.objects[i].site = site_rows[i];
            site.objects[i].picture = pictures[i];
        }
        const std::string plain = report_html(plain_report);
        const std::string page = report_html(site);
        const std::string table_end = "    </tbody></table></div>\n";
        const auto geo_end = plain.find(table_end) + table_end.size();
        std::string without_style = page;
        without_style.erase(without_style.find("    h2 {"),
                            without_style.find("  </style>") - without_style.find("    h2 {"));
        EXPECT_EQ(without_style.substr(0, geo_end), plain.substr(0, geo_end));
        EXPECT_TRUE(page.ends_with(plain.substr(geo_end)));
        std::size_t svgs = 0;
        for (auto at = page.find("<svg "); at != std::string::npos; at = page.find("<svg ", at + 1)) ++svgs;
        EXPECT_EQ(svgs, rows.size());
        EXPECT_NE(page.find("<th>5–95 %<br>(arcsec/min)</th>"), std::string::npos);
        EXPECT_EQ(page.find("<script"), std::string::npos);
        // Once in each table.
        const auto first_row = page.find("<tr><td>T000003</td>");
        EXPECT_NE(page.find("<tr><td>T000003</td>", first_row + 1), std::string::npos);

        const text::Json doc = text::Json::parse(report_json(site, platform::Instant{}));
        EXPECT_EQ(doc.items().begin().key(), "schema");
        const auto& topo = doc.back();
        EXPECT_EQ((--doc.end()).key(), "topocentric");
        std::vector<std::string> keys;
        for (const auto& [k, v] : topo.at("site").items()) keys.push_back(k);
        if (where[0] == '5') {
            EXPECT_EQ(keys, (std::vector<std::string>{"code", "name", "longitude_deg", "rho_cos_phi", "rho_sin_phi"}));
            EXPECT_EQ(topo.at("site").at("code"), "568");
        } else {
            EXPECT_EQ(keys, (std::vector<std::string>{"code", "name", "longitude_deg", "latitude_deg", "altitude_m"}));
            EXPECT_TRUE(topo.at("site").at("code").is_null());
        }
        EXPECT_EQ(topo.at("earth"), "ERFA epv00");
        EXPECT_EQ(topo.at("propagation"), "n-body");
        keys.clear();
        for (const auto& [k, v] : topo.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"site", "earth", "propagation", "rows"}));
        EXPECT_NE(page.find("Sonne, Merkur, Venus, Erde, Mond und den Schwerpunkten der Systeme von Mars, Jupiter, "
                            "Saturn, Uranus und Neptun (GM-Werte von DE440); deren Örter nach ERFA (Sonne und Erde "
                            "aus epv00, der Mond aus moon98, die Planeten aus plan94"),
                  std::string::npos);
        EXPECT_EQ(page.find("Störungen durch Planeten sind nicht berücksichtigt"), std::string::npos);
        // Two-body keeps the sentence it always had.
        EnvelopeReport kepler = site;
        kepler.propagation = Propagation::two_body;
        const std::string two_body_page = report_html(kepler);
        EXPECT_NE(two_body_page.find("Störungen durch Planeten sind nicht berücksichtigt."), std::string::npos);
        EXPECT_EQ(text::Json::parse(report_json(kepler, platform::Instant{}))
                      .back()
                      .at("propagation"),
                  "two-body");
        ASSERT_EQ(topo.at("rows").size(), rows.size());
        keys.clear();
        for (const auto& [k, v] : topo.at("rows").at(0).items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"designation", "variants", "rate_min", "rate_max", "rate_median",
                                                  "rate_p05", "rate_p95", "pa_start", "pa_end", "pa_width"}));
        EXPECT_EQ(topo.at("rows").at(0).at("rate_min").get<double>(), site_rows.at(0).rate_min);
    }
}

}  // namespace
}  // namespace larkspan::orbit_envelope
