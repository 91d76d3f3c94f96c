// The desktop program as a Windows user meets it, under Wine on a virtual
// display: the console companion (larkspan.com) that gives cmd.exe the
// output and exit status of the window program, the window's single
// instance, and "CUSTOM.ORB suchen" reaching the stand-in Tycho's dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "../gui/app_fixture.hpp"
#include "platform/console_job_win.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "tycho/tycho.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

fs::path built(const char* name) { return test::larkspan_executable().parent_path() / name; }

TEST(ConsoleCompanion, PassesOutputAndExitStatusToTheConsole) {
    test::TempDir dir;
    const auto ok = test::run_program(built("larkspan.com"), {"--help"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_NE(ok.out.find("--custom-orb"), std::string::npos) << ok.out;

    // An error of the window program reaches standard error and the status.
    const auto failed = test::run_program(built("larkspan.com"), {"--status", "--custom-orb", (dir / "x" / "y").string(),
                                                                   "--source-url", "http://127.0.0.1:9/CUSTOM.ORB"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.err.rfind("Fehler: ", 0), 0u) << failed.err;
    EXPECT_EQ(failed.out, "");
}

TEST(ConsoleCompanion, CmdPrefersItWhenLarkspanIsTyped) {
    // As a user types it in cmd.exe, in the program's folder; the status
    // comes back through cmd /c.
    const auto run = test::run_program("C:\\windows\\system32\\cmd.exe", {"/c", "larkspan --bogus-option"}, {},
                                       built("larkspan.exe").parent_path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--bogus-option"), std::string::npos) << run.err;
}

bool file_holds(const fs::path& file, const std::string& text) {
    std::error_code ec;
    return fs::exists(file, ec) && test::read_file(file).find(text) != std::string::npos;
}

// Visible top-level windows with this title; of one process when `process` is set.
std::vector<HWND> windows_titled(const wchar_t* title, DWORD process = 0);

// What the window starts for the user (here Tycho, as "CUSTOM.ORB suchen"
// starts it) lives on when the console companion's job ends everything of
// the window program's.
TEST(ConsoleCompanion, WhatTheWindowStartsOutlivesTheJob) {
    test::TempDir dir;
    const fs::path tycho = dir / "Tycho" / "Tycho.exe";
    fs::create_directories(tycho.parent_path());
    fs::copy_file(test::standin_program("tycho_standin.exe"), tycho);

    const HANDLE job = platform::make_console_job();
    ASSERT_NE(job, nullptr);
    const fs::path launcher = test::standin_program("launch_standin.exe");
    std::wstring line = L"\"" + launcher.wstring() + L"\" \"" + tycho.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION window{};
    ASSERT_TRUE(CreateProcessW(launcher.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &startup, &window));
    ASSERT_TRUE(AssignProcessToJobObject(job, window.hProcess));
    ResumeThread(window.hThread);
    CloseHandle(window.hThread);
    WaitForSingleObject(window.hProcess, 30000);
    DWORD launched = 99;
    GetExitCodeProcess(window.hProcess, &launched);
    CloseHandle(window.hProcess);
    EXPECT_EQ(launched, 0u);
    ASSERT_TRUE(wait_for([&] { return file_holds(tycho.parent_path() / "events.txt", "started"); }));

    CloseHandle(job);  // as when the companion ends: everything still in the job is ended
    std::this_thread::sleep_for(2s);
    const auto tycho_windows = windows_titled(L"Tycho v10 (stand-in)");
    EXPECT_FALSE(tycho_windows.empty()) << "Tycho ended with the job";
    for (HWND w : tycho_windows) PostMessageW(w, WM_CLOSE, 0, 0);
}

std::vector<HWND> windows_titled(const wchar_t* title, DWORD process) {
    struct Search {
        const wchar_t* title;
        DWORD process;
        std::vector<HWND> found;
    } search{title, process, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t text[64] = {};
            GetWindowTextW(hwnd, text, 64);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (IsWindowVisible(hwnd) && wcscmp(text, s->title) == 0 && (s->process == 0 || owner == s->process)) {
                s->found.push_back(hwnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(WindowProgram, ASecondStartEndsQuietlyWhileTheWindowIsOpen) {
    test::TempDir dir;
    const fs::path program = test::install_larkspan(dir / "app");
    test::write_file(dir / "app" / "settings.json", "{\"language\": \"de\"}\n");

    // The first start, as Explorer would: no console, no arguments.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION first{};
    std::wstring line = L"\"" + program.wstring() + L"\"";
    SetEnvironmentVariableW(L"LARKSPAN_SMOKE_TEST", L"1");
    ASSERT_TRUE(CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               (dir / "app").wstring().c_str(), &startup, &first));
    CloseHandle(first.hThread);
    // The window tests, which run beside this one, show windows of this title too.
    const DWORD pid = first.dwProcessId;
    const bool shown = wait_for([pid] { return !windows_titled(L"Larkspan", pid).empty(); }, 60s);
    DWORD early = 0;
    GetExitCodeProcess(first.hProcess, &early);
    EXPECT_TRUE(shown) << "the first start ended with " << early;

    if (shown) {
        const auto second = test::run_program(program, {});
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.out + second.err, "");
        EXPECT_EQ(windows_titled(L"Larkspan", pid).size(), 1u);
        for (HWND w : windows_titled(L"Larkspan", pid)) PostMessageW(w, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(first.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(first.hProcess, 1);
    DWORD status = 99;
    GetExitCodeProcess(first.hProcess, &status);
    CloseHandle(first.hProcess);
    SetEnvironmentVariableW(L"LARKSPAN_SMOKE_TEST", nullptr);
    EXPECT_EQ(status, 0u);
}

const wchar_t* const APP_PATH_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tycho.exe";

TEST(FindOrbitFile, TheWindowReadsThePathFromTychosDialog) {
    test::TempDir dir;
    const fs::path tycho = dir / "Tycho" / "Tycho.exe";
    fs::create_directories(tycho.parent_path());
    fs::copy_file(test::standin_program("tycho_standin.exe"), tycho);
    const std::wstring value = tycho.wstring();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, APP_PATH_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    const fs::path orbit = dir / "Beobachtungen" / "CUSTOM.ORB";
    test::write_file(orbit, "");
    test::write_file(tycho.parent_path() / "known_objects.txt", orbit.string());

    gui::test::WindowFixture f;
    f.store_settings({{"language", "de"}});
    gui::ApplicationSetup setup;
    setup.settings_path = f.settings_file();
    setup.dialogs = &f.dialogs;  // the real Tycho discovery, scripted boxes
    setup.smoke_test = true;
    gui::Application window(std::move(setup));
    window.show();
    window.search_custom();

    ASSERT_FALSE(f.dialogs.shown.empty());
    EXPECT_EQ(f.dialogs.shown.front().first, "question");
    EXPECT_EQ(f.dialogs.shown.front().second.toStdString(),
              "Tycho verwendet bereits diese Orbitdatei:\n" + orbit.string() +
                  "\n\nSoll die App diese vorhandene Datei einlesen?");
    EXPECT_EQ(window.settings()["custom_orb"], orbit.string());

    for (auto w : tycho::windows_with_title("Tycho v")) PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_for([] { return tycho::windows_with_title("Tycho v").empty(); }));
    RegDeleteTreeW(HKEY_CURRENT_USER, APP_PATH_KEY);
}

}  // namespace
}  // namespace larkspan
