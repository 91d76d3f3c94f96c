#include "app/settings.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "app/constants.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "source/service_url.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace fs = std::filesystem;

std::string ui_language_from(std::optional<unsigned> langid, const std::string& locale_name) {
    if (langid) {
        const unsigned primary = *langid & 1023u;
        if (primary == 7) return "de";
        if (primary == 9) return "en";
    }
    if (locale_name.empty()) return "en";
    std::string lang = locale_name.substr(0, locale_name.find('_'));
    std::transform(lang.begin(), lang.end(), lang.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (lang == "de" || lang == "en") ? lang : "en";
}

std::string os_ui_language() {
    return ui_language_from(platform::user_default_ui_language(), platform::locale_name());
}

Settings default_settings() {
    Settings s = Settings::object();
    s["custom_orb"] = "";
    s["source_url"] = default_source_url();
    s["immediate_update"] = false;
    s["last_orbit_refresh_utc"] = "";
    s["task_time"] = "08:00";
    s["task_schedule"] = "DAILY";
    s["task_modifier"] = 1;
    s["retain_obsolete"] = true;
    s["language"] = os_ui_language();
    return s;
}

namespace {

// A stored document: absent when the file cannot be read or holds no valid JSON.
std::optional<Settings> read_stored(const fs::path& path) {
    std::string bytes;
    try {
        bytes = platform::read_file_bytes(path);
    } catch (const Error&) {
        return std::nullopt;
    }
    return stored_settings(bytes, platform::path_to_utf8(path));
}

}  // namespace

std::optional<Settings> stored_settings(std::string_view bytes, const std::string& where) {
    // Some Windows editors save with a byte-order mark; that is still the user's file.
    const std::string_view content = text::skip_bom(bytes);
    text::require_utf8(content, where);
    std::optional<Settings> doc = text::try_parse_outside_json(content);
    if (!doc) return std::nullopt;
    if (!doc->is_object()) throw Error(where + " enthält kein JSON-Objekt.");
    return doc;
}

Settings merged_settings(Settings settings, const Settings& stored) {
    // By an index of the keys: looking each one up in the ordered document
    // would take time growing with the square of their number.
    using Entries = std::vector<std::pair<const std::string, Settings>>;
    auto& entries = static_cast<Entries&>(settings.get_ref<Settings::object_t&>());
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    for (const auto& [key, value] : stored.items()) {
        const auto [it, added] = index.try_emplace(key, entries.size());
        if (added) {
            entries.emplace_back(key, value);
        } else {
            entries[it->second].second = value;
        }
    }
    return settings;
}

Settings load_settings(const fs::path& path) {
    Settings settings = default_settings();
    if (auto stored = read_stored(path)) return merged_settings(std::move(settings), *stored);
    return settings;
}

Settings load_settings() { return load_settings(settings_path()); }

void save_settings(const Settings& settings, const fs::path& path) {
    // A file we could not read as JSON was silently replaced by defaults on
    // loading; keep the user's bytes before they are overwritten.
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        try {
            const std::string bytes = platform::read_file_bytes(path);
            if (!text::try_parse_outside_json(text::skip_bom(bytes))) {
                fs::path backup = path;
                backup += ".bak";
                platform::atomic_write(backup, bytes);
            }
        } catch (const Error&) {
            // Unreadable: nothing we could keep.
        }
    }
    platform::atomic_write(path, text::json_text(settings) + "\n");
}

void save_settings(const Settings& settings) { save_settings(settings, settings_path()); }

std::string setting_text(const Settings& settings, const char* key, OnOtherType other) {
    if (!settings.contains(key) || settings[key].is_null()) return {};
    const auto& v = settings[key];
    if (!v.is_string()) {
        if (other == OnOtherType::empty) return {};
        throw Error(std::string("Die Einstellung ") + key + " in settings.json ist kein Text: " + text::shown(v.dump()));
    }
    return v.get<std::string>();
}

bool setting_flag(const Settings& settings, const char* key, bool fallback) {
    if (!settings.contains(key)) return fallback;
    return text::truthy(settings[key]);
}

}  // namespace larkspan
