#pragma once
// The one Windows scheduled task that runs the unattended update, managed
// through the Task Scheduler's command-line tool, run from the system folder
// (on Windows; elsewhere, where only tests' stand-ins exist, through PATH).
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace larkspan {

inline constexpr std::string_view TASK_NAME = "Larkspan - CUSTOM.ORB aktualisieren";
inline constexpr std::string_view TASK_TOOL = "schtasks.exe";
// What task_details answers when the tool knows no such task.
inline constexpr std::string_view NO_TASK_TEXT = "Kein Update-Auftrag vorhanden.";
inline constexpr std::string_view NO_ORBIT_PATH_MESSAGE = "Zuerst einen CUSTOM.ORB-Pfad wählen.";

// How long a run of the tool may take before it is ended.
inline constexpr int TASK_TOOL_TIME_LIMIT_SECONDS = 60;

// Start options for every run of the tool: no console window on Windows,
// the time limit above.
platform::ProcessOptions hidden_process_options();

// The command line the task runs:
// "{program}" --custom-orb "{custom_orb}" --download --apply all --json,
// with {program} the running executable. Neither path is altered.
std::string task_command(const std::string& custom_orb);
std::string task_command(const std::string& program, const std::string& custom_orb);

// The tool's argument vector (tool name first) for creating or replacing the
// task. "HOURLY" is our own code: the tool gets a minute schedule with a
// 60-fold factor and no start time; other codes pass through unchanged.
std::vector<std::string> create_task_arguments(const std::string& custom_orb, const std::string& at_time,
                                               const std::string& schedule, long long modifier);

// Throws Error for a path the task's command line cannot carry intact: one
// ending in "\", or holding a quote or a control character.
void check_task_path(const std::string& custom_orb);

// Creates the task or replaces an existing one. Throws Error for an empty
// path or one check_task_path refuses (nothing is run) and with the tool's
// own message when it refuses.
void create_task(const std::string& custom_orb, const std::string& at_time, const std::string& schedule = "DAILY",
                 long long modifier = 1);
// Throws Error with the tool's message, also when there is no task.
void remove_task();
bool task_exists();
// The tool's full listing of the task, trimmed; NO_TASK_TEXT when the tool
// reports failure.
std::string task_details();

}  // namespace larkspan
