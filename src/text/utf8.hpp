#pragma once
// UTF-8 handling shared by every reader of outside text. Everything inside the
// program is UTF-8 std::string; "characters" are Unicode code points.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::text {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Drops a leading UTF-8 byte-order mark, if any.
std::string_view skip_bom(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Decodes with replacement: each maximal invalid subsequence becomes one U+FFFD.
// Returns the input unchanged (moved) when it is already valid.
std::string decode_lossy(std::string bytes);

// Strict decoding for files that must be valid UTF-8. Throws Error naming
// `what` and the byte offset of the first invalid sequence.
void require_utf8(std::string_view bytes, std::string_view what);

// Reads one code point from valid UTF-8 at `pos`, advancing it.
char32_t next_code_point(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

std::size_t code_point_count(std::string_view s);
// True when `s` has fewer than `limit` code points; stops counting early.
bool shorter_than(std::string_view s, std::size_t limit);

// Unicode white space as str.isspace() knows it: category Zs or bidi class
// B, S or WS.
bool is_space(char32_t cp);

// Line breaks: LF, CR LF, CR, VT, FF, 0x1C-0x1E, NEL, U+2028, U+2029. A break
// after the last line does not make an empty line.
std::vector<std::string_view> split_lines(std::string_view s);

// Calls `line` for each line without building a list (large catalogues).
template <class F>
void for_each_line(std::string_view s, F&& line);

std::string_view strip(std::string_view s);
bool is_blank(std::string_view s);
// First white-space-delimited field, "" when there is none.
std::string_view first_field(std::string_view s);
// All white-space-delimited fields.
std::vector<std::string_view> fields(std::string_view s);
std::size_t field_count(std::string_view s);

// Full Unicode case folding.
std::string casefold(std::string_view s);

// Outside text as it may appear inside a message: control characters (C0,
// DEL, C1, U+2028/U+2029) escaped as \n, \t, \xNN or \u{NNNN}, invalid UTF-8
// replaced, and cut to `max_chars` code points with "…", so a message stays
// one line of bounded length whatever a server or file sent.
std::string shown(std::string_view s, std::size_t max_chars = 80);

// ---- implementation of the template ----
namespace detail {
// Length of the line break starting at s[i], or 0.
inline std::size_t break_length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
        case '\n': case '\v': case '\f': case 0x1C: case 0x1D: case 0x1E:
            return 1;
        case '\r':
            return (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
        case 0xC2:
            return (i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) ? 2 : 0;
        case 0xE2:
            return (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                    (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                     static_cast<unsigned char>(s[i + 2]) == 0xA9))
                       ? 3
                       : 0;
        default:
            return 0;
    }
}
inline bool may_break(unsigned char c) {
    return (c <= 0x1E && (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c >= 0x1C)) ||
           c == 0xC2 || c == 0xE2;
}

// True when any of the 8 bytes at p is below 0x1F or at least 0x80, i.e.
// could begin a line break; lets long lines be skipped a word at a time.
inline bool word_may_break(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
    return (((w - ONES * 0x1F) & ~w & HIGHS) | (w & HIGHS)) != 0;
}
}  // namespace detail

template <class F>
void for_each_line(std::string_view s, F&& line) {
    std::size_t start = 0;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        while (i + 8 <= n && !detail::word_may_break(s.data() + i)) i += 8;
        if (i >= n) break;
        if (!detail::may_break(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        const std::size_t len = detail::break_length(s, i);
        if (len == 0) {
            ++i;
            continue;
        }
        line(s.substr(start, i - start));
        i += len;
        start = i;
    }
    if (start < n) line(s.substr(start));
}

}  // namespace larkspan::text
