#include "orbit_envelope/envelope/priority.hpp"

#include <algorithm>
#include <cmath>

namespace larkspan::orbit_envelope {
namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
// A share or a day count that is not known counts as none.
double or_zero(double x) { return std::isfinite(x) ? x : 0.0; }

// Fields as a number: one too many to count is as many as can be; none
// known (no place) is the fewest.
double field_count(const std::optional<std::int64_t>& count, CountNote note) {
    if (count) return static_cast<double>(std::max<std::int64_t>(*count, 1));
    if (note != CountNote::none) return INFINITY;
    return 1;
}

// An object unseen for this many days has 63 % of the urgency age can give.
constexpr double AGE_DAYS = 3;
// V this far past the limit is still worth a try (a good night, a long
// stack); the light part falls to 0 there.
constexpr double FAINT_MARGIN_MAG = 1;
constexpr double LIGHT_RAMP_MAG = 1.5;

}  // namespace

PriorityInputs priority_inputs(const PlanRow& row) {
    PriorityInputs in;
    in.neo_share = row.neo_share;
    in.close_share = row.close_share;
    in.days_unseen = row.days_unseen;
    in.pointings_tomorrow = row.pointings_tomorrow;
    in.pointings_tomorrow_note = row.pointings_tomorrow_note;
    in.v_mag = row.v_mag;
    in.pointings = row.pointings;
    in.pointings_note = row.pointings_note;
    in.hours_left = or_zero(row.hours_left);
    in.visible = !row.visible_from_utc.empty();
    return in;
}

Priority priority_of(const PriorityInputs& in, const PlanSettings& settings) {
    Priority p;
    const double neo_share = clamp01(or_zero(in.neo_share));
    const double close_share = clamp01(or_zero(in.close_share));
    p.parts.neo = 1 - (1 - neo_share) * (1 - close_share);

    const double age = 1 - std::exp(-std::max(0.0, or_zero(in.days_unseen)) / AGE_DAYS);
    // Either half alone makes an object half as urgent as it can be: a fresh
    // object whose cloud already needs many fields tomorrow is at risk too.
    const double loss = 1 - 1 / std::sqrt(field_count(in.pointings_tomorrow, in.pointings_tomorrow_note));
    p.parts.urgency = clamp01((age + loss) / 2);

    const double limit = settings.limiting_magnitude;
    // Without V the light is not known: it neither helps nor bars.
    const double light = std::isfinite(in.v_mag) ? clamp01((limit + FAINT_MARGIN_MAG - in.v_mag) / LIGHT_RAMP_MAG) : 0.5;
    const double fields = 1 / std::sqrt(field_count(in.pointings, in.pointings_note));
    const double time = clamp01(std::max(0.0, in.hours_left) * 60 / (2 * settings.stack_minutes));
    p.parts.feasibility = clamp01(light * fields * time);

    const bool takeable = in.visible && !(std::isfinite(in.v_mag) && in.v_mag > limit + FAINT_MARGIN_MAG);
    if (!takeable) return p;
    const double score = 100 * p.parts.feasibility * (0.2 + 0.5 * p.parts.neo + 0.3 * p.parts.urgency);
    p.value = std::clamp(static_cast<int>(std::lround(score)), 1, 100);
    return p;
}

}  // namespace larkspan::orbit_envelope
