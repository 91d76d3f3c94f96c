#include <filesystem>
#include <system_error>

#include "platform/files.hpp"
#include "tycho/config_scan.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::tycho {
namespace {

using platform::RegistryHive;
using platform::RegistryKey;

struct RegistryRoot {
    RegistryHive hive;
    const char* path;
};

constexpr RegistryRoot TYCHO_ROOTS[] = {
    {RegistryHive::current_user, "Software\\Tycho Tracker"},
    {RegistryHive::current_user, "Software\\TychoTracker"},
    {RegistryHive::local_machine, "SOFTWARE\\Tycho Tracker"},
};

constexpr RegistryRoot APP_PATHS[] = {
    {RegistryHive::current_user, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tycho.exe"},
    {RegistryHive::current_user, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tycho.exe"},
    {RegistryHive::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tycho.exe"},
    {RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tycho.exe"},
};

bool ends_with_custom_orb(const std::string& text) {
    // ASCII lower-casing is enough: no other character lower-cases to one of
    // the letters of "custom.orb".
    constexpr std::string_view wanted = "custom.orb";
    if (text.size() < wanted.size()) return false;
    const std::string_view tail = std::string_view(text).substr(text.size() - wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i]) return false;
    }
    return true;
}

// Depth first from one root; the stack makes the subkey enumerated last the
// one visited first. Keys still open when the reader throws are closed.
void walk_root(platform::RegistryReader& reg, const RegistryRoot& root, PathList& out) {
    auto opened = reg.open(root.hive, root.path);
    if (!opened) return;
    std::vector<RegistryKey> stack{*opened};
    try {
        while (!stack.empty()) {
            const RegistryKey key = stack.back();
            stack.pop_back();
            try {
                for (std::uint32_t i = 0;; ++i) {
                    auto value = reg.value_at(key, i);
                    if (!value) break;
                    const bool is_text =
                        value->type == platform::REG_TYPE_SZ || value->type == platform::REG_TYPE_EXPAND_SZ;
                    if (is_text && ends_with_custom_orb(value->data)) out.push_back(value->data);
                }
                for (std::uint32_t i = 0;; ++i) {
                    auto name = reg.subkey_at(key, i);
                    if (!name) break;
                    if (auto sub = reg.open(key, *name)) stack.push_back(*sub);
                }
            } catch (...) {
                reg.close(key);
                throw;
            }
            reg.close(key);
        }
    } catch (...) {
        for (RegistryKey key : stack) reg.close(key);
    }
}

std::optional<std::string> non_empty_env(const TychoSystem& system, const char* name) {
    if (!system.env) return std::nullopt;
    auto value = system.env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

PathList registry_custom_orb_paths(const TychoSystem& system) {
    PathList paths;
    if (system.registry == nullptr) return paths;
    for (const auto& root : TYCHO_ROOTS) {
        try {
            walk_root(*system.registry, root, paths);
        } catch (...) {
            // The root could not be opened: go on with the next one.
        }
    }
    return paths;
}

PathList tycho_config_custom_orb_paths(const TychoSystem& system) {
    try {
        auto local = non_empty_env(system, "LOCALAPPDATA");
        if (!local) return {};
        const std::string file = join_path(*local, {"Tycho", "conf_orbital_elements.dat"});
        return scan_custom_orb_runs(platform::read_file_bytes(platform::path_from_utf8(file)));
    } catch (...) {
        return {};
    }
}

std::optional<std::string> find_tycho_executable(const TychoSystem& system) {
    try {
        PathList candidates;
        for (const char* var : {"PROGRAMFILES", "PROGRAMFILES(X86)"}) {
            if (auto folder = non_empty_env(system, var)) candidates.push_back(join_path(*folder, {"Tycho", "Tycho.exe"}));
        }
        candidates.push_back("C:\\Program Files\\Tycho\\Tycho.exe");
        candidates.push_back("C:\\Programme\\Tycho\\Tycho.exe");
        if (system.registry != nullptr) {
            for (const auto& row : APP_PATHS) {
                std::optional<RegistryKey> key;
                try {
                    key = system.registry->open(row.hive, row.path);
                } catch (...) {
                }
                if (!key) continue;
                std::optional<std::string> value;
                try {
                    value = system.registry->default_value(*key);
                } catch (...) {
                }
                system.registry->close(*key);
                // Verbatim: a quoted or empty value names no file and never wins.
                if (value) candidates.push_back(*value);
            }
        }
        for (const auto& candidate : candidates) {
            if (!is_existing_file(candidate)) continue;
            std::error_code ec;
            const auto path = platform::path_from_utf8(candidate);
            auto resolved = std::filesystem::canonical(path, ec);
            if (ec) resolved = std::filesystem::absolute(path, ec);
            if (ec) continue;
            return platform::path_to_utf8(resolved);
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace larkspan::tycho
