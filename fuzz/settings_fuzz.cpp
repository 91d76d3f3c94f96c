// settings.json as a user's editor or a torn disk may leave it: read,
// merged over the defaults, read through the typed accessors and written
// back; what is written must load as the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/error.hpp"
#include "workflow/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspan;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Settings> stored;
    try {
        stored = stored_settings(bytes, "settings.json");
    } catch (const Error&) {
        return 0;
    }
    Settings defaults = Settings::object();
    defaults["custom_orb"] = "";
    defaults["retain_obsolete"] = true;
    defaults["language"] = "de";
    const Settings settings = stored ? merged_settings(defaults, *stored) : defaults;
    for (const char* key : {"custom_orb", "source_url", "task_time", "language"}) {
        try {
            setting_text(settings, key);
        } catch (const Error&) {
        }
    }
    setting_flag(settings, "retain_obsolete", true);
    setting_flag(settings, "immediate_update", false);
    const std::string written = text::json_text(settings) + "\n";
    const auto again = stored_settings(written, "settings.json");
    if (!again || !again->is_object()) std::abort();
    if (*again != settings) std::abort();
    return 0;
}
