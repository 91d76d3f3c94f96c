#pragma once
#include <filesystem>
#include <string>

namespace larkspan::platform {

// All bytes of a file. Throws Error with the system's reason.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace larkspan::platform
