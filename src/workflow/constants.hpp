#pragma once
#include <filesystem>

namespace larkspan {

inline constexpr const char* APP_NAME = "Larkspan";
// The project version of the build (CMakeLists.txt), the one place it is written.
inline constexpr const char* APP_VERSION = LARKSPAN_VERSION;
// The product page; the update manifest is "versions.json" below it.
inline constexpr const char* WEBSITE_URL = "https://www.example.org/larkspan/";
inline constexpr const char* SINGLE_INSTANCE_MUTEX = "Local\\Brackwater.Larkspan.GUI";

// The folder of the executable, symbolic links resolved.
std::filesystem::path app_dir();
// Where packaged files such as the logo are read from.
std::filesystem::path resource_dir();
std::filesystem::path settings_path();

}  // namespace larkspan
