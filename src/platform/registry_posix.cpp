#include "platform/registry.hpp"

namespace larkspan::platform {
namespace {

// No registry here: every key is one that cannot be opened.
class NoRegistry final : public RegistryReader {
public:
    std::optional<RegistryKey> open(RegistryHive, const std::string&) override { return std::nullopt; }
    std::optional<RegistryKey> open(RegistryKey, const std::string&) override { return std::nullopt; }
    std::optional<RegistryValue> value_at(RegistryKey, std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> subkey_at(RegistryKey, std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> default_value(RegistryKey) override { return std::nullopt; }
    void close(RegistryKey) override {}
};

}  // namespace

RegistryReader& system_registry() {
    static NoRegistry registry;
    return registry;
}

}  // namespace larkspan::platform
