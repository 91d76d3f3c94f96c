#include <charconv>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/branches.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/report/report.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "source/service_url.hpp"
#include "text/error.hpp"
#include "workflow/settings.hpp"
#include "workflow/constants.hpp"

namespace larkspan {
namespace fs = std::filesystem;
namespace {

// The user's files a report path must never name: the orbit file (given or
// from the settings) and the settings themselves. The settings are read for
// this alone; a file that cannot be read protects nothing but itself.
std::vector<orbit_envelope::KeptFile> files_to_keep(const Options& o) {
    std::vector<orbit_envelope::KeptFile> keep{{settings_path(), "die Einstellungsdatei"}};
    if (o.custom_orb) keep.push_back({platform::path_from_utf8(*o.custom_orb), "die Orbitdatei"});
    try {
        const std::string stored = custom_orb(load_settings());
        if (!stored.empty()) keep.push_back({platform::path_from_utf8(stored), "die Orbitdatei"});
    } catch (const std::exception&) {
    }
    return keep;
}

// A number option as typed; the plan's own check judges its value.
double number_option(const char* name, const std::string& text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        throw Error(std::string(name) + " erwartet eine Zahl: '" + text + "'.");
    }
    return value;
}

// The plan's optics and limits: the settings, each overridden by its option.
// Only a run with a site makes a plan and reads them; without one the
// settings stay unread, as they always were, and only options are checked.
orbit_envelope::PlanSettings plan_settings(const Options& o) {
    orbit_envelope::PlanSettings p = o.envelope_site ? envelope_optics(load_settings()) : orbit_envelope::PlanSettings{};
    if (o.envelope_fwhm) p.fwhm_arcsec = number_option("--envelope-fwhm", *o.envelope_fwhm);
    if (o.envelope_stack_minutes)
        p.stack_minutes = number_option("--envelope-stack-minutes", *o.envelope_stack_minutes);
    if (o.envelope_field) std::tie(p.field_width_arcmin, p.field_height_arcmin) = orbit_envelope::parse_field_text(*o.envelope_field);
    if (o.envelope_min_altitude)
        p.min_altitude_deg = number_option("--envelope-min-altitude", *o.envelope_min_altitude);
    if (o.envelope_sun_limit) p.sun_limit_deg = number_option("--envelope-sun-limit", *o.envelope_sun_limit);
    orbit_envelope::check_plan_settings(p);
    return p;
}

}  // namespace

int envelope_branch(const Options& o, std::ostream& out) {
    namespace env = orbit_envelope;
    const fs::path html = o.envelope_out ? platform::path_from_utf8(*o.envelope_out) : env::default_out(app_dir());
    const fs::path json = o.envelope_json_out ? platform::path_from_utf8(*o.envelope_json_out) : env::json_path_beside(html);
    env::ReportOptions options;
    // Checked before anything is downloaded.
    env::check_cadence(o.envelope_cadence);
    options.plan = plan_settings(o);
    env::check_report_paths(html, json, files_to_keep(o));
    if (o.envelope_site) options.site = env::parse_site(*o.envelope_site, resource_dir() / env::OBSERVATORY_LIST_NAME);
    // The parser admits only the two names.
    options.fetch.user_agent = ENVELOPE_USER_AGENT;
    options.propagation = env::parse_propagation(o.envelope_propagation).value_or(env::Propagation::n_body);
    // The variant source is always the orbit service's, never --source-url.
    const auto result =
        env::generate_report(o.envelope_time, o.envelope_cadence, default_variants_url(), html, json, {}, options);
    const fs::path shown = fs::weakly_canonical(fs::absolute(html));
    out << platform::path_to_utf8(shown) << " | " << result.objects.size() << " Objekte | " << result.samples
        << " Varianten | " << result.stamp();
    if (options.site) {
        out << " | Standort " << env::site_label(*options.site) << " | " << result.observable() << " beobachtbar";
    }
    out << "\n";
    return 0;
}

}  // namespace larkspan
