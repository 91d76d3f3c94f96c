#pragma once
// Wall-clock time and the machine's local civil time.
#include <chrono>
#include <cstdint>

namespace larkspan::platform {

using Instant = std::chrono::sys_time<std::chrono::microseconds>;

Instant utc_now();

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The local civil time of a UTC instant (whole seconds).
CivilTime to_local(std::int64_t unix_seconds);
// The UTC instant of a local civil time; daylight saving decided by the system.
std::int64_t from_local(const CivilTime& local);

// Calendar arithmetic in UTC, independent of the machine's zone.
std::int64_t days_from_civil(int year, int month, int day);
std::int64_t unix_from_utc(const CivilTime& utc);
CivilTime utc_from_unix(std::int64_t unix_seconds);

}  // namespace larkspan::platform
