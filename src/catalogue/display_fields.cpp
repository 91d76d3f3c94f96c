#include "catalogue/display_fields.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "text/decimal.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace {

// Positions of m, peri, node, incl, ecc, motion and a.
constexpr std::size_t FIRST_DECIMAL = 3;
constexpr std::size_t LAST_DECIMAL = 9;

std::string join_interval(std::string_view first, std::string_view second) {
    if (first.empty()) return std::string(second);
    if (second.empty()) return std::string(first);
    return std::string(first) + " / " + std::string(second);
}

OrbitTableValues compact_values(std::string_view line) {
    std::vector<std::string_view> f = text::fields(line);
    if (f.size() < 17) f.resize(17);
    std::string days = std::string(f[13]);
    if (!f[14].empty()) days = days.empty() ? std::string(f[14]) : days + " " + std::string(f[14]);
    return {std::string(f[0]), std::string(f[1]),  std::string(f[2]), std::string(f[4]),
            std::string(f[5]), std::string(f[6]),  std::string(f[7]), std::string(f[8]),
            std::string(f[9]), std::string(f[10]), std::string(),     std::string(f[11]),
            join_interval(f[12], days), std::string(f[15]), std::string(f[16])};
}

// Byte offset of every code point boundary, so columns count characters.
std::vector<std::size_t> boundaries(std::string_view line) {
    std::vector<std::size_t> at;
    at.reserve(line.size() + 1);
    std::size_t pos = 0;
    while (pos < line.size()) {
        at.push_back(pos);
        text::next_code_point(line, pos);
    }
    at.push_back(line.size());
    return at;
}

OrbitTableValues fixed_values(std::string_view line) {
    const std::vector<std::size_t> at = boundaries(line);
    const std::size_t chars = at.size() - 1;
    auto cut = [&](std::size_t from, std::size_t to) {
        from = std::min(from, chars);
        to = std::min(to, chars);
        return text::strip(line.substr(at[from], at[to] - at[from]));
    };
    return {std::string(cut(0, 8)),    std::string(cut(8, 14)),   std::string(cut(14, 20)),
            std::string(cut(28, 37)),  std::string(cut(37, 48)),  std::string(cut(48, 59)),
            std::string(cut(59, 70)),  std::string(cut(70, 81)),  std::string(cut(81, 94)),
            std::string(cut(94, 107)), std::string(cut(107, 120)), std::string(cut(120, 125)),
            join_interval(cut(125, 130), cut(130, 137)), std::string(cut(137, 150)),
            std::string(cut(150, 160))};
}

}  // namespace

std::string shorten_decimal(std::string_view value) {
    const std::size_t point = value.rfind('.');
    if (point == std::string_view::npos) return std::string(value);
    const auto digits = static_cast<int>(text::code_point_count(value.substr(point + 1)));
    const auto parsed = text::read_decimal(value);
    if (!parsed) return std::string(value);
    // to_chars rounds the double's exact binary value, ties to even.
    char buffer[400];
    const auto out = std::to_chars(buffer, buffer + sizeof buffer, *parsed, std::chars_format::fixed,
                                   std::max(1, digits - 1));
    if (out.ec != std::errc()) return std::string(value);
    return std::string(buffer, out.ptr);
}

OrbitTableValues orbit_table_values(std::string_view raw) {
    OrbitTableValues values =
        text::shorter_than(raw, FIXED_COLUMN_LENGTH) ? compact_values(raw) : fixed_values(raw);
    for (std::size_t i = FIRST_DECIMAL; i <= LAST_DECIMAL; ++i) values[i] = shorten_decimal(values[i]);
    return values;
}

}  // namespace larkspan
