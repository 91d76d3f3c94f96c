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
    try {
        custom_orb(settings);
    } catch (const Error&) {
    }
    try {
        source_url(settings);
    } catch (const Error&) {
    }
    shown_source_url(settings);
    task_settings(settings);
    interface_language(settings);
    envelope_site(settings);
    retain_obsolete(settings);
    immediate_update(settings);
    const std::string written = text::json_text(settings) + "\n";
    const auto again = stored_settings(written, "settings.json");
    if (!again || !again->is_object()) std::abort();
    if (*again != settings) std::abort();
    return 0;
}
