#include <time.h>

#include <cerrno>
#include <cmath>

#include "platform/monotonic_clock.hpp"

namespace larkspan::platform {
namespace {

class PosixClock final : public MonotonicClock {
public:
    double now() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }

    void sleep(double seconds) override {
        if (!(seconds > 0)) return;
        timespec left{};
        left.tv_sec = static_cast<time_t>(std::floor(seconds));
        left.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

}  // namespace

MonotonicClock& system_monotonic_clock() {
    static PosixClock clock;
    return clock;
}

}  // namespace larkspan::platform
