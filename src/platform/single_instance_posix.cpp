#include "platform/single_instance.hpp"

namespace larkspan::platform {

// Only the Windows build guards against a second window.
struct SingleInstance::Guard {};

SingleInstance::SingleInstance(const std::string&) {}
SingleInstance::~SingleInstance() = default;

}  // namespace larkspan::platform
