#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/system.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "tasks/fake_schtasks.hpp"
#include "tasks/scheduled_task.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {

using Args = std::vector<std::string>;
const std::string NAME(TASK_NAME);

std::string own_program() { return platform::path_to_utf8(platform::executable_path()); }

TEST(TaskCommand, QuotesBothPathsAndNamesTheUnattendedRun) {
    EXPECT_EQ(task_command(R"(C:\Program Files\Larkspan\larkspan.exe)", R"(D:\Tycho Tracker\CUSTOM.ORB)"),
              R"("C:\Program Files\Larkspan\larkspan.exe" --custom-orb "D:\Tycho Tracker\CUSTOM.ORB")"
              " --download --apply all --json");
    EXPECT_EQ(task_command("/o/CUSTOM.ORB"), "\"" + own_program() + "\" --custom-orb \"/o/CUSTOM.ORB\" --download --apply all --json");
}

TEST(CreateTaskArguments, MapsEachScheduleCode) {
    const std::string tr = task_command("/o/CUSTOM.ORB");
    struct Case {
        std::string schedule;
        long long modifier;
        std::string at_time;
        Args middle;  // between the task name and /TR
    };
    const std::vector<Case> cases{
        {"DAILY", 1, "08:00", {"/SC", "DAILY", "/MO", "1", "/ST", "08:00"}},
        {"DAILY", 2, "21:15", {"/SC", "DAILY", "/MO", "2", "/ST", "21:15"}},
        // Our own code: the tool gets minutes, and the start time is dropped.
        {"HOURLY", 3, "06:30", {"/SC", "MINUTE", "/MO", "180"}},
        {"MINUTE", 15, "06:30", {"/SC", "MINUTE", "/MO", "15"}},
        // Codes we do not know pass through, with the start time.
        {"WEEKLY", 1, "08:00", {"/SC", "WEEKLY", "/MO", "1", "/ST", "08:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schedule + " " + std::to_string(c.modifier));
        Args expected{"schtasks.exe", "/Create", "/TN", NAME};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.insert(expected.end(), {"/TR", tr, "/F", "/RL", "LIMITED"});
        EXPECT_EQ(create_task_arguments("/o/CUSTOM.ORB", c.at_time, c.schedule, c.modifier), expected);
    }
    // Hours that do not fit as minutes are refused rather than wrapped around.
    EXPECT_THROW(create_task_arguments("/o/CUSTOM.ORB", "08:00", "HOURLY", 9223372036854775807LL), Error);
}

// Runs the engine against the stand-in tool placed first on PATH.
class ScheduledTask : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        test::set_env("PATH", tool_.path_env(saved_path_));
    }
    void TearDown() override { test::set_env("PATH", saved_path_); }

    test::TempDir dir_;
    test::FakeSchtasks tool_{dir_.path()};
    std::string saved_path_;
};

TEST_F(ScheduledTask, CreatePassesTheTaskCommandAsOneArgument) {
    const std::string orbit = "/data/Tycho Tracker/my orbits/CUSTOM.ORB";
    create_task(orbit, "06:30", "HOURLY", 2);
    ASSERT_EQ(tool_.calls().size(), 1u);
    EXPECT_EQ(tool_.calls()[0], (Args{"schtasks.exe", "/Create", "/TN", NAME, "/SC", "MINUTE", "/MO", "120", "/TR",
                                      task_command(orbit), "/F", "/RL", "LIMITED"}));
}

TEST_F(ScheduledTask, CreateWithoutOrbitPathRunsNothing) {
    try {
        create_task("", "08:00");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Zuerst einen CUSTOM.ORB-Pfad wählen.");
    }
    EXPECT_TRUE(tool_.calls().empty());
}

TEST_F(ScheduledTask, PathsThatBreakTheQuotedCommandRunNothing) {
    // "D:\Tycho\" would make the run see D:\Tycho" --download ... as one argument.
    for (const std::string path : {"D:\\Tycho\\", "D:\\a\" --source-url \"http://x\\CUSTOM.ORB", "D:\\a\nb.orb"}) {
        try {
            create_task(path, "08:00");
            FAIL() << path;
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Dieser CUSTOM.ORB-Pfad kann nicht in einen Auftrag "
                                                          "übernommen werden"))
                << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    EXPECT_TRUE(tool_.calls().empty());
}

TEST_F(ScheduledTask, RefusalsCarryTheToolsTrimmedText) {
    struct Case {
        std::string out, err;
        int status;
        std::string message;
    };
    const std::vector<Case> cases{
        {"ignored\r\n", "\r\n  FEHLER: Ungültiger Wert für Option /MO.\r\n", 1,
         "FEHLER: Ungültiger Wert für Option /MO."},
        {"\r\n FEHLER: Das System kann die angegebene Datei nicht finden. \r\n", " \r\n", 1,
         "FEHLER: Das System kann die angegebene Datei nicht finden."},
#ifndef _WIN32  // every byte is a character of the OEM code pages
        {"", "kaputt \xff\r\n", 2, "kaputt \xef\xbf\xbd"},
#endif
        // A refusal without any text still says what happened.
        {"", "", 3, "schtasks.exe endete mit dem Status 3."},
    };
    const std::vector<std::pair<std::string, std::function<void()>>> operations{
        {"create", [] { create_task("/o/CUSTOM.ORB", "25:00"); }},
        {"remove", [] { remove_task(); }},
    };
    for (const auto& [name, operation] : operations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(name + ": " + c.message);
            tool_.answer(c.out, c.err, c.status);
            try {
                operation();
                ADD_FAILURE() << "expected an error";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
}

TEST_F(ScheduledTask, RemoveAndExistsAddressTheTaskByName) {
    tool_.answer("ERFOLGREICH: Die geplante Aufgabe wurde erfolgreich gelöscht.\r\n");
    remove_task();
    EXPECT_TRUE(task_exists());
    tool_.answer("", "FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.\r\n", 1);
    EXPECT_FALSE(task_exists());
    EXPECT_EQ(tool_.calls(), (std::vector<Args>{{"schtasks.exe", "/Delete", "/TN", NAME, "/F"},
                                                {"schtasks.exe", "/Query", "/TN", NAME},
                                                {"schtasks.exe", "/Query", "/TN", NAME}}));
}

TEST_F(ScheduledTask, DetailsAreTheTrimmedListingOrTheFallback) {
#ifdef _WIN32
    GTEST_SKIP() << "undecodable bytes do not exist in the OEM code pages; tests/windows has the listing";
#endif
    tool_.answer("\r\n\r\nOrdner: \\\r\nN\xc3\xa4" "chste Laufzeit:   17.12.2026 08:00:00\r\nAutor:  RECHNER\\J\xfcrgen\r\n\r\n");
    EXPECT_EQ(task_details(),
              "Ordner: \\\r\nN\xc3\xa4" "chste Laufzeit:   17.12.2026 08:00:00\r\nAutor:  RECHNER\\J\xef\xbf\xbdrgen");
    EXPECT_EQ(tool_.calls().back(), (Args{"schtasks.exe", "/Query", "/TN", NAME, "/V", "/FO", "LIST"}));

    tool_.answer("irrelevant", "FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.", 1);
    EXPECT_EQ(task_details(), "Kein Update-Auftrag vorhanden.");
}

TEST_F(ScheduledTask, MissingToolIsAnErrorForEveryOperation) {
    const test::TempDir empty;
    test::set_env("PATH", empty.path().string());
    const std::vector<std::pair<std::string, std::function<void()>>> operations{
        {"create", [] { create_task("/o/CUSTOM.ORB", "08:00"); }},
        {"remove", [] { remove_task(); }},
        {"exists", [] { task_exists(); }},
        {"details", [] { task_details(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            ADD_FAILURE() << "expected an error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "schtasks.exe konnte nicht gestartet werden: " + test::FakeSchtasks::missing_program_reason());
        }
    }
}

}  // namespace
}  // namespace larkspan
