#pragma once
// Which object first: a priority from 0 to 100 made of three parts, each in
// [0, 1].
//
//   neo          = 1 - (1 - neo_share) (1 - close_share)
//   urgency      = (age + loss) / 2,
//                  age  = 1 - exp(-days_unseen / 3)
//                  loss = 1 - 1 / sqrt(pointings_tomorrow)
//   feasibility  = light x fields x time,
//                  light  = clamp((limit + 1 - V) / 1.5, 0, 1)
//                  fields = 1 / sqrt(pointings)
//                  time   = clamp(hours_left / (2 stack), 0, 1)
//   priority     = round(100 x feasibility x (0.2 + 0.5 neo + 0.3 urgency)),
//                  at least 1 for an object that can be taken tonight
//
// An object without a visible stretch within the next 24 hours, or whose V
// is more than a magnitude fainter than the limit, gets 0. A value the plan
// has none of counts as the least it could be (no share, no day unseen) —
// except a count too large to hold, which counts as infinitely many fields.
#include "orbit_envelope/envelope/plan.hpp"

namespace larkspan::orbit_envelope {

// The row's figures a priority reads.
struct PriorityInputs {
    double neo_share = PLAN_NONE;
    double close_share = PLAN_NONE;
    double days_unseen = PLAN_NONE;
    std::optional<std::int64_t> pointings_tomorrow;
    CountNote pointings_tomorrow_note = CountNote::none;
    double v_mag = PLAN_NONE;
    std::optional<std::int64_t> pointings;
    CountNote pointings_note = CountNote::none;
    double hours_left = 0;
    bool visible = false;  // a visible stretch within the next 24 hours
};
PriorityInputs priority_inputs(const PlanRow& row);

struct Priority {
    int value = 0;  // 0-100
    PriorityParts parts;
};

// An object's priority.
//   Given:    in        its figures
//             settings  the limiting magnitude and the stack's length
//   Returned: the priority and its parts as the header describes them
//   Notes:    monotone: more of neo_share, close_share, days_unseen or
//             pointings_tomorrow never lowers it; a fainter V or more
//             pointings never raise it.
Priority priority_of(const PriorityInputs& in, const PlanSettings& settings);

}  // namespace larkspan::orbit_envelope
