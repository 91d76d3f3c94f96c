#pragma once
// A monotonic clock in seconds and a pause on it. Code that polls and waits
// takes a MonotonicClock so tests can run the waits on a fake clock.
namespace larkspan::platform {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Seconds since an arbitrary fixed start; never goes back.
    virtual double now() = 0;
    // Blocks the calling thread for about `seconds` (nothing for <= 0).
    virtual void sleep(double seconds) = 0;
};

MonotonicClock& system_monotonic_clock();

}  // namespace larkspan::platform
