// Outside text the batch update reads: orbit files (downloaded and local),
// the status document and list files of designations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/orbit_file.hpp"
#include "source/orbfeed.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto file = larkspan::parse_orbit_text(larkspan::text::decode_lossy(bytes));
        const std::string written = larkspan::serialize_orbit_file(file);
        // What we write must read back as the same records.
        const auto again = larkspan::parse_orbit_text(written);
        if (again.keys() != file.keys()) __builtin_trap();
        larkspan::compare_orbit_format(file, again);
    } catch (const larkspan::Error&) {
    }
    const auto status = larkspan::text::Json::parse(bytes, nullptr, false);
    if (!status.is_discarded() && status.is_object()) {
        try {
            larkspan::orbfeed_is_current(status);
        } catch (const larkspan::Error&) {
        }
    }
    return 0;
}
