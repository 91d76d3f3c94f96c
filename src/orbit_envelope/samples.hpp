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

// Where the variant orbits come from.
//   Returned: the orbit service's `orbits.all`
//   Notes:    follows LARKSPAN_ORBIT_SERVICE, never the source URL setting.
std::string default_url();
// Where the report files go.
//   Given:    program_dir  the program folder
//   Returned: program_dir/web/bewegung_pa_huelle.html and .json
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
    // Fields 1 and 2: the absolute magnitude H and the slope G; absent where
    // the field is not a finite number.
    std::optional<double> magnitude_h = std::nullopt;
    std::optional<double> slope_g = std::nullopt;

    bool operator==(const SampleOrbit&) const = default;
};

// A packed MPC epoch as a Julian Date.
//   Given:    value  packed date, 5 characters ("K2481")
//   Returned: JD of 00:00 of that date (2460523.5); the scale is the
//             caller's (the samples read it as TT)
//   Notes:    throws Error "Ungültiges MPC-Epoche-Feld: '{value}'" for a
//             wrong length or century letter, a date error for anything
//             else that does not decode.
double packed_epoch_to_jd(std::string_view value);
// The same without an exception; absent when the value does not decode.
std::optional<double> try_packed_epoch_to_jd(std::string_view value);

// An instant as a Julian Date.
//   Given:    instant  UTC, fraction of a second included
//   Returned: JD = Unix seconds / 86400 + 2440587.5 (UTC)
double datetime_to_jd(platform::Instant instant);

// A typed time as a Julian Date.
//   Given:    text  ISO 8601 date or date-time ("2000-01-01",
//                   "2000-01-01 12:00:00", "2000-01-01T12:00:00.5+02:00",
//                   "...Z"); without an offset the time is UTC
//   Returned: JD (UTC)
//   Notes:    throws Error naming the text.
double iso_to_jd(std::string_view text);

// A Julian Date as the report prints it.
//   Given:    jd  JD (UTC)
//   Returned: "YYYY-MM-DD HH:MM:SS UTC"
//   Notes:    rounded to the nearest whole second, so that an entered
//             instant prints as entered.
std::string jd_to_text(double jd);

// Reads `orbits.all` one sample at a time.
//   Given:    text  the file as text
//             use   called with each usable sample, in line order
//   Returned: the number of lines
//   Notes:    lines that cannot be read are skipped. Lets a caller work
//             through a large file without keeping every sample.
std::size_t for_each_sample(std::string_view text, const std::function<void(SampleOrbit&&)>& use);

// What the reader met on its way: all lines, and the variant lines it left
// out because their orbit is exactly parabolic (e = 1), which the page names.
struct LineTally {
    std::size_t lines = 0;
    std::size_t parabolic = 0;
};
LineTally for_each_sample_tallied(std::string_view text, const std::function<void(SampleOrbit&&)>& use);

// Cuts a byte stream into blocks of whole lines, so that a file can be read
// while it arrives. A block ends after a CR or LF once it holds at least
// `block_bytes`, never between the CR and LF of a pair (every other line
// break of the reader is one character that neither ends nor begins with
// them); what is left when the stream ends is the last block.
class LineBlocks {
public:
    using Emit = std::function<void(std::string&& block)>;
    // `fresh` gives the buffer for the next block (a used one, to spare the
    // system from clearing new pages for every block).
    LineBlocks(std::size_t block_bytes, std::function<std::string()> fresh);
    void add(std::string_view piece, const Emit& emit);
    void finish(const Emit& emit);

private:
    std::size_t block_bytes_;
    std::function<std::string()> fresh_;
    std::string current_;
};

// The samples of one block of LineBlocks.
//   Given:    bytes  the block as it came
//             first  whether it begins the file
//             use    called with each usable sample, in line order
//   Returned: what the reader met in the block
//   Notes:    decoded as decode_text, read as for_each_sample_tallied reads
//             the whole text: the blocks' tallies add up to the file's.
//             Hands the (possibly decoded) buffer back through `bytes`.
LineTally for_each_sample_in_block(std::string& bytes, bool first, const std::function<void(SampleOrbit&&)>& use);

// Room to reserve for the samples of a text.
//   Given:    text  the file as text
//   Returned: its LF count plus one, never more than the shortest possible
//             data line allows
std::size_t sample_capacity_hint(std::string_view text);

// The samples of a text.
//   Given:    text  the file as text
//   Returned: the usable samples in line order (and with `line_count` the
//             number of lines)
//   Notes:    lines that cannot be read are skipped; throws
//             Error(NO_SAMPLES_MESSAGE) when none is usable.
std::vector<SampleOrbit> parse_samples(std::string_view text);
std::vector<SampleOrbit> parse_samples(std::string_view text, std::size_t& line_count);

// Lines as the reader cuts them.
//   Given:    text  any text
//   Returned: the number of lines; a final line end starts no further line
std::size_t count_lines(std::string_view text);

struct FetchOptions {
    int timeout_seconds = 120;  // connect and each wait for data
    std::string ca_bundle;      // extra trust anchors; tests only
    platform::DownloadLimits limits = platform::ORBIT_FILE_LIMITS;
};

// Downloaded bytes as text.
//   Given:    bytes  as downloaded
//   Returned: UTF-8 text: a leading byte-order mark skipped, bytes that are
//             not UTF-8 replaced by U+FFFD
std::string decode_text(std::string bytes);

}  // namespace larkspan::orbit_envelope
