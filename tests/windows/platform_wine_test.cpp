// The Win32 implementations of platform/ and of the command line, run for
// real under Wine: file replacement against a held target, the
// single-instance mutex, the UI language, the OEM code page and the exact
// command line that reaches schtasks.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/file_calls.hpp"
#include "platform/process.hpp"
#include "platform/single_instance.hpp"
#include "platform/system.hpp"
#include "support/loopback_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "tasks/fake_schtasks.hpp"
#include "tasks/scheduled_task.hpp"
#include "text/error.hpp"
#include "text/json_text.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;

// Holds `path` open the way a virus scanner does: reading, sharing reads and
// writes but not deletion, so the file cannot be replaced meanwhile.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& path)
        : h_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() { release(); }
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

std::size_t files_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

void replace(const fs::path& target, const std::string& bytes) {
    platform::AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

TEST(AtomicReplace, WaitsOutAMomentaryHoldOnTheTarget) {
    test::TempDir dir;
    const auto target = dir / "CUSTOM.ORB";
    write_file(target, "old\n");
    HeldOpen scanner(target);
    ASSERT_TRUE(scanner.held());
    std::thread releases_soon([&] {
        std::this_thread::sleep_for(300ms);
        scanner.release();
    });
    replace(target, "new\n");
    releases_soon.join();
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

TEST(AtomicReplace, GivesUpOnALastingHoldWithTheSystemsReason) {
    test::TempDir dir;
    const auto target = dir / "CUSTOM.ORB";
    write_file(target, "old\n");
    HeldOpen scanner(target);
    ASSERT_TRUE(scanner.held());
    const auto start = std::chrono::steady_clock::now();
    try {
        replace(target, "new\n");
        FAIL() << "replaced a held file";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("Datei " + target.string() + " konnte nicht geschrieben werden: ")) << message;
        EXPECT_GT(message.size(), ("Datei " + target.string() + " konnte nicht geschrieben werden: ").size());
    }
    // It kept trying for about two seconds before it gave up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
    scanner.release();
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

// Windows refuses to replace a read-only file (Wine does not): the move is
// made as Windows makes it, and the file is replaced all the same and keeps
// its flag, as other systems replace it and keep its mode.
BOOL WINAPI move_like_windows(LPCWSTR from, LPCWSTR to, DWORD flags) {
    const DWORD attrs = GetFileAttributesW(to);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

TEST(AtomicReplace, ReadOnlyTargetIsReplacedAndKeepsItsFlag) {
    test::TempDir dir;
    const auto target = dir / "CUSTOM.ORB";
    write_file(target, "old\n");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    platform::FileCalls windows = platform::file_calls();
    windows.move_file_ex = move_like_windows;
    {
        const platform::FileCallsOverride as_windows(windows);
        replace(target, "new\n");
    }
    EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(files_in(dir.path()), 1u);

    // A move that fails for good leaves the old file with its flag.
    write_file(target, "old\n");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    windows.move_file_ex = [](LPCWSTR, LPCWSTR, DWORD) -> BOOL {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    };
    {
        const platform::FileCallsOverride failing(windows);
        EXPECT_THROW(replace(target, "new\n"), Error);
    }
    EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

// While a window holds the guard, a second start of the program without
// batch options ends at once and quietly; batch options do not matter to it.
TEST(SingleInstance, SecondStartEndsQuietlyWhileTheGuardIsHeld) {
    test::TempDir dir;
    const auto exe = test::install_larkspan(dir / "app");
    {
        const platform::SingleInstance running("Local\\Brackwater.Larkspan.GUI");
        ASSERT_FALSE(running.another_running());
        const platform::SingleInstance second("Local\\Brackwater.Larkspan.GUI");
        EXPECT_TRUE(second.another_running());
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--json", "--apply", "all"}}) {
            const auto r = test::run_program(exe, args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
        }
    }
    // Released with its last handle.
    const platform::SingleInstance again("Local\\Brackwater.Larkspan.GUI");
    EXPECT_FALSE(again.another_running());
}

std::string record(const std::string& key) {
    std::string line = key + " 18.50  0.15 K26CG  12.34567";
    line.resize(194, ' ');
    return line + "20261216";
}

// Wine takes the user's locale from LC_ALL when a process starts, so CTest
// runs this test once per locale (tests/windows/CMakeLists.txt) and names
// what Windows should then report. The command line stores the detected
// language with the default settings of an --apply run.
TEST(LocaleOfThisRun, UiLanguageAndOemCodePage) {
    const auto expected_language = platform::get_env("LARKSPAN_EXPECTED_LANGUAGE");
    const auto expected_oem = platform::get_env("LARKSPAN_EXPECTED_OEM_CP");
    if (!expected_language || !expected_oem) GTEST_SKIP() << "run by CTest under a chosen LC_ALL";

    test::LoopbackServer server;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    server.serve("/CUSTOM.ORB", "# head\n" + record("A1aaaaa") + "\n", test::http_date(now));
    server.start();
    test::TempDir dir;
    const auto exe = test::install_larkspan(dir / "app");
    const auto r = test::run_program(exe, {"--download", "--custom-orb", (dir / "CUSTOM.ORB").string(), "--apply", "all"},
                                     {{"LARKSPAN_ORBIT_SERVICE", server.base_url()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(text::Json::parse(read_file(dir / "app" / "settings.json"))["language"], *expected_language);

    // 0x9B is "ø" in code page 850 (Western Europe) and "¢" in 437 (US).
    EXPECT_EQ(std::to_string(GetOEMCP()), *expected_oem);
    EXPECT_EQ(platform::decode_console_output("\x9B"), *expected_oem == "850" ? "\xC3\xB8" : "\xC2\xA2");
}

TEST(ConsoleOutput, DecodesTheOemCodePage) {
    // "ä" is 0x84 in the OEM code pages of German and English Windows (850,
    // 437); neither UTF-8 nor the ANSI page 1252 reads it so.
    EXPECT_EQ(platform::decode_console_output("N\x84" "chste Laufzeit:\r\n  \xE1"), "N\xC3\xA4" "chste Laufzeit:\r\n  \xC3\x9F");
}

const std::string TASK = "Larkspan - CUSTOM.ORB aktualisieren";

// The stand-in schtasks.exe sees the command line that CreateProcessW got.
class Schtasks : public ::testing::Test {
protected:
    void SetUp() override {
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        test::set_env("PATH", tool_.path_env(saved_path_));
    }
    void TearDown() override { test::set_env("PATH", saved_path_); }
    std::string command_lines() const { return read_file(dir_ / "command_lines"); }

    test::TempDir dir_;
    test::FakeSchtasks tool_{dir_.path()};
    std::string saved_path_;
};

TEST_F(Schtasks, TaskCommandWithBlanksArrivesAsOneQuotedArgument) {
    const std::string orbit = R"(D:\Tycho Tracker\orbits\CUSTOM.ORB)";
    create_task(orbit, "06:30", "DAILY", 1);
    const std::string program = platform::path_to_utf8(platform::executable_path());
    // The task command's own quotes are escaped with backslashes, the whole
    // of it quoted once more; the program path has no trailing backslash.
    EXPECT_EQ(command_lines(), "schtasks.exe /Create /TN \"" + TASK +
                                   "\" /SC DAILY /MO 1 /ST 06:30 /TR \"\\\"" + program +
                                   "\\\" --custom-orb \\\"D:\\Tycho Tracker\\orbits\\CUSTOM.ORB\\\" --download "
                                   "--apply all --json\" /F /RL LIMITED\n");
    ASSERT_EQ(tool_.calls().size(), 1u);
    EXPECT_EQ(tool_.calls()[0][11], task_command(orbit));
}

TEST_F(Schtasks, RunsWithoutAConsoleWindow) {
    EXPECT_TRUE(task_exists());
    EXPECT_EQ(read_file(dir_ / "console"), "console without window");
    // Without the flag the tool would not be started so.
    platform::run_process({"schtasks.exe", "/Query"});
    EXPECT_NE(read_file(dir_ / "console"), "console without window");
}

TEST_F(Schtasks, ChildInheritsOnlyItsOwnPipes) {
    // An inheritable handle of ours, as another thread's pipe or file would be.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const fs::path target = dir_ / "probe-target";
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    test::set_env("LARKSPAN_PROBE_HANDLE", std::to_string(reinterpret_cast<std::uintptr_t>(h)));
    platform::run_process({"schtasks.exe", "/Query"});
    test::set_env("LARKSPAN_PROBE_HANDLE", "");
    CloseHandle(h);
    EXPECT_EQ(read_file(target), "");
}

TEST_F(Schtasks, ListingInTheOemCodePageAndTheErrorRoads) {
    tool_.answer("\r\nOrdner: \\\r\nAufgabenname:   \\" + TASK + "\r\nN\x84" "chste Laufzeit: 17.12.2026 08:00:00\r\n\r\n");
    EXPECT_EQ(task_details(), "Ordner: \\\r\nAufgabenname:   \\" + TASK + "\r\nN\xC3\xA4" "chste Laufzeit: 17.12.2026 08:00:00");
    EXPECT_TRUE(task_exists());

    tool_.answer("", "FEHLER: Das System kann die angegebene Datei nicht finden.\r\n", 1);
    EXPECT_FALSE(task_exists());
    EXPECT_EQ(task_details(), "Kein Update-Auftrag vorhanden.");
    try {
        remove_task();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "FEHLER: Das System kann die angegebene Datei nicht finden.");
    }
    EXPECT_EQ(command_lines(), "schtasks.exe /Query /TN \"" + TASK + "\" /V /FO LIST\n" +
                                   "schtasks.exe /Query /TN \"" + TASK + "\"\n" +
                                   "schtasks.exe /Query /TN \"" + TASK + "\"\n" +
                                   "schtasks.exe /Query /TN \"" + TASK + "\" /V /FO LIST\n" +
                                   "schtasks.exe /Delete /TN \"" + TASK + "\" /F\n");
}

// The command line prints the listing as UTF-8 with the tool's line breaks.
TEST_F(Schtasks, TaskShowPrintsTheDecodedListing) {
    tool_.answer("Aufgabenname: \\" + TASK + "\r\nN\x84" "chste Laufzeit: 17.12.2026 08:00:00\r\n");
    test::TempDir app;
    const auto r = test::run_program(test::install_larkspan(app / "app"), {"--task-show"},
                                     {{"PATH", tool_.path_env(saved_path_)}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Aufgabenname: \\" + TASK + "\nN\xC3\xA4" "chste Laufzeit: 17.12.2026 08:00:00\n");
}

}  // namespace
}  // namespace larkspan
