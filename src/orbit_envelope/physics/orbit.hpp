#pragma once
// A variant orbit as the propagation reads it: MPC elements, with their
// epoch in the packed form of the MPC, and the Julian Dates the physics
// counts time in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::orbit_envelope {

inline constexpr double DAY_SECONDS = 86400.0;
// Julian Date of 1970-01-01 00:00:00 UTC.
inline constexpr double UNIX_EPOCH_JD = 2440587.5;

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
    // The last-observation date that ends the line (YYYYMMDD, eight digits
    // after the eleven fields); 0 where there is none.
    std::int32_t last_observed = 0;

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

// A Unix instant as a Julian Date.
//   Given:    micros  microseconds since 1970-01-01 00:00:00 (on the
//                     caller's scale)
//   Returned: JD = seconds / 86400 + 2440587.5 on the same scale, the
//             seconds taken exactly first, then one rounding per operation
double jd_from_unix_micros(std::int64_t micros);

}  // namespace larkspan::orbit_envelope
