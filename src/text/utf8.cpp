#include "text/utf8.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "text/error.hpp"

namespace larkspan::text {
namespace {

// Byte ranges of well-formed sequences (Unicode table 3-7). Returns the length
// of the valid sequence at s[i], or 0 and sets `subpart` to the length of the
// maximal subpart that must become one U+FFFD.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& subpart) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        subpart = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= s.size()) break;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = (k == 1) ? lo : 0x80;
        const unsigned char h = (k == 1) ? hi : 0xBF;
        if (b < l || b > h) break;
    }
    if (k == need + 1) return need + 1;
    subpart = k;
    return 0;
}

std::size_t first_invalid(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // ASCII runs, a word at a time.
        while (i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t len = valid_sequence(s, i, subpart);
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view skip_bom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

bool is_valid_utf8(std::string_view bytes) { return first_invalid(bytes) == std::string_view::npos; }

std::string decode_lossy(std::string bytes) {
    std::size_t bad = first_invalid(bytes);
    if (bad == std::string_view::npos) return bytes;
    std::string out;
    out.reserve(bytes.size() + 16);
    out.append(bytes, 0, bad);
    std::string_view s(bytes);
    std::size_t i = bad;
    while (i < s.size()) {
        std::size_t subpart = 0;
        const std::size_t len = valid_sequence(s, i, subpart);
        if (len > 0) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            i += subpart;
        }
    }
    return out;
}

void require_utf8(std::string_view bytes, std::string_view what) {
    const std::size_t bad = first_invalid(bytes);
    if (bad != std::string_view::npos) {
        throw Error(std::string(what) + " ist kein gültiges UTF-8 (ungültiges Byte an Position " +
                    std::to_string(bad) + ").");
    }
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
    char32_t cp = b0 & (0x3F >> extra);
    ++pos;
    for (int k = 0; k < extra && pos < s.size(); ++k, ++pos) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos]) & 0x3F);
    }
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool shorter_than(std::string_view s, std::size_t limit) {
    if (s.size() < limit) return true;
    if (s.size() >= 4 * limit) return false;
    return code_point_count(s) < limit;
}

bool is_space(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
    const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
    return p->category == UTF8PROC_CATEGORY_ZS || p->bidi_class == UTF8PROC_BIDI_CLASS_B ||
           p->bidi_class == UTF8PROC_BIDI_CLASS_S || p->bidi_class == UTF8PROC_BIDI_CLASS_WS;
}

std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> out;
    for_each_line(s, [&](std::string_view line) { out.push_back(line); });
    return out;
}

namespace {
// Length in bytes of the white-space character at s[i], 0 when it is none.
std::size_t space_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return is_space(b) ? 1 : 0;
    std::size_t pos = i;
    const char32_t cp = next_code_point(s, pos);
    return is_space(cp) ? pos - i : 0;
}
}  // namespace

std::string_view strip(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t len = space_at(s, start);
        if (len == 0) break;
        start += len;
    }
    std::size_t end = s.size();
    while (end > start) {
        // Step back to the start of the last code point.
        std::size_t cp_start = end - 1;
        while (cp_start > start && (static_cast<unsigned char>(s[cp_start]) & 0xC0) == 0x80) --cp_start;
        if (space_at(s, cp_start) != end - cp_start) break;
        end = cp_start;
    }
    return s.substr(start, end - start);
}

bool is_blank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = space_at(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

namespace {
template <class F>
void each_field(std::string_view s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        while (i < s.size() && (len = space_at(s, i)) > 0) i += len;
        if (i >= s.size()) break;
        const std::size_t start = i;
        while (i < s.size() && space_at(s, i) == 0) {
            std::size_t pos = i;
            next_code_point(s, pos);
            i = pos;
        }
        if (!f(s.substr(start, i - start))) return;
    }
}
}  // namespace

std::string_view first_field(std::string_view s) {
    // Designations are plain ASCII after at most a little ASCII indentation.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < s.size() && static_cast<unsigned char>(s[end]) > ' ' && static_cast<unsigned char>(s[end]) < 0x7F)
        ++end;
    if (end > i && (end == s.size() || s[end] == ' ' || s[end] == '\t')) return s.substr(i, end - i);
    std::string_view out;
    each_field(s, [&](std::string_view f) {
        out = f;
        return false;
    });
    return out;
}

std::vector<std::string_view> fields(std::string_view s) {
    std::vector<std::string_view> out;
    each_field(s, [&](std::string_view f) {
        out.push_back(f);
        return true;
    });
    return out;
}

std::size_t field_count(std::string_view s) {
    std::size_t n = 0;
    each_field(s, [&](std::string_view) {
        ++n;
        return true;
    });
    return n;
}

std::string casefold(std::string_view s) {
    utf8proc_uint8_t* out = nullptr;
    const auto len = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                  static_cast<utf8proc_ssize_t>(s.size()), &out, UTF8PROC_CASEFOLD);
    if (len < 0) return std::string(s);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> guard(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(len));
}

std::string shown(std::string_view s, std::size_t max_chars) {
    const std::string valid = decode_lossy(std::string(s));
    std::string out;
    std::size_t pos = 0, count = 0;
    while (pos < valid.size()) {
        if (count == max_chars) {
            out += "…";
            break;
        }
        const char32_t cp = next_code_point(valid, pos);
        ++count;
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(cp));
            out += buf;
        } else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(cp));
            out += buf;
        } else {
            append_utf8(out, cp);
        }
    }
    return out;
}

}  // namespace larkspan::text
