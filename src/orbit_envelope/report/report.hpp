#pragma once
// The envelope report: from a time text to an HTML page for the browser and
// a JSON document for the user's own programs. The page is German whatever
// the interface language.
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "platform/clock.hpp"
#include "platform/progress.hpp"

namespace larkspan::orbit_envelope {

inline constexpr const char* REPORT_SCHEMA = "larkspan.motion-pa-envelope.v1";

inline constexpr const char* REPORT_FOLDER = "web";
inline constexpr const char* REPORT_HTML_NAME = "bewegung_pa_huelle.html";
inline constexpr const char* REPORT_JSON_NAME = "bewegung_pa_huelle.json";

// Where the report files go.
//   Given:    program_dir  the program folder
//   Returned: program_dir/web/bewegung_pa_huelle.html and .json
std::filesystem::path default_out(const std::filesystem::path& program_dir);
std::filesystem::path default_json(const std::filesystem::path& program_dir);

// What both files are written from: the run's instant and source, what the
// reader met, and one value per object.
struct EnvelopeReport {
    double when_jd = 0;          // the instant, JD (UTC)
    double cadence_seconds = 60;  // the difference step, s
    std::string source_url;
    std::size_t samples = 0;    // the variants used
    std::size_t lines = 0;      // the lines of the file
    std::size_t parabolic = 0;  // exactly parabolic variants the reader left out
    // With a site: where, how the variants moved, the optics and limits of
    // tonight's plan, and the Sun and the Moon.
    std::optional<Site> site;
    Propagation propagation = Propagation::n_body;
    // With a site: variants left out there for an epoch more than
    // MAX_EPOCH_SPAN_DAYS from the instant (said only when there are any).
    std::size_t skipped_far_epoch = 0;
    PlanSettings plan_settings = {};
    PlanSky sky = {};
    std::vector<ObjectEnvelope> objects;  // in row order; each with a site row and a plan row when there is a site

    // The instant as jd_to_text prints it.
    std::string stamp() const;
    // Objects observable at the instant.
    std::size_t observable() const;
};

// The window's name for a computed report.
using ReportResult = EnvelopeReport;

struct ReportOptions {
    FetchOptions fetch;
    // Read for "now" and for generated_utc; tests pin it.
    std::function<platform::Instant()> clock = platform::utc_now;
    // With a site, both files gain the envelope seen from there and the page
    // a picture of each object's motion; without, they stay as they were.
    std::optional<Site> site;
    // How the variants move for the site's rows.
    Propagation propagation = Propagation::n_body;
    // Pictures and sky points for every object (the window draws them all);
    // otherwise only for the objects the page draws.
    bool want_pictures = false;
    // With a site: the optics and limits of tonight's plan.
    PlanSettings plan;
};

// The envelope of a run, without writing anything.
//   Given:    when_text        "now" or an ISO 8601 instant
//             cadence_seconds  the difference step, s, in the range of
//                              check_cadence
//             source_url       where the variant orbits lie
//             progress         called on the caller's thread at 12 and 42
//                              percent
//   Returned: the report both files are written from
//   Notes:    throws Error (German) for a time, download or sample that
//             fails, before the download for a time, cadence or plan
//             setting out of range (with a site and n-body motion, a time
//             outside the years of check_nbody_instant).
EnvelopeReport compute_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                              const ProgressCallback& progress = {}, const ReportOptions& options = {});

// The same from a file at hand instead of a download (a watch keeps the
// last one it fetched and plans anew from it while it is unchanged).
//   Given:    when_text, cadence_seconds, options  as compute_report
//             source_url  the address the page names as the source
//             bytes       the file as downloaded
EnvelopeReport compute_report_from(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                                   std::string bytes, const ReportOptions& options = {});

// Writes both files of a report.
//   Given:    report     as compute_report made it
//             out_path   the HTML page
//             json_path  the JSON document
//             generated  the moment written as generated_utc
//   Notes:    checks the two paths again (check_report_paths), creates the
//             page's folder, writes both files to the disk and only then
//             replaces the two targets, each atomically: a failure before
//             that leaves both files of the last run. Throws Error (German)
//             naming the file that could not be written.
void write_report(const EnvelopeReport& report, const std::filesystem::path& out_path,
                  const std::filesystem::path& json_path, platform::Instant generated);

// The whole run: compute_report, then write_report.
//   Given:    as compute_report; out_path the HTML page, json_path the JSON
//             document (absent: out_path with its extension replaced by
//             ".json")
//   Returned: what both files were written from
//   Notes:    progress at 12, 42, 88 and 98 percent. The paths are checked
//             before the download too.
EnvelopeReport generate_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                               const std::filesystem::path& out_path,
                               const std::optional<std::filesystem::path>& json_path = std::nullopt,
                               const ProgressCallback& progress = {}, const ReportOptions& options = {});

// The JSON document's default place.
//   Given:    out_path  the HTML page
//   Returned: report.htm -> report.json, report -> report.json,
//             a.b.html -> a.b.json
std::filesystem::path json_path_beside(const std::filesystem::path& out_path);

// The page.
//   Given:    report  the run; without a site the page has the geocentric
//                     table alone
//   Returned: the HTML page, German
std::string report_html(const EnvelopeReport& report);

// The JSON document.
//   Given:    report     as report_html
//             generated  the moment written as generated_utc
//   Returned: the document with its final line break
std::string report_json(const EnvelopeReport& report, platform::Instant generated);

}  // namespace larkspan::orbit_envelope
