#include "orbit_envelope/envelope/samples.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/utc_time.hpp"
#include "text/decimal.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::orbit_envelope {
namespace fs = std::filesystem;

// ---- time scales ----

namespace {

constexpr std::int64_t MICROS_PER_SECOND = 1000000;

}  // namespace

double datetime_to_jd(platform::Instant instant) { return jd_from_unix_micros(instant.time_since_epoch().count()); }

double iso_to_jd(std::string_view text) {
    const auto t = scan_iso_time(text);
    if (!t) throw Error("Ungültiger ISO-8601-Zeitpunkt: '" + std::string(text) + "'");
    // An instant for the sky is meant in UTC unless it says otherwise; the
    // machine's zone has no say in where an object stands.
    const std::int64_t micros =
        platform::unix_from_utc(t->civil) * MICROS_PER_SECOND + t->micros - t->offset_micros.value_or(0);
    return jd_from_unix_micros(micros);
}

std::string jd_to_text(double jd) {
    const double seconds = std::nearbyint((jd - UNIX_EPOCH_JD) * DAY_SECONDS);
    // 0001-01-01 to 9999-12-31, the years the printed form can show.
    constexpr double FIRST = -62135596800.0;
    constexpr double LAST = 253402300799.0;
    if (!(seconds >= FIRST && seconds <= LAST)) {
        throw Error("Julianisches Datum außerhalb des darstellbaren Bereichs: " + std::to_string(jd));
    }
    const auto t = platform::utc_from_unix(static_cast<std::int64_t>(seconds));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d UTC", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// ---- the orbits.all reader ----

namespace {

constexpr std::size_t FIELDS_READ = 11;
// A data line has 11 fields and 10 gaps: it cannot be shorter than this.
constexpr std::size_t SHORTEST_DATA_LINE = 21;

// The numbers of orbits.all: the fields are split on white space already;
// the words for not-a-number and infinity are taken, and values beyond
// the range become infinity or 0 as a float conversion gives them.
constexpr text::DecimalSyntax ORBIT_NUMBER{.words = true, .out_of_range = text::OutOfRange::saturate};

// Byte classes for the field and line scanners.
enum ByteClass : unsigned char { ORDINARY, SPACE, BREAK, HIGH };

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> t{};
    for (std::size_t c = 0x80; c < 0x100; ++c) t[c] = HIGH;
    t[' '] = t['\t'] = t[0x1F] = SPACE;
    for (int c : {0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E}) t[static_cast<std::size_t>(c)] = BREAK;
    return t;
}
constexpr auto CLASSES = make_classes();

unsigned char class_of(char c) { return CLASSES[static_cast<unsigned char>(c)]; }

// Length of the white-space character at s[i] (0 when it is none). Line
// breaks do not occur inside a line.
std::size_t space_length(std::string_view s, std::size_t i) {
    const unsigned char cls = class_of(s[i]);
    if (cls != HIGH) return cls == SPACE ? 1 : 0;
    std::size_t pos = i;
    const char32_t cp = text::next_code_point(s, pos);
    return text::is_space(cp) ? pos - i : 0;
}

// The first FIELDS_READ white-space-delimited fields of a line; returns how
// many there are, at most FIELDS_READ (the rest of the line is not read).
std::size_t split_fields(std::string_view line, std::array<std::string_view, FIELDS_READ>& fields) {
    std::size_t n = 0, i = 0;
    const std::size_t size = line.size();
    while (i < size && n < FIELDS_READ) {
        while (i < size) {
            const unsigned char cls = class_of(line[i]);
            if (cls == SPACE) {
                ++i;
                continue;
            }
            const std::size_t len = cls == HIGH ? space_length(line, i) : 0;
            if (len == 0) break;
            i += len;
        }
        if (i >= size) break;
        const std::size_t start = i;
        while (i < size) {
            const unsigned char cls = class_of(line[i]);
            if (cls == ORDINARY) {
                ++i;
            } else if (cls == SPACE || space_length(line, i) > 0) {
                break;
            } else {
                text::next_code_point(line, i);
            }
        }
        fields[n++] = line.substr(start, i - start);
    }
    return n;
}

// The eight digits that end a line past its eleventh field, as a number;
// 0 for anything else. Whether they make a date is the plan's to judge.
std::int32_t last_date(std::string_view line, std::string_view eleventh) {
    std::size_t end = line.size();
    while (end > 0 && class_of(line[end - 1]) == SPACE) --end;
    constexpr std::size_t DIGITS = 8;
    if (end < DIGITS) return 0;
    const std::size_t start = end - DIGITS;
    const std::size_t after_eleventh = static_cast<std::size_t>(eleventh.data() - line.data()) + eleventh.size();
    if (start <= after_eleventh || class_of(line[start - 1]) != SPACE) return 0;
    std::int32_t value = 0;
    for (std::size_t i = start; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        value = value * 10 + (line[i] - '0');
    }
    return value;
}

// The sample of one line, absent when the line is no usable variant orbit;
// `parabolic` tells a variant line left out for e = 1.
std::optional<SampleOrbit> read_line(std::string_view line, bool& parabolic) {
    parabolic = false;
    if (line.size() < SHORTEST_DATA_LINE) return std::nullopt;
    std::array<std::string_view, FIELDS_READ> f;
    if (split_fields(line, f) < FIELDS_READ || f[0] == "Object") return std::nullopt;
    std::array<double, 7> v{};
    for (std::size_t k = 0; k < v.size(); ++k) {
        const auto number = text::read_decimal(f[4 + k], ORBIT_NUMBER);
        if (!number) return std::nullopt;
        v[k] = *number;
    }
    const double e = v[4], n = v[5], a = v[6];
    parabolic = e == 1.0;
    // A semi-major axis that is no normal positive number (a subnormal one
    // from a broken record, infinity) gives no orbit: read like 0.
    if (!(e >= 0.0 && e < 1.0 && std::isnormal(a) && a > 0.0 && n >= 0.0)) return std::nullopt;
    if (!try_packed_epoch_to_jd(f[3])) return std::nullopt;
    const auto finite_field = [](std::string_view field) -> std::optional<double> {
        const auto value = text::read_decimal(field, ORBIT_NUMBER);
        if (value && std::isfinite(*value)) return value;
        return std::nullopt;
    };
    return SampleOrbit{std::string(f[0]), std::string(f[3]), v[0], v[1], v[2], v[3], e, n, a,
                       finite_field(f[1]), finite_field(f[2]), last_date(line, f[10])};
}

}  // namespace

std::size_t count_lines(std::string_view text) {
    std::size_t n = 0;
    text::for_each_line(text, [&](std::string_view) { ++n; });
    return n;
}

namespace {

LineTally tally_samples(std::string_view text, const std::function<void(SampleOrbit&&)>& use) {
    LineTally tally;
    text::for_each_line(text, [&](std::string_view line) {
        ++tally.lines;
        bool parabolic = false;
        if (auto sample = read_line(line, parabolic)) use(std::move(*sample));
        if (parabolic) ++tally.parabolic;
    });
    return tally;
}

bool is_ascii(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        high |= w;
    }
    for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

LineTally for_each_sample_tallied(std::string_view text, const std::function<void(SampleOrbit&&)>& use) {
    return tally_samples(text::skip_bom(text), use);
}

LineBlocks::LineBlocks(std::size_t block_bytes, std::function<std::string()> fresh)
    : block_bytes_(block_bytes), fresh_(std::move(fresh)), current_(fresh_()) {}

void LineBlocks::watch_lines(bool at_end) {
    const std::string_view s = current_;
    std::size_t i = scanned_;
    const std::size_t n = s.size();
    const auto too_long = [&] {
        throw Error("Zeile " + std::to_string(lines_ + 1) + " der Variantenbahnen ist länger als " +
                    std::to_string(MAX_LINE_BYTES) + " Bytes; die Datei ist keine Liste von Variantenbahnen.");
    };
    while (i < n) {
        while (i + 8 <= n && !text::detail::word_may_break(s.data() + i)) i += 8;
        if (i >= n) break;
        if (!text::detail::may_break(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        // A break that may still grow (CR before LF, the first bytes of NEL,
        // LS or PS) waits for the bytes after it.
        if (!at_end && ((s[i] == '\r' && i + 1 == n) || (s[i] == '\xC2' && i + 1 == n) ||
                        (s[i] == '\xE2' && i + 2 >= n))) {
            break;
        }
        const std::size_t len = text::detail::break_length(s, i);
        if (len == 0) {
            ++i;
            continue;
        }
        if (i - line_start_ > MAX_LINE_BYTES) too_long();
        ++lines_;
        i += len;
        line_start_ = i;
    }
    scanned_ = i;
    if (n - line_start_ > MAX_LINE_BYTES + 2) too_long();
}

void LineBlocks::add(std::string_view piece, const Emit& emit) {
    current_.append(piece);
    watch_lines(false);
    // Cut after the last whole line break; one long line grows on (to the
    // limit of a line).
    if (current_.size() >= block_bytes_) flush(emit);
}

void LineBlocks::flush(const Emit& emit) {
    if (line_start_ == 0) return;
    const std::size_t cut = line_start_;
    std::string next = fresh_();
    next.assign(current_, cut);
    current_.resize(cut);
    emit(std::move(current_));
    current_ = std::move(next);
    scanned_ -= cut;
    line_start_ = 0;
}

void LineBlocks::finish(const Emit& emit) {
    watch_lines(true);
    if (!current_.empty()) emit(std::move(current_));
    current_.clear();
}

LineTally for_each_sample_in_block(std::string& bytes, bool first, const std::function<void(SampleOrbit&&)>& use) {
    // The whole text loses one byte-order mark in decode_text and one more
    // in for_each_sample_tallied; a later block has none of that.
    if (first) {
        bytes = decode_text(std::move(bytes));
        return for_each_sample_tallied(bytes, use);
    }
    if (!is_ascii(bytes)) bytes = text::decode_lossy(std::move(bytes));
    return tally_samples(bytes, use);
}

std::size_t for_each_sample(std::string_view text, const std::function<void(SampleOrbit&&)>& use) {
    return for_each_sample_tallied(text, use).lines;
}

std::size_t sample_capacity_hint(std::string_view text) {
    std::size_t newlines = 0;
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) ++newlines;
    return std::min(newlines + 1, text.size() / SHORTEST_DATA_LINE + 1);
}

std::vector<SampleOrbit> parse_samples(std::string_view text, std::size_t& line_count) {
    std::vector<SampleOrbit> samples;
    // One allocation for the usual file in which nearly every line is usable.
    samples.reserve(sample_capacity_hint(text));
    line_count = for_each_sample(text, [&](SampleOrbit&& s) { samples.push_back(std::move(s)); });
    if (samples.empty()) throw Error(NO_SAMPLES_MESSAGE);
    if (samples.capacity() > 2 * samples.size() + 1024) samples.shrink_to_fit();
    return samples;
}

std::vector<SampleOrbit> parse_samples(std::string_view text) {
    std::size_t lines = 0;
    return parse_samples(text, lines);
}

std::string decode_text(std::string bytes) {
    bytes.erase(0, bytes.size() - text::skip_bom(bytes).size());
    // The usual file is plain ASCII, which needs no decoding at all.
    if (is_ascii(bytes)) return bytes;
    return text::decode_lossy(std::move(bytes));
}

}  // namespace larkspan::orbit_envelope
