#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/envelope/parallel.hpp"
#include "orbit_envelope/physics/propagation.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

TEST(ArcOfAngles, SmallestArcWithoutTheLargestGap) {
    const struct {
        std::vector<double> angles;
        double start, end;
        bool wraps;
        std::int64_t width;
        double median;
        const char* text;
    } cases[] = {
        {{10, 20, 30}, 10, 30, false, 20, 20, " 10° -  30°"},
        {{350, 10}, 350, 10, true, 20, 180, "350° -  10°"},
        {{0, 180}, 180, 0, true, 180, 90, "180° -   0°"},  // equal gaps: the first wins
        {{90, 270, 0, 180}, 90, 0, true, 270, 135, " 90° -   0°"},
        {{359.5, 0.4, 10.2}, 359.5, 10.2, true, 11, 10.2, "359° -  11°"},
        {{5.3}, 5.3, 5.3, false, 0, 5.3, "  5° -   6°"},
        {{40, 40, 40}, 40, 40, false, 0, 40, " 40° -  40°"},
        {{370, -10}, 350, 10, true, 20, 180, "350° -  10°"},
        {{5.3, 120.2}, 5.3, 120.2, false, 115, 62.75, "  5° - 121°"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(circular_envelope(c.angles), (Arc{c.start, c.end, c.wraps})) << c.text;
        const EnvelopeRow row = envelope_row("X", 7, {1.0}, c.angles);
        EXPECT_EQ(row.pa_start, c.start) << c.text;
        EXPECT_EQ(row.pa_end, c.end) << c.text;
        EXPECT_EQ(row.pa_wraps, c.wraps) << c.text;
        EXPECT_EQ(row.pa_width, c.width) << c.text;
        EXPECT_EQ(row.pa_med, c.median) << c.text;
        EXPECT_EQ(pa_text(row), c.text);
    }
}

TEST(Tenths, LimitsRoundOutwardWithATolerance) {
    const struct {
        double value, floor, ceil;
    } cases[] = {{1.25, 1.2, 1.3},          {12.34, 12.3, 12.4},          {0.0, 0.0, 0.0},
                 {0.1 + 0.2, 0.3, 0.3},     {0.6999999999999998, 0.7, 0.7}, {3.0, 3.0, 3.0},
                 {0.05, 0.0, 0.1}};
    for (const auto& c : cases) {
        EXPECT_EQ(floor_tenth(c.value), c.floor) << c.value;
        EXPECT_EQ(ceil_tenth(c.value), c.ceil) << c.value;
        EXPECT_FALSE(std::signbit(floor_tenth(c.value)));
        EXPECT_FALSE(std::signbit(ceil_tenth(c.value))) << c.value;  // never -0.0
    }
}

TEST(Tenths, MedianRoundsTheExactBinaryValueHalfToEven) {
    const struct {
        double value, rounded;
    } cases[] = {{2.25, 2.2}, {2.75, 2.8}, {2.35, 2.4}, {1.25, 1.2}, {0.04, 0.0}, {0.05, 0.1}, {0.15, 0.1},
                 {1e-300, 0.0}, {123456.78, 123456.8}};
    for (const auto& c : cases) {
        EXPECT_EQ(round_tenth(c.value), c.rounded) << c.value;
        EXPECT_FALSE(std::signbit(round_tenth(c.value)));
    }
    EXPECT_FALSE(std::signbit(round_tenth(-0.01)));
}

TEST(Rows, RatesFromOneOrManyVariants) {
    const EnvelopeRow one = envelope_row("A", 1, {1.25}, {5.0});
    EXPECT_EQ(one.rate_min, 1.2);
    EXPECT_EQ(one.rate_max, 1.3);
    EXPECT_EQ(one.rate_med, 1.2);
    const EnvelopeRow four = envelope_row("A", 6, {3.04, 1.01, 2.25, 2.25}, {1, 2, 3, 4});
    EXPECT_EQ(four.variants, 6);
    EXPECT_EQ(four.rate_min, 1.0);
    EXPECT_EQ(four.rate_max, 3.1);
    EXPECT_EQ(four.rate_med, 2.2);
    const EnvelopeRow still = envelope_row("A", 1, {0.0}, {0.0});
    EXPECT_FALSE(std::signbit(still.rate_max));
}

// The rows as two direction passes and the literal formulas give them: the
// single pass must agree bit for bit.
std::vector<EnvelopeRow> rows_the_long_way(const std::vector<SampleOrbit>& samples, double when, double cadence) {
    const Directions d0 = geocentric_radec(samples, when);
    const Directions d1 = geocentric_radec(samples, when + cadence / 86400.0);
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < samples.size(); ++k) groups[samples[k].designation].push_back(k);
    std::vector<EnvelopeRow> rows;
    for (const auto& [name, members] : groups) {
        std::vector<double> rates, angles;
        for (const auto k : members) {
            const double dra = std::atan2(std::sin(d1.ra[k] - d0.ra[k]), std::cos(d1.ra[k] - d0.ra[k])) *
                               std::cos((d0.dec[k] + d1.dec[k]) / 2);
            const double ddec = d1.dec[k] - d0.dec[k];
            const double rate = std::sqrt(dra * dra + ddec * ddec) * 206264.806 / (cadence / 60);
            double angle = std::fmod(std::atan2(dra, ddec) * (180.0 / 3.141592653589793), 360.0);
            if (angle < 0) angle += 360.0;
            if (std::isfinite(rate) && std::isfinite(angle)) {
                rates.push_back(rate);
                angles.push_back(angle);
            }
        }
        rows.push_back(envelope_row(name, static_cast<std::int64_t>(members.size()), rates, angles));
    }
    return rows;
}

std::vector<SampleOrbit> scattered_samples() {
    std::vector<SampleOrbit> samples;
    const char* names[] = {"A9", "A10", "P21abcd", "a1", "C2024\xC3\xA9"};
    for (int k = 0; k < 400; ++k) {
        const double f = k * 0.618033988749895;
        const double e = k % 37 == 0 ? 0.995 : std::fmod(f, 0.8);
        samples.push_back({names[(k * 7) % 5], k % 3 ? "K25CD" : "K2481", std::fmod(f * 97, 360), std::fmod(f * 53, 360),
                           std::fmod(f * 31, 360), std::fmod(f * 11, 60), e, k % 4 ? 0.0 : 0.3, 0.8 + std::fmod(f, 3)});
    }
    samples[5].mean_anomaly = NAN;  // counts as a variant, not in the rates
    return samples;
}

TEST(Rows, OnePassGivesTheSameBitsAsTwoDirectionPasses) {
    const auto samples = scattered_samples();
    for (const double cadence : {60.0, 1.0, 3600.0}) {
        const auto rows = make_rows(samples, 2461022.75, cadence);
        ASSERT_EQ(rows, rows_the_long_way(samples, 2461022.75, cadence)) << cadence;
    }
}

TEST(Rows, SortedByCodePointWithEveryVariantCounted) {
    const auto rows = make_rows(scattered_samples(), 2461022.75, 60.0);
    std::vector<std::string> names;
    std::int64_t variants = 0;
    for (const auto& r : rows) {
        names.push_back(r.designation);
        variants += r.variants;
        EXPECT_LE(r.rate_min, r.rate_med);
        EXPECT_LE(r.rate_med, r.rate_max);
        EXPECT_GE(r.pa_start, 0.0);
        EXPECT_LT(r.pa_start, 360.0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A10", "A9", "C2024\xC3\xA9", "P21abcd", "a1"}));
    EXPECT_EQ(variants, 400);
}

// An object none of whose variants moves by a finite amount keeps its
// designation and count in a row without values; the others are as without it.
TEST(Rows, AnObjectWithoutFiniteMotionHasARowWithoutValues) {
    std::vector<SampleOrbit> samples = scattered_samples();
    const auto plain = make_rows(samples, 2461022.75, 60.0);
    samples.push_back({"Z", "K2481", NAN, 0, 0, 0, 0.1, 0, 1});
    samples.push_back({"Z", "K2481", 1, 0, 0, 0, 0.1, INFINITY, 1});
    const auto rows = make_rows(samples, 2461022.75, 60.0);
    ASSERT_EQ(rows.size(), plain.size() + 1);
    std::vector<EnvelopeRow> others;
    for (const EnvelopeRow& r : rows)
        if (r.designation != "Z") others.push_back(r);
    EXPECT_EQ(others, plain);
    const EnvelopeRow& z = *std::find_if(rows.begin(), rows.end(), [](const EnvelopeRow& r) { return r.designation == "Z"; });
    EXPECT_EQ(z.variants, 2);
    EXPECT_FALSE(z.has_motion());
    EXPECT_TRUE(std::isnan(z.rate_max) && std::isnan(z.pa_start) && std::isnan(z.pa_med));
    // A cadence of 0 moves nothing.
    for (const EnvelopeRow& r : make_rows(scattered_samples(), 2461022.75, 0.0)) EXPECT_FALSE(r.has_motion());
}

TEST(ForEachIndex, EveryIndexOnceAndTheFirstFailureComesOut) {
    for (const std::size_t count : {0, 1, 2, 1000}) {
        std::vector<std::atomic<int>> seen(count);
        for_each_index(count, [&] { return [&](std::size_t i) { ++seen[i]; }; });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i].load(), 1) << i;
    }
    // However the threads meet them, the lowest failing index wins.
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            for_each_index(1000, [] {
                return [](std::size_t i) {
                    if (i == 700 || i == 500 || i == 999) throw std::runtime_error(std::to_string(i));
                };
            });
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "500");
        }
    }
}

}  // namespace
}  // namespace larkspan::orbit_envelope
