#include <windows.h>

#include <iterator>
#include <vector>

#include "platform/registry.hpp"
#include "platform/win_text.hpp"

namespace larkspan::platform {
namespace {

HKEY to_hkey(RegistryKey key) { return reinterpret_cast<HKEY>(key); }
RegistryKey from_hkey(HKEY key) { return reinterpret_cast<RegistryKey>(key); }

std::optional<RegistryKey> open_below(HKEY parent, const std::string& path) {
    HKEY key = nullptr;
    const std::wstring wpath = win::widen(path);
    if (RegOpenKeyExW(parent, wpath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    return from_hkey(key);
}

// REG_SZ / REG_EXPAND_SZ data as UTF-8, cut at the first NUL (the stored
// terminator or an embedded one) and tolerant of an odd byte count.
std::string text_from_data(const BYTE* data, DWORD size) {
    const std::size_t units = size / sizeof(wchar_t);
    std::wstring text(reinterpret_cast<const wchar_t*>(data), units);
    if (const auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
    return win::narrow(text);
}

bool is_text_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

class WinRegistry final : public RegistryReader {
public:
    std::optional<RegistryKey> open(RegistryHive hive, const std::string& path) override {
        return open_below(hive == RegistryHive::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path);
    }

    std::optional<RegistryKey> open(RegistryKey parent, const std::string& path) override {
        return open_below(to_hkey(parent), path);
    }

    std::optional<RegistryValue> value_at(RegistryKey key, std::uint32_t index) override {
        // Sizes from the key's own maxima; a value that grows between the two
        // calls gives ERROR_MORE_DATA, and we ask again a few times.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD max_name = 0, max_data = 0;
            if (RegQueryInfoKeyW(to_hkey(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &max_name, &max_data, nullptr, nullptr) != ERROR_SUCCESS) {
                return std::nullopt;
            }
            std::vector<wchar_t> name(static_cast<std::size_t>(max_name) + 1);
            std::vector<BYTE> data(static_cast<std::size_t>(max_data) + sizeof(wchar_t));
            DWORD name_len = static_cast<DWORD>(name.size());
            DWORD data_len = static_cast<DWORD>(data.size());
            DWORD type = 0;
            const LSTATUS rc =
                RegEnumValueW(to_hkey(key), index, name.data(), &name_len, nullptr, &type, data.data(), &data_len);
            if (rc == ERROR_MORE_DATA) continue;
            if (rc != ERROR_SUCCESS) return std::nullopt;
            RegistryValue value;
            value.name = win::narrow(std::wstring_view(name.data(), name_len));
            value.type = type;
            value.data = is_text_type(type)
                             ? text_from_data(data.data(), data_len)
                             : std::string(reinterpret_cast<const char*>(data.data()), data_len);
            return value;
        }
        return std::nullopt;
    }

    std::optional<std::string> subkey_at(RegistryKey key, std::uint32_t index) override {
        wchar_t name[256];  // key names are at most 255 characters
        DWORD len = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(to_hkey(key), index, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return win::narrow(std::wstring_view(name, len));
    }

    std::optional<std::string> default_value(RegistryKey key) override {
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExW(to_hkey(key), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
                return std::nullopt;
            }
            if (!is_text_type(type)) return std::nullopt;
            std::vector<BYTE> data(static_cast<std::size_t>(size) + sizeof(wchar_t));
            DWORD len = static_cast<DWORD>(data.size());
            const LSTATUS rc = RegQueryValueExW(to_hkey(key), nullptr, nullptr, &type, data.data(), &len);
            if (rc == ERROR_MORE_DATA) continue;
            if (rc != ERROR_SUCCESS || !is_text_type(type)) return std::nullopt;
            return text_from_data(data.data(), len);
        }
        return std::nullopt;
    }

    void close(RegistryKey key) override { RegCloseKey(to_hkey(key)); }
};

}  // namespace

RegistryReader& system_registry() {
    static WinRegistry registry;
    return registry;
}

}  // namespace larkspan::platform
