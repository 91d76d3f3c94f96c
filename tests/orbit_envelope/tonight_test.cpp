#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/envelope/propagator.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
#include "tonight_fixture.inc"

// The figures that rank tonight's objects against an independent two-body
// computation (tools/envelope-fixtures/make_tonight_fixtures.py): perihelia
// on both sides of 1.3 AU and one right on it, distances on both sides of
// 0.05 AU, first lines with invalid, missing, valid and future dates while
// later lines carry another, variants too far from their epoch to have a
// place, and a cloud that needs many more fields a day on.
TEST(Tonight, AgreesWithAnIndependentComputation) {
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, TONIGHT_OBSCODES);
    const auto samples = parse_samples(TONIGHT_ORBITS);
    MotionCollector motions(iso_to_jd("2026-12-16T09:00:00Z"), 60.0, parse_site("568", list),
                            Propagation::two_body);
    for (const auto& s : samples) motions.add(s);
    const EnvelopeResult result = motions.result({});
    std::map<std::string, const PlanRow*> by_name;
    for (const ObjectEnvelope& o : result.objects) {
        ASSERT_TRUE(o.plan.has_value()) << o.row.designation;
        by_name[o.plan->designation] = &*o.plan;
    }
    ASSERT_EQ(by_name.size(), std::size(TONIGHT_EXPECTED));

    double worst_distance = 0, worst_spread = 0, worst_days = 0;
    for (const TonightExpected& e : TONIGHT_EXPECTED) {
        SCOPED_TRACE(e.designation);
        const PlanRow& row = *by_name.at(e.designation);
        // Shares and counts are ratios of whole numbers: exact.
        if (std::isnan(e.neo_share)) {
            EXPECT_TRUE(std::isnan(row.neo_share)) << row.neo_share;
            EXPECT_TRUE(std::isnan(row.close_share)) << row.close_share;
            EXPECT_TRUE(std::isnan(row.distance_au)) << row.distance_au;
            EXPECT_TRUE(std::isnan(row.spread_p95_tomorrow_arcmin)) << row.spread_p95_tomorrow_arcmin;
        } else {
            EXPECT_DOUBLE_EQ(row.neo_share, e.neo_share);
            EXPECT_DOUBLE_EQ(row.close_share, e.close_share);
            EXPECT_NEAR(row.distance_au, e.distance_au, 1e-6);
            EXPECT_NEAR(row.spread_p95_tomorrow_arcmin, e.spread_p95_tomorrow_arcmin, 1.0 / 60);
            worst_distance = std::max(worst_distance, std::fabs(row.distance_au - e.distance_au));
            worst_spread = std::max(worst_spread, std::fabs(row.spread_p95_tomorrow_arcmin - e.spread_p95_tomorrow_arcmin));
        }
        if (e.pointings_tomorrow < 0) {
            EXPECT_FALSE(row.pointings_tomorrow.has_value());
        } else {
            ASSERT_TRUE(row.pointings_tomorrow.has_value());
            EXPECT_EQ(*row.pointings_tomorrow, e.pointings_tomorrow);
        }
        EXPECT_EQ(row.last_observed_utc, e.last_observed_utc);
        if (std::isnan(e.days_unseen)) {
            EXPECT_TRUE(std::isnan(row.days_unseen)) << row.days_unseen;
        } else {
            // Whole days and 9 hours: a JD holds them exactly; allow a rounding.
            EXPECT_NEAR(row.days_unseen, e.days_unseen, 1e-9);
            worst_days = std::max(worst_days, std::fabs(row.days_unseen - e.days_unseen));
        }
    }
    std::printf("largest differences: distance %.2g AU, spread tomorrow %.2g arcsec, days unseen %.2g\n",
                worst_distance, worst_spread * 60, worst_days);
}

}  // namespace
}  // namespace larkspan::orbit_envelope
