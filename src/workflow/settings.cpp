#include "workflow/settings.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "source/service_url.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"
#include "workflow/constants.hpp"

namespace larkspan {
namespace fs = std::filesystem;

namespace {

// The keys of settings.json, written here only.
constexpr const char* CUSTOM_ORB = "custom_orb";
constexpr const char* SOURCE_URL = "source_url";
constexpr const char* IMMEDIATE_UPDATE = "immediate_update";
constexpr const char* LAST_ORBIT_REFRESH_UTC = "last_orbit_refresh_utc";
constexpr const char* TASK_TIME = "task_time";
constexpr const char* TASK_SCHEDULE = "task_schedule";
constexpr const char* TASK_MODIFIER = "task_modifier";
constexpr const char* RETAIN_OBSOLETE = "retain_obsolete";
constexpr const char* LANGUAGE = "language";
constexpr const char* ENVELOPE_SITE = "envelope_site";
constexpr const char* ENVELOPE_FWHM = "envelope_fwhm_arcsec";
constexpr const char* ENVELOPE_STACK = "envelope_stack_minutes";
constexpr const char* ENVELOPE_FIELD = "envelope_field_arcmin";
constexpr const char* ENVELOPE_MIN_ALTITUDE = "envelope_min_altitude_deg";
constexpr const char* ENVELOPE_SUN_LIMIT = "envelope_sun_limit_deg";
constexpr const char* ENVELOPE_LIMITING_MAGNITUDE = "envelope_limiting_magnitude";
constexpr const char* WATCH_ENABLED = "watch_enabled";
constexpr const char* WATCH_INTERVAL = "watch_interval_minutes";
constexpr const char* WATCH_APPLY = "watch_apply";
constexpr const char* WATCH_NOTIFY_PRIORITY = "watch_notify_priority";
constexpr const char* WATCH_SOUND = "watch_sound";
constexpr const char* RETIRED_ORBFEED_ROOT = "orbfeed_root";

// A text setting: the stored string; "" when absent or null.
std::string setting_text(const Settings& settings, const char* key, OnOtherType other) {
    if (!settings.contains(key) || settings[key].is_null()) return {};
    const auto& v = settings[key];
    if (!v.is_string()) {
        if (other == OnOtherType::empty) return {};
        throw Error(std::string("Die Einstellung ") + key + " in settings.json ist kein Text: " + text::shown(v.dump()));
    }
    return v.get<std::string>();
}

// A flag setting: its truth value, `fallback` when absent.
bool setting_flag(const Settings& settings, const char* key, bool fallback) {
    if (!settings.contains(key)) return fallback;
    return text::truthy(settings[key]);
}

}  // namespace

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
    return language_of_code(lang) ? lang : "en";
}

std::string os_ui_language() {
    return ui_language_from(platform::user_default_ui_language(), platform::locale_name());
}

Settings default_settings() {
    Settings s = Settings::object();
    s[CUSTOM_ORB] = "";
    s[SOURCE_URL] = default_source_url();
    s[IMMEDIATE_UPDATE] = false;
    s[LAST_ORBIT_REFRESH_UTC] = "";
    s[TASK_TIME] = "08:00";
    s[TASK_SCHEDULE] = "DAILY";
    s[TASK_MODIFIER] = 1;
    s[RETAIN_OBSOLETE] = true;
    s[LANGUAGE] = os_ui_language();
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

// The text a top-level key of a JSON object holds, found by a scan that
// needs only the text's strings and brackets to be sound: a number beyond
// a double's range, a missing value or bytes that are not UTF-8 elsewhere
// do not hide it. The last such key counts, as when the document is read.
std::string top_level_text(std::string_view text, std::string_view key) {
    std::string found;
    int depth = 0;
    bool expect_key = false, key_matched = false, take_value = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size()) break;
            const Settings literal = Settings::parse(text.substr(i, end - i + 1), nullptr, false);
            const std::string* value = literal.is_string() ? literal.get_ptr<const std::string*>() : nullptr;
            if (depth == 1 && expect_key) {
                key_matched = value && *value == key;
                expect_key = false;
            } else if (depth == 1 && take_value && value) {
                found = *value;
            }
            take_value = false;
            i = end;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':' && depth == 1) {
            take_value = key_matched;
            key_matched = false;
            continue;
        }
        take_value = false;
        if (c == '{' || c == '[') {
            ++depth;
            expect_key = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expect_key = true;
        }
    }
    return found;
}

}  // namespace

SettingsRead read_settings_leniently(const fs::path& path) {
    SettingsRead read{default_settings(), false, {}};
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) return read;
    std::string bytes;
    try {
        bytes = platform::read_file_bytes(path);
        if (auto stored = stored_settings(bytes, platform::path_to_utf8(path))) {
            read.settings = merged_settings(std::move(read.settings), *stored);
            read.custom_orb = custom_orb(read.settings, OnOtherType::empty);
            return read;
        }
    } catch (const Error&) {
        // Not opened, not UTF-8 or no object: the defaults, and what the text names.
    }
    read.unreadable = true;
    read.custom_orb = top_level_text(text::skip_bom(bytes), CUSTOM_ORB);
    return read;
}

std::optional<Settings> stored_settings(std::string_view bytes, const std::string& where) {
    // Some Windows editors save with a byte-order mark; that is still the user's file.
    std::optional<Settings> doc = text::try_read_outside_json(bytes, where);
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

std::string custom_orb(const Settings& settings, OnOtherType other) { return setting_text(settings, CUSTOM_ORB, other); }

void set_custom_orb(Settings& settings, const std::string& path) { settings[CUSTOM_ORB] = path; }

std::string source_url(const Settings& settings, OnOtherType other) { return setting_text(settings, SOURCE_URL, other); }

std::string shown_source_url(const Settings& settings) {
    return settings.contains(SOURCE_URL) ? setting_text(settings, SOURCE_URL, OnOtherType::empty) : default_source_url();
}

void set_source_url(Settings& settings, const std::string& url) { settings[SOURCE_URL] = url; }

bool immediate_update(const Settings& settings) { return setting_flag(settings, IMMEDIATE_UPDATE, false); }

void set_immediate_update(Settings& settings, bool on) { settings[IMMEDIATE_UPDATE] = on; }

bool retain_obsolete(const Settings& settings) { return setting_flag(settings, RETAIN_OBSOLETE, true); }

void set_retain_obsolete(Settings& settings, bool on) { settings[RETAIN_OBSOLETE] = on; }

void stamp_orbit_refresh(Settings& settings, const std::string& utc) { settings[LAST_ORBIT_REFRESH_UTC] = utc; }

Language interface_language(const Settings& settings) {
    const auto it = settings.find(LANGUAGE);
    if (it == settings.end() || !it->is_string()) return Language::german;
    return language_of_code(it->get_ref<const std::string&>()).value_or(Language::german);
}

void set_interface_language(Settings& settings, Language language) {
    settings[LANGUAGE] = std::string(language_code(language));
}

std::string envelope_site(const Settings& settings) {
    const auto it = settings.find(ENVELOPE_SITE);
    return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void set_envelope_site(Settings& settings, const std::string& site) { settings[ENVELOPE_SITE] = site; }

namespace {

void read_number(const Settings& settings, const char* key, double& value, OnOtherType other) {
    const auto it = settings.find(key);
    if (it == settings.end() || it->is_null()) return;
    if (it->is_number()) {
        value = it->get<double>();
    } else if (other == OnOtherType::raise) {
        throw Error(std::string("Die Einstellung ") + key + " in settings.json ist keine Zahl: " + text::shown(it->dump()));
    }
}

}  // namespace

orbit_envelope::PlanSettings envelope_optics(const Settings& settings, OnOtherType other) {
    orbit_envelope::PlanSettings o;
    read_number(settings, ENVELOPE_FWHM, o.fwhm_arcsec, other);
    read_number(settings, ENVELOPE_STACK, o.stack_minutes, other);
    read_number(settings, ENVELOPE_MIN_ALTITUDE, o.min_altitude_deg, other);
    read_number(settings, ENVELOPE_SUN_LIMIT, o.sun_limit_deg, other);
    read_number(settings, ENVELOPE_LIMITING_MAGNITUDE, o.limiting_magnitude, other);
    const auto field = settings.find(ENVELOPE_FIELD);
    if (field != settings.end() && !field->is_null()) {
        if (field->is_array() && field->size() == 2 && (*field)[0].is_number() && (*field)[1].is_number()) {
            o.field_width_arcmin = (*field)[0].get<double>();
            o.field_height_arcmin = (*field)[1].get<double>();
        } else if (other == OnOtherType::raise) {
            throw Error(std::string("Die Einstellung ") + ENVELOPE_FIELD +
                        " in settings.json ist kein Paar von Zahlen [Breite, Höhe]: " + text::shown(field->dump()));
        }
    }
    return o;
}

void set_envelope_optics(Settings& settings, const orbit_envelope::PlanSettings& o) {
    settings[ENVELOPE_FWHM] = o.fwhm_arcsec;
    settings[ENVELOPE_STACK] = o.stack_minutes;
    settings[ENVELOPE_FIELD] = Settings::array({o.field_width_arcmin, o.field_height_arcmin});
    settings[ENVELOPE_MIN_ALTITUDE] = o.min_altitude_deg;
    settings[ENVELOPE_SUN_LIMIT] = o.sun_limit_deg;
    settings[ENVELOPE_LIMITING_MAGNITUDE] = o.limiting_magnitude;
}

TaskSettings task_settings(const Settings& settings) {
    TaskSettings task;
    const auto time = settings.find(TASK_TIME);
    task.time = time != settings.end() && time->is_string() ? time->get<std::string>() : "08:00";
    task.schedule = setting_text(settings, TASK_SCHEDULE, OnOtherType::empty);
    const auto factor = settings.find(TASK_MODIFIER);
    if (factor != settings.end() && factor->is_number_integer()) {
        task.modifier = factor->get<long long>();
    } else if (factor != settings.end() && factor->is_number_float()) {
        const double v = factor->get<double>();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) task.modifier = static_cast<long long>(v);
    }
    return task;
}

void set_task_settings(Settings& settings, const TaskSettings& task) {
    settings[TASK_TIME] = task.time;
    settings[TASK_SCHEDULE] = task.schedule;
    settings[TASK_MODIFIER] = task.modifier;
}

namespace {
// A whole number setting clamped to [low, high]; `fallback` for another type.
int setting_whole(const Settings& settings, const char* key, int fallback, int low, int high) {
    const auto it = settings.find(key);
    if (it == settings.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return fallback;
    return static_cast<int>(std::clamp(std::round(v), static_cast<double>(low), static_cast<double>(high)));
}
}  // namespace

WatchSettings watch_settings(const Settings& settings) {
    WatchSettings w;
    w.enabled = setting_flag(settings, WATCH_ENABLED, w.enabled);
    w.interval_minutes = setting_whole(settings, WATCH_INTERVAL, w.interval_minutes, 1, 120);
    w.apply = setting_flag(settings, WATCH_APPLY, w.apply);
    w.notify_priority = setting_whole(settings, WATCH_NOTIFY_PRIORITY, w.notify_priority, 0, 100);
    w.sound = setting_flag(settings, WATCH_SOUND, w.sound);
    return w;
}

void set_watch_settings(Settings& settings, const WatchSettings& watch) {
    settings[WATCH_ENABLED] = watch.enabled;
    settings[WATCH_INTERVAL] = watch.interval_minutes;
    settings[WATCH_APPLY] = watch.apply;
    settings[WATCH_NOTIFY_PRIORITY] = watch.notify_priority;
    settings[WATCH_SOUND] = watch.sound;
}

std::string last_orbit_refresh(const Settings& settings) {
    return setting_text(settings, LAST_ORBIT_REFRESH_UTC, OnOtherType::empty);
}

void drop_retired_settings(Settings& settings) { settings.erase(RETIRED_ORBFEED_ROOT); }

}  // namespace larkspan
