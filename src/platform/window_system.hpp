#pragma once
// Top-level windows of the desktop and what we do to another program's
// windows: read titles and menus, post messages, read a dialog control,
// bring a window to the front, type keys. Win32 (user32) on Windows; the
// stand-in elsewhere has no windows. Callers take a WindowSystem so tests can
// script another program's windows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspan::platform {

using WindowHandle = std::uintptr_t;
using MenuHandle = std::uintptr_t;

struct TopLevelWindow {
    WindowHandle handle = 0;
    std::string title;  // UTF-8; "" for a window without title
};

// Message and keyboard values as Windows defines them.
inline constexpr std::uint32_t WM_CLOSE_MESSAGE = 0x0010;
inline constexpr std::uint32_t WM_COMMAND_MESSAGE = 0x0111;
inline constexpr std::uint32_t KEY_UP_FLAG = 2;  // KEYEVENTF_KEYUP
// What GetMenuItemID reports for an item that opens a submenu (or on error).
inline constexpr std::uint32_t NO_COMMAND_ID = 0xFFFFFFFFu;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // False where there is no window system to drive (the stand-in).
    virtual bool available() const = 0;
    // Every top-level window, visible or hidden, in the system's order.
    virtual std::vector<TopLevelWindow> top_level_windows() = 0;
    virtual std::optional<MenuHandle> menu_bar(WindowHandle window) = 0;
    // Negative on error.
    virtual int menu_item_count(MenuHandle menu) = 0;
    // The item's text with its "&" markers, cut to 255 UTF-16 units.
    virtual std::string menu_item_text(MenuHandle menu, int position) = 0;
    virtual std::uint32_t menu_item_id(MenuHandle menu, int position) = 0;
    virtual std::optional<MenuHandle> submenu(MenuHandle menu, int position) = 0;
    // Queued for the window's thread; never waited for.
    virtual void post_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                              std::intptr_t lparam) = 0;
    virtual std::optional<WindowHandle> dialog_item(WindowHandle dialog, int control_id) = 0;
    // The text of a control in another program's dialog.
    virtual std::string control_text(WindowHandle control) = 0;
    virtual void bring_to_front(WindowHandle window) = 0;
    // One synthetic keystroke (scan code 0, extra information 0) to whatever
    // window has the keyboard focus.
    virtual void key_event(std::uint8_t virtual_key, std::uint32_t flags) = 0;
};

// The desktop's windows (Win32) or the stand-in without any.
WindowSystem& system_windows();

}  // namespace larkspan::platform
