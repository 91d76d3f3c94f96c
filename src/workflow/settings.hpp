#pragma once
// settings.json beside the executable: defaults merged with what is stored,
// unknown keys kept in place, the whole document written back atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orbit_envelope/envelope/plan.hpp"
#include "text/json_text.hpp"
#include "text/language.hpp"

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
// settings.json for a run that goes on whatever the file holds.
struct SettingsRead {
    Settings settings;        // the defaults where the file cannot be read as settings
    bool unreadable = false;  // a file is there but cannot be opened or read as settings
    // The orbit file it names, read from the text as far as it goes (also
    // from a document that other values spoil, e.g. 1e999); "" for none.
    std::string custom_orb;
};
SettingsRead read_settings_leniently(const std::filesystem::path& path);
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

// ---- each setting by its name; no key is written outside settings.cpp ----

// The local orbit file as text; "" when unset.
std::string custom_orb(const Settings& settings, OnOtherType other = OnOtherType::raise);
void set_custom_orb(Settings& settings, const std::string& path);
// Where the current orbits come from; "" when unset.
std::string source_url(const Settings& settings, OnOtherType other = OnOtherType::raise);
// The same for showing it: the default source where the key is absent.
std::string shown_source_url(const Settings& settings);
void set_source_url(Settings& settings, const std::string& url);
// Whether a check's new and changed orbits go in without a question.
bool immediate_update(const Settings& settings);
void set_immediate_update(Settings& settings, bool on);
// Whether stale orbits stay in the orbit file until removed by hand.
bool retain_obsolete(const Settings& settings);
void set_retain_obsolete(Settings& settings, bool on);
// Stamps the moment an apply wrote the orbit file.
void stamp_orbit_refresh(Settings& settings, const std::string& utc);
// The interface language: English exactly when the setting is "en", German otherwise.
Language interface_language(const Settings& settings);
void set_interface_language(Settings& settings, Language language);
// The envelope's observing site as typed; "" when unset or not a text.
std::string envelope_site(const Settings& settings);
void set_envelope_site(Settings& settings, const std::string& site);

// The optics and limits of the envelope's observing plan. Absent keys read
// as PlanSettings' defaults; the values are checked where they are used. A
// stored value of another type (a number as text, a field that is no pair of
// numbers) raises an Error naming the key, or with OnOtherType::empty reads
// as the default.
orbit_envelope::PlanSettings envelope_optics(const Settings& settings, OnOtherType other = OnOtherType::raise);
void set_envelope_optics(Settings& settings, const orbit_envelope::PlanSettings& optics);

// The scheduled task as last saved.
struct TaskSettings {
    std::string time;      // "HH:MM"; "08:00" when unset or not a text
    std::string schedule;  // DAILY, HOURLY, MINUTE; "" when unset
    long long modifier = 1;  // 1 when not a whole number (a hand-edited file)
};
TaskSettings task_settings(const Settings& settings);
void set_task_settings(Settings& settings, const TaskSettings& task);

// The window's night watch. Values out of their range (a hand-edited file)
// read as the nearest allowed one; another type reads as the default.
struct WatchSettings {
    bool enabled = false;
    int interval_minutes = 5;   // 1..120
    bool apply = false;         // new orbits go into the orbit file at once
    int notify_priority = 1;    // 0..100: the lowest priority that notifies
    bool sound = false;         // the system sound with a notification
};
WatchSettings watch_settings(const Settings& settings);
void set_watch_settings(Settings& settings, const WatchSettings& watch);
// When an apply last wrote the orbit file (ISO 8601 UTC); "" when never.
std::string last_orbit_refresh(const Settings& settings);

// Drops keys earlier versions wrote that nothing reads any more.
void drop_retired_settings(Settings& settings);

}  // namespace larkspan
