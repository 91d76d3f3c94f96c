#include "orbit_envelope/plan_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "orbit_envelope/columns.hpp"
#include "orbit_envelope/report.hpp"

namespace larkspan::orbit_envelope {
namespace {

std::string shortest(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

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

// ---- the sky picture ----

constexpr double SIZE = 240;
constexpr double CENTRE = 120;
constexpr double RADIUS = 100;  // the view's half width in pixels
constexpr const char* POINT_COLOUR = "#d97706";
constexpr const char* FIELD_COLOUR = "#0f766e";

std::string px(double v) { return fixed(v, 1); }

// The view's half width in arcminutes: the fields and the 95 % circle with
// room around them, on a 1-2-5 scale.
double view_half_width(const PlanRow& row, const PlanSettings& s) {
    const SkyPicture& p = row.picture;
    const double mid_e = (p.east_min + p.east_max) / 2, mid_n = (p.north_min + p.north_max) / 2;
    const double half_e = static_cast<double>(p.columns) * s.field_width_arcmin / 2;
    const double half_n = static_cast<double>(p.rows) * s.field_height_arcmin / 2;
    double extent = std::max({std::fabs(mid_e) + half_e, std::fabs(mid_n) + half_n});
    if (std::isfinite(p.radius_p95)) extent = std::max(extent, p.radius_p95);
    return picture_scale(extent * 1.1);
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

std::string sky_svg(const PlanRow& row, const PlanSettings& s) {
    const SkyPicture& p = row.picture;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"240\" viewBox=\"0 0 240 240\" "
                      "role=\"img\" aria-label=\"Himmel um " + html_escape(row.designation) + "\">";
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"239\" height=\"239\" fill=\"#f8fafc\" stroke=\"#94a3b8\"/>";
    svg += "<path d=\"M120 20V220M20 120H220\" stroke=\"#e2e8f0\"/>";
    if (p.east.empty()) return svg + "</svg>";
    const double half = view_half_width(row, s);
    const double k = RADIUS / half;  // pixels per arcminute
    // North up and east left, as on a sky image.
    const auto x_of = [&](double east) { return CENTRE - east * k; };
    const auto y_of = [&](double north) { return CENTRE - north * k; };
    // The fields, tiled over the box of the variants within the 95 % circle.
    const double mid_e = (p.east_min + p.east_max) / 2, mid_n = (p.north_min + p.north_max) / 2;
    const double w = s.field_width_arcmin, h = s.field_height_arcmin;
    const double left_e = mid_e + static_cast<double>(p.columns) * w / 2;
    const double top_n = mid_n + static_cast<double>(p.rows) * h / 2;
    // Drawn only while each field stays a few pixels wide; the count says the rest.
    if (w * k >= 2 && h * k >= 2 && p.columns * p.rows <= 400) {
        svg += "<g fill=\"" + std::string(FIELD_COLOUR) + "\" fill-opacity=\"0.06\" stroke=\"" + FIELD_COLOUR +
               "\" stroke-width=\"1\">";
        for (std::int64_t c = 0; c < p.columns; ++c) {
            for (std::int64_t r = 0; r < p.rows; ++r) {
                const double e = left_e - static_cast<double>(c) * w, n = top_n - static_cast<double>(r) * h;
                svg += "<rect x=\"" + px(x_of(e)) + "\" y=\"" + px(y_of(n)) + "\" width=\"" + px(w * k) +
                       "\" height=\"" + px(h * k) + "\"/>";
            }
        }
        svg += "</g>";
    }
    if (std::isfinite(p.radius_p95)) {
        svg += "<circle cx=\"120.0\" cy=\"120.0\" r=\"" + px(p.radius_p95 * k) +
               "\" fill=\"none\" stroke=\"#475569\" stroke-dasharray=\"4 3\"/>";
    }
    // One mark per half pixel, as in the motion picture; points beyond the view sit on its edge.
    std::vector<std::uint32_t> cells;
    cells.reserve(p.east.size());
    for (std::size_t i = 0; i < p.east.size(); ++i) {
        const double x = std::clamp(x_of(p.east[i]), 0.0, SIZE), y = std::clamp(y_of(p.north[i]), 0.0, SIZE);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        cells.push_back(static_cast<std::uint32_t>(std::lround(x * 2)) << 16 |
                        static_cast<std::uint32_t>(std::lround(y * 2)));
    }
    svg += half_pixel_path(cells, POINT_COLOUR, "5");
    svg += "<g font-size=\"11\" fill=\"#334155\" text-anchor=\"middle\"><text x=\"120\" y=\"14\">N</text>"
           "<text x=\"10\" y=\"124\">O</text></g>";
    svg += "<text x=\"236\" y=\"234\" font-size=\"10\" fill=\"#64748b\" text-anchor=\"end\">Breite " +
           shortest(2 * half) + "′, " + std::to_string(p.columns * p.rows) + " Feld" +
           (p.columns * p.rows == 1 ? "" : "er") + "</text></svg>";
    return svg;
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
