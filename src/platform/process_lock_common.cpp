#include <cstdint>
#include <cstdio>

#include "platform/process_lock.hpp"

namespace larkspan::platform {

std::string lock_name_hash(const std::string& text) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace larkspan::platform
