#include "orbit_envelope/envelope/rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "orbit_envelope/physics/propagation.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double TENTH_TOLERANCE = 1e-9;

double median_of_sorted(const std::vector<double>& v) {
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The same without sorting everything; reorders `v`.
double median(std::vector<double>& v) {
    const std::size_t n = v.size();
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (n % 2 == 1) return *mid;
    return (*std::max_element(v.begin(), mid) + *mid) / 2;
}

// `sorted` holds angles in [0, 360), ascending.
Arc arc_of_sorted(const std::vector<double>& sorted) {
    const std::size_t n = sorted.size();
    if (n == 1) return {sorted[0], sorted[0], false};
    std::size_t largest = 0;
    double largest_gap = -1;
    for (std::size_t k = 0; k < n; ++k) {
        const double gap = k + 1 < n ? sorted[k + 1] - sorted[k] : sorted[0] + 360.0 - sorted[n - 1];
        if (gap > largest_gap) {
            largest_gap = gap;
            largest = k;
        }
    }
    const double start = sorted[(largest + 1) % n];
    const double end = sorted[largest];
    return {start, end, start > end};
}

}  // namespace

double floor_tenth(double value) { return std::floor(10 * value + TENTH_TOLERANCE) / 10 + 0.0; }
double ceil_tenth(double value) { return std::ceil(10 * value - TENTH_TOLERANCE) / 10 + 0.0; }

double round_tenth(double value) {
    if (!std::isfinite(value)) return value;
    // Printing with one decimal rounds the exact binary value, half to even.
    char buf[400];
    const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    double rounded = value;
    std::from_chars(buf, printed.ptr, rounded);
    return rounded + 0.0;
}

EnvelopeRow envelope_row(std::string designation, std::int64_t variants, std::vector<double> rates,
                         std::vector<double> angles) {
    EnvelopeRow row;
    row.designation = std::move(designation);
    row.variants = variants;
    const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
    row.rate_min = floor_tenth(*lowest);
    row.rate_max = ceil_tenth(*highest);
    row.rate_med = round_tenth(median(rates));
    for (double& a : angles) a = reduce(a, 360.0);
    std::sort(angles.begin(), angles.end());
    const Arc arc = arc_of_sorted(angles);
    row.pa_start = arc.start;
    row.pa_end = arc.end;
    row.pa_wraps = arc.wraps;
    // ceil of a width just below a whole degree; the int never shows -0.
    row.pa_width = static_cast<std::int64_t>(std::ceil(reduce(arc.end - arc.start, 360.0) - 1e-9));
    row.pa_med = median_of_sorted(angles);
    return row;
}

double percentile(std::vector<double>& v, double p) {
    // Selection instead of sorting: the value at the position and its upper neighbour.
    const double at = static_cast<double>(v.size() - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(at));
    const auto it = v.begin() + static_cast<std::ptrdiff_t>(below);
    std::nth_element(v.begin(), it, v.end());
    if (below + 1 >= v.size()) return *it;
    const double next = *std::min_element(it + 1, v.end());
    return *it + (next - *it) * (at - static_cast<double>(below));
}

double percentile_of_sorted(const std::vector<double>& sorted, double p) {
    const double at = static_cast<double>(sorted.size() - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(at));
    if (below + 1 >= sorted.size()) return sorted.back();
    const double fraction = at - static_cast<double>(below);
    return sorted[below] + (sorted[below + 1] - sorted[below]) * fraction;
}

SiteRow site_row(std::string designation, std::vector<double> rates, std::vector<double> angles) {
    SiteRow row;
    row.designation = std::move(designation);
    row.variants = static_cast<std::int64_t>(rates.size());
    const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
    row.rate_min = *lowest;
    row.rate_max = *highest;
    row.rate_median = percentile(rates, 0.5);
    row.rate_p05 = percentile(rates, 0.05);
    row.rate_p95 = percentile(rates, 0.95);
    for (double& a : angles) a = reduce(a, 360.0);
    std::sort(angles.begin(), angles.end());
    const Arc arc = arc_of_sorted(angles);
    row.pa_start = arc.start;
    row.pa_end = arc.end;
    row.pa_width = reduce(arc.end - arc.start, 360.0);
    return row;
}

EnvelopeRow envelope_row_without_motion(std::string designation, std::int64_t variants) {
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    return EnvelopeRow{std::move(designation), variants, NONE, NONE, NONE, NONE, NONE, false, 0, NONE};
}

SiteRow site_row_without_motion(std::string designation) {
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    return SiteRow{std::move(designation), 0, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE};
}

Arc circular_envelope(std::vector<double> angles_deg) {
    for (double& a : angles_deg) a = reduce(a, 360.0);
    std::sort(angles_deg.begin(), angles_deg.end());
    return arc_of_sorted(angles_deg);
}

std::string pa_text(const EnvelopeRow& row) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3lld° - %3lld°", static_cast<long long>(std::floor(row.pa_start)),
                  static_cast<long long>(std::ceil(row.pa_end)));
    return buf;
}

}  // namespace larkspan::orbit_envelope
