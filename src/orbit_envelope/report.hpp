#pragma once
// The envelope report: from a time text to an HTML page for the browser and
// a JSON document for the user's own programs. The page is German whatever
// the interface language.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orbit_envelope/envelope.hpp"
#include "orbit_envelope/samples.hpp"
#include "platform/clock.hpp"
#include "source/orbfeed.hpp"

namespace larkspan::orbit_envelope {

inline constexpr const char* REPORT_SCHEMA = "larkspan.motion-pa-envelope.v1";

struct ReportResult {
    std::size_t objects = 0;
    std::size_t variants = 0;
    std::string stamp;  // the target instant as jd_to_text prints it
};

struct ReportOptions {
    FetchOptions fetch;
    // Read for "now" and for generated_utc; tests pin it.
    std::function<platform::Instant()> clock = platform::utc_now;
};

// `when_text` is "now" or an ISO 8601 instant; `json_path` absent means
// `out_path` with its extension replaced by ".json". The progress callback is
// called on the caller's thread at 12, 42, 88 and 98 percent. The HTML
// folder is created; the JSON folder must exist.
ReportResult generate_report(const std::string& when_text, double cadence_seconds, const std::string& source_url,
                             const std::filesystem::path& out_path,
                             const std::optional<std::filesystem::path>& json_path = std::nullopt,
                             const ProgressCallback& progress = {}, const ReportOptions& options = {});

// report.htm -> report.json, report -> report.json, a.b.html -> a.b.json.
std::filesystem::path json_path_beside(const std::filesystem::path& out_path);

std::string report_html(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, std::size_t line_count);

// The JSON document with its final line break.
std::string report_json(const std::vector<EnvelopeRow>& rows, double when_jd, double cadence_seconds,
                        const std::string& source_url, std::size_t sample_count, platform::Instant generated);

// & < > " ' as entities, "&" first.
std::string html_escape(std::string_view text);
// 12345 -> "12,345".
std::string with_thousands(long long value);

}  // namespace larkspan::orbit_envelope
