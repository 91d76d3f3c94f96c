#include "orbit_envelope/report.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "orbit_envelope/report_checks.hpp"
#include "orbit_envelope/variant_stream.hpp"
#include "orbit_envelope/columns.hpp"
#include "orbit_envelope/parallel.hpp"
#include "orbit_envelope/plan_page.hpp"
#include "platform/atomic_file.hpp"
#include "platform/system.hpp"
#include "source/utc_time.hpp"
#include "text/error.hpp"
#include "text/json_text.hpp"

namespace larkspan::orbit_envelope {
namespace fs = std::filesystem;
namespace {

// Page lines up to the time stamp; the text is fixed.
constexpr const char* PAGE_HEAD =
    "<!doctype html>\n"
    "<html lang=\"de\">\n"
    "<head>\n"
    "  <meta charset=\"utf-8\">\n"
    "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "  <title>NEOCP/PCCP: Bewegungs- und PA-Hülle</title>\n"
    "  <style>\n"
    "    body { margin: 0; background: #edf2f7; color: #1f2937; font: 14px 'Segoe UI', Arial, sans-serif; }\n"
    "    header { background: #102a43; color: white; padding: 22px calc((100% - 1180px)/2); }\n"
    "    main { max-width: 1180px; margin: 20px auto; padding: 0 18px; }\n"
    "    .card { background: white; border: 1px solid #cbd5e1; border-radius: 5px; padding: 16px; margin-bottom: 16px; }\n"
    "    .notice { border-left: 5px solid #d69e2e; background: #fffaf0; }\n"
    "    table { border-collapse: collapse; width: 100%; background: white; }\n"
    "    th { background: #d9e2ec; text-align: left; position: sticky; top: 0; }\n"
    "    th, td { padding: 8px 10px; border-bottom: 1px solid #d9e2ec; white-space: nowrap; }\n"
    "    tr:nth-child(even) { background: #f8fafc; }\n"
    "    .table-wrap { overflow: auto; max-height: 65vh; border: 1px solid #cbd5e1; }\n"
    "    code { background: #e6eef6; padding: 1px 4px; }\n"
    "  </style>\n"
    "</head>\n"
    "<body>\n"
    "  <header><h1>NEOCP/PCCP: Bewegungs- und PA-Hülle</h1><p>Alle publizierten Variantenbahnen je Objekt, für Tycho-Tracker-Vorplanung.</p></header>\n"
    "  <main>\n";

constexpr const char* PAGE_TAIL =
    "    </tbody></table></div>\n"
    "  </main>\n"
    "</body>\n"
    "</html>\n";

constexpr const char* SCOPE_BEFORE_SKIPPED =
    "    <section class=\"card notice\"><strong>Berechnungsscope:</strong> Geozentrische Kepler-Propagation jeder auswertbaren veröffentlichten elliptischen Variante. Die Werte sind die vollständige Hülle dieser Stichprobe, kein statistisches 2-Sigma-Intervall. ";
constexpr const char* SCOPE_AFTER_SKIPPED =
    " exakt parabolische, in der Quelle numerisch degenerierte Varianten besitzen keine propagierbaren Elemente und werden offen nicht in die Hülle einbezogen. Bei elliptischen Varianten mit auf null gerundeter Tagesbewegung wird diese aus der großen Halbachse abgeleitet. PA zählt astronomisch von Nord über Ost. Für sehr nahe Objekte die endgültige Tycho-Suche zusätzlich mit einer topozentrischen Find_Orb-/MPC-Ephemeride absichern.</section>\n";
constexpr const char* LEGEND =
    "    <section class=\"card\"><strong>Bewegung:</strong> immer 0,1 Bogensekunden/Minute; Minimum ab-, Maximum aufgerundet. <strong>PA-Hülle:</strong> immer ganze Grad, kleinster Kreisbogen aller Varianten; ein Übergang über 360°/0° wird explizit markiert.</section>\n";
// A table's opening up to its first row, the headings from its columns.
std::string table_head(const std::string& headings) {
    return "    <div class=\"table-wrap\"><table><thead><tr>" + headings + "</tr></thead><tbody>\n";
}

// Only pages with a site carry these; the page without one stays as it was.
constexpr const char* SITE_STYLE =
    "    h2 { font-size: 18px; margin: 26px 0 10px; }\n"
    "    .pictures { display: flex; flex-wrap: wrap; gap: 12px; }\n"
    "    figure { margin: 0; background: white; border: 1px solid #cbd5e1; border-radius: 5px; padding: 6px; }\n"
    "    figcaption { text-align: center; font-weight: 600; }\n";
constexpr const char* STYLE_END = "  </style>\n";
// The n-body sentence; the two-body page keeps the sentence it always had.
constexpr const char* SITE_METHOD_NBODY =
    "    <section class=\"card notice\"><strong>Methode:</strong> Jede Variante wird als masseloses Teilchen von "
    "ihrer Epoche (als TT, Bewegung in TDB) bis zum Zeitpunkt numerisch integriert, unter der Newtonschen "
    "Anziehung von Sonne, Merkur, Venus, Erde, Mond und den Schwerpunkten der Systeme von Mars, Jupiter, Saturn, "
    "Uranus und Neptun (GM-Werte von DE440); deren Örter nach ERFA (Sonne und Erde aus epv00, der Mond aus moon98, "
    "die Planeten aus plan94, in ICRS-Achsen gedreht). Varianten, die der Erde oder dem Mond näher als deren Radius "
    "kommen, zählen nicht. Die Erde des Beobachters nach ERFA (epv00), der Standort über den Erdrotationswinkel "
    "(UT1 = UTC, ohne Polbewegung) und die IAU-2006/2000A-Transformation (C2I) in das Himmelssystem gedreht; "
    "astrometrische Richtungen im ICRS/J2000 mit baryzentrisch iterierter Lichtlaufzeit, ohne Aberration; "
    "Zeitskalen UTC → TT → TDB mit den Schaltsekunden von ERFA. Bewegung und PA wie in der geozentrischen Tabelle; "
    "5–95 % sind das 5. und das 95. Perzentil der Bewegungen aller Varianten.</section>\n";
constexpr const char* SITE_METHOD =
    "    <section class=\"card notice\"><strong>Methode:</strong> Jede Variante wird wie oben als Kepler-Ellipse "
    "propagiert (Epochen als TT); die Erde nach ERFA (epv00), der Standort über den Erdrotationswinkel (UT1 = UTC, "
    "ohne Polbewegung) und die IAU-2006/2000A-Transformation (C2I) in das Himmelssystem gedreht; astrometrische "
    "Richtungen im ICRS/J2000 mit Lichtlaufzeit, ohne Aberration; Zeitskalen UTC → TT → TDB mit den Schaltsekunden "
    "von ERFA. Bewegung und PA wie in der geozentrischen Tabelle; 5–95 % sind das 5. und das 95. Perzentil der "
    "Bewegungen aller Varianten. Störungen durch Planeten sind nicht berücksichtigt.</section>\n";
constexpr const char* TABLE_END = "    </tbody></table></div>\n";
constexpr const char* PICTURES_HEAD =
    "    <h2>Bewegung je Objekt</h2>\n"
    "    <section class=\"card\">Jeder Punkt ist eine Variante: Richtung = Positionswinkel (Nord oben, Ost links "
    "wie auf einer Himmelsaufnahme), Abstand von der Mitte = Bewegung. <span style=\"color:#2563eb\">■ "
    "geozentrisch</span>, <span style=\"color:#d97706\">■ vom Standort</span>; die Flächen zeigen den Bereich der "
    "Bewegung und den PA-Bogen, der gestrichelte Ring die Hälfte des Maßstabs.</section>\n"
    "    <div class=\"pictures\">\n";
constexpr const char* PICTURES_HEAD_WITH_SKY =
    "    <h2>Bewegung und Himmel je Objekt</h2>\n"
    "    <section class=\"card\">Links die Bewegung: jeder Punkt ist eine Variante, Richtung = Positionswinkel "
    "(Nord oben, Ost links wie auf einer Himmelsaufnahme), Abstand von der Mitte = Bewegung. <span "
    "style=\"color:#2563eb\">■ geozentrisch</span>, <span style=\"color:#d97706\">■ vom Standort</span>; die "
    "Flächen zeigen den Bereich der Bewegung und den PA-Bogen, der gestrichelte Ring die Hälfte des Maßstabs. "
    "Rechts der Himmel vom Standort: jede Variante an ihrem Ort um die Mitte (Nord oben, Ost links), der "
    "gestrichelte Kreis umfasst 95 % der Varianten, die Rechtecke sind die Kamerafelder, die sie abdecken.</section>\n"
    "    <div class=\"pictures\">\n";
constexpr const char* GEO_COLOUR = "#2563eb";
constexpr const char* SITE_COLOUR = "#d97706";

}  // namespace

namespace {

std::string shortest(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string site_heading(const Site& site) {
    if (site.code) {
        return "Standort " + html_escape(*site.code) + " " + html_escape(site.name) + " (Länge " +
               coordinate_text(site.longitude_deg) + "° Ost, ρ cos φ′ " + coordinate_text(site.rho_cos_phi) +
               ", ρ sin φ′ " + coordinate_text(site.rho_sin_phi) + ")";
    }
    return "Standort " + coordinate_text(site.longitude_deg) + "° Ost, " + coordinate_text(site.latitude_deg) +
           "° geodätische Breite, " + coordinate_text(site.altitude_m) + " m Höhe (WGS84)";
}

// Said inside the pictures' box, after the last picture drawn.
std::string pictures_left_out(std::size_t drawn, std::size_t objects) {
    return "<p>Bilder nur für die ersten " + with_thousands(static_cast<long long>(drawn)) + " von " +
           with_thousands(static_cast<long long>(objects)) + " Objekten; die Tabellen oben nennen alle.</p>\n";
}

void append_site(std::string& page, const SiteReport& site) {
    page += "    <h2>" + site_heading(site.site) + "</h2>\n";
    page += site.propagation == Propagation::n_body ? SITE_METHOD_NBODY : SITE_METHOD;
    page += table_head(site_html_headings());
    for (std::size_t i = 0; i < site.rows.size(); ++i) {
        if (i > 0) page += '\n';
        page += html_row(site.rows[i]);
    }
    page += '\n';
    page += TABLE_END;
    const bool planned = site.plan.rows.size() == site.rows.size() && !site.rows.empty();
    if (planned) append_plan(page, site.plan, site.plan_settings);
    page += planned ? PICTURES_HEAD_WITH_SKY : PICTURES_HEAD;
    const std::size_t drawn = std::min(site.pictures.size(), MAX_PAGE_PICTURES);
    std::vector<std::string> figures(drawn);
    for_each_index(drawn, [&] {
        return [&](std::size_t i) {
            const MotionPicture& picture = site.pictures[i];
            std::string& figure = figures[i];
            figure = "<figure>" + motion_svg(picture);
            if (planned && i < site.plan.rows.size()) figure += sky_svg(site.plan.rows[i], site.plan_settings);
            figure += "<figcaption>" + html_escape(picture.designation) + "</figcaption></figure>\n";
        };
    });
    for (const std::string& figure : figures) page += figure;
    if (drawn < site.rows.size()) page += pictures_left_out(drawn, site.rows.size());
    page += "    </div>\n";
}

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
    double top = pic.geo.rate_max;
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
    svg += band_path(pic.geo, scale, GEO_COLOUR);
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

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#x27;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string with_thousands(long long value) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long long>(value)
                                                        : static_cast<unsigned long long>(value));
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

fs::path json_path_beside(const fs::path& out_path) {
    fs::path json = out_path;
    json.replace_extension(".json");
    return json;
}

std::string report_html(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, std::size_t line_count,
                        std::size_t parabolic_count, const SiteReport* site) {
    const auto used = static_cast<long long>(sample_count);
    const auto lines = static_cast<long long>(line_count);
    const std::string source = html_escape(source_url);
    std::string page;
    // With a site, a second table and the pictures' points (a few bytes each).
    page.reserve(4096 + rows.size() * 160 * (site ? 4 : 1) + (site ? sample_count * 12 : 0));
    page += PAGE_HEAD;
    if (site) page.insert(page.find(STYLE_END), SITE_STYLE);
    page += "    <section class=\"card\"><strong>Zeitpunkt:</strong> " + jd_to_text(when_jd) +
            " &nbsp; <strong>Differenzschritt:</strong> " + fixed(cadence_seconds, 0) +
            " s &nbsp; <strong>Varianten:</strong> " + with_thousands(used) + " von " + with_thousands(lines) +
            " &nbsp; <strong>Objekte:</strong> " + with_thousands(static_cast<long long>(rows.size())) + "<br>\n";
    page += "      Quelle: <a href=\"" + source + "\">" + source + "</a></section>\n";
    page += SCOPE_BEFORE_SKIPPED;
    page += with_thousands(static_cast<long long>(parabolic_count));
    page += SCOPE_AFTER_SKIPPED;
    page += LEGEND;
    page += table_head(envelope_html_headings());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) page += '\n';
        page += html_row(rows[i]);
    }
    page += '\n';
    if (!site) {
        page += PAGE_TAIL;
        return page;
    }
    page += TABLE_END;
    append_site(page, *site);
    page += std::string_view(PAGE_TAIL).substr(std::string_view(TABLE_END).size());
    return page;
}

std::string report_json(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, platform::Instant generated,
                        const SiteReport* site) {
    text::Json doc = text::Json::object();
    doc["schema"] = REPORT_SCHEMA;
    doc["generated_utc"] = iso_utc(generated);
    doc["target_utc"] = jd_to_text(when_jd);
    doc["cadence_seconds"] = cadence_seconds;
    doc["source_url"] = source_url;
    doc["objects"] = rows.size();
    doc["variants"] = sample_count;
    text::Json list = text::Json::array();
    for (const EnvelopeRow& r : rows) list.push_back(json_row(r));
    doc["rows"] = std::move(list);
    if (site) {
        text::Json where = text::Json::object();
        const Site& s = site->site;
        where["code"] = s.code ? text::Json(*s.code) : text::Json(nullptr);
        where["name"] = s.code ? text::Json(s.name) : text::Json(nullptr);
        where["longitude_deg"] = s.longitude_deg;
        if (s.code) {
            where["rho_cos_phi"] = s.rho_cos_phi;
            where["rho_sin_phi"] = s.rho_sin_phi;
        } else {
            where["latitude_deg"] = s.latitude_deg;
            where["altitude_m"] = s.altitude_m;
        }
        const bool planned = site->plan.rows.size() == site->rows.size();
        text::Json seen = text::Json::array();
        for (std::size_t i = 0; i < site->rows.size(); ++i)
            seen.push_back(planned ? json_row(site->rows[i], site->plan.rows[i]) : json_row(site->rows[i]));
        text::Json topocentric = text::Json::object();
        topocentric["site"] = std::move(where);
        topocentric["earth"] = "ERFA epv00";
        topocentric["propagation"] = propagation_name(site->propagation);
        if (planned) {
            topocentric["sky"] = plan_sky_json(site->plan.sky);
            topocentric["plan"] = plan_settings_json(site->plan_settings);
        }
        topocentric["rows"] = std::move(seen);
        doc["topocentric"] = std::move(topocentric);
    }
    return text::json_text(doc) + "\n";
}

ReportResult generate_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                             const fs::path& out_path, const std::optional<fs::path>& json_path,
                             const ProgressCallback& progress, const ReportOptions& options) {
    const auto clock = options.clock ? options.clock : platform::utc_now;
    const double when_jd = when_text == "now" ? datetime_to_jd(clock()) : iso_to_jd(when_text);
    // Printed before anything is fetched, so a time beyond the printable
    // years fails as early as a malformed one.
    const std::string stamp = jd_to_text(when_jd);
    check_cadence(cadence_seconds);
    if (options.site) check_plan_settings(options.plan);
    const fs::path json = json_path ? *json_path : json_path_beside(out_path);
    check_report_paths(out_path, json);

    report_progress(progress, Activity::load_variant_orbits, 12);
    // Each sample goes from its line straight into the motion table and is
    // not kept, and the file is read while it arrives: the same numbers as
    // parse_samples then make_rows, without the file or a list of every
    // sample in memory.
    MotionCollector motions(when_jd, cadence_seconds, options.site, options.propagation);
    bool calculating = false;
    const LineTally tally =
        collect_variants(source_url, options.fetch, motions, [&](std::size_t objects, std::size_t samples) {
            if (!calculating) {
                // A file without usable orbits fails before this report.
                report_progress(progress, Activity::compute_motion, 42);
                calculating = true;
            }
            check_report_size(objects, samples);
        });
    if (motions.size() == 0) throw Error(NO_SAMPLES_MESSAGE);
    auto rows = motions.rows();
    const std::size_t sample_count = motions.size();
    std::optional<SiteReport> site;
    if (options.site) {
        site = SiteReport{*options.site, motions.site_rows(), {}, options.propagation, {}, options.plan};
        site->plan = motions.plan(site->rows, options.plan,
                                  options.want_pictures ? site->rows.size() : MAX_PAGE_PICTURES);
    }
    std::shared_ptr<const std::vector<MotionPicture>> pictures;
    if (site || options.want_pictures) {
        // The window draws every object, the page only its first ones.
        auto made = motions.pictures(rows, site ? site->rows : std::vector<SiteRow>{},
                                     options.want_pictures ? rows.size() : MAX_PAGE_PICTURES);
        if (site && options.want_pictures) {
            site->pictures.assign(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(made.size(), MAX_PAGE_PICTURES)));
        } else if (site) {
            site->pictures = std::move(made);
        }
        if (options.want_pictures) pictures = std::make_shared<const std::vector<MotionPicture>>(std::move(made));
    }
    const SiteReport* seen = site ? &*site : nullptr;

    report_progress(progress, Activity::write_report, 88);
    // Again, now that the files are due: the download may have taken minutes.
    check_report_paths(out_path, json);
    // atomic_write creates the page's folders; readers never see a torn file.
    // The document is made beside the page: each takes one core.
    const auto generated = clock();
    std::string document;
    std::exception_ptr document_failed;
    std::thread documenting([&] {
        try {
            document = report_json(rows, when_jd, cadence_seconds, source_url, sample_count, generated, seen);
        } catch (...) {
            document_failed = std::current_exception();
        }
    });
    std::string page;
    try {
        page = report_html(rows, when_jd, cadence_seconds, source_url, sample_count, tally.lines, tally.parabolic,
                           seen);
    } catch (...) {
        documenting.join();
        throw;
    }
    documenting.join();
    if (document_failed) std::rethrow_exception(document_failed);
    platform::atomic_write(out_path, page);
    platform::atomic_write(json, document);

    report_progress(progress, Activity::prepare_result, 98);
    // Braced initialisers run in order: the size is read before the rows move.
    ReportResult result{rows.size(), sample_count, stamp, std::move(pictures), std::move(rows), std::nullopt, {}};
    result.propagation = options.propagation;
    if (site) {
        result.site = site->site;
        result.site_rows = std::move(site->rows);
        result.plan = std::move(site->plan);
        result.plan_settings = site->plan_settings;
    }
    return result;
}

}  // namespace larkspan::orbit_envelope
