#pragma once
// The task listing as the task dialogs show it: values aligned in one column
// and, for the English interface, the German labels and a few German values
// of a German Windows translated.
#include <string>
#include <string_view>

namespace larkspan {

// Pure text function. `language` "en" translates; anything else only aligns.
std::string localized_task_details(std::string_view text, std::string_view language);

}  // namespace larkspan
