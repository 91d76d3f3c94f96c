#include "orbit_envelope/report/pictures.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/report/page_text.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr const char* GEO_COLOUR = "#2563eb";
constexpr const char* SITE_COLOUR = "#d97706";

// ---- the picture ----

constexpr double PICTURE_SIZE = 240;
constexpr double PICTURE_CENTRE = 120;
constexpr double PICTURE_RADIUS = 100;
constexpr double DEG = 3.141592653589793 / 180.0;

struct Point {
    double x, y;
};
// North up, east left: the position angle turns counter-clockwise.
Point at(double radius, double pa_deg) {
    return {PICTURE_CENTRE - radius * std::sin(pa_deg * DEG), PICTURE_CENTRE - radius * std::cos(pa_deg * DEG)};
}
std::string px(double v) { return fixed(v, 1); }
std::string xy(Point p) { return px(p.x) + " " + px(p.y); }

std::string band_path(const MotionBand& band, double scale, const char* colour) {
    const double inner = band.rate_min / scale * PICTURE_RADIUS;
    const double outer = band.rate_max / scale * PICTURE_RADIUS;
    double width = band.pa_end - band.pa_start;
    if (width < 0) width += 360;
    std::string d;
    if (width < 0.05) {
        d = "M" + xy(at(inner, band.pa_start)) + "L" + xy(at(outer, band.pa_start));
    } else {
        const char* large = width > 180 ? "1" : "0";
        // Growing angles run counter-clockwise on the screen: sweep 0 outward, 1 back.
        d = "M" + xy(at(outer, band.pa_start)) + "A" + px(outer) + " " + px(outer) + " 0 " + large + " 0 " +
            xy(at(outer, band.pa_end)) + "L" + xy(at(inner, band.pa_end)) + "A" + px(inner) + " " + px(inner) +
            " 0 " + large + " 1 " + xy(at(inner, band.pa_start)) + "Z";
    }
    return "<path d=\"" + d + "\" fill=\"" + colour + "\" fill-opacity=\"0.12\" stroke=\"" + colour +
           "\" stroke-width=\"1.2\"/>";
}

// Points that fall on the same half pixel are drawn once: the picture looks
// the same and the page stays small for objects with thousands of variants.
// The path counts in half pixels, so its numbers are short integers.
std::string points_path(const std::vector<float>& rates, const std::vector<float>& angles, double scale,
                        const char* colour, const char* width) {
    // Sine and cosine per hundredth of a degree: 0.01 px at the ring.
    static const std::vector<std::pair<float, float>> turn = [] {
        std::vector<std::pair<float, float>> t(36000);
        for (std::size_t k = 0; k < t.size(); ++k) {
            t[k] = {static_cast<float>(std::sin(static_cast<double>(k) / 100 * DEG)),
                    static_cast<float>(std::cos(static_cast<double>(k) / 100 * DEG))};
        }
        return t;
    }();
    std::vector<std::uint32_t> cells;
    cells.reserve(rates.size());
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const double r = std::min(1.05, rates[i] / scale) * PICTURE_RADIUS;
        const auto [sin_pa, cos_pa] = turn[static_cast<std::size_t>(std::lround(angles[i] * 100.0f)) % turn.size()];
        const Point p{PICTURE_CENTRE - r * sin_pa, PICTURE_CENTRE - r * cos_pa};
        const auto cx = static_cast<std::uint32_t>(std::lround(std::clamp(p.x, 0.0, PICTURE_SIZE) * 2));
        const auto cy = static_cast<std::uint32_t>(std::lround(std::clamp(p.y, 0.0, PICTURE_SIZE) * 2));
        cells.push_back(cx << 16 | cy);
    }
    return half_pixel_path(cells, colour, width);
}

}  // namespace

std::string half_pixel_path(std::vector<std::uint32_t>& cells, const char* colour, const char* width) {
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::string out = "<path transform=\"scale(0.5)\" stroke=\"";
    out += colour;
    out += "\" stroke-width=\"";
    out += width;
    out += "\" stroke-linecap=\"round\" fill=\"none\" d=\"";
    out.reserve(out.size() + cells.size() * 12 + 8);
    char buf[32];
    for (const auto c : cells) {
        char* end = buf;
        *end++ = 'M';
        end = std::to_chars(end, buf + sizeof buf, c >> 16).ptr;
        *end++ = ' ';
        end = std::to_chars(end, buf + sizeof buf, c & 0xffff).ptr;
        *end++ = 'h';
        *end++ = '0';
        out.append(buf, end);
    }
    out += "\"/>";
    return out;
}

double picture_scale(double rate) {
    if (!(rate > 0) || !std::isfinite(rate)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(rate)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= rate * (1 - 1e-12)) return step * power;
    }
    return 10 * power;
}

std::string motion_svg(const MotionPicture& pic) {
    double top = std::isfinite(pic.geo.rate_max) ? pic.geo.rate_max : 0;
    if (pic.site) top = std::max(top, pic.site->rate_max);
    const double scale = picture_scale(top);
    const std::string c = px(PICTURE_CENTRE);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"240\" viewBox=\"0 0 240 "
                      "240\" role=\"img\" aria-label=\"Bewegung von " + html_escape(pic.designation) + "\">";
    svg += "<circle cx=\"" + c + "\" cy=\"" + c + "\" r=\"" + px(PICTURE_RADIUS) +
           "\" fill=\"#f8fafc\" stroke=\"#94a3b8\"/>";
    svg += "<circle cx=\"" + c + "\" cy=\"" + c + "\" r=\"" + px(PICTURE_RADIUS / 2) +
           "\" fill=\"none\" stroke=\"#cbd5e1\" stroke-dasharray=\"3 3\"/>";
    svg += "<path d=\"M120 20V220M20 120H220\" stroke=\"#e2e8f0\"/>";
    // An object without finite motion from the Earth has no band to draw.
    if (std::isfinite(pic.geo.rate_min)) svg += band_path(pic.geo, scale, GEO_COLOUR);
    if (pic.site) svg += band_path(*pic.site, scale, SITE_COLOUR);
    // The site's points under the smaller geocentric ones: where they meet, both show.
    if (pic.site) svg += points_path(pic.site_rate, pic.site_pa, scale, SITE_COLOUR, "5");
    svg += points_path(pic.geo_rate, pic.geo_pa, scale, GEO_COLOUR, "3");
    svg += "<g font-size=\"11\" fill=\"#334155\" text-anchor=\"middle\"><text x=\"120\" y=\"14\">N</text>"
           "<text x=\"10\" y=\"124\">O</text><text x=\"120\" y=\"234\">S</text><text x=\"230\" "
           "y=\"124\">W</text></g>";
    svg += "<text x=\"236\" y=\"14\" font-size=\"10\" fill=\"#64748b\" text-anchor=\"end\">Ring " +
           shortest(scale) + " ″/min</text></svg>";
    return svg;
}

// ---- the sky picture ----

namespace {

constexpr double SIZE = 240;
constexpr double CENTRE = 120;
constexpr double RADIUS = 100;  // the view's half width in pixels
constexpr const char* POINT_COLOUR = "#d97706";
constexpr const char* FIELD_COLOUR = "#0f766e";

}  // namespace

namespace {

// How many fields the sky picture's caption names, or why it names none.
std::string fields_caption(const PlanRow& row) {
    if (row.pointings_note == CountNote::too_wide) return TOO_WIDE_TEXT;
    if (row.pointings_note == CountNote::too_many) return too_many_text() + " Felder";
    const std::int64_t n = row.pointings.value_or(row.picture.columns * row.picture.rows);
    return std::to_string(n) + " Feld" + (n == 1 ? "" : "er");
}

}  // namespace

SkyGeometry sky_geometry(const SkyPicture& p, const PlanSettings& s, double radius_px) {
    SkyGeometry g;
    // The view: the fields and the 95 % circle with room around them, on a 1-2-5 scale.
    const double mid_e = (p.east_min + p.east_max) / 2, mid_n = (p.north_min + p.north_max) / 2;
    const double w = s.field_width_arcmin, h = s.field_height_arcmin;
    const double half_e = static_cast<double>(p.columns) * w / 2;
    const double half_n = static_cast<double>(p.rows) * h / 2;
    double extent = std::max({std::fabs(mid_e) + half_e, std::fabs(mid_n) + half_n});
    if (std::isfinite(p.radius_p95)) extent = std::max(extent, p.radius_p95);
    g.half_width = picture_scale(extent * 1.1);
    g.scale = radius_px / g.half_width;
    g.field_width = w;
    g.field_height = h;
    // Drawn only while each field stays a few pixels wide; the count says the rest.
    const double fields = static_cast<double>(p.columns) * static_cast<double>(p.rows);
    if (w * g.scale >= 2 && h * g.scale >= 2 && fields <= MAX_DRAWN_FIELDS) {
        const double left_e = mid_e + static_cast<double>(p.columns) * w / 2;
        const double top_n = mid_n + static_cast<double>(p.rows) * h / 2;
        for (std::int64_t c = 0; c < p.columns; ++c) {
            for (std::int64_t r = 0; r < p.rows; ++r) {
                g.fields.push_back({left_e - static_cast<double>(c) * w, top_n - static_cast<double>(r) * h});
            }
        }
    }
    return g;
}

std::string sky_svg(const PlanRow& row, const PlanSettings& s) {
    const SkyPicture& p = row.picture;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"240\" viewBox=\"0 0 240 240\" "
                      "role=\"img\" aria-label=\"Himmel um " + html_escape(row.designation) + "\">";
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"239\" height=\"239\" fill=\"#f8fafc\" stroke=\"#94a3b8\"/>";
    svg += "<path d=\"M120 20V220M20 120H220\" stroke=\"#e2e8f0\"/>";
    if (p.east.empty()) return svg + "</svg>";
    const SkyGeometry g = sky_geometry(p, s, RADIUS);
    const double k = g.scale;
    // North up and east left, as on a sky image.
    const auto x_of = [&](double east) { return CENTRE - east * k; };
    const auto y_of = [&](double north) { return CENTRE - north * k; };
    if (!g.fields.empty()) {
        svg += "<g fill=\"" + std::string(FIELD_COLOUR) + "\" fill-opacity=\"0.06\" stroke=\"" + FIELD_COLOUR +
               "\" stroke-width=\"1\">";
        for (const SkyGeometry::Corner& f : g.fields) {
            svg += "<rect x=\"" + px(x_of(f.east)) + "\" y=\"" + px(y_of(f.north)) + "\" width=\"" +
                   px(g.field_width * k) + "\" height=\"" + px(g.field_height * k) + "\"/>";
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
           shortest(2 * g.half_width) + "′, " + html_escape(fields_caption(row)) + "</text></svg>";
    return svg;
}

// ---- the all-sky chart ----

ChartPoint all_sky_point(double altitude_deg, double azimuth_deg, double radius_px) {
    const double r = radius_px * (90 - altitude_deg) / 90;
    const double az = azimuth_deg * (std::numbers::pi / 180);
    // North up, east left: azimuth 90 lies to the left.
    return {-r * std::sin(az), -r * std::cos(az)};
}

namespace {
struct LabelBox {
    double left, top, right, bottom;
    bool overlaps(const LabelBox& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};
}  // namespace

AllSkyGeometry all_sky_geometry(const std::vector<const PlanRow*>& rows, const PlanSky& sky,
                                const PlanSettings& settings, double radius_px, double char_px, double line_px) {
    AllSkyGeometry g;
    g.radius = radius_px;
    if (settings.min_altitude_deg > 0) g.min_altitude_radius = radius_px * (90 - settings.min_altitude_deg) / 90;
    if (std::isfinite(sky.moon_altitude_deg) && std::isfinite(sky.moon_azimuth_deg) && sky.moon_altitude_deg >= 0)
        g.moon = all_sky_point(sky.moon_altitude_deg, sky.moon_azimuth_deg, radius_px);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PlanRow& r = *rows[i];
        if (!std::isfinite(r.altitude_deg)) continue;
        AllSkyGeometry::Object o;
        o.row = i;
        o.designation = r.designation;
        o.priority = r.priority;
        o.observable = r.observable.value_or(false);
        if (r.altitude_deg >= 0) {
            o.at = all_sky_point(r.altitude_deg, r.azimuth_deg, radius_px);
        } else {
            ++g.below_horizon;
        }
        for (const TrackPoint& t : r.track) o.track.push_back(all_sky_point(t.altitude, t.azimuth, radius_px));
        if (o.at || !o.track.empty()) g.objects.push_back(std::move(o));
    }
    // Labels: beside the mark (right, left, above, below), else beside
    // either end of the track, the first free place taken.
    std::vector<LabelBox> taken;
    constexpr double MOON_PX = 10;
    if (g.moon) taken.push_back({g.moon->x - MOON_PX, g.moon->y - MOON_PX, g.moon->x + MOON_PX, g.moon->y + MOON_PX});
    // Light text on the dark sky: a label stays inside the horizon's circle.
    const auto inside = [&](const LabelBox& b) {
        for (const double x : {b.left, b.right})
            for (const double y : {b.top, b.bottom})
                if (x * x + y * y > radius_px * radius_px) return false;
        return true;
    };
    for (auto& o : g.objects) {
        const double w = char_px * static_cast<double>(o.designation.size()), h = line_px;
        std::vector<ChartPoint> anchors;
        if (o.at) anchors.push_back(*o.at);
        if (!o.track.empty()) {
            anchors.push_back(o.track.front());
            anchors.push_back(o.track.back());
        }
        for (const ChartPoint& a : anchors) {
            const ChartPoint tries[] = {{a.x + 6, a.y + h / 3}, {a.x - 6 - w, a.y + h / 3}, {a.x - w / 2, a.y - 6},
                                        {a.x - w / 2, a.y + 6 + h}};
            for (const ChartPoint& t : tries) {
                const LabelBox box{t.x, t.y - h, t.x + w, t.y};
                if (!inside(box) || std::any_of(taken.begin(), taken.end(), [&](const LabelBox& b) { return b.overlaps(box); }))
                    continue;
                taken.push_back(box);
                o.label = t;
                break;
            }
            if (o.label) break;
        }
    }
    return g;
}

std::optional<std::size_t> object_near(const AllSkyGeometry& g, ChartPoint p, double tolerance_px) {
    std::optional<std::size_t> best;
    double best_d = tolerance_px * tolerance_px;
    const auto consider = [&](const ChartPoint& q, std::size_t row) {
        const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (d <= best_d) {
            best_d = d;
            best = row;
        }
    };
    for (const auto& o : g.objects) {
        if (o.at) consider(*o.at, o.row);
        else if (!o.track.empty()) consider(o.track.front(), o.row);
    }
    return best;
}

const char* priority_colour(const std::optional<int>& priority) {
    if (!priority || *priority <= 0) return "#94a3b8";
    if (*priority >= 50) return "#dc2626";
    if (*priority >= 20) return "#ea580c";
    return "#ca8a04";
}

std::string all_sky_svg(const std::vector<const PlanRow*>& rows, const PlanSky& sky, const PlanSettings& settings) {
    constexpr double SIDE = 520, MID = SIDE / 2, HORIZON = 230;
    const AllSkyGeometry g = all_sky_geometry(rows, sky, settings, HORIZON, 6, 11);
    const auto at = [&](const ChartPoint& q) { return px(MID + q.x) + " " + px(MID + q.y); };
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"520\" height=\"566\" viewBox=\"0 0 520 "
                      "566\" role=\"img\" aria-label=\"Himmel über dem Standort\">";
    svg += "<circle cx=\"260.0\" cy=\"260.0\" r=\"230.0\" fill=\"#0f172a\" stroke=\"#475569\"/>";
    svg += "<circle cx=\"260.0\" cy=\"260.0\" r=\"" + px(HORIZON * 2 / 3) +
           "\" fill=\"none\" stroke=\"#334155\"/><circle cx=\"260.0\" cy=\"260.0\" r=\"" + px(HORIZON / 3) +
           "\" fill=\"none\" stroke=\"#334155\"/>";
    if (g.min_altitude_radius > 0) {
        svg += "<circle cx=\"260.0\" cy=\"260.0\" r=\"" + px(g.min_altitude_radius) +
               "\" fill=\"none\" stroke=\"#94a3b8\" stroke-dasharray=\"5 4\"/>";
    }
    svg += "<g font-size=\"13\" fill=\"#334155\" text-anchor=\"middle\"><text x=\"260\" y=\"22\">N</text>"
           "<text x=\"16\" y=\"265\">O</text><text x=\"260\" y=\"508\">S</text><text x=\"504\" "
           "y=\"265\">W</text></g>";
    if (g.moon) {
        svg += "<circle cx=\"" + px(MID + g.moon->x) + "\" cy=\"" + px(MID + g.moon->y) +
               "\" r=\"9\" fill=\"#f1f5f9\" stroke=\"#cbd5e1\"><title>Mond</title></circle>";
    }
    // Tracks under the marks, the highest priority drawn last.
    std::vector<const AllSkyGeometry::Object*> order;
    for (const auto& o : g.objects) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->priority.value_or(-1) < b->priority.value_or(-1);
    });
    for (const auto* o : order) {
        if (o->track.size() < 2) continue;
        std::string d = "M" + at(o->track.front());
        for (std::size_t k = 1; k < o->track.size(); ++k) d += "L" + at(o->track[k]);
        svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + priority_colour(o->priority) +
               "\" stroke-opacity=\"0.55\" stroke-width=\"1.5\"/>";
    }
    for (const auto* o : order) {
        const std::string name = html_escape(o->designation);
        if (o->at) {
            const ChartPoint& p = *o->at;
            const double r = o->observable ? 3.5 + 3.0 * o->priority.value_or(0) / 100.0 : 2.5;
            svg += "<circle cx=\"" + px(MID + p.x) + "\" cy=\"" + px(MID + p.y) + "\" r=\"" + px(r) + "\" fill=\"" +
                   priority_colour(o->priority) + "\"><title>" + name + "</title></circle>";
        }
        if (o->label) {
            svg += "<text x=\"" + px(MID + o->label->x) + "\" y=\"" + px(MID + o->label->y) +
                   "\" font-size=\"10\" fill=\"#e2e8f0\">" + name + "</text>";
        }
    }
    const std::size_t drawn = static_cast<std::size_t>(
        std::count_if(g.objects.begin(), g.objects.end(), [](const auto& o) { return o.at.has_value(); }));
    svg += "<g font-size=\"12\" fill=\"#475569\" text-anchor=\"middle\"><text x=\"260\" y=\"528\">" +
           std::to_string(drawn) + " über dem Horizont, " + std::to_string(g.below_horizon) +
           " darunter (nicht gezeichnet)</text>"
           "<text x=\"260\" y=\"546\">Linien: sichtbar in den nächsten 24 Stunden; gestrichelt: Mindesthöhe</text>"
           "<text x=\"260\" y=\"562\">Farbe: Priorität – grau 0, gelb 1–19, orange 20–49, rot ab 50</text>"
           "</g></svg>";
    return svg;
}

}  // namespace larkspan::orbit_envelope
