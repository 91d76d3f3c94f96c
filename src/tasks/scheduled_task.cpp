#include "tasks/scheduled_task.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/system.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace {

std::vector<std::string> tool_arguments(std::initializer_list<std::string_view> rest) {
    std::vector<std::string> args{std::string(TASK_TOOL)};
    for (const auto item : rest) args.emplace_back(item);
    return args;
}

// The tool as the system ships it, never a schtasks.exe from a folder on
// PATH. Tests put their stand-in first on PATH and say so with
// LARKSPAN_TASK_TOOL_FROM_PATH=1; whoever can set that can run anything.
std::string tool_program() {
    const char* from_path = std::getenv("LARKSPAN_TASK_TOOL_FROM_PATH");
    if (from_path != nullptr && std::string_view(from_path) == "1") return std::string(TASK_TOOL);
    return platform::system_program(TASK_TOOL);
}

platform::ProcessResult run_tool(std::vector<std::string> args) {
    args.front() = tool_program();
    return platform::run_process(args, hidden_process_options());
}

// The tool writes in the console's code page on both streams, so its refusal
// is decoded like the listing.
[[noreturn]] void refused(platform::ProcessResult result) {
    std::string message(text::strip(platform::decode_console_output(std::move(result.err))));
    if (message.empty()) message = text::strip(platform::decode_console_output(std::move(result.out)));
    if (message.empty())
        message = std::string(TASK_TOOL) + " endete mit dem Status " + std::to_string(result.exit_status) + ".";
    throw Error(message);
}

}  // namespace

platform::ProcessOptions hidden_process_options() {
    platform::ProcessOptions options;
    options.hide_console = true;  // no meaning where consoles are not windows
    // The tool answers in a second; a hung one must not hold the window or a run.
    options.time_limit_seconds = TASK_TOOL_TIME_LIMIT_SECONDS;
    return options;
}

std::string task_command(const std::string& program, const std::string& custom_orb) {
    return "\"" + program + "\" --custom-orb \"" + custom_orb + "\" --download --apply all --json";
}

std::string task_command(const std::string& custom_orb) {
    return task_command(platform::path_to_utf8(platform::executable_path()), custom_orb);
}

void check_task_path(const std::string& custom_orb) {
    // In the task's command line the path stands in quotes: a final "\"
    // would escape the closing quote and a quote would end it early, so the
    // run would see other arguments than these.
    const bool breaks_quotes = custom_orb.ends_with('\\') || custom_orb.find('"') != std::string::npos;
    const bool controls = std::any_of(custom_orb.begin(), custom_orb.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (breaks_quotes || controls) {
        throw Error("Dieser CUSTOM.ORB-Pfad kann nicht in einen Auftrag übernommen werden (er darf nicht mit \\ "
                    "enden und keine Anführungszeichen oder Steuerzeichen enthalten): " +
                    text::shown(custom_orb, 200));
    }
}

std::vector<std::string> create_task_arguments(const std::string& custom_orb, const std::string& at_time,
                                               const std::string& schedule, long long modifier) {
    const bool hourly = schedule == "HOURLY";
    const std::string mapped = hourly ? "MINUTE" : schedule;
    // Hours become minutes; a factor too large for that is refused, not wrapped.
    constexpr long long LIMIT = std::numeric_limits<long long>::max() / 60;
    if (hourly && (modifier > LIMIT || modifier < -LIMIT)) {
        throw Error("Der Intervallfaktor " + std::to_string(modifier) + " ist zu groß.");
    }
    const long long factor = hourly ? modifier * 60 : modifier;
    auto args = tool_arguments({"/Create", "/TN", TASK_NAME, "/SC"});
    args.insert(args.end(), {mapped, "/MO", std::to_string(factor)});
    if (mapped != "MINUTE") args.insert(args.end(), {"/ST", at_time});
    args.insert(args.end(), {"/TR", task_command(custom_orb), "/F", "/RL", "LIMITED"});
    return args;
}

void create_task(const std::string& custom_orb, const std::string& at_time, const std::string& schedule,
                 long long modifier) {
    if (custom_orb.empty()) throw Error(std::string(NO_ORBIT_PATH_MESSAGE));
    check_task_path(custom_orb);
    auto result = run_tool(create_task_arguments(custom_orb, at_time, schedule, modifier));
    if (result.exit_status != 0) refused(std::move(result));
}

void remove_task() {
    auto result = run_tool(tool_arguments({"/Delete", "/TN", TASK_NAME, "/F"}));
    if (result.exit_status != 0) refused(std::move(result));
}

bool task_exists() { return run_tool(tool_arguments({"/Query", "/TN", TASK_NAME})).exit_status == 0; }

std::string task_details() {
    auto result = run_tool(tool_arguments({"/Query", "/TN", TASK_NAME, "/V", "/FO", "LIST"}));
    if (result.exit_status != 0) return std::string(NO_TASK_TEXT);
    return std::string(text::strip(platform::decode_console_output(std::move(result.out))));
}

}  // namespace larkspan
