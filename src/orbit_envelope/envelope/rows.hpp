#pragma once
// One envelope row per object: the range and median of the rate on the sky
// and the smallest arc of position angles that holds every variant's
// direction of motion.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspan::orbit_envelope {

// The field names are the keys of the rows in the JSON report.
struct EnvelopeRow {
    std::string designation;
    std::int64_t variants = 0;  // samples of the object, non-finite ones included
    double rate_min = 0;        // arcsec/min, rounded down to a tenth
    double rate_max = 0;        // rounded up to a tenth
    double rate_med = 0;        // rounded to the nearest tenth
    double pa_start = 0;        // degrees in [0, 360), unrounded
    double pa_end = 0;
    bool pa_wraps = false;      // the arc passes through 360/0
    std::int64_t pa_width = 0;  // whole degrees, rounded up
    double pa_med = 0;          // median of the plain angles, degrees

    // False for the row of an object none of whose variants moves by a
    // finite amount (envelope_row_without_motion): its values are NaN.
    bool has_motion() const { return rate_min == rate_min; }
    bool operator==(const EnvelopeRow&) const = default;
};

// One object as seen from the observer's site, unrounded. Rates in
// arcsec/min, angles in degrees; the field names are the keys of the rows
// of the JSON report's "topocentric" member.
struct SiteRow {
    std::string designation;
    std::int64_t variants = 0;  // variants with a finite rate and angle
    double rate_min = 0;
    double rate_max = 0;
    double rate_median = 0;
    double rate_p05 = 0;  // 5th and 95th percentiles, linear between neighbours
    double rate_p95 = 0;
    double pa_start = 0;  // smallest arc, as in EnvelopeRow
    double pa_end = 0;
    double pa_width = 0;  // degrees in [0, 360)

    bool operator==(const SiteRow&) const = default;
};

// One object's row as seen from the site.
//   Given:    designation
//             rates, angles  the finite rates (arcsec/min) and angles
//                            (degrees) of its variants, not empty
//   Returned: the row, unrounded; the percentiles by percentile_of_sorted
SiteRow site_row(std::string designation, std::vector<double> rates, std::vector<double> angles);
// The row of an object none of whose variants moves by a finite amount as
// seen from the site: no variant counted, every value not a number.
SiteRow site_row_without_motion(std::string designation);
// Why such a row has no values, as the page says it.
inline constexpr const char* NO_SITE_MOTION_NOTE =
    "ohne Werte: keine Variante ergibt von diesem Standort eine endliche Bewegung";

// A percentile.
//   Given:    sorted  ascending values, not empty
//             p       in [0, 1]
//   Returned: the value at position (n - 1) p counted from 0, linear
//             between its two neighbours
double percentile_of_sorted(const std::vector<double>& sorted, double p);
// The same for values in any order; reorders `values`.
double percentile(std::vector<double>& values, double p);

// What a picture of one object's motion draws: each variant's rate and
// position angle, and the band of rates and the arc of angles.
struct MotionBand {
    double rate_min = 0, rate_max = 0;  // arcsec/min
    double pa_start = 0, pa_end = 0;    // degrees; the arc grows from start to end
};
struct MotionPicture {
    std::string designation;
    std::vector<float> geo_rate, geo_pa;  // finite variants only
    MotionBand geo;
    std::vector<float> site_rate, site_pa;  // empty without a site
    std::optional<MotionBand> site;
};

struct Arc {
    double start = 0;  // degrees
    double end = 0;
    bool wraps = false;

    bool operator==(const Arc&) const = default;
};
// The row of an object none of whose variants moves by a finite amount:
// its designation and variant count, every value NaN (pa_width 0). One such
// object does not end the report; the tables say why it has no values.
EnvelopeRow envelope_row_without_motion(std::string designation, std::int64_t variants);
inline constexpr const char* NO_MOTION_NOTE = "ohne Werte: keine Variante ergibt eine endliche Bewegung";

// One object's geocentric row.
//   Given:    designation
//             variants       its samples, the non-finite ones too
//             rates, angles  the finite rates (arcsec/min) and angles
//                            (degrees) of its variants, not empty
//   Returned: the row: rates rounded outward to a tenth, the median to the
//             nearest tenth, the smallest arc of the angles with its width
//             in whole degrees rounded up
EnvelopeRow envelope_row(std::string designation, std::int64_t variants, std::vector<double> rates,
                         std::vector<double> angles);

// The smallest arc that holds every angle.
//   Given:    angles_deg  degrees, any value, not empty
//   Returned: the circle without its largest empty gap (the first of equal
//             gaps), start and end in [0, 360), and whether it passes 0
Arc circular_envelope(std::vector<double> angles_deg);

// A row's arc as the tables show it.
//   Given:    row  its pa_start and pa_end, degrees
//   Returned: "  5° - 121°": floor of the start and ceiling of the end, each
//             3 wide
std::string pa_text(const EnvelopeRow& row);

// A value rounded to a tenth.
//   Given:    value  any
//   Returned: floor_tenth down, ceil_tenth up, round_tenth to the nearest
//   Notes:    round_tenth rounds the exact binary value, an exact half to
//             even, as printing with one decimal does.
double floor_tenth(double value);
double ceil_tenth(double value);
double round_tenth(double value);

}  // namespace larkspan::orbit_envelope
