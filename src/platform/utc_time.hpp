#pragma once
// Timestamps in the forms the orbit service and our settings use, and the
// one ISO 8601 scanner of the program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace larkspan {

bool leap_year(int year);  // Gregorian
int days_in_month(int year, int month);

// An ISO 8601 date and time as written, not yet placed on the time line.
struct IsoTime {
    platform::CivilTime civil;  // a valid date of the years 1 to 9999, a valid time of day
    std::int64_t micros = 0;    // the fraction of the second; digits past the sixth are cut off
    // Microseconds east of UTC ("Z" is 0); absent when the text gives none,
    // which each caller reads its own way.
    std::optional<std::int64_t> offset_micros;
};
// "YYYY-MM-DD", optionally followed by "T" or a space and
// "HH[:MM[:SS[(.|,)digits]]]", optionally followed by "Z", "±HHMM" or
// "±HH[:MM[:SS[.digits]]]"; nothing for anything else.
std::optional<IsoTime> scan_iso_time(std::string_view text);

// An ISO 8601 date and time as an instant: with an offset the time is
// converted to UTC; without one it is local time (a date alone means local
// midnight). Throws Error for anything else.
platform::Instant parse_utc(std::string_view text);

// "2025-03-01T18:04:11.123456+00:00"; the fraction is left out when zero.
std::string iso_utc(platform::Instant instant);

// The instant in the machine's local time as "01.03.2025 19:04:11".
std::string local_stamp(platform::Instant instant);

}  // namespace larkspan
