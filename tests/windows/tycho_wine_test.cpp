// Tycho discovery against the real Win32 registry and windows under Wine:
// keys written into Wine's registry, and our stand-in Tycho (a small Win32
// program, tycho_standin.cpp) driven through its window and dialog.
// Needs a display (xvfb-run); the tests share the desktop and the registry,
// so CTest runs them one at a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/launch.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::tycho {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const wchar_t* const APP_PATH_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tycho.exe";

void set_value(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
               std::size_t bytes) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(h, name.empty() ? nullptr : name.c_str(), 0, type, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

void set_text(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
              DWORD type = REG_SZ) {
    set_value(root, key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// Removes every key a test wrote, also when it fails half-way.
class RegistryKeys {
public:
    ~RegistryKeys() {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tycho Tracker");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TychoTracker");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tycho Tracker");
        RegDeleteTreeW(HKEY_CURRENT_USER, APP_PATH_KEY);
    }
};

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(RegistryWalk, FindsTextValuesBelowTheThreeRootsInWalkOrder) {
    RegistryKeys cleanup;
    const std::wstring root = L"Software\\Tycho Tracker";
    // Values in name order: Wine lists them so, Windows in the order made.
    set_text(HKEY_CURRENT_USER, root, L"Expand", L"%USERPROFILE%\\Tycho\\CUSTOM.ORB", REG_EXPAND_SZ);
    set_text(HKEY_CURRENT_USER, root, L"Mpcorb", L"D:\\Orbits\\MPCORB.CUSTOM");  // only custom.orb counts
    set_text(HKEY_CURRENT_USER, root, L"Orbits", L"D:\\Orbits\\custom.orb");
    const wchar_t multi[] = L"x\0C:\\m\\custom.orb\0";
    set_value(HKEY_CURRENT_USER, root, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    const char binary[] = "C:\\b\\custom.orb";
    set_value(HKEY_CURRENT_USER, root, L"Binary", REG_BINARY, binary, sizeof binary - 1);
    const DWORD number = 1;
    set_value(HKEY_CURRENT_USER, root, L"Number", REG_DWORD, &number, sizeof number);
    set_text(HKEY_CURRENT_USER, root + L"\\Alpha", L"p", L"C:\\alpha\\Custom.Orb");
    set_text(HKEY_CURRENT_USER, root + L"\\Beta", L"p", L" \"C:\\beta\\custom.orb");  // verbatim, not trimmed
    set_text(HKEY_CURRENT_USER, root + L"\\Beta\\Deep", L"", L"C:\\deep\\CUSTOM.ORB");
    set_text(HKEY_CURRENT_USER, L"Software\\TychoTracker", L"x", L"E:\\custom.orb");
    set_text(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tycho Tracker", L"y", L"F:\\Tycho\\custom.orb");
    set_text(HKEY_CURRENT_USER, L"Software\\Other Program", L"z", L"G:\\custom.orb");

    // Depth first, values before subkeys, the subkey enumerated last first.
    EXPECT_EQ(registry_custom_orb_paths(), (PathList{"%USERPROFILE%\\Tycho\\CUSTOM.ORB", "D:\\Orbits\\custom.orb",
                                                     " \"C:\\beta\\custom.orb", "C:\\deep\\CUSTOM.ORB",
                                                     "C:\\alpha\\Custom.Orb", "E:\\custom.orb",
                                                     "F:\\Tycho\\custom.orb"}));
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Other Program");
}

// A stand-in Tycho installed as "{folder}\Tycho\Tycho.exe" and registered
// under App Paths, as an installer does; windows it leaves are closed.
class StandInTycho : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(exe_.parent_path());
        fs::copy_file(test::standin_program("tycho_standin.exe"), exe_);
        set_text(HKEY_CURRENT_USER, APP_PATH_KEY, L"", exe_.wstring());
        ASSERT_TRUE(windows_with_title("Tycho v").empty()) << "a Tycho window is left from elsewhere";
    }
    void TearDown() override {
        for (auto window : windows_with_title("Tycho v")) PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
        EXPECT_TRUE(wait_for([] { return windows_with_title("Tycho v").empty(); }));
    }

    void configure(const std::string& field_text) {
        test::write_file(exe_.parent_path() / "known_objects.txt", field_text);
    }
    std::string events() const {
        const auto file = exe_.parent_path() / "events.txt";
        return fs::exists(file) ? test::read_file(file) : "";
    }
    void start() {
        ASSERT_TRUE(platform::launch_detached(exe_, exe_.parent_path()));
        ASSERT_TRUE(wait_for([] { return !windows_with_title("Tycho v").empty(); }));
    }
    bool dialog_open() const { return !windows_with_title("Known Object Database").empty(); }

    RegistryKeys cleanup_;
    test::TempDir dir_;
    fs::path exe_ = dir_ / "Tycho" / "Tycho.exe";
};

TEST_F(StandInTycho, ReadsTheFieldOfTheRunningTychoAndClosesTheDialogItOpened) {
    test::set_env("LARKSPAN_TEST_ORBITS", "D:\\Beobachtungen");
    configure("  \"%LARKSPAN_TEST_ORBITS%\\CUSTOM.ORB\"  ");
    start();
    EXPECT_EQ(read_tycho_custom_orb_path(false), "D:\\Beobachtungen\\CUSTOM.ORB");
    EXPECT_TRUE(wait_for([&] { return !dialog_open(); }));
    EXPECT_EQ(events(), "started\ndialog opened\ndialog closed\n");
}

TEST_F(StandInTycho, LeavesADialogOpenThatWasOpenBefore) {
    configure("C:\\Tycho\\MPCORB.CUSTOM");
    start();
    PostMessageW(reinterpret_cast<HWND>(windows_with_title("Tycho v").front()), WM_COMMAND, 32863, 0);
    ASSERT_TRUE(wait_for([&] { return dialog_open(); }));
    EXPECT_EQ(read_tycho_custom_orb_path(false), "C:\\Tycho\\MPCORB.CUSTOM");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(dialog_open());
    EXPECT_EQ(events(), "started\ndialog opened\n");
}

// Wine gives no menu of another process's window, so the command id is
// always the known 32863; a Tycho that ignores it is reached by keyboard.
TEST_F(StandInTycho, KeyboardRouteWhenThePostedCommandIsIgnored) {
    configure("C:\\Tycho\\CUSTOM.ORB");
    test::write_file(exe_.parent_path() / "menu_only", "");
    start();
    EXPECT_EQ(read_tycho_custom_orb_path(false), "C:\\Tycho\\CUSTOM.ORB");
    EXPECT_TRUE(wait_for([&] { return !dialog_open(); }));
    EXPECT_EQ(events(), "started\ndialog opened\ndialog closed\n");
}

TEST_F(StandInTycho, EmptyFieldGivesNothingAndTheDialogStillCloses) {
    configure("   ");
    start();
    EXPECT_EQ(read_tycho_custom_orb_path(false), std::nullopt);
    EXPECT_TRUE(wait_for([&] { return !dialog_open(); }));
}

TEST_F(StandInTycho, NotRunningItIsStartedOnlyWhenAsked) {
    test::write_file(dir_ / "orbits" / "CUSTOM.ORB", "x\n");
    const std::string orbit = (dir_ / "orbits" / "CUSTOM.ORB").string();
    configure(orbit);
    EXPECT_EQ(read_tycho_custom_orb_path(false, 2.0), std::nullopt);
    EXPECT_EQ(events(), "");

    // The search of the window's "Find CUSTOM.ORB": Tycho's own path first.
    EXPECT_EQ(find_custom_orb("", true), orbit);
    EXPECT_TRUE(wait_for([&] { return !dialog_open(); }));
    EXPECT_EQ(events(), "started\ndialog opened\ndialog closed\n");
    EXPECT_EQ(windows_with_title("Tycho v").size(), 1u);  // left running
}

}  // namespace
}  // namespace larkspan::tycho
