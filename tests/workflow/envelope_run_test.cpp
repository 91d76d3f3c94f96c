#include "workflow/envelope_run.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "source/service_url.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using orbit_envelope::PlanSettings;

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// Stored values, then this run's, then the check: a site turns the stored
// optics on, "none" or an empty site turns the site off, the dialog's set
// replaces the stored one whole and each option one value.
TEST(EnvelopeChoices, StoredThenThisRun) {
    const Settings stored = Settings::parse(
        R"({"envelope_site": "568", "envelope_fwhm_arcsec": 2.0, "envelope_field_arcmin": [60, 40]})");
    const PlanSettings stored_plan{2.0, 30, 60, 40, 20, -12};
    const PlanSettings dialog{1.5, 10, 12, 8, 15, -6};
    const struct {
        const char* what;
        Settings settings;
        EnvelopeOverrides overrides;
        std::string site;
        PlanSettings plan;
    } cases[] = {
        {"nothing stored", Settings::object(), {}, "", PlanSettings{}},
        {"stored site and optics", stored, {}, "568", stored_plan},
        {"site off", stored, {.site = "none"}, "", PlanSettings{}},
        {"site off in capitals", stored, {.site = " NONE "}, "", PlanSettings{}},
        {"empty site", stored, {.site = ""}, "", PlanSettings{}},
        {"site for this run", stored, {.site = " -70.7366,-30.2407,2715 "}, "-70.7366,-30.2407,2715", stored_plan},
        {"options over the stored",
         stored,
         {.stack_minutes = "+20", .field = " 45 , 30 ", .min_altitude = "30.5", .sun_limit = "-18"},
         "568",
         {2.0, 20, 45, 30, 30.5, -18}},
        {"option without a site", Settings::parse(R"({"envelope_fwhm_arcsec": "slip"})"), {.fwhm = "2.5"}, "",
         {2.5, 30, 30, 20, 20, -12}},
        {"the dialog's set", stored, {.plan = dialog}, "568", dialog},
        {"the dialog's set over a slip",
         Settings::parse(R"({"envelope_site": "568", "envelope_fwhm_arcsec": "slip"})"), {.plan = dialog}, "568",
         dialog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvelopeChoices got = envelope_choices(c.settings, c.overrides);
        EXPECT_EQ(got.site_text, c.site);
        EXPECT_EQ(got.plan, c.plan);
        EXPECT_EQ(got.cadence_seconds, 60);
    }
    EXPECT_EQ(envelope_choices(stored, {.cadence_seconds = 90.5}).cadence_seconds, 90.5);
}

// Each value's own message, before anything is downloaded.
TEST(EnvelopeChoices, RefusedWithTheirMessage) {
    const struct {
        Settings settings;
        EnvelopeOverrides overrides;
        std::string message;
    } cases[] = {
        {Settings::object(), {.stack_minutes = "x"}, "--envelope-stack-minutes erwartet eine Zahl: 'x'."},
        {Settings::object(), {.fwhm = "1e999"}, "--envelope-fwhm erwartet eine Zahl: '1e999'."},
        {Settings::object(), {.field = "30;20"},
         "Das Kamerafeld muss als BREITE,HÖHE in Bogenminuten angegeben werden (z. B. 30,20): '30;20'."},
        {Settings::object(), {.cadence_seconds = 0.5},
         "Der Differenzschritt muss zwischen 1 und 86400 Sekunden liegen: 0.5."},
        {Settings::parse(R"({"envelope_site": "Mars"})"), {}, "Ungültiger Standort: 'Mars'."},
        {Settings::parse(R"({"envelope_site": "568", "envelope_sun_limit_deg": "dusk"})"), {},
         "Die Einstellung envelope_sun_limit_deg in settings.json ist keine Zahl: \"dusk\""},
    };
    for (const auto& c : cases) {
        const std::string got = error_of([&] { envelope_choices(c.settings, c.overrides); });
        EXPECT_TRUE(got.starts_with(c.message)) << got;
    }
}

TEST(EnvelopeChoices, FieldAsTyped) {
    EXPECT_EQ(parse_field_text("30,20"), (std::pair<double, double>{30, 20}));
    EXPECT_EQ(parse_field_text(" 12.5 , +8 "), (std::pair<double, double>{12.5, 8}));
    // The range is the plan's check; here only the form.
    EXPECT_EQ(parse_field_text("0,-1"), (std::pair<double, double>{0, -1}));
    for (const char* text : {"30", "30,", ",20", "30,20,1", "30;20", "a,b", "30 20", ""})
        EXPECT_THROW(parse_field_text(text), Error) << text;
}

// What a report must never name, also when settings.json cannot be read as
// settings; the run says so then.
TEST(EnvelopeChoices, FilesAReportKeepsAwayFrom) {
    test::TempDir dir;
    const auto file = dir / "settings.json";
    test::write_file(file, R"({"custom_orb": "/t/CUSTOM.ORB", "envelope_site": "568", "n": 1e999})");
    const EnvelopeSettings got = envelope_settings(file, std::string("/o/CUSTOM.ORB"));
    std::vector<std::pair<std::string, bool>> kept;
    for (const auto& k : got.kept) kept.emplace_back(k.what + " " + k.path.generic_string(), k.folder);
    const std::string program = platform::executable_path().generic_string();
    const std::string resources = (platform::executable_path().parent_path() / "resources").generic_string();
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, bool>>{
                        {"die Einstellungsdatei " + file.generic_string(), false},
                        {"die Orbitdatei /o/CUSTOM.ORB", false},
                        {"die Orbitdatei /t/CUSTOM.ORB", false},
                        {"das Programm " + program, false},
                        {"den Ressourcenordner des Programms " + resources, true},
                    }));
    EXPECT_EQ(got.note, "Hinweis: Die Einstellungen in " + file.string() +
                            " konnten nicht gelesen werden; dieser Lauf verwendet die Voreinstellungen.");
    EXPECT_EQ(envelope_site(got.settings), "");  // the defaults: no site

    test::write_file(file, R"({"envelope_site": "568"})");
    const EnvelopeSettings fine = envelope_settings(file, std::nullopt);
    EXPECT_EQ(fine.note, "");
    EXPECT_EQ(envelope_site(fine.settings), "568");
    EXPECT_EQ(fine.kept.size(), 3U);
}

// The service's variant orbits under the envelope's own name, whatever the
// update's source.
TEST(EnvelopeChoices, RequestOfTheService) {
    EnvelopeChoices choices;
    choices.plan.fwhm_arcsec = 2.5;
    EnvelopeRequest r = envelope_request(choices);
    EXPECT_EQ(r.variants_url, default_variants_url());
    EXPECT_EQ(r.options.fetch.user_agent, ENVELOPE_USER_AGENT);
    EXPECT_FALSE(r.options.site.has_value());
    EXPECT_EQ(r.options.plan, choices.plan);
    choices.site_text = "-70.7366,-30.2407,2715";
    r = envelope_request(choices);
    ASSERT_TRUE(r.options.site.has_value());
    EXPECT_DOUBLE_EQ(r.options.site->longitude_deg, -70.7366);
}

}  // namespace
}  // namespace larkspan
