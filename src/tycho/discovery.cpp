#include "tycho/tycho.hpp"

namespace larkspan::tycho {

std::optional<std::string> find_custom_orb(const std::string& configured, bool inspect_tycho,
                                           const TychoSystem& system) {
    try {
        PathList candidates;
        if (!configured.empty()) candidates.push_back(configured);
        for (const char* var : {"PROGRAMDATA", "APPDATA", "LOCALAPPDATA", "PROGRAMFILES", "PROGRAMFILES(X86)"}) {
            auto folder = system.env ? system.env(var) : std::nullopt;
            if (!folder || folder->empty()) continue;
            candidates.push_back(join_path(*folder, {"Tycho Tracker", "CUSTOM.ORB"}));
            candidates.push_back(join_path(*folder, {"Tycho", "CUSTOM.ORB"}));
        }
        for (auto& path : registry_custom_orb_paths(system)) candidates.push_back(std::move(path));
        // A path Tycho stored itself outranks our own setting, and the one in
        // Tycho's open dialog outranks everything.
        if (find_tycho_executable(system)) {
            const PathList stored = tycho_config_custom_orb_paths(system);
            candidates.insert(candidates.begin(), stored.begin(), stored.end());
        }
        if (inspect_tycho) {
            if (auto shown = read_tycho_custom_orb_path(true, 12.0, system)) candidates.insert(candidates.begin(), *shown);
        }
        for (const auto& candidate : candidates) {
            std::string path = native_path_form(candidate);
            if (is_existing_file(path)) return path;
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace larkspan::tycho
