#pragma once
// Starting another program and leaving it running: no arguments, a chosen
// working folder, not waited for and not tied to our process.
#include <filesystem>
#include <functional>

namespace larkspan::platform {

// True when the program was started. CreateProcessW on Windows; a detached
// child (double fork, so no zombie is left) elsewhere.
bool launch_detached(const std::filesystem::path& program, const std::filesystem::path& working_folder);

// The seam callers take, so tests can watch what would be started.
using Launcher = std::function<bool(const std::filesystem::path& program, const std::filesystem::path& working_folder)>;

}  // namespace larkspan::platform
