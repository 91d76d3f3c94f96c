#pragma once
// Read-only access to the Windows registry. Elsewhere there is no registry:
// the stand-in fails to open every key, as Windows does for a missing one.
// Probes take a RegistryReader so tests can hand them an in-memory registry.
#include <cstdint>
#include <optional>
#include <string>

namespace larkspan::platform {

enum class RegistryHive { current_user, local_machine };

// An open key; only meaningful to the reader that opened it.
using RegistryKey = std::uintptr_t;

// Registry value types by their Windows numbers.
inline constexpr std::uint32_t REG_TYPE_SZ = 1;
inline constexpr std::uint32_t REG_TYPE_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_TYPE_BINARY = 3;
inline constexpr std::uint32_t REG_TYPE_DWORD = 4;
inline constexpr std::uint32_t REG_TYPE_MULTI_SZ = 7;

struct RegistryValue {
    std::string name;  // UTF-8; "" for the default value
    std::uint32_t type = 0;
    // REG_SZ and REG_EXPAND_SZ: the text as UTF-8, cut at its first NUL and
    // never expanded. Any other type: the raw bytes.
    std::string data;
};

class RegistryReader {
public:
    virtual ~RegistryReader() = default;
    // Opens `path` (backslash-separated, UTF-8) below a hive or an open key
    // for reading; absent when it does not exist or cannot be read.
    virtual std::optional<RegistryKey> open(RegistryHive hive, const std::string& path) = 0;
    virtual std::optional<RegistryKey> open(RegistryKey parent, const std::string& path) = 0;
    // The value / subkey name at `index`; absent at the end of the list and
    // on any error.
    virtual std::optional<RegistryValue> value_at(RegistryKey key, std::uint32_t index) = 0;
    virtual std::optional<std::string> subkey_at(RegistryKey key, std::uint32_t index) = 0;
    // The key's default (unnamed) value when it is text (REG_SZ or
    // REG_EXPAND_SZ, unexpanded); absent otherwise.
    virtual std::optional<std::string> default_value(RegistryKey key) = 0;
    virtual void close(RegistryKey key) = 0;
};

// The machine's registry (Win32) or the stand-in that has no keys.
RegistryReader& system_registry();

}  // namespace larkspan::platform
