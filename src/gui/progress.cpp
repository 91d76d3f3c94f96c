#include "gui/progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/texts.hpp"

namespace larkspan::gui {
namespace {

// A whole number, an exact half going to the even neighbour.
long long round_even(double value) { return std::llrint(value); }

std::string local_clock(platform::Instant instant) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
    const platform::CivilTime t = platform::to_local(seconds);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

}  // namespace

ProgressDisplay progress_display(double percent, const std::string& activity, double elapsed_seconds,
                                 platform::Instant now, Language language) {
    const double p = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
    const double elapsed = std::max(0.0, elapsed_seconds);
    std::string eta;
    std::string finish;
    if (p > 0 && p < 100 && elapsed >= 0.2) {
        const double remaining = elapsed * (100 - p) / p;
        eta = std::to_string(round_even(remaining)) + " s";
        finish = local_clock(now + std::chrono::microseconds(static_cast<long long>(remaining * 1e6)));
    } else if (p == 100) {
        eta = "0 s";
        finish = local_clock(now);
    } else {
        eta = ui_text(Tx::being_determined, language).toStdString();
        finish = eta;
    }
    const auto shown = round_even(p);
    return {static_cast<int>(shown), activity + " – " + std::to_string(shown) + " % – ETA " + eta +
                                         ui_text(Tx::finish_separator, language).toStdString() + finish};
}

std::string ready_line(Language language) {
    return ui_text(Tx::ready_line, language).toStdString();
}

}  // namespace larkspan::gui
