#include <cmath>
#include <filesystem>
#include <ostream>
#include <vector>

#include "app/branches.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/report/page_text.hpp"
#include "orbit_envelope/report/plan_page.hpp"
#include "orbit_envelope/report/report.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "platform/system.hpp"
#include "workflow/constants.hpp"
#include "workflow/envelope_run.hpp"
#include "workflow/settings.hpp"

namespace larkspan {
namespace fs = std::filesystem;
namespace {


// What to take first tonight: the objects of highest priority, one line each.
void print_first_to_take(const orbit_envelope::EnvelopeReport& report, std::ostream& out) {
    namespace env = orbit_envelope;
    constexpr std::size_t SHOWN = 5;
    std::vector<const env::PlanRow*> rows;
    for (const env::ObjectEnvelope& o : report.objects)
        if (o.plan) rows.push_back(&*o.plan);
    std::size_t shown = 0;
    for (const std::size_t i : env::plan_order(rows)) {
        const env::PlanRow& r = *rows[i];
        if (shown == SHOWN || r.priority.value_or(0) < 1) break;
        out << "  " << r.designation << " | Priorität " << *r.priority << " | sichtbar " << env::stretch_text(r);
        if (std::isfinite(r.v_mag)) out << " | V " << env::fixed(r.v_mag, 1);
        out << "\n";
        ++shown;
    }
}

}  // namespace

EnvelopeOverrides envelope_overrides(const Options& o) {
    EnvelopeOverrides v;
    v.site = o.envelope_site;
    v.cadence_seconds = o.envelope_cadence;
    v.fwhm = o.envelope_fwhm;
    v.stack_minutes = o.envelope_stack_minutes;
    v.field = o.envelope_field;
    v.min_altitude = o.envelope_min_altitude;
    v.sun_limit = o.envelope_sun_limit;
    v.limiting_magnitude = o.envelope_limiting_magnitude;
    return v;
}

int envelope_branch(const Options& o, std::ostream& out, std::ostream& err) {
    namespace env = orbit_envelope;
    const fs::path html = o.envelope_out ? platform::path_from_utf8(*o.envelope_out) : env::default_out(app_dir());
    const fs::path json = o.envelope_json_out ? platform::path_from_utf8(*o.envelope_json_out) : env::json_path_beside(html);
    // Read as far as it can be, so that what it names stays protected.
    const EnvelopeSettings stored = envelope_settings(settings_path(), o.custom_orb);
    if (!stored.note.empty()) err << stored.note << "\n";
    // Checked before anything is downloaded.
    const EnvelopeChoices choices = envelope_choices(stored.settings, envelope_overrides(o));
    env::check_report_paths(html, json, stored.kept);
    EnvelopeRequest request = envelope_request(choices);
    // The parser admits only the two names.
    request.options.propagation = env::parse_propagation(o.envelope_propagation).value_or(env::Propagation::n_body);
    const auto result = env::generate_report(o.envelope_time, choices.cadence_seconds, request.variants_url, html,
                                             json, {}, request.options);
    const fs::path shown = fs::weakly_canonical(fs::absolute(html));
    out << platform::path_to_utf8(shown) << " | " << result.objects.size() << " Objekte | " << result.samples
        << " Varianten | " << result.stamp();
    if (request.options.site) {
        out << " | Standort " << env::site_label(*request.options.site) << " | " << result.observable()
            << " beobachtbar";
    }
    out << "\n";
    print_first_to_take(result, out);
    return 0;
}

}  // namespace larkspan
