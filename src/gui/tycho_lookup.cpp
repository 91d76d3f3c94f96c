#include "gui/tycho_lookup.hpp"

#include "tycho/tycho.hpp"
#include "workflow/settings.hpp"

namespace larkspan::gui {

TychoLookup system_tycho_lookup() {
    return {
        [](const text::Json& settings) { return tycho::find_custom_orb(custom_orb(settings, OnOtherType::empty), false); },
        [] { return tycho::find_tycho_executable(); },
        [] { return tycho::tycho_config_custom_orb_paths(); },
    };
}

std::string expected_tycho_path(const std::vector<std::string>& config_paths,
                                const std::optional<std::string>& local_app_data) {
    if (!config_paths.empty()) return config_paths.front();
    return tycho::windows_path_form(local_app_data.value_or("%LOCALAPPDATA%") + "\\Tycho\\MPCORB.CUSTOM");
}

}  // namespace larkspan::gui
