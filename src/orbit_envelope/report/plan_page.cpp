#include "orbit_envelope/report/plan_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/report/page_text.hpp"
#include "orbit_envelope/report/pictures.hpp"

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
           shortest(s.sun_limit_deg) + "°, V ≤ " + shortest(s.limiting_magnitude) + " mag</section>\n";
}


}  // namespace

std::vector<std::size_t> plan_order(const std::vector<const PlanRow*>& rows) {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const PlanRow* a = rows[i];
        const PlanRow* b = rows[j];
        const int pa = a->priority.value_or(-1), pb = b->priority.value_or(-1);
        if (pa != pb) return pa > pb;
        const bool oa = a->observable.value_or(false), ob = b->observable.value_or(false);
        if (oa != ob) return oa;
        const bool va = std::isfinite(a->v_mag), vb = std::isfinite(b->v_mag);
        if (va != vb) return va;
        return va && a->v_mag < b->v_mag;
    });
    return order;
}

void append_plan(std::string& page, const std::vector<const PlanRow*>& rows, const PlanSky& sky,
                 const PlanSettings& settings) {
    page += "    <h2>Beobachtungsplan</h2>\n";
    page += sky_line(sky, settings);
    const std::vector<std::size_t> order = plan_order(rows);
    std::vector<const PlanRow*> ranked;
    ranked.reserve(order.size());
    for (const std::size_t i : order) ranked.push_back(rows[i]);
    // The chart only where there is a sky to draw: a site on the Earth's surface.
    if (std::isfinite(sky.sun_altitude_deg))
        page += "    <section class=\"card\" style=\"text-align: center\">" + all_sky_svg(ranked, sky, settings) +
                "</section>\n";
    page += "    <div class=\"table-wrap\"><table><thead><tr>" + plan_html_headings() + "</tr></thead><tbody>\n";
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (i > 0) page += '\n';
        page += html_row(*ranked[i]);
    }
    page += "\n    </tbody></table></div>\n";
    if (std::isfinite(sky.sun_altitude_deg))
        page += std::string("    <p>") + PRIORITY_SENTENCE + "</p>\n";
}


text::Json plan_sky_json(const PlanSky& sky) {
    text::Json out = text::Json::object();
    out["sun_altitude_deg"] = maybe(sky.sun_altitude_deg);
    out["moon_altitude_deg"] = maybe(sky.moon_altitude_deg);
    out["moon_illumination"] = maybe(sky.moon_illumination);
    out["moon_azimuth_deg"] = maybe(sky.moon_azimuth_deg);
    return out;
}

text::Json plan_settings_json(const PlanSettings& s) {
    text::Json out = text::Json::object();
    out["fwhm_arcsec"] = s.fwhm_arcsec;
    out["stack_minutes"] = s.stack_minutes;
    out["field_arcmin"] = text::Json::array({s.field_width_arcmin, s.field_height_arcmin});
    out["min_altitude_deg"] = s.min_altitude_deg;
    out["sun_limit_deg"] = s.sun_limit_deg;
    out["limiting_magnitude"] = s.limiting_magnitude;
    return out;
}

}  // namespace larkspan::orbit_envelope
