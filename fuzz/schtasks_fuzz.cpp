// The task scheduler's listing, as the tool prints it in the console's
// code page: decoded and laid out for both interface languages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/process.hpp"
#include "tasks/task_details.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = larkspan::platform::decode_console_output(bytes);
    if (!larkspan::text::is_valid_utf8(text)) std::abort();
    for (const auto language : {larkspan::Language::english, larkspan::Language::german}) {
        if (!larkspan::text::is_valid_utf8(larkspan::localized_task_details(text, language))) std::abort();
    }
    return 0;
}
