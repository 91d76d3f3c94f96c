#include <filesystem>
#include <ostream>
#include <vector>

#include "app/branches.hpp"
#include "orbit_envelope/report.hpp"
#include "orbit_envelope/report_checks.hpp"
#include "platform/system.hpp"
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

}  // namespace

int envelope_branch(const Options& o, std::ostream& out) {
    namespace env = orbit_envelope;
    const fs::path html = o.envelope_out ? platform::path_from_utf8(*o.envelope_out) : env::default_out(app_dir());
    const fs::path json = o.envelope_json_out ? platform::path_from_utf8(*o.envelope_json_out) : env::json_path_beside(html);
    env::ReportOptions options;
    // Checked before anything is downloaded.
    env::check_cadence(o.envelope_cadence);
    env::check_report_paths(html, json, files_to_keep(o));
    if (o.envelope_site) options.site = env::parse_site(*o.envelope_site, resource_dir() / env::OBSERVATORY_LIST_NAME);
    // The parser admits only the two names.
    options.propagation = env::parse_propagation(o.envelope_propagation).value_or(env::Propagation::n_body);
    // The variant source is always the orbit service's, never --source-url.
    const auto result =
        env::generate_report(o.envelope_time, o.envelope_cadence, env::default_url(), html, json, {}, options);
    const fs::path shown = fs::weakly_canonical(fs::absolute(html));
    out << platform::path_to_utf8(shown) << " | " << result.objects << " Objekte | " << result.variants
        << " Varianten | " << result.stamp;
    if (options.site) out << " | Standort " << env::site_label(*options.site);
    out << "\n";
    return 0;
}

}  // namespace larkspan
