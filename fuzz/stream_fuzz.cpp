// libFuzzer target for reading orbits.all while it arrives: the body cut into
// pieces of the sizes the first bytes choose and into blocks of whole lines,
// each block read on its own, must give the lines, samples and tallies of the
// whole text, or refuse an overlong line that the text really holds. Build
// as the other targets (see envelope_fuzz.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "orbit_envelope/envelope/samples.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace env = larkspan::orbit_envelope;

namespace {

// The longest line of a text, in bytes, by the reader's line breaks.
std::size_t longest_line(std::string_view text) {
    std::size_t longest = 0;
    larkspan::text::for_each_line(text, [&](std::string_view line) { longest = std::max(longest, line.size()); });
    return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Piece sizes 1..64 and a block size of 1..256 bytes, so that small
    // inputs are cut many times.
    const std::size_t piece = 1 + data[0] % 64;
    const std::size_t block_bytes = 1 + data[1] % 256;
    const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::vector<std::string> blocks;
    const auto emit = [&](std::string&& b) { blocks.push_back(std::move(b)); };
    env::LineBlocks cutter(block_bytes, [] { return std::string(); });
    try {
        for (std::size_t at = 0; at < body.size(); at += piece)
            cutter.add(std::string_view(body).substr(at, piece), emit);
        cutter.finish(emit);
    } catch (const larkspan::Error&) {
        // Refused only for a line that is too long (in the bytes as they came).
        if (longest_line(body) <= env::MAX_LINE_BYTES) std::abort();
        return 0;
    }
    std::string joined;
    for (const auto& b : blocks) joined += b;
    if (joined != body) std::abort();

    std::vector<env::SampleOrbit> whole, read;
    const env::LineTally expected =
        env::for_each_sample_tallied(env::decode_text(body), [&](env::SampleOrbit&& s) { whole.push_back(s); });
    env::LineTally tally;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const env::LineTally t =
            env::for_each_sample_in_block(blocks[b], b == 0, [&](env::SampleOrbit&& s) { read.push_back(s); });
        tally.lines += t.lines;
        tally.parabolic += t.parabolic;
    }
    if (tally.lines != expected.lines || tally.parabolic != expected.parabolic) std::abort();
    if (read.size() != whole.size()) std::abort();
    for (std::size_t k = 0; k < read.size(); ++k) {
        // NaN fields never reach a sample (the reader takes finite H and G only).
        if (!(read[k] == whole[k])) std::abort();
    }
    return 0;
}
