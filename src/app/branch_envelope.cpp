#include <filesystem>
#include <ostream>

#include "app/branches.hpp"
#include "orbit_envelope/report.hpp"
#include "platform/system.hpp"
#include "workflow/constants.hpp"

namespace larkspan {
namespace fs = std::filesystem;

int envelope_branch(const Options& o, std::ostream& out) {
    namespace env = orbit_envelope;
    const fs::path html = o.envelope_out ? platform::path_from_utf8(*o.envelope_out) : env::default_out(app_dir());
    const fs::path json = o.envelope_json_out ? platform::path_from_utf8(*o.envelope_json_out) : env::json_path_beside(html);
    env::ReportOptions options;
    // Checked before anything is downloaded.
    if (o.envelope_site) options.site = env::parse_site(*o.envelope_site, resource_dir() / env::OBSERVATORY_LIST_NAME);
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
