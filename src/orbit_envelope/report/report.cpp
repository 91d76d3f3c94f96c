#include "orbit_envelope/report/report.hpp"

#include "orbit_envelope/envelope/observatories.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "orbit_envelope/report/report_checks.hpp"
#include "orbit_envelope/envelope/variant_stream.hpp"
#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/envelope/parallel.hpp"
#include "orbit_envelope/report/page_text.hpp"
#include "orbit_envelope/report/pictures.hpp"
#include "orbit_envelope/report/plan_page.hpp"
#include "platform/atomic_file.hpp"
#include "platform/system.hpp"
#include "platform/utc_time.hpp"
#include "text/error.hpp"
#include "text/json_text.hpp"

namespace larkspan::orbit_envelope {
namespace fs = std::filesystem;

fs::path default_out(const fs::path& program_dir) { return program_dir / REPORT_FOLDER / REPORT_HTML_NAME; }
fs::path default_json(const fs::path& program_dir) { return program_dir / REPORT_FOLDER / REPORT_JSON_NAME; }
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

}  // namespace

namespace {


std::string site_heading(const Site& site) {
    if (site.code) {
        return "Standort " + html_escape(*site.code) + " " + html_escape(site.name) + " (Länge " +
               coordinate_text(site.longitude_deg) + "° Ost, ρ cos φ′ " + coordinate_text(site.rho_cos_phi) +
               ", ρ sin φ′ " + coordinate_text(site.rho_sin_phi) + ")";
    }
    return "Standort " + coordinate_text(site.longitude_deg) + "° Ost, " + coordinate_text(site.latitude_deg) +
           "° geodätische Breite, " + coordinate_text(site.altitude_m) + " m Höhe (WGS84)";
}

// Only on pages with variants left out from the site.
std::string far_epoch_notice(std::size_t skipped) {
    return "    <section class=\"card notice\"><strong>Ausgelassen:</strong> " +
           with_thousands(static_cast<long long>(skipped)) + (skipped == 1 ? " Variante" : " Varianten") +
           " mit einer Epoche mehr als 10 Jahre vor oder nach dem Zeitpunkt; über so lange Bögen gibt keine der "
           "beiden Propagationen einen verlässlichen Ort. Diese Tabelle und der Plan zählen sie nicht, die "
           "geozentrische Tabelle schon.</section>\n";
}

// Said inside the pictures' box, after the last picture drawn.
std::string pictures_left_out(std::size_t drawn, std::size_t objects) {
    return "<p>Bilder nur für die ersten " + with_thousands(static_cast<long long>(drawn)) + " von " +
           with_thousands(static_cast<long long>(objects)) + " Objekten; die Tabellen oben nennen alle.</p>\n";
}

// Whether every object has its plan row (a report made with a site does).
bool planned(const EnvelopeReport& r) {
    return !r.objects.empty() &&
           std::all_of(r.objects.begin(), r.objects.end(), [](const ObjectEnvelope& o) { return o.plan.has_value(); });
}

void append_site(std::string& page, const EnvelopeReport& r) {
    page += "    <h2>" + site_heading(*r.site) + "</h2>\n";
    page += r.propagation == Propagation::n_body ? SITE_METHOD_NBODY : SITE_METHOD;
    if (r.skipped_far_epoch > 0) page += far_epoch_notice(r.skipped_far_epoch);
    page += table_head(site_html_headings());
    for (std::size_t i = 0; i < r.objects.size(); ++i) {
        if (i > 0) page += '\n';
        page += html_row(*r.objects[i].site);
    }
    page += '\n';
    page += TABLE_END;
    const bool with_plan = planned(r);
    if (with_plan) {
        std::vector<const PlanRow*> rows;
        rows.reserve(r.objects.size());
        for (const ObjectEnvelope& o : r.objects) rows.push_back(&*o.plan);
        append_plan(page, rows, r.sky, r.plan_settings);
    }
    page += with_plan ? PICTURES_HEAD_WITH_SKY : PICTURES_HEAD;
    // The objects with a picture come first; the page draws at most its share of them.
    std::size_t drawn = 0;
    while (drawn < r.objects.size() && drawn < MAX_PAGE_PICTURES && r.objects[drawn].picture) ++drawn;
    std::vector<std::string> figures(drawn);
    for_each_index(drawn, [&] {
        return [&](std::size_t i) {
            const ObjectEnvelope& o = r.objects[i];
            std::string& figure = figures[i];
            figure = "<figure>" + motion_svg(*o.picture);
            if (with_plan) figure += sky_svg(*o.plan, r.plan_settings);
            figure += "<figcaption>" + html_escape(o.picture->designation) + "</figcaption></figure>\n";
        };
    });
    for (const std::string& figure : figures) page += figure;
    if (drawn < r.objects.size()) page += pictures_left_out(drawn, r.objects.size());
    page += "    </div>\n";
}

}  // namespace






fs::path json_path_beside(const fs::path& out_path) {
    fs::path json = out_path;
    json.replace_extension(".json");
    return json;
}

std::string EnvelopeReport::stamp() const { return jd_to_text(when_jd); }

std::size_t EnvelopeReport::observable() const {
    return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(), [](const ObjectEnvelope& o) {
        return o.plan && o.plan->observable.value_or(false);
    }));
}

std::string report_html(const EnvelopeReport& r) {
    const auto used = static_cast<long long>(r.samples);
    const auto lines = static_cast<long long>(r.lines);
    const std::string source = html_escape(r.source_url);
    const bool site = r.site.has_value();
    std::string page;
    // With a site, a second table and the pictures' points (a few bytes each).
    page.reserve(4096 + r.objects.size() * 160 * (site ? 4 : 1) + (site ? r.samples * 12 : 0));
    page += PAGE_HEAD;
    if (site) page.insert(page.find(STYLE_END), SITE_STYLE);
    page += "    <section class=\"card\"><strong>Zeitpunkt:</strong> " + jd_to_text(r.when_jd) +
            " &nbsp; <strong>Differenzschritt:</strong> " + fixed(r.cadence_seconds, 0) +
            " s &nbsp; <strong>Varianten:</strong> " + with_thousands(used) + " von " + with_thousands(lines) +
            " &nbsp; <strong>Objekte:</strong> " + with_thousands(static_cast<long long>(r.objects.size())) +
            "<br>\n";
    page += "      Quelle: <a href=\"" + source + "\">" + source + "</a></section>\n";
    page += SCOPE_BEFORE_SKIPPED;
    page += with_thousands(static_cast<long long>(r.parabolic));
    page += SCOPE_AFTER_SKIPPED;
    page += LEGEND;
    page += table_head(envelope_html_headings());
    for (std::size_t i = 0; i < r.objects.size(); ++i) {
        if (i > 0) page += '\n';
        page += html_row(r.objects[i].row);
    }
    page += '\n';
    if (!site) {
        page += PAGE_TAIL;
        return page;
    }
    page += TABLE_END;
    append_site(page, r);
    page += std::string_view(PAGE_TAIL).substr(std::string_view(TABLE_END).size());
    return page;
}

std::string report_json(const EnvelopeReport& r, platform::Instant generated) {
    text::Json doc = text::Json::object();
    doc["schema"] = REPORT_SCHEMA;
    doc["generated_utc"] = iso_utc(generated);
    doc["target_utc"] = jd_to_text(r.when_jd);
    doc["cadence_seconds"] = r.cadence_seconds;
    doc["source_url"] = r.source_url;
    doc["objects"] = r.objects.size();
    doc["variants"] = r.samples;
    text::Json list = text::Json::array();
    for (const ObjectEnvelope& o : r.objects) list.push_back(json_row(o.row));
    doc["rows"] = std::move(list);
    if (r.site) {
        text::Json where = text::Json::object();
        const Site& s = *r.site;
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
        const bool with_plan = planned(r);
        text::Json seen = text::Json::array();
        for (const ObjectEnvelope& o : r.objects)
            seen.push_back(with_plan ? json_row(*o.site, *o.plan) : json_row(*o.site));
        text::Json topocentric = text::Json::object();
        topocentric["site"] = std::move(where);
        topocentric["earth"] = "ERFA epv00";
        topocentric["propagation"] = propagation_name(r.propagation);
        // Only when there are any: reports without them stay as they were.
        if (r.skipped_far_epoch > 0) topocentric["skipped_far_epoch"] = r.skipped_far_epoch;
        if (with_plan) {
            topocentric["sky"] = plan_sky_json(r.sky);
            topocentric["plan"] = plan_settings_json(r.plan_settings);
        }
        topocentric["rows"] = std::move(seen);
        doc["topocentric"] = std::move(topocentric);
    }
    return text::json_text(doc) + "\n";
}

namespace {

// The instant a time text names.
double instant_of(const std::string& when_text, const std::function<platform::Instant()>& clock) {
    return when_text == "now" ? datetime_to_jd(clock ? clock() : platform::utc_now()) : iso_to_jd(when_text);
}

// What the run checks before anything is downloaded.
double checked_instant(const std::string& when_text, double cadence_seconds, const ReportOptions& options) {
    const double when_jd = instant_of(when_text, options.clock);
    // Printed before anything is fetched, so a time beyond the printable
    // years fails as early as a malformed one.
    jd_to_text(when_jd);
    // Only the site's n-body motion reads ERFA's bodies over the years.
    if (options.site && options.propagation == Propagation::n_body) check_nbody_instant(when_jd);
    // Tonight's plan looks 24 hours on; its times print with four-digit
    // years like every other.
    if (options.site) {
        try {
            jd_to_text(when_jd + 1.0);
        } catch (const Error&) {
            throw Error("Mit einem Standort reicht der Beobachtungsplan 24 Stunden über den Zeitpunkt hinaus; "
                        "der Zeitpunkt muss vor dem 31.12.9999 liegen: " + jd_to_text(when_jd) + ".");
        }
    }
    check_cadence(cadence_seconds);
    if (options.site) check_plan_settings(options.plan);
    return when_jd;
}

EnvelopeReport finish_report(MotionCollector& motions, const LineTally& tally, double when_jd, double cadence_seconds,
                             const std::string& source_url, const ReportOptions& options);

EnvelopeReport compute_checked(double when_jd, double cadence_seconds, const std::string& source_url,
                               const ProgressCallback& progress, const ReportOptions& options) {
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
    return finish_report(motions, tally, when_jd, cadence_seconds, source_url, options);
}

EnvelopeReport finish_report(MotionCollector& motions, const LineTally& tally, double when_jd, double cadence_seconds,
                             const std::string& source_url, const ReportOptions& options) {
    if (motions.size() == 0) throw Error(NO_SAMPLES_MESSAGE);
    EnvelopeReport report;
    report.when_jd = when_jd;
    report.cadence_seconds = cadence_seconds;
    report.source_url = source_url;
    report.samples = motions.size();
    report.lines = tally.lines;
    report.parabolic = tally.parabolic;
    report.site = options.site;
    report.propagation = options.propagation;
    report.plan_settings = options.plan;
    report.skipped_far_epoch = motions.skipped_far_epoch();
    // The window draws every object, the page only its first ones.
    ResultOptions wanted;
    wanted.plan = options.plan;
    wanted.sky_points = options.want_pictures ? std::numeric_limits<std::size_t>::max() : MAX_PAGE_PICTURES;
    wanted.pictures = options.want_pictures ? std::numeric_limits<std::size_t>::max()
                      : options.site        ? MAX_PAGE_PICTURES
                                            : 0;
    EnvelopeResult result = motions.result(wanted);
    // One object whose variants give no finite motion gets a row that says
    // so; only a file in which no object moves gives no report.
    if (std::none_of(result.objects.begin(), result.objects.end(),
                     [](const ObjectEnvelope& o) { return o.row.has_motion(); })) {
        throw Error(result.objects.size() == 1
                        ? "Keine Variante von " + result.objects.front().row.designation +
                              " ergibt eine endliche Bewegung; die Hülle kann nicht berechnet werden."
                        : "Keine Variante eines der " + with_thousands(static_cast<long long>(result.objects.size())) +
                              " Objekte ergibt eine endliche Bewegung; die Hülle kann nicht berechnet werden.");
    }
    report.sky = result.sky;
    report.objects = std::move(result.objects);
    return report;
}

}  // namespace

EnvelopeReport compute_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                              const ProgressCallback& progress, const ReportOptions& options) {
    const double when_jd = checked_instant(when_text, cadence_seconds, options);
    return compute_checked(when_jd, cadence_seconds, source_url, progress, options);
}

EnvelopeReport compute_report_from(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                                   std::string bytes, const ReportOptions& options) {
    const double when_jd = checked_instant(when_text, cadence_seconds, options);
    const std::string text = decode_text(std::move(bytes));
    MotionCollector motions(when_jd, cadence_seconds, options.site, options.propagation);
    motions.reserve(sample_capacity_hint(text));
    const LineTally tally = for_each_sample_tallied(text, [&](SampleOrbit&& sample) {
        motions.add(sample);
        check_report_size(motions.objects(), motions.size());
    });
    return finish_report(motions, tally, when_jd, cadence_seconds, source_url, options);
}

void write_report(const EnvelopeReport& report, const fs::path& out_path, const fs::path& json_path,
                  platform::Instant generated) {
    // Again, now that the files are due: the download may have taken minutes.
    check_report_paths(out_path, json_path);
    // The document is made beside the page: each takes one core.
    std::string document;
    std::exception_ptr document_failed;
    std::thread documenting([&] {
        try {
            document = report_json(report, generated);
        } catch (...) {
            document_failed = std::current_exception();
        }
    });
    std::string page;
    try {
        page = report_html(report);
    } catch (...) {
        documenting.join();
        throw;
    }
    documenting.join();
    if (document_failed) std::rethrow_exception(document_failed);
    // The two files are one result: both are on the disk before either
    // replaces its target, so a failure leaves the pair of the last run. The
    // page's folders are made here; readers never see a torn file.
    platform::AtomicFile page_file(platform::resolve_links(out_path));
    platform::AtomicFile document_file(platform::resolve_links(json_path));
    page_file.write(page);
    document_file.write(document);
    page_file.prepare();
    document_file.prepare();
    page_file.replace();
    document_file.replace();
}

EnvelopeReport generate_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                               const fs::path& out_path, const std::optional<fs::path>& json_path,
                               const ProgressCallback& progress, const ReportOptions& options) {
    const double when_jd = checked_instant(when_text, cadence_seconds, options);
    const fs::path json = json_path ? *json_path : json_path_beside(out_path);
    check_report_paths(out_path, json);
    EnvelopeReport report = compute_checked(when_jd, cadence_seconds, source_url, progress, options);
    report_progress(progress, Activity::write_report, 88);
    write_report(report, out_path, json, options.clock ? options.clock() : platform::utc_now());
    report_progress(progress, Activity::prepare_result, 98);
    return report;
}

}  // namespace larkspan::orbit_envelope
