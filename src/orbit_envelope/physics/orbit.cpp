#include "orbit_envelope/physics/orbit.hpp"

#include "platform/clock.hpp"
#include "platform/utc_time.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr std::string_view PACKED_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::int64_t MICROS_PER_SECOND = 1000000;
// The years a civil date may have (those of ISO 8601 without expansion).
constexpr int MIN_YEAR = 1;
constexpr int MAX_YEAR = 9999;

bool valid_date(int year, int month, int day) {
    return year >= MIN_YEAR && year <= MAX_YEAR && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}

int packed_digit(char c) {
    const auto pos = PACKED_ALPHABET.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int century_of(char c) {
    switch (c) {
        case 'I': return 1800;
        case 'J': return 1900;
        case 'K': return 2000;
        case 'L': return 2100;
        default: return -1;
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double jd_from_unix_micros(std::int64_t micros) {
    // Exact seconds first, then one rounding per operation.
    const double seconds = static_cast<double>(micros) / 1e6;
    return seconds / DAY_SECONDS + UNIX_EPOCH_JD;
}

std::optional<double> try_packed_epoch_to_jd(std::string_view v) {
    if (v.size() != 5) return std::nullopt;
    const int century = century_of(v[0]);
    if (century < 0 || !is_digit(v[1]) || !is_digit(v[2])) return std::nullopt;
    const int year = century + (v[1] - '0') * 10 + (v[2] - '0');
    const int month = packed_digit(v[3]);
    const int day = packed_digit(v[4]);
    if (!valid_date(year, month, day)) return std::nullopt;
    return jd_from_unix_micros(platform::days_from_civil(year, month, day) * 86400 * MICROS_PER_SECOND);
}

double packed_epoch_to_jd(std::string_view value) {
    if (text::code_point_count(value) != 5 || century_of(value[0]) < 0) {
        throw Error("Ungültiges MPC-Epoche-Feld: '" + std::string(value) + "'");
    }
    if (auto jd = try_packed_epoch_to_jd(value)) return *jd;
    throw Error("Ungültiges Datum im MPC-Epoche-Feld: '" + std::string(value) + "'");
}

}  // namespace larkspan::orbit_envelope
