#include "app/cli_selection.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/files.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace fs = std::filesystem;

std::vector<std::string> resolve_cli_selection(const std::string& value, const std::vector<std::string>& available) {
    std::vector<std::string> sorted = available;
    // Key lists usually come sorted already; a million-key sort is not free.
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    if (text::casefold(value) == "all") return sorted;

    std::vector<std::string> request;
    std::error_code ec;
    const fs::path as_path = platform::path_from_utf8(value);
    if (!value.empty() && fs::is_regular_file(as_path, ec)) {
        const std::string bytes = platform::read_file_bytes(as_path);
        const std::string_view content = text::skip_bom(bytes);
        text::require_utf8(content, "Die Datei " + value);
        text::for_each_line(content, [&](std::string_view line) {
            const auto stripped = text::strip(line);
            if (!stripped.empty()) request.emplace_back(stripped);
        });
    } else {
        request.emplace_back(text::strip(value));
    }

    std::string missing;
    for (const auto& key : request) {
        if (!std::binary_search(sorted.begin(), sorted.end(), key)) {
            if (!missing.empty()) missing += ", ";
            missing += key;
        }
    }
    if (!missing.empty()) throw Error("Nicht in der passenden Orbitliste gefunden: " + missing);
    return request;
}

}  // namespace larkspan
