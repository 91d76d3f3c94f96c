// libFuzzer target for the envelope's readers of outside text: the
// orbits.all reader and the time text. Build with
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLARKSPAN_BUILD_FUZZ=ON ...
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orbit_envelope/envelope/samples.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace env = larkspan::orbit_envelope;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The reader gets decoded text, as after a download.
    const std::string text = larkspan::text::decode_lossy(std::string(larkspan::text::skip_bom(bytes)));
    std::size_t lines = 0;
    try {
        const auto samples = env::parse_samples(text, lines);
        for (const auto& s : samples) {
            // What the reader keeps must hold what it promises.
            if (!(s.eccentricity >= 0 && s.eccentricity < 1 && s.semi_major_axis > 0 && s.daily_motion >= 0) ||
                !env::try_packed_epoch_to_jd(s.epoch)) {
                std::abort();
            }
        }
        if (samples.size() > lines) std::abort();
    } catch (const larkspan::Error&) {
    }
    if (lines != env::count_lines(larkspan::text::skip_bom(text))) std::abort();

    // A time text that reads must print back without failing.
    try {
        const double jd = env::iso_to_jd(bytes);
        if (!std::isfinite(jd)) std::abort();
        try {
            env::jd_to_text(jd);
        } catch (const larkspan::Error&) {
            // Offsets may push 0001-01-01 or 9999-12-31 out of the printable years.
        }
    } catch (const larkspan::Error&) {
    }
    try {
        env::packed_epoch_to_jd(bytes);
    } catch (const larkspan::Error&) {
    }
    return 0;
}
