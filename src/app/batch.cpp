#include <ostream>

#include "app/branches.hpp"
#include "catalogue/orbit_file.hpp"
#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "source/utc_time.hpp"
#include "text/error.hpp"

namespace larkspan {

int batch_run(const Options& o, Settings& settings, const std::optional<std::string>& orbit_path,
              std::ostream& out) {
    const CurrentOrbits current = download_current(setting_text(settings, "source_url"));
    std::optional<std::filesystem::path> path;
    if (orbit_path) path = platform::path_from_utf8(*orbit_path);
    const OrbitFile local = existing_or_empty(path, current.orbits.header);
    const Comparison cmp = comparison(local, current.orbits);

    text::Json summary = text::Json::object();
    summary["source_status"] = current.detail;
    summary["current_neocp_pccp"] = current.orbits.size();
    summary["custom_orb"] = local.size();
    summary["new"] = cmp.new_keys;
    summary["changed"] = cmp.changed;
    summary["stale"] = cmp.stale;

    // Both selections are resolved before anything is written, so a refused
    // designation in either leaves every file untouched.
    std::optional<std::vector<std::string>> to_apply;
    std::optional<std::vector<std::string>> to_remove;
    if (o.apply) {
        if (!path) throw Error("--custom-orb ist für --apply erforderlich.");
        to_apply = resolve_cli_selection(*o.apply, current.orbits.keys());
    }
    if (o.remove_stale) {
        if (!path) throw Error("--custom-orb ist für --remove-stale erforderlich.");
        to_remove = resolve_cli_selection(*o.remove_stale, cmp.stale);
    }

    // The catalogue --remove-stale starts from: the local file, or what --apply made of it.
    std::optional<OrbitFile> applied;
    if (to_apply) {
        auto merged = merge_orbits(local, current.orbits, *to_apply);
        if (!setting_flag(settings, "retain_obsolete", true)) {
            auto pruned = remove_records(merged.file, cmp.stale);
            merged.file = std::move(pruned.file);
            summary["automatically_removed"] = pruned.count;
        }
        atomic_write_orbit_file(*path, merged.file);
        settings["last_orbit_refresh_utc"] = iso_utc(platform::utc_now());
        save_settings(settings);
        summary["applied"] = merged.count;
        applied = std::move(merged.file);
    }
    if (to_remove) {
        const auto removed = remove_records(applied ? *applied : local, *to_remove);
        atomic_write_orbit_file(*path, removed.file);
        summary["removed"] = removed.count;
    }

    if (o.json) {
        out << text::json_text(summary) << "\n";
    } else {
        out << "Aktuell: " << current.orbits.size() << " | CUSTOM.ORB: " << local.size()
            << " | neu: " << cmp.new_keys.size() << " | aktualisierbar: " << cmp.changed.size()
            << " | veraltet: " << cmp.stale.size() << "\n";
    }
    return 0;
}

}  // namespace larkspan
