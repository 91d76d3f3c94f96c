#pragma once
// Timestamps in the forms the orbit service and our settings use.
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace larkspan {

// ISO 8601 date and time ("2025-03-01T18:04:11Z", "...+01:00", fraction
// allowed, "T" or a space, a date alone means midnight). "Z" is +00:00; with
// an offset the time is converted to UTC; without one it is local time.
// Throws Error for anything else.
platform::Instant _parse_utc(std::string_view text);

// "2025-03-01T18:04:11.123456+00:00"; the fraction is left out when zero.
std::string iso_utc(platform::Instant instant);

// The instant in the machine's local time as "01.03.2025 19:04:11".
std::string local_stamp(platform::Instant instant);

}  // namespace larkspan
