#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/envelope/priority.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::orbit_envelope {
namespace {

// The plan's fixture: its orbits and the MPC list.
constexpr double NONE = PLAN_NONE;
#include "plan_fixture.inc"

PriorityInputs takeable() {
    PriorityInputs in;
    in.neo_share = 0.5;
    in.close_share = 0.1;
    in.days_unseen = 1;
    in.pointings_tomorrow = 3;
    in.v_mag = 19.5;
    in.pointings = 2;
    in.hours_left = 3;
    in.visible = true;
    return in;
}

// Who is taken tonight at all: a visible stretch, and V at most a
// magnitude past the limit; every part stays within [0, 1].
TEST(Priority, ZeroOnlyForWhatCannotBeTakenTonight) {
    const PlanSettings settings;  // limit 20.5, stack 30 min
    const struct {
        const char* what;
        std::function<void(PriorityInputs&)> change;
        bool zero;
    } cases[] = {
        {"takeable", [](PriorityInputs&) {}, false},
        {"no stretch within 24 hours", [](PriorityInputs& in) { in.visible = false; }, true},
        {"V a hair more than a magnitude past the limit", [](PriorityInputs& in) { in.v_mag = 21.5000001; }, true},
        {"V exactly a magnitude past the limit", [](PriorityInputs& in) { in.v_mag = 21.5; }, false},
        {"no V", [](PriorityInputs& in) { in.v_mag = PLAN_NONE; }, false},
        {"a stretch of one step", [](PriorityInputs& in) { in.hours_left = 0; }, false},
        {"nothing known but the stretch",
         [](PriorityInputs& in) {
             in = PriorityInputs{};
             in.visible = true;
         },
         false},
        {"fields too many to count",
         [](PriorityInputs& in) {
             in.pointings.reset();
             in.pointings_note = CountNote::too_many;
         },
         false},
    };
    for (const auto& c : cases) {
        PriorityInputs in = takeable();
        c.change(in);
        const Priority p = priority_of(in, settings);
        if (c.zero) {
            EXPECT_EQ(p.value, 0) << c.what;
        } else {
            EXPECT_GE(p.value, 1) << c.what;
            EXPECT_LE(p.value, 100) << c.what;
        }
        for (double part : {p.parts.neo, p.parts.urgency, p.parts.feasibility})
            EXPECT_TRUE(part >= 0 && part <= 1) << c.what;
    }
}

// One input at a time over its range, from several starting points: the
// priority never moves against its input.
TEST(Priority, MonotoneInEachInput) {
    const PlanSettings settings;
    const struct {
        const char* what;
        std::function<void(PriorityInputs&, double)> set;
        std::vector<double> rising;
        int direction;  // +1: never lowers it; -1: never raises it
    } inputs[] = {
        {"neo_share", [](PriorityInputs& in, double x) { in.neo_share = x; }, {0, 0.1, 0.5, 0.9, 1}, +1},
        {"close_share", [](PriorityInputs& in, double x) { in.close_share = x; }, {0, 0.01, 0.3, 1}, +1},
        {"days_unseen", [](PriorityInputs& in, double x) { in.days_unseen = x; }, {0, 0.2, 1, 3, 10, 100}, +1},
        {"pointings_tomorrow",
         [](PriorityInputs& in, double x) {
             in.pointings_tomorrow = static_cast<std::int64_t>(x);
             in.pointings_tomorrow_note = CountNote::none;
             if (x > 1e9) {
                 in.pointings_tomorrow.reset();
                 in.pointings_tomorrow_note = CountNote::too_many;
             }
         },
         {1, 2, 5, 40, 1e6, 2e9},
         +1},
        {"v_mag", [](PriorityInputs& in, double x) { in.v_mag = x; }, {12, 18, 19.9, 20.5, 21, 21.5, 21.6, 25}, -1},
        {"pointings",
         [](PriorityInputs& in, double x) {
             in.pointings = static_cast<std::int64_t>(x);
             in.pointings_note = CountNote::none;
             if (x > 1e9) {
                 in.pointings.reset();
                 in.pointings_note = CountNote::too_wide;
             }
         },
         {1, 2, 3, 10, 500, 2e9},
         -1},
    };
    std::vector<PriorityInputs> starts(3, takeable());
    starts[1].neo_share = 1;
    starts[1].days_unseen = 0;
    starts[1].v_mag = 16;
    starts[2].close_share = 0;
    starts[2].pointings = 40;
    starts[2].hours_left = 0.4;
    for (const auto& input : inputs) {
        for (std::size_t s = 0; s < starts.size(); ++s) {
            int last = input.direction > 0 ? -1 : 101;
            for (const double x : input.rising) {
                PriorityInputs in = starts[s];
                input.set(in, x);
                const int value = priority_of(in, settings).value;
                if (input.direction > 0) {
                    EXPECT_GE(value, last) << input.what << " = " << x << ", start " << s;
                } else {
                    EXPECT_LE(value, last) << input.what << " = " << x << ", start " << s;
                }
                last = value;
            }
        }
    }
}

// Through the whole plan: objects that differ in one input only, a fainter
// H or an older last observation, rank as the rule says. Clones of an
// object that stands high at Maunakea's night.
TEST(Priority, ObjectsThatDifferInOneInput) {
    std::vector<std::string> lines;
    std::istringstream in(PLAN_ORBITS);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("P10050 ")) lines.push_back(line.substr(7));
    ASSERT_FALSE(lines.empty());
    // The H field is the first after the designation; each clone its own H and date.
    const auto clone = [&](const std::string& name, const std::string& h, const std::string& date) {
        std::string out;
        for (const std::string& rest : lines)
            out += name + " " + h + rest.substr(rest.find(' ')) + (date.empty() ? "" : "  " + date) + "\n";
        return out;
    };
    const std::string text = "Object H G Epoch M Peri Node Incl e n a\n" + clone("A18", "18.0", "20261215") +
                             clone("A20", "20.0", "20261215") + clone("A22", "22.0", "20261215") +
                             clone("A30", "30.0", "20261215") + clone("D0", "18.0", "20261216") +
                             clone("D5", "18.0", "20261211") + clone("DX", "18.0", "");
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, PLAN_OBSCODES);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    MotionCollector motions(when, 60.0, parse_site("568", list), Propagation::two_body);
    for (const auto& s : parse_samples(text)) motions.add(s);
    const EnvelopeResult result = motions.result({});
    std::map<std::string, PlanRow> rows;
    for (const auto& o : result.objects) rows[o.plan->designation] = *o.plan;
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_GE(rows["A18"].priority.value(), 1);
    EXPECT_GE(rows["A18"].priority, rows["A20"].priority);
    EXPECT_GE(rows["A20"].priority, rows["A22"].priority);
    EXPECT_EQ(rows["A30"].priority, 0);  // more than a magnitude past 20.5
    EXPECT_NEAR(rows["A20"].v_mag - rows["A18"].v_mag, 2, 1e-9);
    EXPECT_EQ(rows["A18"].detectable, true);
    EXPECT_EQ(rows["A30"].detectable, false);
    EXPECT_EQ(rows["D5"].last_observed_utc, "2026-12-11");
    EXPECT_DOUBLE_EQ(rows["D5"].days_unseen, 5.375);
    EXPECT_DOUBLE_EQ(rows["D0"].days_unseen, 0.375);
    EXPECT_TRUE(rows["DX"].last_observed_utc.empty());
    EXPECT_TRUE(std::isnan(rows["DX"].days_unseen));
    EXPECT_GE(rows["D5"].priority, rows["D0"].priority);
    EXPECT_GE(rows["D0"].priority, rows["DX"].priority);
    EXPECT_GT(rows["D5"].priority_parts->urgency, rows["D0"].priority_parts->urgency);
}

}  // namespace
}  // namespace larkspan::orbit_envelope
