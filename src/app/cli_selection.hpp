#pragma once
// The designations --apply and --remove-stale name.
#include <string>
#include <vector>

namespace larkspan {

// "all" (any case), a UTF-8 list file, or one designation. Throws Error when a
// requested designation is not available.
std::vector<std::string> resolve_cli_selection(const std::string& value, const std::vector<std::string>& available);

}  // namespace larkspan
