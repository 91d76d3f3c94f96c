#pragma once
// The task listing as the task dialogs show it: values aligned in one column
// and, for the English interface, the German labels and a few German values
// of a German Windows translated.
#include <string>
#include <string_view>

#include "text/language.hpp"

namespace larkspan {

// Pure text function. English translates; German only aligns.
std::string localized_task_details(std::string_view text, Language language);

}  // namespace larkspan
