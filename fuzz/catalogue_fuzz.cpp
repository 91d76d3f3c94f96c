// Orbit files, downloaded and local: what we write must read back as the
// same records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/orbit_file.hpp"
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
    return 0;
}
