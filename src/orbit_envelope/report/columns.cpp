#include "orbit_envelope/report/columns.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "orbit_envelope/report/page_text.hpp"

namespace larkspan::orbit_envelope {

namespace {

// One tenth-rounded number: as it is on the page, 9 wide in the window.
std::string tenths(double value, CellStyle style) {
    if (style == CellStyle::page) return fixed(value, 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%9.1f", value);
    return buf;
}

std::string range(double low, double high, CellStyle style) { return tenths(low, style) + " – " + tenths(high, style); }

std::string count(std::int64_t value, CellStyle style) {
    return style == CellStyle::page ? with_thousands(value) : std::to_string(value);
}

std::string degrees(long long value) { return std::to_string(value) + "°"; }

// The arc of a site row in the geocentric row's form.
std::string arc_text(double start, double end) {
    EnvelopeRow arc;
    arc.pa_start = start;
    arc.pa_end = end;
    return pa_text(arc);
}

template <typename Row>
std::string headings(const std::vector<ReportColumn<Row>>& columns) {
    std::string out;
    for (const auto& c : columns) {
        if (!c.in_tables()) continue;
        out += "<th>";
        out += c.page_heading;
        if (*c.unit) out += std::string("<br>(") + c.unit + ")";
        out += "</th>";
    }
    return out;
}

template <typename Row>
std::string row_html(const std::vector<ReportColumn<Row>>& columns, const Row& row) {
    std::string out = "<tr>";
    for (const auto& c : columns) {
        if (c.in_tables()) out += "<td>" + html_escape(c.cell(row, CellStyle::page)) + "</td>";
    }
    return out + "</tr>";
}

// A member whose value is "discarded" is one the row leaves out.
void add_member(text::Json& row, const char* name, text::Json value) {
    if (!value.is_discarded()) row[name] = std::move(value);
}

template <typename Row>
text::Json row_json(const std::vector<ReportColumn<Row>>& columns, const Row& row) {
    std::vector<const JsonMember<Row>*> members;
    for (const auto& c : columns) {
        for (const auto& m : c.json) members.push_back(&m);
    }
    std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->place < b->place; });
    text::Json out = text::Json::object();
    for (const auto* m : members) add_member(out, m->name, m->value(row));
    return out;
}

using Geo = EnvelopeRow;
using Seen = SiteRow;
using Plan_ = PlanRow;

// A value the plan may lack: null in the JSON row, a dash in the tables.
text::Json maybe(double value) { return std::isfinite(value) ? text::Json(value) : text::Json(nullptr); }
text::Json maybe(const std::string& value) { return value.empty() ? text::Json(nullptr) : text::Json(value); }
text::Json maybe(const std::optional<std::int64_t>& value) { return value ? text::Json(*value) : text::Json(nullptr); }
constexpr const char* DASH = "–";
text::Json parts_json(const std::optional<PriorityParts>& parts) {
    if (!parts) return text::Json(nullptr);
    text::Json out = text::Json::object();
    out["neo"] = parts->neo;
    out["urgency"] = parts->urgency;
    out["feasibility"] = parts->feasibility;
    return out;
}

// A number with fixed decimals; in the window right-aligned `width` wide.
std::string decimal(double value, int decimals, int width, CellStyle style) {
    std::string out = std::isfinite(value) ? fixed(value, decimals) : DASH;
    if (style == CellStyle::window && static_cast<int>(out.size()) < width) out.insert(0, width - out.size(), ' ');
    return out;
}

// Right ascension as hours, minutes and seconds; declination as degrees,
// minutes and seconds with its sign.
std::string sexagesimal(double value, bool hours, int decimals) {
    const double unit = hours ? value / 15.0 : std::fabs(value);
    const double scale = std::pow(10.0, decimals);
    auto total = static_cast<long long>(std::llround(unit * 3600.0 * scale));
    if (hours) total %= 24LL * 3600 * static_cast<long long>(scale);
    const long long whole = total / static_cast<long long>(scale);
    const long long fraction = total % static_cast<long long>(scale);
    char buf[64];
    if (decimals > 0) {
        std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld.%0*lld", hours ? "" : (value < 0 ? "-" : "+"),
                      whole / 3600, whole / 60 % 60, whole % 60, decimals, fraction);
    } else {
        std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", hours ? "" : (value < 0 ? "-" : "+"), whole / 3600,
                      whole / 60 % 60, whole % 60);
    }
    return buf;
}

std::string position_text(const PlanRow& r) {
    if (!std::isfinite(r.ra_deg)) return DASH;
    return sexagesimal(r.ra_deg, true, 1) + " " + sexagesimal(r.dec_deg, false, 0);
}

}  // namespace

std::string stretch_text(const PlanRow& r) {
    if (r.visible_from_utc.empty()) return DASH;
    const std::string from_day = r.visible_from_utc.substr(5, 5), until_day = r.visible_until_utc.substr(5, 5);
    return from_day + " " + r.visible_from_utc.substr(11, 5) + " – " +
           (until_day == from_day ? "" : until_day + " ") + r.visible_until_utc.substr(11, 5);
}

namespace {

std::string pair_text(double a, double b, int decimals, CellStyle style) {
    if (!std::isfinite(a)) return style == CellStyle::window ? std::string(13, ' ') + DASH : DASH;
    return decimal(a, decimals, 6, style) + " / " + decimal(b, decimals, 6, style);
}

std::string maybe_count(const std::optional<std::int64_t>& value, CellStyle style) {
    if (!value) return DASH;
    if (style == CellStyle::page) return with_thousands(*value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8lld", static_cast<long long>(*value));
    return buf;
}

// A count of the plan: the number, or in its place why there is none.
std::string plan_count(const std::optional<std::int64_t>& value, CountNote note, CellStyle style) {
    if (note == CountNote::too_many) return too_many_text();
    if (note == CountNote::too_wide) return TOO_WIDE_TEXT;
    return maybe_count(value, style);
}

// A note's member in the JSON row: only where a count has none.
text::Json note_json(CountNote note) {
    if (note == CountNote::none) return text::Json(text::Json::value_t::discarded);
    return text::Json(count_note_code(note));
}


// The lists are made by constant expressions, so that the compiler can check
// them for a column per language (below).
constexpr std::vector<ReportColumn<Geo>> make_envelope_columns() {
    return {
        {"designation", "Objekt", "", {"Objekt", "Object"}, {"Objektbezeichnung.", "Object designation."}, 130, false,
         true, [](const Geo& r, CellStyle) { return r.designation; },
         {{"designation", 0, [](const Geo& r) { return text::Json(r.designation); }}}},
        {"variants", "Varianten", "", {"Varianten", "Variants"},
         {"Anzahl der Unsicherheitsvarianten.", "Number of uncertainty variants."}, 80, true, true,
         [](const Geo& r, CellStyle s) { return count(r.variants, s); },
         {{"variants", 1, [](const Geo& r) { return text::Json(r.variants); }}}},
        // The rows hold the rates rounded already: outward to a tenth, the median to the nearest.
        {"motion", "Bewegung min – max", "arcsec/min", {"Bewegung min–max (\"/min)", "Motion min–max (\"/min)"},
         {"Minimale und maximale Bewegung in Bogensekunden pro Minute.",
          "Minimum and maximum motion in arcseconds per minute."},
         190, true, false, [](const Geo& r, CellStyle s) { return range(r.rate_min, r.rate_max, s); },
         {{"rate_min", 2, [](const Geo& r) { return text::Json(r.rate_min); }},
          {"rate_max", 3, [](const Geo& r) { return text::Json(r.rate_max); }}}},
        {"median", "Median", "", {"Median (\"/min)", "Median (\"/min)"},
         {"Median der Bewegung in Bogensekunden pro Minute.", "Median motion in arcseconds per minute."}, 110, true,
         false, [](const Geo& r, CellStyle s) { return tenths(r.rate_med, s); },
         {{"rate_med", 4, [](const Geo& r) { return text::Json(r.rate_med); }}}},
        {"pa", "PA-Hülle", "", {"PA-Hülle", "PA envelope"},
         {"Kleinstes Positionswinkelintervall; es kann über Nord verlaufen.",
          "Smallest position-angle interval; it may wrap through north."},
         150, true, false, [](const Geo& r, CellStyle) { return pa_text(r); },
         {{"pa_start", 5, [](const Geo& r) { return text::Json(r.pa_start); }},
          {"pa_end", 6, [](const Geo& r) { return text::Json(r.pa_end); }},
          {"pa_wraps", 7, [](const Geo& r) { return text::Json(r.pa_wraps); }}}},
        {"width", "PA-Breite", "Grad", {"PA-Breite", "PA width"},
         {"Breite des PA-Intervalls in Grad.", "Width of the PA interval in degrees."}, 90, true, false,
         [](const Geo& r, CellStyle) { return degrees(r.pa_width); },
         {{"pa_width", 8, [](const Geo& r) { return text::Json(r.pa_width); }}}},
        {"pa_median", "", "", {"", ""}, {"", ""}, 0, false, false, nullptr,
         {{"pa_med", 9, [](const Geo& r) { return text::Json(r.pa_med); }}}},
    };
}

constexpr std::vector<ReportColumn<Seen>> make_site_columns() {
    return {
        {"site_designation", "Objekt", "", {"Objekt", "Object"}, {"Objektbezeichnung.", "Object designation."}, 130,
         false, true, [](const Seen& r, CellStyle) { return r.designation; },
         {{"designation", 0, [](const Seen& r) { return text::Json(r.designation); }}}},
        {"site_variants", "Varianten", "", {"Varianten", "Variants"},
         {"Anzahl der Varianten mit endlicher Bewegung.", "Number of variants with a finite motion."}, 80, true, true,
         [](const Seen& r, CellStyle s) { return count(r.variants, s); },
         {{"variants", 1, [](const Seen& r) { return text::Json(r.variants); }}}},
        // The rows hold the rates unrounded: outward to a tenth here, the median to the nearest.
        {"site_motion", "Bewegung min – max", "arcsec/min", {"Standort min–max (\"/min)", "Site min–max (\"/min)"},
         {"Minimale und maximale Bewegung vom Standort aus (ERFA, Lichtlaufzeit) in Bogensekunden pro Minute.",
          "Minimum and maximum motion seen from the site (ERFA, light time) in arcseconds per minute."},
         190, true, false,
         [](const Seen& r, CellStyle s) { return range(floor_tenth(r.rate_min), ceil_tenth(r.rate_max), s); },
         {{"rate_min", 2, [](const Seen& r) { return text::Json(r.rate_min); }},
          {"rate_max", 3, [](const Seen& r) { return text::Json(r.rate_max); }}}},
        {"site_band", "5–95 %", "arcsec/min", {"Standort 5–95 %", "Site 5–95 %"},
         {"5. und 95. Perzentil der Bewegung vom Standort aus in Bogensekunden pro Minute.",
          "5th and 95th percentile of the motion seen from the site in arcseconds per minute."},
         170, true, false,
         [](const Seen& r, CellStyle s) { return range(floor_tenth(r.rate_p05), ceil_tenth(r.rate_p95), s); },
         {{"rate_p05", 5, [](const Seen& r) { return text::Json(r.rate_p05); }},
          {"rate_p95", 6, [](const Seen& r) { return text::Json(r.rate_p95); }}}},
        {"site_median", "Median", "", {"Standort Median (\"/min)", "Site median (\"/min)"},
         {"Median der Bewegung vom Standort aus in Bogensekunden pro Minute.",
          "Median motion seen from the site in arcseconds per minute."},
         150, true, false, [](const Seen& r, CellStyle s) { return tenths(round_tenth(r.rate_median), s); },
         {{"rate_median", 4, [](const Seen& r) { return text::Json(r.rate_median); }}}},
        {"site_pa", "PA-Hülle", "", {"Standort PA", "Site PA"},
         {"Kleinstes Positionswinkelintervall vom Standort aus.", "Smallest position-angle interval seen from the site."},
         130, true, false, [](const Seen& r, CellStyle) { return arc_text(r.pa_start, r.pa_end); },
         {{"pa_start", 7, [](const Seen& r) { return text::Json(r.pa_start); }},
          {"pa_end", 8, [](const Seen& r) { return text::Json(r.pa_end); }}}},
        // Whole degrees, rounded up; a hair above a whole degree from rounding counts as that degree.
        {"site_width", "PA-Breite", "Grad", {"Standort PA-Breite", "Site PA width"},
         {"Breite des PA-Intervalls vom Standort aus in Grad.", "Width of the PA interval seen from the site in degrees."},
         120, true, false,
         [](const Seen& r, CellStyle) {
             return degrees(std::max(0LL, static_cast<long long>(std::ceil(r.pa_width - 1e-9))));
         },
         {{"pa_width", 9, [](const Seen& r) { return text::Json(r.pa_width); }}}},
    };
}

template <typename Row>
constexpr bool every_language(const std::vector<ReportColumn<Row>>& columns) {
    for (const auto& c : columns) {
        if (!in_every_language(c.heading) || !in_every_language(c.explanation)) return false;
    }
    return true;
}
static_assert(every_language(make_envelope_columns()), "every column needs its window texts per language");
static_assert(every_language(make_site_columns()), "every column needs its window texts per language");

}  // namespace

std::string too_many_text() {
    // Grouped by points, as German writes a count this large.
    std::string digits = std::to_string(MAX_PLAN_COUNT), out = "> ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}

const char* count_note_code(CountNote note) {
    switch (note) {
        case CountNote::too_many: return "too_many";
        case CountNote::too_wide: return "too_wide";
        case CountNote::none: break;
    }
    return "";
}

const std::vector<ReportColumn<EnvelopeRow>>& envelope_columns() {
    static const std::vector<ReportColumn<Geo>> columns = make_envelope_columns();
    return columns;
}

const std::vector<ReportColumn<SiteRow>>& site_columns() {
    static const std::vector<ReportColumn<Seen>> columns = make_site_columns();
    return columns;
}

const std::vector<ReportColumn<PlanRow>>& plan_columns() {
    using R = Plan_;
    static const std::vector<ReportColumn<R>> columns = {
        {"plan_designation", "Objekt", "", {"Objekt", "Object"}, {"Objektbezeichnung.", "Object designation."}, 130,
         false, true, [](const R& r, CellStyle) { return r.designation; },
         {{"designation", 0, [](const R& r) { return text::Json(r.designation); }}}},
        {"plan_priority", "Priorität", "0–100", {"Priorität", "Priority"},
         {"Wichtigkeit, Dringlichkeit und Machbarkeit heute Nacht zusammen; 0: heute nicht zu nehmen.",
          "Importance, urgency and feasibility tonight together; 0: not to be taken tonight."},
         70, true, false,
         [](const R& r, CellStyle s) {
             return r.priority ? decimal(*r.priority, 0, 3, s) : decimal(PLAN_NONE, 0, 3, s);
         },
         {{"priority", 37, [](const R& r) { return r.priority ? text::Json(*r.priority) : text::Json(nullptr); }},
          {"priority_parts", 38, [](const R& r) { return parts_json(r.priority_parts); }}}},
        {"plan_position", "RA / Dec", "J2000", {"RA / Dec (J2000)", "RA / Dec (J2000)"},
         {"Mitte der Varianten vom Standort aus (astrometrisch, J2000).",
          "Centre of the variants seen from the site (astrometric, J2000)."},
         190, true, false, [](const R& r, CellStyle) { return position_text(r); },
         {{"ra_deg", 10, [](const R& r) { return maybe(r.ra_deg); }},
          {"dec_deg", 11, [](const R& r) { return maybe(r.dec_deg); }}}},
        {"plan_spread", "Streuung 95 % / max", "Bogenminuten", {"Streuung 95 % / max (′)", "Spread 95 % / max (′)"},
         {"Abstand der Varianten von der Mitte: 95. Perzentil und größter, in Bogenminuten.",
          "Distance of the variants from the centre: 95th percentile and largest, in arcminutes."},
         170, true, false, [](const R& r, CellStyle s) { return pair_text(r.spread_p95_arcmin, r.spread_max_arcmin, 1, s); },
         {{"spread_p95_arcmin", 12, [](const R& r) { return maybe(r.spread_p95_arcmin); }},
          {"spread_max_arcmin", 13, [](const R& r) { return maybe(r.spread_max_arcmin); }}}},
        {"plan_horizon", "Höhe / Azimut", "Grad", {"Höhe / Azimut (°)", "Altitude / azimuth (°)"},
         {"Höhe über dem Horizont und Azimut (von Nord über Ost) der Mitte, geometrisch, ohne Refraktion.",
          "Altitude above the horizon and azimuth (from north through east) of the centre, geometric, without "
          "refraction."},
         160, true, false, [](const R& r, CellStyle s) { return pair_text(r.altitude_deg, r.azimuth_deg, 1, s); },
         {{"altitude_deg", 14, [](const R& r) { return maybe(r.altitude_deg); }},
          {"azimuth_deg", 15, [](const R& r) { return maybe(r.azimuth_deg); }}}},
        {"plan_moon", "Mondabstand", "Grad", {"Mondabstand (°)", "Moon distance (°)"},
         {"Winkelabstand der Mitte vom Mond.", "Angular distance of the centre from the Moon."}, 110, true, false,
         [](const R& r, CellStyle s) { return decimal(r.moon_separation_deg, 0, 5, s); },
         {{"moon_separation_deg", 16, [](const R& r) { return maybe(r.moon_separation_deg); }}}},
        {"plan_v", "V", "mag", {"V (mag)", "V (mag)"},
         {"Scheinbare Helligkeit V im H,G-System, Median der Varianten.",
          "Apparent V magnitude in the H, G system, median of the variants."},
         70, true, false, [](const R& r, CellStyle s) { return decimal(r.v_mag, 1, 5, s); },
         {{"v_mag", 17, [](const R& r) { return maybe(r.v_mag); }}}},
        {"plan_observable", "Beobachtbar", "", {"Beobachtbar", "Observable"},
         {"Jetzt über der Mindesthöhe bei Sonne unter der Grenze.",
          "Above the minimum altitude now, with the Sun below its limit."},
         90, false, false,
         [](const R& r, CellStyle s) -> std::string {
             if (!r.observable) return DASH;
             if (s == CellStyle::window) return *r.observable ? "✓" : "✗";
             return *r.observable ? "ja" : "nein";
         },
         {{"observable", 18, [](const R& r) { return r.observable ? text::Json(*r.observable) : text::Json(nullptr); }}}},
        {"plan_visible", "Sichtbar", "UTC", {"Sichtbar (UTC)", "Visible (UTC)"},
         {"Erster Zeitraum der nächsten 24 Stunden, in dem das Objekt beobachtbar ist (5-Minuten-Schritte).",
          "First stretch within the next 24 hours in which the object is observable (5-minute steps)."},
         200, false, false, [](const R& r, CellStyle) { return stretch_text(r); },
         {{"visible_from_utc", 19, [](const R& r) { return maybe(r.visible_from_utc); }},
          {"visible_until_utc", 20, [](const R& r) { return maybe(r.visible_until_utc); }}}},
        {"plan_grid", "Raster Bewegung / PA", "″/min / Grad", {"Raster (″/min / °)", "Grid (″/min / °)"},
         {"Schrittweite der Versuchsbewegungen: FWHM durch Stapeldauer, und der PA-Schritt dazu beim 95. Perzentil "
          "der Bewegung.",
          "Step of the trial motions: FWHM over stack length, and the PA step it gives at the 95th percentile of "
          "the motion."},
         150, true, false, [](const R& r, CellStyle s) { return pair_text(r.grid_rate_step, r.grid_pa_step, 2, s); },
         {{"grid_rate_step", 21, [](const R& r) { return maybe(r.grid_rate_step); }},
          {"grid_pa_step", 22, [](const R& r) { return maybe(r.grid_pa_step); }}}},
        {"plan_trials", "Versuche", "", {"Versuche", "Trials"},
         {"Anzahl der Versuchsbewegungen über das 5–95-%-Band und den PA-Bogen.",
          "Number of trial motions over the 5-95 % band and the PA arc."},
         80, true, false, [](const R& r, CellStyle s) { return plan_count(r.grid_trials, r.grid_trials_note, s); },
         {{"grid_trials", 23, [](const R& r) { return maybe(r.grid_trials); }},
          {"grid_trials_note", 24, [](const R& r) { return note_json(r.grid_trials_note); }}}},
        {"plan_pointings", "Felder", "", {"Felder", "Fields"},
         {"Kamerafelder, die die Varianten innerhalb der 95-%-Streuung abdecken.",
          "Camera fields that cover the variants within the 95 % spread."},
         70, true, false, [](const R& r, CellStyle s) { return plan_count(r.pointings, r.pointings_note, s); },
         {{"pointings", 25, [](const R& r) { return maybe(r.pointings); }},
          {"pointings_note", 26, [](const R& r) { return note_json(r.pointings_note); }}}},
        // Only the JSON rows and the window's hover carry these.
        {"plan_neo", "NEO-Anteil / nah", "", {"NEO-Anteil / nah", "NEO share / close"},
         {"Anteil der Varianten mit Perihel höchstens 1,3 AE, und Anteil höchstens 0,05 AE vom Standort.",
          "Share of the variants with perihelion at most 1.3 AU, and share at most 0.05 AU from the site."},
         0, true, false, nullptr,
         {{"neo_share", 27, [](const R& r) { return maybe(r.neo_share); }},
          {"distance_au", 28, [](const R& r) { return maybe(r.distance_au); }},
          {"close_share", 29, [](const R& r) { return maybe(r.close_share); }}}},
        {"plan_unseen", "Zuletzt beobachtet", "", {"Zuletzt beobachtet", "Last observed"},
         {"Datum der letzten Beobachtung und Tage seither.", "Date of the last observation and days since."},
         0, false, false, nullptr,
         {{"last_observed_utc", 30, [](const R& r) { return maybe(r.last_observed_utc); }},
          {"days_unseen", 31, [](const R& r) { return maybe(r.days_unseen); }}}},
        {"plan_tomorrow", "Morgen: Streuung 95 % / Felder", "", {"Morgen: Streuung / Felder", "Tomorrow: spread / fields"},
         {"Streuung (95. Perzentil, Bogenminuten) und Kamerafelder 24 Stunden später.",
          "Spread (95th percentile, arcminutes) and camera fields 24 hours later."},
         0, true, false, nullptr,
         {{"spread_p95_tomorrow_arcmin", 32, [](const R& r) { return maybe(r.spread_p95_tomorrow_arcmin); }},
          {"pointings_tomorrow", 33, [](const R& r) { return maybe(r.pointings_tomorrow); }},
          {"pointings_tomorrow_note", 34, [](const R& r) { return note_json(r.pointings_tomorrow_note); }}}},
        {"plan_hours", "Stunden sichtbar", "", {"Stunden sichtbar", "Hours visible"},
         {"Stunden des ersten sichtbaren Zeitraums ab jetzt.", "Hours of the first visible stretch from now."},
         0, true, false, nullptr,
         {{"hours_left", 35, [](const R& r) { return maybe(r.hours_left); }}}},
        {"plan_detectable", "Erreichbar", "", {"Erreichbar", "Detectable"},
         {"V höchstens die Grenzgröße.", "V at most the limiting magnitude."},
         0, false, false, nullptr,
         {{"detectable", 36,
           [](const R& r) { return r.detectable ? text::Json(*r.detectable) : text::Json(nullptr); }}}},
    };
    return columns;
}

std::string plan_html_headings() { return headings(plan_columns()); }
std::string html_row(const PlanRow& row) { return row_html(plan_columns(), row); }

text::Json json_row(const SiteRow& row, const PlanRow& plan) {
    text::Json out = json_row(row);
    std::vector<const JsonMember<PlanRow>*> members;
    for (const auto& c : plan_columns()) {
        if (c.identity) continue;
        for (const auto& m : c.json) members.push_back(&m);
    }
    std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->place < b->place; });
    for (const auto* m : members) add_member(out, m->name, m->value(plan));
    return out;
}

std::string envelope_html_headings() { return headings(envelope_columns()); }
std::string site_html_headings() { return headings(site_columns()); }
namespace {
// A row without values: the object's identity, then one cell that says why.
template <typename Row>
std::string html_row_without_values(const std::vector<ReportColumn<Row>>& columns, const Row& row, const char* why) {
    std::string out = "<tr>";
    std::size_t rest = 0;
    for (const auto& c : columns) {
        if (!c.in_tables()) continue;
        if (c.identity) {
            out += "<td>" + html_escape(c.cell(row, CellStyle::page)) + "</td>";
        } else {
            ++rest;
        }
    }
    return out + "<td colspan=\"" + std::to_string(rest) + "\">" + why + "</td></tr>";
}
// Its JSON row: the values are not numbers, so null.
template <typename Row>
text::Json json_row_without_values(const std::vector<ReportColumn<Row>>& columns, const Row& row) {
    text::Json out = row_json(columns, row);
    for (const auto& c : columns) {
        if (c.identity) continue;
        for (const auto& m : c.json) out[m.name] = nullptr;
    }
    return out;
}
}  // namespace

std::string html_row(const EnvelopeRow& row) {
    if (!row.has_motion()) return html_row_without_values(envelope_columns(), row, NO_MOTION_NOTE);
    return row_html(envelope_columns(), row);
}
std::string html_row(const SiteRow& row) {
    // No variant moves by a finite amount from the site.
    if (row.variants == 0) return html_row_without_values(site_columns(), row, NO_SITE_MOTION_NOTE);
    return row_html(site_columns(), row);
}
text::Json json_row(const EnvelopeRow& row) {
    if (!row.has_motion()) return json_row_without_values(envelope_columns(), row);
    return row_json(envelope_columns(), row);
}
text::Json json_row(const SiteRow& row) {
    if (row.variants == 0) return json_row_without_values(site_columns(), row);
    return row_json(site_columns(), row);
}

}  // namespace larkspan::orbit_envelope
