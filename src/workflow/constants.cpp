#include "workflow/constants.hpp"

#include "platform/system.hpp"

namespace larkspan {
namespace fs = std::filesystem;

fs::path app_dir() {
    const fs::path exe = platform::executable_path();
    if (exe.empty()) return fs::current_path();
    return exe.parent_path();
}

fs::path resource_dir() {
    // Installed layout: <prefix>/bin/larkspan and <prefix>/share/larkspan;
    // build tree and portable folder: resources/ beside the executable.
    const fs::path dir = app_dir();
    std::error_code ec;
    if (fs::is_directory(dir / "resources", ec)) return dir / "resources";
    if (fs::is_directory(dir.parent_path() / "share" / "larkspan", ec)) return dir.parent_path() / "share" / "larkspan";
    return dir / "resources";
}

fs::path settings_path() { return app_dir() / "settings.json"; }

}  // namespace larkspan
