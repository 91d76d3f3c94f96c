// Tycho's settings file is outside input of any shape: the byte scan must
// neither crash nor return a run that breaks its own rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/utf8.hpp"
#include "tycho/config_scan.hpp"

namespace {

bool ends_with_name(std::string_view run) {
    auto ends = [&](std::string_view name) {
        if (run.size() < name.size()) return false;
        const auto tail = run.substr(run.size() - name.size());
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = tail[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != name[i]) return false;
        }
        return true;
    };
    return ends("MPCORB.CUSTOM") || ends("CUSTOM.ORB");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& run : larkspan::tycho::scan_custom_orb_runs(bytes)) {
        // Decoding keeps the ASCII frame: drive, ":\", at least one more
        // character, the file name at the end; no NUL, CR or LF inside.
        if (run.size() < 3 + 1 + 10 || run[1] != ':' || run[2] != '\\') std::abort();
        if (run.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) std::abort();
        if (!ends_with_name(run) || !larkspan::text::is_valid_utf8(run)) std::abort();
    }
    return 0;
}
