#pragma once
// Finding Tycho Tracker, the orbit-file paths it keeps, and the orbit file
// itself; reading the path from Tycho's Known Object Database dialog.
//
// Paths are UTF-8 text (std::string) throughout: path lists hold the text as
// found, candidates are compared and returned in the form of
// native_path_form (path_text.hpp). Convert with platform::path_from_utf8
// before touching the file system.
//
// Nothing here fails: every obstacle gives a shorter list or absent.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/launch.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/registry.hpp"
#include "platform/system.hpp"
#include "platform/window_system.hpp"
#include "text/json_text.hpp"
#include "tycho/path_text.hpp"

namespace larkspan::tycho {

using PathList = std::vector<std::string>;

// Tycho's own ids, used as they are.
inline constexpr std::uint32_t TYCHO_KNOWN_OBJECTS_COMMAND = 32863;
inline constexpr int TYCHO_CUSTOM_ORB_CONTROL = 1136;
inline constexpr const char* TYCHO_MAIN_TITLE = "Tycho v";
inline constexpr const char* TYCHO_DIALOG_TITLE = "Known Object Database";
inline constexpr const char* TYCHO_MENU_TEXT = "Known Objects";

// The outside world the probes read and drive. Defaults are the platform's;
// tests replace single members with an in-memory registry, a scripted
// window system, a fake clock, a recording launcher or a fixed environment.
struct TychoSystem {
    platform::RegistryReader* registry = &platform::system_registry();
    platform::WindowSystem* windows = &platform::system_windows();
    platform::MonotonicClock* clock = &platform::system_monotonic_clock();
    platform::Launcher launch = platform::launch_detached;
    Environment env = platform::get_env;
};

// Text values (REG_SZ, REG_EXPAND_SZ) below Tycho's registry keys ending in
// "custom.orb" in any case, verbatim. Keys in order HKCU "Software\Tycho
// Tracker", HKCU "Software\TychoTracker", HKLM "SOFTWARE\Tycho Tracker";
// within one, depth first, a key's values before its subkeys, the subkey
// enumerated last first.
PathList registry_custom_orb_paths(const TychoSystem& system = {});

// The path-shaped runs ending in "MPCORB.CUSTOM" or "CUSTOM.ORB" in
// LOCALAPPDATA\Tycho\conf_orbital_elements.dat, in file order.
PathList tycho_config_custom_orb_paths(const TychoSystem& system = {});

// The first of Tycho.exe's known places that is an existing regular file,
// absolute with links resolved.
std::optional<std::string> find_tycho_executable(const TychoSystem& system = {});

// Top-level windows whose title contains `title_part` (full case folding),
// hidden ones included, in enumeration order. Empty without a window system.
std::vector<platform::WindowHandle> windows_with_title(const std::string& title_part,
                                                       platform::WindowSystem& windows = platform::system_windows());

// The id of the first command item, depth first through the window's menu
// bar, whose text without "&" contains `wanted_text` (full case folding).
std::optional<std::uint32_t> menu_command_id(platform::WindowHandle window, const std::string& wanted_text,
                                             platform::WindowSystem& windows = platform::system_windows());

// Brings `window` to the front and types Alt+S, Down, Enter: Tycho's keyboard
// route to its Known Objects command.
void open_known_objects_with_keyboard(platform::WindowHandle window,
                                      platform::WindowSystem& windows = platform::system_windows(),
                                      platform::MonotonicClock& clock = platform::system_monotonic_clock());

// The path in the "MPCORB.CUSTOM" field of Tycho's Known Object Database
// dialog, environment references expanded. Starts Tycho when none runs
// (`start_if_needed`; it is left running), opens the dialog and closes it
// again when it opened it. Waits at most about `timeout` seconds.
std::optional<std::string> read_tycho_custom_orb_path(bool start_if_needed = true, double timeout = 12.0,
                                                      const TychoSystem& system = {});

// The user's orbit file: the first candidate naming an existing regular file,
// in native_path_form. Candidates in order: the dialog's path (only with
// `inspect_tycho`), Tycho's settings-file paths (only when Tycho is
// installed), `configured` (the program's own setting; "" for none), Tycho
// folders below PROGRAMDATA, APPDATA, LOCALAPPDATA, PROGRAMFILES,
// PROGRAMFILES(X86), Tycho's registry paths.
std::optional<std::string> find_custom_orb(const std::string& configured, bool inspect_tycho = false,
                                           const TychoSystem& system = {});

}  // namespace larkspan::tycho
