#pragma once
// Variant orbits as the orbit service publishes them in `orbits.all`, and the
// conversions between UTC instants, packed MPC epochs, Julian Dates and the
// printed UTC time.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/http.hpp"

namespace larkspan::orbit_envelope {

inline constexpr double DAY_SECONDS = 86400.0;
// Julian Date of 1970-01-01 00:00:00 UTC.
inline constexpr double UNIX_EPOCH_JD = 2440587.5;

inline constexpr const char* REPORT_FOLDER = "web";
inline constexpr const char* REPORT_HTML_NAME = "bewegung_pa_huelle.html";
inline constexpr const char* REPORT_JSON_NAME = "bewegung_pa_huelle.json";
inline constexpr const char* NO_SAMPLES_MESSAGE = "Keine elliptischen Variantenbahnen in der Datei gefunden.";

// The orbit service's `orbits.all` (follows LARKSPAN_ORBIT_SERVICE, never the
// source URL setting).
std::string default_url();
// `program_dir`/web/bewegung_pa_huelle.html and .json.
std::filesystem::path default_out(const std::filesystem::path& program_dir);
std::filesystem::path default_json(const std::filesystem::path& program_dir);

// One variant orbit. Angles in degrees (J2000 ecliptic and equinox), motion
// in degrees per day, semi-major axis in AU.
struct SampleOrbit {
    std::string designation;
    std::string epoch;  // packed MPC date, 5 characters
    double mean_anomaly = 0;
    double arg_peri = 0;
    double node = 0;
    double inclination = 0;
    double eccentricity = 0;
    double daily_motion = 0;  // 0: derive the motion from the semi-major axis
    double semi_major_axis = 0;

    bool operator==(const SampleOrbit&) const = default;
};

// JD of 00:00 UTC of a packed epoch ("K2481" -> 2460523.5). Throws Error:
// "Ungültiges MPC-Epoche-Feld: '{value}'" for a wrong length or century
// letter, a date error for anything else that does not decode.
double packed_epoch_to_jd(std::string_view value);
// The same without an exception; absent when the value does not decode.
std::optional<double> try_packed_epoch_to_jd(std::string_view value);

// JD = Unix seconds / 86400 + 2440587.5, fraction of a second included.
double datetime_to_jd(platform::Instant instant);

// JD of an ISO 8601 date or date-time ("2000-01-01", "2000-01-01 12:00:00",
// "2000-01-01T12:00:00.5+02:00", "...Z"). Without an offset the time is UTC.
// Throws Error naming the text.
double iso_to_jd(std::string_view text);

// "YYYY-MM-DD HH:MM:SS UTC", rounded to the nearest whole second so that an
// entered instant prints as entered.
std::string jd_to_text(double jd);

// Calls `use` with each usable sample in line order (lines that cannot be
// read are skipped) and returns the number of lines. Lets a caller work
// through a large file without keeping every sample.
std::size_t for_each_sample(std::string_view text, const std::function<void(SampleOrbit&&)>& use);

// What the reader met on its way: all lines, and the variant lines it left
// out because their orbit is exactly parabolic (e = 1), which the page names.
struct LineTally {
    std::size_t lines = 0;
    std::size_t parabolic = 0;
};
LineTally for_each_sample_tallied(std::string_view text, const std::function<void(SampleOrbit&&)>& use);

// Room for the samples of `text`: its LF count plus one, but never more than
// the shortest possible data line allows.
std::size_t sample_capacity_hint(std::string_view text);

// The usable samples in line order; lines that cannot be read are skipped.
// Throws Error(NO_SAMPLES_MESSAGE) when none is usable.
std::vector<SampleOrbit> parse_samples(std::string_view text);
// The same, also giving the number of lines of the text.
std::vector<SampleOrbit> parse_samples(std::string_view text, std::size_t& line_count);

// Lines as the reader cuts them: a final line end starts no further line.
std::size_t count_lines(std::string_view text);

struct FetchOptions {
    int timeout_seconds = 120;  // connect and each wait for data
    std::string ca_bundle;      // extra trust anchors; tests only
    platform::DownloadLimits limits = platform::ORBIT_FILE_LIMITS;
};

// Downloaded bytes as text: a leading byte-order mark skipped, bytes that are
// not UTF-8 replaced by U+FFFD.
std::string decode_text(std::string bytes);

// Downloads `url` (User-Agent "Larkspan-envelope/1.0") and decodes it with
// decode_text. A failed download raises
// "Download der Variantenbahnen fehlgeschlagen: {reason}".
std::string fetch_text(const std::string& url, const FetchOptions& options = {});

}  // namespace larkspan::orbit_envelope
