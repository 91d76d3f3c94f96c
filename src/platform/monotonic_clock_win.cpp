#include <windows.h>

#include <cmath>

#include "platform/monotonic_clock.hpp"

namespace larkspan::platform {
namespace {

class WinClock final : public MonotonicClock {
public:
    double now() override {
        LARGE_INTEGER count{}, frequency{};
        QueryPerformanceCounter(&count);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
    }

    void sleep(double seconds) override {
        if (!(seconds > 0)) return;
        Sleep(static_cast<DWORD>(std::lround(seconds * 1000.0)));
    }
};

}  // namespace

MonotonicClock& system_monotonic_clock() {
    static WinClock clock;
    return clock;
}

}  // namespace larkspan::platform
