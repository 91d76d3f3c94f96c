#include <ostream>

#include "app/branches.hpp"
#include "app/cli_selection.hpp"
#include "text/error.hpp"
#include "workflow/update_run.hpp"

namespace larkspan {

int batch_run(const Options& o, Settings& settings, const std::optional<std::string>& orbit_path,
              std::ostream& out) {
    UpdateRun run = UpdateRun::check(source_url(settings), orbit_path.value_or(""));
    const Comparison& cmp = run.comparison();

    text::Json summary = text::Json::object();
    summary["source_status"] = run.source_detail();
    summary["current_neocp_pccp"] = run.current().size();
    summary["custom_orb"] = run.local().size();
    summary["new"] = cmp.new_keys;
    summary["changed"] = cmp.changed;
    summary["stale"] = cmp.stale;
    const std::size_t local_size = run.local().size();

    // Both selections are resolved before anything is written, so a refused
    // designation in either leaves every file untouched.
    std::optional<std::vector<std::string>> to_apply;
    std::optional<std::vector<std::string>> to_remove;
    if (o.apply) {
        if (!orbit_path) throw Error("--custom-orb ist für --apply erforderlich.");
        to_apply = resolve_cli_selection(*o.apply, run.current().keys());
    }
    if (o.remove_stale) {
        if (!orbit_path) throw Error("--custom-orb ist für --remove-stale erforderlich.");
        to_remove = resolve_cli_selection(*o.remove_stale, cmp.stale);
    }

    // --remove-stale starts from what --apply made of the local file.
    if (to_apply) {
        const UpdateRun::Applied applied = run.apply(*to_apply, settings);
        if (applied.removed_stale) summary["automatically_removed"] = *applied.removed_stale;
        save_settings(settings);
        summary["applied"] = applied.applied;
    }
    if (to_remove) summary["removed"] = run.remove(*to_remove);

    if (o.json) {
        out << text::json_text(summary) << "\n";
    } else {
        out << "Aktuell: " << run.current().size() << " | CUSTOM.ORB: " << local_size
            << " | neu: " << cmp.new_keys.size() << " | aktualisierbar: " << cmp.changed.size()
            << " | veraltet: " << cmp.stale.size() << "\n";
    }
    return 0;
}

}  // namespace larkspan
