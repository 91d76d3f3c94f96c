#include <signal.h>

#include <atomic>
#include <mutex>

#include "platform/stop_request.hpp"

namespace larkspan::platform {
namespace {

// Written by the signal handler: a lock-free atomic is safe there.
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) { stop.store(true); }

}  // namespace

void listen_for_stop() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
}

bool stop_requested() { return stop.load(); }

void request_stop() { stop.store(true); }

void stop_finished() {}

}  // namespace larkspan::platform
