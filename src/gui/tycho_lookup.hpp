#pragma once
// What the window asks about Tycho at startup, as replaceable functions so
// tests need no Tycho installation.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/json_text.hpp"

namespace larkspan::gui {

struct TychoLookup {
    // The orbit file, without opening Tycho's dialog.
    std::function<std::optional<std::string>(const text::Json& settings)> find_custom_orb;
    std::function<std::optional<std::string>()> find_tycho_executable;
    std::function<std::vector<std::string>()> config_custom_orb_paths;
};

TychoLookup system_tycho_lookup();

// The path the startup notice names: Tycho's first stored path, else
// LOCALAPPDATA\Tycho\MPCORB.CUSTOM in Windows form.
std::string expected_tycho_path(const std::vector<std::string>& config_paths,
                                const std::optional<std::string>& local_app_data);

}  // namespace larkspan::gui
