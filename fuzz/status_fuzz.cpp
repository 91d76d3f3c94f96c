// The status document of the orbit service: any bytes, judged at a pinned
// instant, give a verdict or an Error whose message is one bounded line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "source/orbfeed.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace {
void check_message(std::string_view message) {
    if (message.find('\n') != std::string_view::npos || message.size() > 2000) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto status = larkspan::text::try_parse_outside_json(larkspan::text::skip_bom(bytes));
    if (!status || !status->is_object()) return 0;
    const larkspan::platform::Instant now{std::chrono::seconds(1765880000)};
    try {
        const auto verdict = larkspan::orbfeed_is_current(*status, now);
        check_message(verdict.text);
    } catch (const larkspan::Error& e) {
        check_message(e.what());
    }
    return 0;
}
