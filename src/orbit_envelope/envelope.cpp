#include "orbit_envelope/envelope.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "orbit_envelope/propagation.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double PI = 3.141592653589793;
constexpr double RAD_TO_DEG = 180.0 / PI;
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

MotionCollector::MotionCollector(double when_jd, double cadence_seconds)
    : t0_(when_jd),
      t1_(when_jd + cadence_seconds / DAY_SECONDS),
      minutes_(cadence_seconds / 60),
      earth0_(earth_heliocentric_ecliptic(t0_)),
      earth1_(earth_heliocentric_ecliptic(t1_)) {}

void MotionCollector::reserve(std::size_t samples) {
    group_.reserve(samples);
    rate_.reserve(samples);
    angle_.reserve(samples);
}

std::uint32_t MotionCollector::group_of(const std::string& designation) {
    // Variants of one object usually stand together: skip the lookup then.
    if (!names_.empty() && names_[last_group_] == designation) return last_group_;
    const auto [it, added] = ids_.try_emplace(designation, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(designation);
    last_group_ = it->second;
    return last_group_;
}

void MotionCollector::add(const SampleOrbit& s) {
    // Prepared once and placed at both instants: the same bits as two passes.
    if (last_epoch_.empty() || last_epoch_ != s.epoch) {
        last_epoch_jd_ = packed_epoch_to_jd(s.epoch);
        last_epoch_ = s.epoch;
    }
    const PreparedOrbit orbit = prepare_orbit(s, last_epoch_jd_);
    const RaDec d0 = geocentric_direction(position_at(orbit, t0_), earth0_);
    const RaDec d1 = geocentric_direction(position_at(orbit, t1_), earth1_);
    const double dra = std::atan2(std::sin(d1.ra - d0.ra), std::cos(d1.ra - d0.ra)) * std::cos((d0.dec + d1.dec) / 2);
    const double ddec = d1.dec - d0.dec;
    group_.push_back(group_of(s.designation));
    rate_.push_back(std::sqrt(dra * dra + ddec * ddec) * ARCSEC_PER_RADIAN / minutes_);
    angle_.push_back(reduce(std::atan2(dra, ddec) * RAD_TO_DEG, 360.0));
}

std::vector<EnvelopeRow> MotionCollector::rows() const {
    // Sample indices ordered by group (a counting sort), groups by name.
    const std::size_t n = group_.size();
    std::vector<std::size_t> start(names_.size() + 1, 0);
    for (const auto g : group_) ++start[g + 1];
    for (std::size_t g = 0; g < names_.size(); ++g) start[g + 1] += start[g];
    std::vector<std::uint32_t> members(n);
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < n; ++k) members[next[group_[k]]++] = static_cast<std::uint32_t>(k);
    }
    std::vector<std::uint32_t> order(names_.size());
    for (std::uint32_t g = 0; g < order.size(); ++g) order[g] = g;
    // std::string compares bytes as unsigned: UTF-8 byte order is code-point order.
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return names_[a] < names_[b]; });

    std::vector<EnvelopeRow> rows;
    rows.reserve(names_.size());
    std::vector<double> rates, angles;
    for (const auto g : order) {
        rates.clear();
        angles.clear();
        for (std::size_t j = start[g]; j < start[g + 1]; ++j) {
            const auto k = members[j];
            if (std::isfinite(rate_[k]) && std::isfinite(angle_[k])) {
                rates.push_back(rate_[k]);
                angles.push_back(angle_[k]);
            }
        }
        if (rates.empty()) {
            throw Error("Keine Variante von " + names_[g] +
                        " ergibt eine endliche Bewegung; die Hülle kann nicht berechnet werden.");
        }
        EnvelopeRow row = envelope_row(names_[g], static_cast<std::int64_t>(start[g + 1] - start[g]), rates, angles);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<EnvelopeRow> make_rows(const std::vector<SampleOrbit>& samples, double when_jd, double cadence_seconds) {
    MotionCollector motions(when_jd, cadence_seconds);
    motions.reserve(samples.size());
    for (const SampleOrbit& s : samples) motions.add(s);
    return motions.rows();
}

}  // namespace larkspan::orbit_envelope
