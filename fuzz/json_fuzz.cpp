// Outside JSON (the status document, the update manifest, settings.json):
// our parser must agree with the library's wherever the nesting is allowed,
// and what our printer writes must read back as the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/json_text.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using larkspan::text::Json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Json> ours;
    std::string refusal;
    try {
        ours = larkspan::text::parse_outside_json(bytes);
    } catch (const larkspan::text::JsonSyntaxError& e) {
        refusal = e.what();
        if (refusal.find('\n') != std::string::npos || refusal.size() > 1000) std::abort();
    }
    // The library's own parser works without recursion, and the input size
    // bounds the depth, so it may serve as the reference here.
    const Json reference = Json::parse(bytes, nullptr, false);
    if (ours) {
        if (reference.is_discarded() || *ours != reference) std::abort();
        const std::string written = larkspan::text::json_text(*ours);
        const auto again = larkspan::text::try_parse_outside_json(written);
        if (!again) std::abort();
        if (larkspan::text::is_valid_utf8(bytes) && *again != *ours) std::abort();
    } else if (!reference.is_discarded()) {
        // Refused while the library read it: only for nesting too deep or a
        // number beyond a double.
        if (refusal.find("Ebenen verschachtelt") == std::string::npos &&
            refusal.find("Zahl außerhalb des Wertebereichs") == std::string::npos)
            std::abort();
    }
    return 0;
}
