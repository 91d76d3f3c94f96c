#pragma once
// Joining a part's per-sample values to the whole's.
#include <utility>
#include <vector>

namespace larkspan::orbit_envelope {

// Appends `from` to `to`. The part's buffer is taken over only where it
// beats the room reserved in `to` (an empty part must not take that room
// away).
template <class T>
void append_values(std::vector<T>& to, std::vector<T>& from) {
    if (to.empty() && to.capacity() < from.size()) {
        to = std::move(from);
    } else {
        to.insert(to.end(), from.begin(), from.end());
    }
}

}  // namespace larkspan::orbit_envelope
