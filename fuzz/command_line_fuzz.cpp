// The command line: arguments separated by NUL bytes. Parsing ends with
// options or with status 0 or 2, never otherwise; nothing runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    if (size == 0) args.clear();
    std::ostringstream out, err;
    const auto parsed = larkspan::parse_command_line(args, out, err);
    if (parsed.exit_status && *parsed.exit_status != 0 && *parsed.exit_status != 2) std::abort();
    if (parsed.exit_status == 2 && err.str().find("larkspan: error: ") == std::string::npos) std::abort();
    return 0;
}
