#pragma once
// A stand-in for the Task Scheduler's tool: a program named schtasks.exe (a
// shell script; on Windows our own tests/windows/schtasks_standin.cpp) that
// records each call's arguments and answers with scripted standard output,
// standard error and exit status.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win_text.hpp"
#endif
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::test {

class FakeSchtasks {
public:
    explicit FakeSchtasks(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(bin());
#ifdef _WIN32
        std::filesystem::copy_file(standin_program("schtasks_standin.exe"), bin() / "schtasks.exe");
        // The program takes the tool from the system folder unless told to
        // look on PATH; this process and the programs it runs are told so.
        set_env("LARKSPAN_TASK_TOOL_FROM_PATH", "1");
#else
        write_file(bin() / "schtasks.exe",
                   "#!/bin/sh\n"
                   "d='" + folder_.string() + "'\n"
                   "{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo '<end>'; } >> \"$d/calls\"\n"
                   "cat \"$d/stdout\"\n"
                   "cat \"$d/stderr\" >&2\n"
                   "exit \"$(cat \"$d/status\")\"\n");
        std::filesystem::permissions(bin() / "schtasks.exe", std::filesystem::perms::owner_all);
#endif
        answer("");
    }

    std::filesystem::path bin() const { return folder_ / "bin"; }

    // What every following call prints and returns. On Windows the tool
    // writes in the OEM code page, so valid UTF-8 is given to it so.
    void answer(const std::string& out, const std::string& err = "", int status = 0) const {
        write_file(folder_ / "stdout", console_bytes(out));
        write_file(folder_ / "stderr", console_bytes(err));
        write_file(folder_ / "status", std::to_string(status));
    }

    // Each call's argument vector, the tool's own name first.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> all;
        std::ifstream in(folder_ / "calls");
        std::vector<std::string> current;
        for (std::string line; std::getline(in, line);) {
            if (line == "<end>") {
                all.push_back(current);
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return all;
    }

    // A PATH with the stand-in's folder first.
    std::string path_env(const std::string& rest) const { return bin().string() + PATH_SEPARATOR + rest; }

    // The system's reason when a program to start is not found.
    static std::string missing_program_reason() {
#ifdef _WIN32
        return platform::win::error_text(ERROR_FILE_NOT_FOUND);
#else
        return "No such file or directory";
#endif
    }

private:
    static std::string console_bytes(const std::string& text) {
#ifdef _WIN32
        const int size = static_cast<int>(text.size());
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
        if (n <= 0) return text;
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
        const int m = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(m), '\0');
        WideCharToMultiByte(CP_OEMCP, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
        return out;
#else
        return text;
#endif
    }

    std::filesystem::path folder_;
};

}  // namespace larkspan::test
