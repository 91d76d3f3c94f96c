#include "orbit_envelope/report.hpp"

#include <cerrno>
#include <charconv>
#include <system_error>

#include "catalogue/orbit_file.hpp"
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
    "  <title>NEOCP/PCPP: Bewegungs- und PA-Hülle</title>\n"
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
    "  <header><h1>NEOCP/PCPP: Bewegungs- und PA-Hülle</h1><p>Alle publizierten Variantenbahnen je Objekt, für Tycho-Tracker-Vorplanung.</p></header>\n"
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
constexpr const char* LEGEND_AND_TABLE_HEAD =
    "    <section class=\"card\"><strong>Bewegung:</strong> immer 0,1 Bogensekunden/Minute; Minimum ab-, Maximum aufgerundet. <strong>PA-Hülle:</strong> immer ganze Grad, kleinster Kreisbogen aller Varianten; ein Übergang über 360°/0° wird explizit markiert.</section>\n"
    "    <div class=\"table-wrap\"><table><thead><tr><th>Objekt</th><th>Varianten</th><th>Bewegung min – max<br>(arcsec/min)</th><th>Median</th><th>PA-Hülle</th><th>PA-Breite<br>(Grad)</th></tr></thead><tbody>\n";

std::string fixed(double value, int decimals) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

void report(const ProgressCallback& progress, int percent, const char* activity) {
    if (progress) progress(percent, activity);
}

}  // namespace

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
                        const std::string& source_url, std::size_t sample_count, std::size_t line_count) {
    const auto used = static_cast<long long>(sample_count);
    const auto lines = static_cast<long long>(line_count);
    const std::string source = html_escape(source_url);
    std::string page;
    page.reserve(4096 + rows.size() * 160);
    page += PAGE_HEAD;
    page += "    <section class=\"card\"><strong>Zeitpunkt:</strong> " + jd_to_text(when_jd) +
            " &nbsp; <strong>Differenzschritt:</strong> " + fixed(cadence_seconds, 0) +
            " s &nbsp; <strong>Varianten:</strong> " + with_thousands(used) + " von " + with_thousands(lines) +
            " &nbsp; <strong>Objekte:</strong> " + with_thousands(static_cast<long long>(rows.size())) + "<br>\n";
    page += "      Quelle: <a href=\"" + source + "\">" + source + "</a></section>\n";
    page += SCOPE_BEFORE_SKIPPED;
    page += with_thousands(lines - used);
    page += SCOPE_AFTER_SKIPPED;
    page += LEGEND_AND_TABLE_HEAD;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EnvelopeRow& r = rows[i];
        if (i > 0) page += '\n';
        page += "<tr><td>" + html_escape(r.designation) + "</td><td>" + with_thousands(r.variants) + "</td><td>" +
                fixed(r.rate_min, 1) + " – " + fixed(r.rate_max, 1) + "</td><td>" + fixed(r.rate_med, 1) +
                "</td><td>" + pa_text(r) + "</td><td>" + std::to_string(r.pa_width) + "°</td></tr>";
    }
    page += '\n';
    page += PAGE_TAIL;
    return page;
}

std::string report_json(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, platform::Instant generated) {
    text::Json doc = text::Json::object();
    doc["schema"] = REPORT_SCHEMA;
    doc["generated_utc"] = iso_utc(generated);
    doc["target_utc"] = jd_to_text(when_jd);
    doc["cadence_seconds"] = cadence_seconds;
    doc["source_url"] = source_url;
    doc["objects"] = rows.size();
    doc["variants"] = sample_count;
    text::Json list = text::Json::array();
    for (const EnvelopeRow& r : rows) {
        text::Json row = text::Json::object();
        row["designation"] = r.designation;
        row["variants"] = r.variants;
        row["rate_min"] = r.rate_min;
        row["rate_max"] = r.rate_max;
        row["rate_med"] = r.rate_med;
        row["pa_start"] = r.pa_start;
        row["pa_end"] = r.pa_end;
        row["pa_wraps"] = r.pa_wraps;
        row["pa_width"] = r.pa_width;
        row["pa_med"] = r.pa_med;
        list.push_back(std::move(row));
    }
    doc["rows"] = std::move(list);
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

    report(progress, 12, "Variantenbahnen laden");
    std::string text = fetch_text(source_url, options.fetch);

    // Each sample goes from its line straight into the motion table and is
    // not kept: the same numbers as parse_samples then make_rows, without a
    // list of every sample in memory.
    MotionCollector motions(when_jd, cadence_seconds);
    motions.reserve(sample_capacity_hint(text));
    bool calculating = false;
    const std::size_t line_count = for_each_sample(text, [&](SampleOrbit&& sample) {
        if (!calculating) {
            // A file without usable orbits fails before this report.
            report(progress, 42, "Positionen und Bewegungen berechnen");
            calculating = true;
        }
        motions.add(sample);
    });
    if (motions.size() == 0) throw Error(NO_SAMPLES_MESSAGE);
    std::string().swap(text);
    const auto rows = motions.rows();
    const std::size_t sample_count = motions.size();

    report(progress, 88, "HTML und JSON schreiben");
    // atomic_write creates the page's folders; readers never see a torn file.
    atomic_write(out_path,
                 report_html(rows, when_jd, cadence_seconds, source_url, sample_count, line_count));
    const fs::path json = json_path ? *json_path : json_path_beside(out_path);
    const fs::path json_folder = json.parent_path().empty() ? fs::path(".") : json.parent_path();
    std::error_code ec;
    if (!fs::is_directory(json_folder, ec)) {
        throw Error("Datei " + platform::path_to_utf8(json) +
                    " konnte nicht geschrieben werden: " + std::generic_category().message(ENOENT));
    }
    atomic_write(json, report_json(rows, when_jd, cadence_seconds, source_url, sample_count, clock()));

    report(progress, 98, "Ergebnis vorbereiten");
    return {rows.size(), sample_count, stamp};
}

}  // namespace larkspan::orbit_envelope
