#include "tycho/config_scan.hpp"

#include <array>

#include "text/utf8.hpp"

namespace larkspan::tycho {
namespace {

constexpr std::size_t MAX_BODY = 1000;
constexpr std::string_view NAMES[] = {"MPCORB.CUSTOM", "CUSTOM.ORB"};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_line_or_nul(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Length of the orbit-file name starting at bytes[i], or 0.
std::size_t name_at(std::string_view bytes, std::size_t i) {
    for (auto name : NAMES) {
        if (bytes.size() - i < name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            same = ascii_lower(bytes[i + k]) == ascii_lower(name[k]);
        }
        if (same) return name.size();
    }
    return 0;
}

// "First index >= from with property P" for queries that never move back:
// an answer stays valid for every later query up to it, so the whole scan
// stays linear in the file size.
template <class Pred>
class ForwardFinder {
public:
    ForwardFinder(std::string_view bytes, Pred pred) : bytes_(bytes), pred_(pred) {}
    std::size_t operator()(std::size_t from) {
        if (!started_ || from > found_) {
            started_ = true;
            found_ = from;
            while (found_ < bytes_.size() && !pred_(bytes_, found_)) ++found_;
        }
        return found_;
    }

private:
    std::string_view bytes_;
    Pred pred_;
    std::size_t found_ = 0;
    bool started_ = false;
};

// Windows-1252 for 0x80-0x9F; 0 marks the undefined bytes.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string decode_utf8_or_cp1252(std::string_view bytes) {
    if (text::is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char32_t cp = b;
        if (b >= 0x80 && b <= 0x9F) {
            cp = CP1252_HIGH[b - 0x80] ? CP1252_HIGH[b - 0x80] : text::REPLACEMENT;
        }
        text::append_utf8(out, cp);
    }
    return out;
}

std::vector<std::string> scan_custom_orb_runs(std::string_view bytes) {
    std::vector<std::string> runs;
    const std::size_t n = bytes.size();
    ForwardFinder next_stop(bytes, [](std::string_view b, std::size_t i) { return is_line_or_nul(b[i]); });
    ForwardFinder next_name(bytes, [](std::string_view b, std::size_t i) { return name_at(b, i) != 0; });
    std::size_t p = 0;
    while (p + 3 < n) {
        if (!is_ascii_letter(bytes[p]) || bytes[p + 1] != ':' || bytes[p + 2] != '\\') {
            ++p;
            continue;
        }
        // The body starts at q; the shortest body ends where the first file
        // name after q begins, if no NUL/CR/LF comes first and it is short
        // enough. A later name could only give a longer body.
        const std::size_t q = p + 3;
        const std::size_t name = next_name(q + 1);
        if (name < n && name - q <= MAX_BODY && next_stop(q) > name) {
            const std::size_t end = name + name_at(bytes, name);
            runs.push_back(decode_utf8_or_cp1252(bytes.substr(p, end - p)));
            p = end;
        } else {
            ++p;
        }
    }
    return runs;
}

}  // namespace larkspan::tycho
