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

#include "orbit_envelope/envelope.hpp"
#include "orbit_envelope/plan.hpp"
#include "orbit_envelope/samples.hpp"
#include "orbit_envelope/site.hpp"
#include "platform/clock.hpp"
#include "source/orbfeed.hpp"

namespace larkspan::orbit_envelope {

inline constexpr const char* REPORT_SCHEMA = "larkspan.motion-pa-envelope.v1";

struct ReportResult {
    std::size_t objects = 0;
    std::size_t variants = 0;
    std::string stamp;  // the target instant as jd_to_text prints it
    // Each object's motion for a picture, in row order; only when asked for.
    std::shared_ptr<const std::vector<MotionPicture>> pictures;
    // What both files were written from: the rows, and with a site the site
    // and its rows in the same order.
    std::vector<EnvelopeRow> rows;
    std::optional<Site> site;
    std::vector<SiteRow> site_rows;
    Propagation propagation = Propagation::n_body;  // how the site's rows were made
    // With a site: tonight's plan, one row per site row, and what it used.
    Plan plan = {};
    PlanSettings plan_settings = {};
};

struct ReportOptions {
    FetchOptions fetch;
    // Read for "now" and for generated_utc; tests pin it.
    std::function<platform::Instant()> clock = platform::utc_now;
    // With a site, both files gain the envelope seen from there and the page
    // a picture of each object's motion; without, they stay as they were.
    std::optional<Site> site;
    // How the variants move for the site's rows.
    Propagation propagation = Propagation::n_body;
    // Hand the pictures back in the result (the window draws them).
    bool want_pictures = false;
    // With a site: the optics and limits of tonight's plan.
    PlanSettings plan;
};

// What the site adds to the report.
struct SiteReport {
    Site site;
    std::vector<SiteRow> rows;
    std::vector<MotionPicture> pictures;  // one per row, the page's first MAX_PAGE_PICTURES at least
    Propagation propagation = Propagation::n_body;
    Plan plan = {};  // one row per row
    PlanSettings plan_settings = {};
};

// The whole run: download, envelope, both files.
//   Given:    when_text        "now" or an ISO 8601 instant
//             cadence_seconds  the difference step, s, > 0
//             source_url       where the variant orbits lie
//             out_path         the HTML page
//             json_path        the JSON document; absent: out_path with
//                              its extension replaced by ".json"
//             progress         called on the caller's thread at 12, 42, 88
//                              and 98 percent
//   Returned: what both files were written from
//   Notes:    the HTML folder is created; the JSON folder must exist. Both
//             files are replaced atomically. Throws Error (German) for a
//             time, download, sample or write that fails.
ReportResult generate_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                             const std::filesystem::path& out_path,
                             const std::optional<std::filesystem::path>& json_path = std::nullopt,
                             const ProgressCallback& progress = {}, const ReportOptions& options = {});

// The JSON document's default place.
//   Given:    out_path  the HTML page
//   Returned: report.htm -> report.json, report -> report.json,
//             a.b.html -> a.b.json
std::filesystem::path json_path_beside(const std::filesystem::path& out_path);

// The page.
//   Given:    rows             the geocentric rows
//             when_jd          the instant, JD (UTC)
//             cadence_seconds  the difference step, s
//             source_url       shown as the source
//             sample_count     the variants used
//             line_count       the lines of the file
//             parabolic_count  the exactly parabolic variants the reader
//                              left out (LineTally), named by the notice
//             site             the site's rows and pictures; none without
//   Returned: the HTML page, German
std::string report_html(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, std::size_t line_count,
                        std::size_t parabolic_count, const SiteReport* site = nullptr);

// The JSON document.
//   Given:    as report_html; generated is the moment written as
//             generated_utc
//   Returned: the document with its final line break
std::string report_json(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, platform::Instant generated,
                        const SiteReport* site = nullptr);

// One object's motion as a picture.
//   Given:    picture  the variants' rates (arcsec/min) and angles
//                      (degrees), with their bands
//   Returned: an inline SVG: every variant a point at its position angle
//             and rate, north up and east left, geocentric in blue and from
//             the site in orange, each with its band of rates and arc of
//             angles
std::string motion_svg(const MotionPicture& picture);

// Points of a picture as one SVG path, each half pixel drawn once.
//   Given:    cells   the points' half pixels, x << 16 | y (reordered here)
//             colour  the stroke colour; width: the dot's size in half pixels
//   Returned: a path of round dots, scaled by one half
std::string half_pixel_path(std::vector<std::uint32_t>& cells, const char* colour, const char* width);

// The outer ring of a picture.
//   Given:    rate  the largest rate shown, arcsec/min
//   Returned: the smallest of 1, 2, 5 times a power of ten not below it; 1
//             for a rate that is not positive and finite
double picture_scale(double rate);

// Text for HTML.
//   Given:    text  UTF-8
//   Returned: & < > " ' as entities, "&" first
std::string html_escape(std::string_view text);
// A count with thousands separators.
//   Given:    value  any
//   Returned: 12345 -> "12,345", -1234 -> "-1,234"
std::string with_thousands(long long value);

}  // namespace larkspan::orbit_envelope
