#include "platform/window_system.hpp"

namespace larkspan::platform {
namespace {

// No Win32 desktop here: no windows, no menus, nothing to send to.
class NoWindows final : public WindowSystem {
public:
    bool available() const override { return false; }
    std::vector<TopLevelWindow> top_level_windows() override { return {}; }
    std::optional<MenuHandle> menu_bar(WindowHandle) override { return std::nullopt; }
    int menu_item_count(MenuHandle) override { return -1; }
    std::string menu_item_text(MenuHandle, int) override { return {}; }
    std::uint32_t menu_item_id(MenuHandle, int) override { return NO_COMMAND_ID; }
    std::optional<MenuHandle> submenu(MenuHandle, int) override { return std::nullopt; }
    void post_message(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    std::optional<WindowHandle> dialog_item(WindowHandle, int) override { return std::nullopt; }
    std::string control_text(WindowHandle) override { return {}; }
    void bring_to_front(WindowHandle) override {}
    void key_event(std::uint8_t, std::uint32_t) override {}
};

}  // namespace

WindowSystem& system_windows() {
    static NoWindows windows;
    return windows;
}

}  // namespace larkspan::platform
