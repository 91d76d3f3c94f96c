#include "gui/tycho_lookup.hpp"

namespace larkspan::gui {

TychoLookup system_tycho_lookup() {
    return {
        [](const text::Json&) -> std::optional<std::string> { return std::nullopt; },
        []() -> std::optional<std::string> { return std::nullopt; },
        [] { return std::vector<std::string>{}; },
    };
}

std::string expected_tycho_path(const std::vector<std::string>& config_paths,
                                const std::optional<std::string>& local_app_data) {
    if (!config_paths.empty()) return config_paths.front();
    return local_app_data.value_or("%LOCALAPPDATA%") + "\\Tycho\\MPCORB.CUSTOM";
}

}  // namespace larkspan::gui
