#pragma once
// The progress line: activity, percent, estimated time left and the clock
// time of the expected end. A pure function, so its rules are testable
// without a window or a clock.
#include <string>

#include "platform/clock.hpp"
#include "text/language.hpp"

namespace larkspan::gui {

struct ProgressDisplay {
    int value = 0;     // for the progress bar, 0 to 100
    std::string text;  // the progress line
};

// `elapsed_seconds` since the run started; `now` is the wall clock, shown in
// local time.
ProgressDisplay progress_display(double percent, const std::string& activity, double elapsed_seconds,
                                 platform::Instant now, Language language);

// The line before any run has started.
std::string ready_line(Language language);

}  // namespace larkspan::gui
