#pragma once
// The branches of the command line that hand over to other subsystems, each
// in its own file.
#include <iosfwd>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "workflow/envelope_run.hpp"
#include "workflow/settings.hpp"

namespace larkspan {

// What the envelope options of the command line override for a run.
EnvelopeOverrides envelope_overrides(const Options& options);

// Notes for the user (not errors) go to `err`.
int envelope_branch(const Options& options, std::ostream& out, std::ostream& err);
// `orbit_path` is the orbit file path as text ("" when none is known).
int schedule_branch(const Options& options, const std::string& orbit_path, std::ostream& out);
int task_show_branch(std::ostream& out);
int unschedule_branch(std::ostream& out);
int window_branch();
// The night watch: rounds until --watch-for ends or a stop is asked for.
int watch_branch(const Options& options, Settings& settings, const std::optional<std::string>& orbit_path,
                 std::ostream& out);
int batch_run(const Options& options, Settings& settings, const std::optional<std::string>& orbit_path,
              std::ostream& out);

}  // namespace larkspan
