// A stand-in for the Task Scheduler's schtasks.exe, placed first on PATH
// (Wine's own is only a stub). It lives in "{folder}\bin" and, per call,
// appends its name and each argument as the C runtime parsed them to
// "{folder}\calls" (one per line, then "<end>"), the raw command line to
// "{folder}\command_lines", whether it got a console and a console window
// to "{folder}\console", then writes "{folder}\stdout" and
// "{folder}\stderr" byte for byte and exits with the number in
// "{folder}\status". With LARKSPAN_PROBE_HANDLE set it writes "inherited"
// through that handle value, which only reaches the file behind it when the
// handle was passed down.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string utf8(const std::wstring& s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(DWORD stream, const std::string& bytes) {
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t self[4096];
    const DWORD n = GetModuleFileNameW(nullptr, self, 4096);
    const fs::path folder = fs::path(std::wstring(self, n)).parent_path().parent_path();
    {
        std::ofstream calls(folder / "calls", std::ios::binary | std::ios::app);
        calls << utf8(fs::path(argv[0]).filename().wstring()) << '\n';
        for (int i = 1; i < argc; ++i) calls << utf8(argv[i]) << '\n';
        calls << "<end>\n";
        std::ofstream lines(folder / "command_lines", std::ios::binary | std::ios::app);
        lines << utf8(GetCommandLineW()) << '\n';
        // CREATE_NO_WINDOW gives a console program a console without a window.
        std::ofstream(folder / "console", std::ios::binary)
            << (GetConsoleCP() == 0 ? "no console" : GetConsoleWindow() ? "console window" : "console without window");
    }
    wchar_t probe[32];
    if (GetEnvironmentVariableW(L"LARKSPAN_PROBE_HANDLE", probe, 32) > 0) {
        const auto value = static_cast<std::uintptr_t>(std::stoull(std::wstring(probe)));
        DWORD written = 0;
        WriteFile(reinterpret_cast<HANDLE>(value), "inherited", 9, &written, nullptr);
    }
    put(STD_OUTPUT_HANDLE, slurp(folder / "stdout"));
    put(STD_ERROR_HANDLE, slurp(folder / "stderr"));
    const std::string status = slurp(folder / "status");
    return status.empty() ? 0 : std::stoi(status);
}
