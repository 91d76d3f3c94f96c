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

#include "orbit_envelope/physics/orbit.hpp"
#include "platform/clock.hpp"
#include "platform/http.hpp"

namespace larkspan::orbit_envelope {

inline constexpr const char* NO_SAMPLES_MESSAGE = "Keine elliptischen Variantenbahnen in der Datei gefunden.";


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

// A data line is about 160 bytes; one far longer is no variant orbit, and a
// stream without line breaks must not grow a block without end.
inline constexpr std::size_t MAX_LINE_BYTES = 4096;

// Cuts a byte stream into blocks of whole lines, so that a file can be read
// while it arrives. A block ends after the last whole line break of the
// reader (a CR waits for what follows it, so a CR LF pair stays whole) once
// it holds at least `block_bytes`; what is left when the stream ends is the
// last block.
//   Notes:    each byte is looked at a bounded number of times, whatever the
//             line breaks. A line (between any two of the reader's line
//             breaks, counted in bytes as they came) longer than
//             MAX_LINE_BYTES throws Error naming its line number as soon as
//             it has grown past the limit.
class LineBlocks {
public:
    using Emit = std::function<void(std::string&& block)>;
    // `fresh` gives the buffer for the next block (a used one, to spare the
    // system from clearing new pages for every block).
    LineBlocks(std::size_t block_bytes, std::function<std::string()> fresh);
    void add(std::string_view piece, const Emit& emit);
    // Emits the whole lines held so far, if any (a stream that pauses).
    void flush(const Emit& emit);
    void finish(const Emit& emit);

private:
    // Follows the reader's lines through the bytes not yet looked at.
    void watch_lines(bool at_end);

    std::size_t block_bytes_;
    std::function<std::string()> fresh_;
    std::string current_;
    std::size_t scanned_ = 0;     // line breaks before this index are known
    std::size_t line_start_ = 0;  // where the current line begins
    std::size_t lines_ = 0;       // line breaks met in the whole stream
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
    std::string user_agent;     // the caller's name for itself
    std::string ca_bundle;      // extra trust anchors; tests only
    platform::DownloadLimits limits = platform::ORBIT_FILE_LIMITS;
};

// Downloaded bytes as text.
//   Given:    bytes  as downloaded
//   Returned: UTF-8 text: a leading byte-order mark skipped, bytes that are
//             not UTF-8 replaced by U+FFFD
std::string decode_text(std::string bytes);

}  // namespace larkspan::orbit_envelope
