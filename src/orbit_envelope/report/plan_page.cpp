#include "orbit_envelope/report/plan_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/report/page_text.hpp"

namespace larkspan::orbit_envelope {
namespace {

// An angle or count for the line above the table; a dash where there is none.
std::string or_dash(double value, int decimals) { return std::isfinite(value) ? fixed(value, decimals) : "–"; }

text::Json maybe(double value) { return std::isfinite(value) ? text::Json(value) : text::Json(nullptr); }

std::string sky_line(const PlanSky& sky, const PlanSettings& s) {
    std::string moon = or_dash(sky.moon_altitude_deg, 1) + "° hoch";
    if (std::isfinite(sky.moon_illumination)) moon += ", " + fixed(sky.moon_illumination * 100, 0) + " % beleuchtet";
    return "    <section class=\"card\"><strong>Sonne:</strong> " + or_dash(sky.sun_altitude_deg, 1) +
           "° hoch &nbsp; <strong>Mond:</strong> " + moon + " &nbsp; <strong>Optik:</strong> FWHM " +
           shortest(s.fwhm_arcsec) + "″, Stapel " + shortest(s.stack_minutes) + " min, Feld " +
           shortest(s.field_width_arcmin) + "′ × " + shortest(s.field_height_arcmin) +
           "′ &nbsp; <strong>Grenzen:</strong> Höhe ≥ " + shortest(s.min_altitude_deg) + "°, Sonne ≤ " +
           shortest(s.sun_limit_deg) + "°</section>\n";
}


}  // namespace

void append_plan(std::string& page, const Plan& plan, const PlanSettings& settings) {
    page += "    <h2>Beobachtungsplan</h2>\n";
    page += sky_line(plan.sky, settings);
    page += "    <div class=\"table-wrap\"><table><thead><tr>" + plan_html_headings() + "</tr></thead><tbody>\n";
    std::vector<const PlanRow*> order;
    order.reserve(plan.rows.size());
    for (const PlanRow& r : plan.rows) order.push_back(&r);
    // Observable first, then the brightest; the envelope's order otherwise.
    std::stable_sort(order.begin(), order.end(), [](const PlanRow* a, const PlanRow* b) {
        const bool oa = a->observable.value_or(false), ob = b->observable.value_or(false);
        if (oa != ob) return oa;
        const bool va = std::isfinite(a->v_mag), vb = std::isfinite(b->v_mag);
        if (va != vb) return va;
        return va && a->v_mag < b->v_mag;
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) page += '\n';
        page += html_row(*order[i]);
    }
    page += "\n    </tbody></table></div>\n";
}


text::Json plan_sky_json(const PlanSky& sky) {
    text::Json out = text::Json::object();
    out["sun_altitude_deg"] = maybe(sky.sun_altitude_deg);
    out["moon_altitude_deg"] = maybe(sky.moon_altitude_deg);
    out["moon_illumination"] = maybe(sky.moon_illumination);
    return out;
}

text::Json plan_settings_json(const PlanSettings& s) {
    text::Json out = text::Json::object();
    out["fwhm_arcsec"] = s.fwhm_arcsec;
    out["stack_minutes"] = s.stack_minutes;
    out["field_arcmin"] = text::Json::array({s.field_width_arcmin, s.field_height_arcmin});
    out["min_altitude_deg"] = s.min_altitude_deg;
    out["sun_limit_deg"] = s.sun_limit_deg;
    return out;
}

}  // namespace larkspan::orbit_envelope
