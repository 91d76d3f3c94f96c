// The task options of the command line, end to end: the built program with a
// stand-in schtasks.exe first on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "tasks/fake_schtasks.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;

using Args = std::vector<std::string>;
const std::string NAME = "Larkspan - CUSTOM.ORB aktualisieren";

class TaskCli : public ::testing::Test {
protected:
    test::ProgramResult run(const Args& args, const std::string& path_env) {
        return test::run_program(exe_, args, {{"PATH", path_env}}, dir_.path());
    }
    test::ProgramResult run(const Args& args) { return run(args, tool_.path_env(std::getenv("PATH"))); }

    std::string task_command(const std::string& orbit) const {
        return "\"" + fs::canonical(exe_).string() + "\" --custom-orb \"" + orbit +
               "\" --download --apply all --json";
    }

    test::TempDir dir_;
    test::FakeSchtasks tool_{dir_ / "tool"};
    fs::path exe_ = test::install_larkspan(dir_ / "app");
};

TEST_F(TaskCli, ScheduleCreatesTheTask) {
    const std::string orbit = (dir_ / "Tycho Daten" / "CUSTOM.ORB").string();
    struct Case {
        Args options;
        Args schedule;  // what the tool gets between the task name and /TR
    };
    const std::vector<Case> cases{
        {{"--schedule", "08:00"}, {"/SC", "DAILY", "/MO", "1", "/ST", "08:00"}},
        {{"--schedule", "06:30", "--schedule-type", "HOURLY", "--schedule-modifier", "3"},
         {"/SC", "MINUTE", "/MO", "180"}},
        {{"--schedule=07:45", "--schedule-type=MINUTE", "--schedule-modifier=15"}, {"/SC", "MINUTE", "/MO", "15"}},
        // Creating wins over the other task options.
        {{"--unschedule", "--task-show", "--schedule", "09:00"}, {"/SC", "DAILY", "/MO", "1", "/ST", "09:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front());
        fs::remove(dir_ / "tool" / "calls");
        Args args{"--custom-orb", orbit};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Auftrag erstellt.\n");
        EXPECT_EQ(result.err, "");
        Args expected{"schtasks.exe", "/Create", "/TN", NAME};
        expected.insert(expected.end(), c.schedule.begin(), c.schedule.end());
        expected.insert(expected.end(), {"/TR", task_command(orbit), "/F", "/RL", "LIMITED"});
        EXPECT_EQ(tool_.calls(), std::vector<Args>{expected});
    }
}

TEST_F(TaskCli, ScheduleUsesTheStoredOrbitPath) {
    test::write_file(dir_ / "app" / "settings.json", R"({"custom_orb": "/daten/CUSTOM.ORB"})");
    const auto result = run({"--schedule", "08:00"});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(tool_.calls().size(), 1u);
    EXPECT_EQ(tool_.calls()[0].at(11), task_command("/daten/CUSTOM.ORB"));
}

TEST_F(TaskCli, FailuresEndWithStatusTwo) {
    // No orbit path known: refused before the tool runs.
    auto result = run({"--schedule", "08:00"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Fehler: Zuerst einen CUSTOM.ORB-Pfad wählen.\n");
    EXPECT_TRUE(tool_.calls().empty());

    tool_.answer("", "\r\nFEHLER: Ungültige Startzeit.\r\n", 1);
    result = run({"--custom-orb", "/daten/CUSTOM.ORB", "--schedule", "8 Uhr"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Fehler: FEHLER: Ungültige Startzeit.\n");

    tool_.answer("", "FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.\r\n", 1);
    result = run({"--unschedule"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Fehler: FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.\n");

    const test::TempDir no_tool;
    result = run({"--task-show"}, no_tool.path().string());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Fehler: schtasks.exe konnte nicht gestartet werden: " +
                              test::FakeSchtasks::missing_program_reason() + "\n");
}

TEST_F(TaskCli, UnscheduleRemovesTheTask) {
    tool_.answer("ERFOLGREICH: Die geplante Aufgabe wurde erfolgreich gelöscht.\r\n");
    const auto result = run({"--unschedule"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Auftrag entfernt.\n");
    EXPECT_EQ(tool_.calls(), (std::vector<Args>{{"schtasks.exe", "/Delete", "/TN", NAME, "/F"}}));
}

TEST_F(TaskCli, TaskShowPrintsTheListingUnchanged) {
    const std::string listing =
        "Ordner: \\\r\n"
        "Hostname:                             RECHNER\r\n"
        "Aufgabenname:                         \\Larkspan - CUSTOM.ORB aktualisieren\r\n"
        "Nächste Laufzeit:                     17.12.2026 08:00:00\r\n"
        "Status:                               Bereit\r\n"
        "Auszuführende Aufgabe:                \"C:\\Larkspan\\larkspan.exe\" --custom-orb \"C:\\Tycho\\CUSTOM.ORB\" "
        "--download --apply all --json\r\n"
        "Wiederholung: Jede(n):                Deaktiviert";
    tool_.answer("\r\n" + listing + "\r\n\r\n");
    auto result = run({"--task-show"});
    EXPECT_EQ(result.status, 0) << result.err;
#ifdef _WIN32
    // The tool's CR LF come out as they were; run_program gives them as LF.
    std::string expected = listing;
    for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;) expected.erase(at, 1);
    EXPECT_EQ(result.out, expected + "\n");
#else
    EXPECT_EQ(result.out, listing + "\n");
#endif
    EXPECT_EQ(tool_.calls(), (std::vector<Args>{{"schtasks.exe", "/Query", "/TN", NAME, "/V", "/FO", "LIST"}}));

    tool_.answer("", "FEHLER: Das System kann die angegebene Datei nicht finden.\r\n", 1);
    result = run({"--task-show"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Kein Update-Auftrag vorhanden.\n");
}

}  // namespace
}  // namespace larkspan
