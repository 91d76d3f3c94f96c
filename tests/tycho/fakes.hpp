#pragma once
// Stand-ins for the outside world of the Tycho probes: an in-memory
// registry, a scripted Tycho on a scripted desktop, and a fake clock.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/monotonic_clock.hpp"
#include "platform/registry.hpp"
#include "platform/window_system.hpp"
#include "tycho/path_text.hpp"

namespace larkspan::test {

inline tycho::Environment env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Time passes only when someone sleeps.
class FakeClock final : public platform::MonotonicClock {
public:
    double now() override { return now_; }
    void sleep(double seconds) override {
        if (seconds > 0) now_ += seconds;
        sleeps.push_back(seconds);
    }
    double elapsed() const { return now_ - START; }
    std::vector<double> sleeps;

    static constexpr double START = 5000.0;

private:
    double now_ = START;
};

// Registry keys as a tree; key names compared as Windows does for ASCII
// (without regard to case). Counts open handles so tests see leaks.
class MemoryRegistry final : public platform::RegistryReader {
public:
    struct Key {
        std::vector<platform::RegistryValue> values;
        std::vector<std::pair<std::string, std::unique_ptr<Key>>> subkeys;
        bool denied = false;                           // opening it fails
        std::optional<std::uint32_t> values_fail_at;  // reading this value index fails

        Key& sub(const std::string& name) {
            for (auto& [n, k] : subkeys) {
                if (same(n, name)) return *k;
            }
            subkeys.emplace_back(name, std::make_unique<Key>());
            return *subkeys.back().second;
        }
        Key& text(const std::string& name, const std::string& data, std::uint32_t type = platform::REG_TYPE_SZ) {
            values.push_back({name, type, data});
            return *this;
        }
    };

    // The key at a backslash-separated path, created on demand.
    Key& key(platform::RegistryHive hive, const std::string& path) {
        Key* k = &hives_[hive];
        for (const auto& part : split(path)) k = &k->sub(part);
        return *k;
    }

    std::optional<platform::RegistryKey> open(platform::RegistryHive hive, const std::string& path) override {
        return open_below(&hives_[hive], path);
    }
    std::optional<platform::RegistryKey> open(platform::RegistryKey parent, const std::string& path) override {
        return open_below(handles_.at(parent), path);
    }
    std::optional<platform::RegistryValue> value_at(platform::RegistryKey key, std::uint32_t index) override {
        const Key* k = handles_.at(key);
        if (k->values_fail_at && index >= *k->values_fail_at) return std::nullopt;
        if (index >= k->values.size()) return std::nullopt;
        return k->values[index];
    }
    std::optional<std::string> subkey_at(platform::RegistryKey key, std::uint32_t index) override {
        const Key* k = handles_.at(key);
        if (index >= k->subkeys.size()) return std::nullopt;
        return k->subkeys[index].first;
    }
    std::optional<std::string> default_value(platform::RegistryKey key) override {
        for (const auto& v : handles_.at(key)->values) {
            if (v.name.empty() && (v.type == platform::REG_TYPE_SZ || v.type == platform::REG_TYPE_EXPAND_SZ)) {
                return v.data;
            }
        }
        return std::nullopt;
    }
    void close(platform::RegistryKey key) override {
        if (handles_.erase(key) == 0) ++bad_closes;
    }

    std::size_t open_handles() const { return handles_.size(); }
    int bad_closes = 0;

private:
    static bool same(const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
            return low(x) == low(y);
        });
    }
    static std::vector<std::string> split(const std::string& path) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= path.size()) {
            const auto end = std::min(path.find('\\', start), path.size());
            if (end > start) parts.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }
    std::optional<platform::RegistryKey> open_below(Key* k, const std::string& path) {
        for (const auto& part : split(path)) {
            Key* next = nullptr;
            for (auto& [n, sub] : k->subkeys) {
                if (same(n, part)) next = sub.get();
            }
            if (next == nullptr || next->denied) return std::nullopt;
            k = next;
        }
        const platform::RegistryKey handle = next_handle_++;
        handles_[handle] = k;
        return handle;
    }

    std::map<platform::RegistryHive, Key> hives_;
    std::map<platform::RegistryKey, Key*> handles_;
    platform::RegistryKey next_handle_ = 100;
};

// A desktop with a scripted Tycho. Windows appear at set times on the fake
// clock; the Known Object Database dialog opens on the posted command, on
// the keyboard route, or not at all.
class ScriptedDesktop final : public platform::WindowSystem {
public:
    struct MenuItem {
        std::string text;
        std::uint32_t id = 0;
        std::vector<MenuItem> submenu;  // non-empty: the item opens a submenu
    };
    struct Window {
        platform::WindowHandle handle = 0;
        std::string title;
        double shows_at = 0;  // on the fake clock
        bool closed = false;
        std::vector<MenuItem> menu;  // empty: no menu bar
    };
    struct Post {
        platform::WindowHandle window;
        std::uint32_t message;
        std::uintptr_t wparam;
        std::intptr_t lparam;
    };

    explicit ScriptedDesktop(FakeClock& clock) : clock_(clock) {}

    // Scripted behaviour of Tycho.
    std::uint32_t opens_on_command = 0;  // command id that opens the dialog; 0: none does
    bool opens_on_keys = false;
    double main_delay = 0;    // seconds from start to the main window
    double dialog_delay = 0;  // seconds from the command/keys to the dialog
    bool has_field = true;
    std::string field_text;
    std::string main_title = "Tycho v10.8.1 - Untitled";
    std::vector<MenuItem> main_menu;

    platform::WindowHandle add_window(const std::string& title, double shows_at = 0) {
        windows_.push_back({next_handle_++, title, shows_at, false, {}});
        return windows_.back().handle;
    }
    // Tycho's main window, shown `main_delay` after now.
    platform::WindowHandle start_tycho() {
        const auto h = add_window(main_title, clock_.now() + main_delay);
        windows_.back().menu = main_menu;
        return h;
    }
    platform::WindowHandle open_dialog(double delay = 0) {
        dialog_ = add_window("Known Object Database", clock_.now() + delay);
        return dialog_;
    }
    bool dialog_open() const {
        for (const auto& w : windows_) {
            if (w.handle == dialog_ && !w.closed) return true;
        }
        return false;
    }

    int enumerations = 0;
    std::vector<Post> posts;
    std::vector<std::pair<int, std::uint32_t>> keys;  // virtual key, flags
    std::vector<platform::WindowHandle> raised;

    bool available() const override { return true; }
    std::vector<platform::TopLevelWindow> top_level_windows() override {
        ++enumerations;
        std::vector<platform::TopLevelWindow> out;
        for (const auto& w : windows_) {
            if (!w.closed && w.shows_at <= clock_.now()) out.push_back({w.handle, w.title});
        }
        return out;
    }
    std::optional<platform::MenuHandle> menu_bar(platform::WindowHandle window) override {
        const Window* w = find(window);
        if (w == nullptr || w->menu.empty()) return std::nullopt;
        return remember(&w->menu);
    }
    int menu_item_count(platform::MenuHandle menu) override { return static_cast<int>(menus_.at(menu)->size()); }
    std::string menu_item_text(platform::MenuHandle menu, int pos) override { return item(menu, pos).text; }
    std::uint32_t menu_item_id(platform::MenuHandle menu, int pos) override {
        const auto& it = item(menu, pos);
        return it.submenu.empty() ? it.id : platform::NO_COMMAND_ID;
    }
    std::optional<platform::MenuHandle> submenu(platform::MenuHandle menu, int pos) override {
        const auto& it = item(menu, pos);
        if (it.submenu.empty()) return std::nullopt;
        return remember(&it.submenu);
    }
    void post_message(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override {
        posts.push_back({window, message, wparam, lparam});
        if (message == platform::WM_COMMAND_MESSAGE && opens_on_command != 0 && wparam == opens_on_command &&
            is_main(window)) {
            open_dialog(dialog_delay);
        }
        if (message == platform::WM_CLOSE_MESSAGE) {
            for (auto& w : windows_) {
                if (w.handle == window) w.closed = true;
            }
        }
    }
    std::optional<platform::WindowHandle> dialog_item(platform::WindowHandle dialog, int id) override {
        if (dialog != dialog_ || id != 1136 || !has_field) return std::nullopt;
        return FIELD;
    }
    std::string control_text(platform::WindowHandle control) override {
        return control == FIELD ? field_text : std::string();
    }
    void bring_to_front(platform::WindowHandle window) override { raised.push_back(window); }
    void key_event(std::uint8_t vk, std::uint32_t flags) override {
        keys.emplace_back(vk, flags);
        static const std::vector<std::pair<int, std::uint32_t>> route = {
            {18, 0}, {83, 0}, {83, 2}, {18, 2}, {40, 0}, {40, 2}, {13, 0}, {13, 2}};
        if (opens_on_keys && keys.size() >= route.size() &&
            std::equal(route.begin(), route.end(), keys.end() - static_cast<std::ptrdiff_t>(route.size()))) {
            open_dialog(dialog_delay);
        }
    }

private:
    static constexpr platform::WindowHandle FIELD = 9999;
    const Window* find(platform::WindowHandle h) const {
        for (const auto& w : windows_) {
            if (w.handle == h) return &w;
        }
        return nullptr;
    }
    bool is_main(platform::WindowHandle h) const {
        const Window* w = find(h);
        return w != nullptr && w->title == main_title;
    }
    platform::MenuHandle remember(const std::vector<MenuItem>* items) {
        const auto h = reinterpret_cast<platform::MenuHandle>(items);
        menus_[h] = items;
        return h;
    }
    const MenuItem& item(platform::MenuHandle menu, int pos) { return menus_.at(menu)->at(static_cast<std::size_t>(pos)); }

    FakeClock& clock_;
    std::deque<Window> windows_;  // deque: menu handles point into its elements
    std::map<platform::MenuHandle, const std::vector<MenuItem>*> menus_;
    platform::WindowHandle next_handle_ = 1;
    platform::WindowHandle dialog_ = 0;
};

}  // namespace larkspan::test
