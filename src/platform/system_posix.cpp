#include <fcntl.h>
#include <sys/mman.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "platform/system.hpp"

namespace larkspan::platform {

void restrict_library_search() {}


std::optional<std::string> get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return p;
}

std::optional<unsigned> user_default_ui_language() { return std::nullopt; }

std::string locale_name() {
    // What setlocale(LC_CTYPE, "") would pick, without changing the process's locale.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') return v;
    }
    return {};
}

bool has_standard_error() { return fcntl(2, F_GETFD) != -1; }

void show_error_box(const std::string&, const std::string&) {}

bool windows_need_display_server() {
#ifdef __APPLE__
    return false;
#else
    return true;
#endif
}

void advise_large_buffer(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
    if (size < 2 * HUGE_PAGE) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(HUGE_PAGE - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

std::filesystem::path path_from_utf8(const std::string& text) { return std::filesystem::path(text); }
std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::string for_text_stream(std::string text) { return text; }

}  // namespace larkspan::platform
