#include "text/utf8.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::tycho {
namespace {

using platform::WindowHandle;

constexpr double MAIN_WINDOW_POLL = 0.2;
constexpr double DIALOG_POLL = 0.1;
constexpr double AFTER_COMMAND_PAUSE = 0.4;
constexpr double KEYBOARD_PAUSE = 0.25;

constexpr std::uint8_t VK_ALT = 18;
constexpr std::uint8_t VK_S = 83;
constexpr std::uint8_t VK_DOWN = 40;
constexpr std::uint8_t VK_ENTER = 13;

bool contains_folded(const std::string& haystack, const std::string& folded_needle) {
    return text::casefold(haystack).find(folded_needle) != std::string::npos;
}

std::optional<std::uint32_t> search_menu(platform::WindowSystem& windows, platform::MenuHandle menu,
                                         const std::string& folded_wanted) {
    const int count = windows.menu_item_count(menu);
    for (int pos = 0; pos < count; ++pos) {
        std::string label = windows.menu_item_text(menu, pos);
        const std::uint32_t id = windows.menu_item_id(menu, pos);
        std::erase(label, '&');
        if (id != platform::NO_COMMAND_ID && contains_folded(label, folded_wanted)) return id;
        if (auto sub = windows.submenu(menu, pos)) {
            if (auto found = search_menu(windows, *sub, folded_wanted)) return found;
        }
    }
    return std::nullopt;
}

// White space, then double quotes, off both ends.
std::string trim_field(const std::string& raw) {
    std::string_view s = text::strip(raw);
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::vector<WindowHandle> windows_with_title(const std::string& title_part, platform::WindowSystem& windows) {
    std::vector<WindowHandle> found;
    if (!windows.available()) return found;
    const std::string wanted = text::casefold(title_part);
    for (const auto& window : windows.top_level_windows()) {
        if (window.title.empty()) continue;
        if (contains_folded(window.title, wanted)) found.push_back(window.handle);
    }
    return found;
}

std::optional<std::uint32_t> menu_command_id(WindowHandle window, const std::string& wanted_text,
                                             platform::WindowSystem& windows) {
    auto bar = windows.menu_bar(window);
    if (!bar) return std::nullopt;
    return search_menu(windows, *bar, text::casefold(wanted_text));
}

void open_known_objects_with_keyboard(WindowHandle window, platform::WindowSystem& windows,
                                      platform::MonotonicClock& clock) {
    windows.bring_to_front(window);
    windows.key_event(VK_ALT, 0);
    windows.key_event(VK_S, 0);
    windows.key_event(VK_S, platform::KEY_UP_FLAG);
    windows.key_event(VK_ALT, platform::KEY_UP_FLAG);
    clock.sleep(KEYBOARD_PAUSE);
    windows.key_event(VK_DOWN, 0);
    windows.key_event(VK_DOWN, platform::KEY_UP_FLAG);
    windows.key_event(VK_ENTER, 0);
    windows.key_event(VK_ENTER, platform::KEY_UP_FLAG);
}

std::optional<std::string> read_tycho_custom_orb_path(bool start_if_needed, double timeout,
                                                      const TychoSystem& system) {
    if (system.windows == nullptr || system.clock == nullptr || !system.windows->available()) return std::nullopt;
    try {
        auto& windows = *system.windows;
        auto& clock = *system.clock;
        // Without an installed Tycho nothing is enumerated, started or sent.
        const auto exe = find_tycho_executable(system);
        if (!exe) return std::nullopt;

        auto mains = windows_with_title(TYCHO_MAIN_TITLE, windows);
        if (mains.empty() && start_if_needed && system.launch) {
            const auto program = platform::path_from_utf8(*exe);
            system.launch(program, program.parent_path());
        }
        // One deadline bounds both waits.
        const double deadline = clock.now() + timeout;
        while (mains.empty() && clock.now() < deadline) {
            clock.sleep(MAIN_WINDOW_POLL);
            mains = windows_with_title(TYCHO_MAIN_TITLE, windows);
        }
        if (mains.empty()) return std::nullopt;
        const WindowHandle main = mains.front();

        auto dialogs = windows_with_title(TYCHO_DIALOG_TITLE, windows);
        const bool opened_here = dialogs.empty();
        if (opened_here) {
            auto command = menu_command_id(main, TYCHO_MENU_TEXT, windows);
            const std::uint32_t id = (command && *command != 0) ? *command : TYCHO_KNOWN_OBJECTS_COMMAND;
            windows.post_message(main, platform::WM_COMMAND_MESSAGE, id, 0);
            clock.sleep(AFTER_COMMAND_PAUSE);
            dialogs = windows_with_title(TYCHO_DIALOG_TITLE, windows);
            if (dialogs.empty()) open_known_objects_with_keyboard(main, windows, clock);
        }
        while (dialogs.empty() && clock.now() < deadline) {
            clock.sleep(DIALOG_POLL);
            dialogs = windows_with_title(TYCHO_DIALOG_TITLE, windows);
        }
        if (dialogs.empty()) return std::nullopt;
        const WindowHandle dialog = dialogs.front();

        auto field = windows.dialog_item(dialog, TYCHO_CUSTOM_ORB_CONTROL);
        if (!field) return std::nullopt;
        const std::string text = trim_field(windows.control_text(*field));
        // Closed before the emptiness test: a dialog we opened never stays.
        if (opened_here) windows.post_message(dialog, platform::WM_CLOSE_MESSAGE, 0, 0);
        if (text.empty()) return std::nullopt;
        return expand_env_references(text, system.env);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace larkspan::tycho
