#include "support/run_program.hpp"

#include <stdexcept>

#include "support/temp_dir.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cwctype>

#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/win_text.hpp"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace larkspan::test {
namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// A file handle the child inherits as one of its standard streams.
HANDLE inheritable_file(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return h;
}

// Our environment with `env` laid over it, as a sorted UTF-16 block. Names
// compare without case, as Windows compares them ("Path" is "PATH").
std::wstring environment_block(const std::map<std::string, std::string>& env) {
    std::map<std::wstring, std::wstring> merged;  // upper-cased name -> "Name=value"
    auto key = [](std::wstring name) {
        for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
        return name;
    };
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry(p);
            const auto eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (eq != std::wstring::npos) merged[key(entry.substr(0, eq))] = entry;
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : env) {
        const std::wstring wname = platform::win::widen(name);
        merged[key(wname)] = wname + L"=" + platform::win::widen(value);
    }
    std::wstring out;
    for (const auto& [k, entry] : merged) out += entry + L'\0';
    out += L'\0';
    return out;
}

// The program's standard streams are in text mode and write each LF as
// CR LF; undoing exactly that gives what the program wrote, so a stray CR
// (CR CR LF) still shows.
std::string lf_line_ends(std::string bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

}  // namespace

ProgramResult run_program(const fs::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const fs::path& cwd) {
    TempDir capture;
    std::vector<std::string> argv{platform::path_to_utf8(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring command_line = platform::win::widen(platform::windows_command_line(argv));
    std::wstring environment = environment_block(env);

    HANDLE in = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable_file(capture / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable_file(capture / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    DWORD start_error = 0;
    // Wine under load now and then fails a start with ERROR_INTERNAL_ERROR
    // before the program runs at all; that says nothing about the program.
    for (int attempt = 0; attempt < 4; ++attempt) {
        started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                 cwd.empty() ? nullptr : cwd.c_str(), &startup, &info);
        start_error = GetLastError();
        if (started || start_error != ERROR_INTERNAL_ERROR) break;
        Sleep(250);
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) throw std::runtime_error("cannot start " + program.string() + ": " + platform::win::error_text(start_error));
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    ProgramResult result;
    result.status = static_cast<int>(code);
    result.out = lf_line_ends(read_file(capture / "stdout"));
    result.err = lf_line_ends(read_file(capture / "stderr"));
    return result;
}

// Under Wine the build's Unix paths are reached through drive Z:.
static fs::path from_build(const std::string& built) {
    return fs::path(built.starts_with("/") ? "Z:" + built : built).make_preferred();
}

fs::path larkspan_executable() { return from_build(LARKSPAN_EXECUTABLE); }

fs::path standin_program(const std::string& file_name) {
#ifdef LARKSPAN_STANDIN_DIR
    return from_build(LARKSPAN_STANDIN_DIR) / file_name;
#else
    return file_name;
#endif
}

fs::path install_larkspan(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path copy = folder / "larkspan.exe";
    fs::copy_file(larkspan_executable(), copy, fs::copy_options::overwrite_existing);
    // The DLLs and Qt plugins beside it, as in the installed folder; linked
    // rather than copied where the file system can.
    const fs::path built = larkspan_executable().parent_path();
    const auto place = [](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    for (const auto& entry : fs::directory_iterator(built)) {
        if (entry.path().extension() == ".dll") place(entry.path(), folder / entry.path().filename());
    }
    for (const char* plugins : {"platforms", "styles"}) {
        if (!fs::is_directory(built / plugins)) continue;
        fs::create_directories(folder / plugins);
        for (const auto& entry : fs::directory_iterator(built / plugins)) {
            place(entry.path(), folder / plugins / entry.path().filename());
        }
    }
    return copy;
}

#else

ProgramResult run_program(const fs::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const fs::path& cwd) {
    TempDir capture;
    const auto out_path = capture / "stdout";
    const auto err_path = capture / "stderr";

    std::vector<std::string> argv_s{program.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string kv(*e);
        const auto eq = kv.find('=');
        if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> env_s;
    for (const auto& [k, v] : merged) env_s.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.string());
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    ProgramResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

fs::path larkspan_executable() { return LARKSPAN_EXECUTABLE; }

fs::path install_larkspan(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path copy = folder / "larkspan";
    fs::copy_file(larkspan_executable(), copy, fs::copy_options::overwrite_existing);
    return copy;
}

#endif

void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
    // Both the C runtime's copy (getenv) and the process's own (children, GetEnvironmentVariableW).
    _putenv_s(name.c_str(), value.c_str());
    SetEnvironmentVariableW(platform::win::widen(name).c_str(), platform::win::widen(value).c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace larkspan::test
