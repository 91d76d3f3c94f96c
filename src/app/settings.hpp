#pragma once
// settings.json beside the executable: defaults merged with what is stored,
// unknown keys kept in place, the whole document written back atomically.
#include <filesystem>
#include <optional>
#include <string>

#include "text/json_text.hpp"

namespace larkspan {

using Settings = text::Json;

Settings default_settings();
Settings load_settings(const std::filesystem::path& path);
Settings load_settings();
void save_settings(const Settings& settings, const std::filesystem::path& path);
void save_settings(const Settings& settings);

// "de" or "en" for the user's interface language.
std::string os_ui_language();
// The rule behind it: a Windows LANGID when there is one, else the locale name.
std::string ui_language_from(std::optional<unsigned> langid, const std::string& locale_name);

// A text setting: the stored string; "" when absent or null; an Error for
// any other type, so a hand-edit slip gives a clear message.
std::string setting_text(const Settings& settings, const char* key);
// A flag setting: its truth value, `fallback` when absent.
bool setting_flag(const Settings& settings, const char* key, bool fallback);

}  // namespace larkspan
