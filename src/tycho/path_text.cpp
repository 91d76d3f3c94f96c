#include "tycho/path_text.hpp"

#include <filesystem>
#include <system_error>

#include "platform/system.hpp"

namespace larkspan::tycho {
namespace {

std::string collapse_separators(std::string_view path, char sep) {
    std::string out;
    out.reserve(path.size());
    std::size_t i = 0;
    if (path.size() >= 2 && path[0] == sep && path[1] == sep) {
        out.append(2, sep);
        while (i < path.size() && path[i] == sep) ++i;
    }
    for (; i < path.size(); ++i) {
        if (path[i] == sep && !out.empty() && out.back() == sep) continue;
        out.push_back(path[i]);
    }
    return out;
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string join_path(std::string_view base, std::initializer_list<std::string_view> parts) {
    std::string out(base);
    for (auto part : parts) {
        out.push_back(PATH_SEPARATOR);
        out.append(part);
    }
    return out;
}

std::string windows_path_form(std::string_view path) {
    std::string slashed(path);
    for (char& c : slashed) {
        if (c == '/') c = '\\';
    }
    return collapse_separators(slashed, '\\');
}

std::string native_path_form(std::string_view path) {
    if constexpr (PATH_SEPARATOR == '\\') return windows_path_form(path);
    return collapse_separators(path, PATH_SEPARATOR);
}

std::string expand_env_references(std::string_view text, const Environment& env) {
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        if (name.empty() || !env) return std::nullopt;
        return env(std::string(name));
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\'') {
            // Kept as written up to and with the closing quote (or the end).
            const std::size_t close = text.find('\'', i + 1);
            const std::size_t end = close == std::string_view::npos ? n : close + 1;
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == '%') {
            if (i + 1 < n && text[i + 1] == '%') {
                out.push_back('%');
                i += 2;
                continue;
            }
            const std::size_t close = text.find('%', i + 1);
            if (close == std::string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            const std::string_view name = text.substr(i + 1, close - i - 1);
            if (auto value = lookup(name)) {
                out.append(*value);
            } else {
                out.append(text.substr(i, close + 1 - i));
            }
            i = close + 1;
        } else if (c == '$') {
            if (i + 1 < n && text[i + 1] == '$') {
                out.push_back('$');
                i += 2;
            } else if (i + 1 < n && text[i + 1] == '{') {
                const std::size_t close = text.find('}', i + 2);
                if (close == std::string_view::npos) {
                    out.append(text.substr(i));
                    break;
                }
                const std::string_view name = text.substr(i + 2, close - i - 2);
                if (auto value = lookup(name)) {
                    out.append(*value);
                } else {
                    out.append(text.substr(i, close + 1 - i));
                }
                i = close + 1;
            } else {
                std::size_t end = i + 1;
                while (end < n && is_name_char(text[end])) ++end;
                const std::string_view name = text.substr(i + 1, end - i - 1);
                if (auto value = lookup(name)) {
                    out.append(*value);
                } else {
                    out.append(text.substr(i, end - i));
                }
                i = end;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

bool is_existing_file(const std::string& path) {
    if (path.empty()) return false;
    try {
        std::error_code ec;
        return std::filesystem::is_regular_file(platform::path_from_utf8(path), ec);
    } catch (...) {
        return false;
    }
}

}  // namespace larkspan::tycho
