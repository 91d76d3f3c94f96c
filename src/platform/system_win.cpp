#include <windows.h>
#include <shellapi.h>

#include <clocale>
#include <vector>

#include "platform/system.hpp"
#include "platform/win_text.hpp"

namespace larkspan::platform {

void restrict_library_search() {
    // A failure leaves the usual order; there is nothing better to fall back to.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::optional<std::string> get_env(const std::string& name) {
    const std::wstring wname = win::widen(name);
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::vector<wchar_t> buf(n);
    n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    return win::narrow(std::wstring_view(buf.data(), n));
}

std::filesystem::path executable_path() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            std::error_code ec;
            std::filesystem::path p(std::wstring(buf.data(), n));
            auto resolved = std::filesystem::canonical(p, ec);
            return ec ? p : resolved;
        }
        buf.resize(buf.size() * 2);
    }
}

std::optional<unsigned> user_default_ui_language() { return static_cast<unsigned>(GetUserDefaultUILanguage()); }

std::string locale_name() {
    // The C runtime's name for the user's locale, e.g. "German_Germany.1252";
    // the process's own locale is restored afterwards.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    const char* user = std::setlocale(LC_CTYPE, "");
    std::string name = user ? user : "";
    std::setlocale(LC_CTYPE, saved.c_str());
    return name;
}

void advise_large_buffer(void*, std::size_t) {}

bool has_standard_error() {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    return err != nullptr && err != INVALID_HANDLE_VALUE;
}

bool windows_need_display_server() { return false; }

void show_error_box(const std::string& title, const std::string& text) {
    MessageBoxW(nullptr, win::widen(text).c_str(), win::widen(title).c_str(), MB_OK | MB_ICONERROR);
}

std::filesystem::path path_from_utf8(const std::string& text) { return std::filesystem::path(win::widen(text)); }
std::string path_to_utf8(const std::filesystem::path& path) { return win::narrow(path.wstring()); }

std::vector<std::string> program_arguments(int, char**) {
    SetConsoleOutputCP(CP_UTF8);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(win::narrow(argv[i]));
    LocalFree(argv);
    return args;
}

std::string for_text_stream(std::string text) {
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace larkspan::platform
