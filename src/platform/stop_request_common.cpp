#include <algorithm>
#include <thread>

#include "platform/stop_request.hpp"

namespace larkspan::platform {

bool sleep_unless_stopped(std::chrono::milliseconds duration) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + duration;
    while (!stop_requested()) {
        const auto left = until - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return false;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, milliseconds(50)));
    }
    return true;
}

}  // namespace larkspan::platform
