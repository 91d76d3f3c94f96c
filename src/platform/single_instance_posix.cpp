#include "platform/single_instance.hpp"

namespace larkspan::platform {

// Only Windows guards the window; elsewhere every start runs.
SingleInstanceGuard::SingleInstanceGuard(const std::string&) {}
SingleInstanceGuard::~SingleInstanceGuard() = default;

}  // namespace larkspan::platform
