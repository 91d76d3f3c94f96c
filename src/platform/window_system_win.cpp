#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win_text.hpp"
#include "platform/window_system.hpp"

namespace larkspan::platform {
namespace {

HWND to_hwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }
HMENU to_hmenu(MenuHandle m) { return reinterpret_cast<HMENU>(m); }

// GetWindowTextW reads the caption Windows keeps for the window; it never
// sends a message, so a hung window cannot block us.
std::string caption_of(HWND window) {
    const int len = GetWindowTextLengthW(window);
    if (len <= 0) return {};
    std::vector<wchar_t> buf(static_cast<std::size_t>(len) + 1);
    const int n = GetWindowTextW(window, buf.data(), static_cast<int>(buf.size()));
    return n > 0 ? win::narrow(std::wstring_view(buf.data(), static_cast<std::size_t>(n))) : std::string();
}

BOOL CALLBACK collect_window(HWND window, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<TopLevelWindow>*>(param);
    out->push_back({reinterpret_cast<WindowHandle>(window), caption_of(window)});
    return TRUE;
}

// How long we let the other program take to answer one text request.
constexpr UINT TEXT_REQUEST_MS = 1000;

class WinWindows final : public WindowSystem {
public:
    bool available() const override { return true; }

    std::vector<TopLevelWindow> top_level_windows() override {
        std::vector<TopLevelWindow> windows;
        EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
        return windows;
    }

    std::optional<MenuHandle> menu_bar(WindowHandle window) override {
        HMENU menu = GetMenu(to_hwnd(window));
        if (menu == nullptr) return std::nullopt;
        return reinterpret_cast<MenuHandle>(menu);
    }

    int menu_item_count(MenuHandle menu) override { return GetMenuItemCount(to_hmenu(menu)); }

    std::string menu_item_text(MenuHandle menu, int position) override {
        wchar_t buf[256];
        const int n = GetMenuStringW(to_hmenu(menu), static_cast<UINT>(position), buf, 256, MF_BYPOSITION);
        if (n <= 0) return {};
        return win::narrow(std::wstring_view(buf, static_cast<std::size_t>(n)));
    }

    std::uint32_t menu_item_id(MenuHandle menu, int position) override {
        return static_cast<std::uint32_t>(GetMenuItemID(to_hmenu(menu), position));
    }

    std::optional<MenuHandle> submenu(MenuHandle menu, int position) override {
        HMENU sub = GetSubMenu(to_hmenu(menu), position);
        if (sub == nullptr) return std::nullopt;
        return reinterpret_cast<MenuHandle>(sub);
    }

    void post_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override {
        PostMessageW(to_hwnd(window), message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
    }

    std::optional<WindowHandle> dialog_item(WindowHandle dialog, int control_id) override {
        HWND item = GetDlgItem(to_hwnd(dialog), control_id);
        if (item == nullptr) return std::nullopt;
        return reinterpret_cast<WindowHandle>(item);
    }

    // GetWindowTextW does not read an edit control of another process (it
    // returns the control's caption, not what the field holds), so the text
    // is asked for with WM_GETTEXT, bounded in time and given up if the
    // program hangs. Only when that fails the caption is used.
    std::string control_text(WindowHandle control) override {
        HWND hwnd = to_hwnd(control);
        const UINT flags = SMTO_BLOCK | SMTO_ABORTIFHUNG;
        DWORD_PTR len = 0;
        if (SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, flags, TEXT_REQUEST_MS, &len) == 0) {
            return caption_of(hwnd);
        }
        if (len == 0) return {};
        std::vector<wchar_t> buf(static_cast<std::size_t>(len) + 1);
        DWORD_PTR copied = 0;
        if (SendMessageTimeoutW(hwnd, WM_GETTEXT, static_cast<WPARAM>(buf.size()), reinterpret_cast<LPARAM>(buf.data()),
                                flags, TEXT_REQUEST_MS, &copied) == 0) {
            return caption_of(hwnd);
        }
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(copied), buf.size() - 1);
        return win::narrow(std::wstring_view(buf.data(), n));
    }

    void bring_to_front(WindowHandle window) override { SetForegroundWindow(to_hwnd(window)); }

    void key_event(std::uint8_t virtual_key, std::uint32_t flags) override {
        keybd_event(virtual_key, 0, static_cast<DWORD>(flags), 0);
    }
};

}  // namespace

WindowSystem& system_windows() {
    static WinWindows windows;
    return windows;
}

}  // namespace larkspan::platform
