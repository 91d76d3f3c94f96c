#include "platform/process.hpp"

#include "text/error.hpp"

namespace larkspan::platform {

void throw_time_limit(const std::string& program, int seconds) {
    throw Error(program + " hat sich nach " + std::to_string(seconds) +
                " s nicht beendet und wurde abgebrochen.");
}

std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    // Backslashes are literal unless they precede a double quote; there they
    // are escapes, so a run of them before a quote (embedded, or the closing
    // one we add) is doubled.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string windows_command_line(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& arg : args) {
        if (!line.empty()) line += ' ';
        line += quote_windows_argument(arg);
    }
    return line;
}

}  // namespace larkspan::platform
