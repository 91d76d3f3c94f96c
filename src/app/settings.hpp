#pragma once
// settings.json beside the executable: defaults merged with what is stored,
// unknown keys kept in place, the whole document written back atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/json_text.hpp"

namespace larkspan {

using Settings = text::Json;

Settings default_settings();
Settings load_settings(const std::filesystem::path& path);
// The stored document in `bytes` (a BOM skipped); nothing when it is not
// JSON; Error for bytes that are not UTF-8 or a top level that is no object.
// `where` names the file in messages.
std::optional<Settings> stored_settings(std::string_view bytes, const std::string& where);
// `defaults` with each stored key replacing its value in place and the others
// appended in stored order.
Settings merged_settings(Settings defaults, const Settings& stored);
Settings load_settings();
void save_settings(const Settings& settings, const std::filesystem::path& path);
void save_settings(const Settings& settings);

// "de" or "en" for the user's interface language.
std::string os_ui_language();
// The rule behind it: a Windows LANGID when there is one, else the locale name.
std::string ui_language_from(std::optional<unsigned> langid, const std::string& locale_name);

// What a text setting holding another type (a hand-edit slip) reads as: the
// command line stops with a clear message; the window reads it as empty, so
// the slip cannot keep it from opening and the user can mend it there.
enum class OnOtherType { raise, empty };
// A text setting: the stored string; "" when absent or null.
std::string setting_text(const Settings& settings, const char* key, OnOtherType other = OnOtherType::raise);
// A flag setting: its truth value, `fallback` when absent.
bool setting_flag(const Settings& settings, const char* key, bool fallback);

}  // namespace larkspan
