#include "workflow/update_run.hpp"

#include "platform/clock.hpp"
#include "platform/system.hpp"
#include "platform/utc_time.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {

// Unreadable now counts as changed: a write would not be safe either.
bool unchanged_since(const platform::FileStamp& stamp, const std::string& path) {
    try {
        return platform::file_stamp(platform::path_from_utf8(path)) == stamp;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

UpdateRun UpdateRun::check(const std::string& source_url, const std::string& orbit_path,
                           const ProgressCallback& progress, const DownloadOptions& options, bool guard_file) {
    CurrentOrbits fetched = download_current(source_url, progress, options);
    report_progress(progress, Activity::compare_local_file, 82);
    return against_file(std::move(fetched.orbits), std::move(fetched.detail), orbit_path, guard_file);
}

UpdateRun UpdateRun::against_file(OrbitFile current, std::string source_detail, const std::string& orbit_path,
                                  bool guard_file) {
    UpdateRun run;
    run.orbit_path_ = orbit_path;
    run.guard_file_ = guard_file;
    std::optional<std::filesystem::path> path;
    if (!orbit_path.empty()) path = platform::path_from_utf8(orbit_path);
    if (path && guard_file) {
        // Taken before reading: a change in between then shows as a mismatch
        // later, never as a stamp that vouches for older content.
        run.stamp_ = platform::file_stamp(*path);
    }
    run.local_ = existing_or_empty(path, current.header);
    run.comparison_ = larkspan::comparison(run.local_, current);
    run.current_ = std::move(current);
    run.source_detail_ = std::move(source_detail);
    return run;
}

UpdateRun::UpdateRun(OrbitFile current, OrbitFile local, std::string source_detail, std::string orbit_path)
    : current_(std::move(current)),
      local_(std::move(local)),
      comparison_(larkspan::comparison(local_, current_)),
      source_detail_(std::move(source_detail)),
      orbit_path_(std::move(orbit_path)) {}

bool UpdateRun::still_describes(const std::string& path) const {
    return guard_file_ && path == orbit_path_ && unchanged_since(stamp_, path);
}

std::vector<std::string> UpdateRun::stale_removed_by_apply(const Settings& settings) const {
    if (retain_obsolete(settings)) return {};
    return comparison_.stale;
}

bool UpdateRun::applies_immediately(const Settings& settings) const {
    return immediate_update(settings) && (!comparison_.new_keys.empty() || !comparison_.changed.empty()) &&
           !custom_orb(settings, OnOtherType::empty).empty();
}

std::optional<FormatCheck> UpdateRun::format_check() const {
    if (local_.size() == 0) return std::nullopt;
    return compare_orbit_format(current_, local_);
}

UpdateRun::Applied UpdateRun::apply(const std::vector<std::string>& keys, Settings& settings) {
    EditResult merged = merge_orbits(local_, current_, keys);
    Applied counts{merged.count, std::nullopt};
    if (!retain_obsolete(settings)) {
        EditResult pruned = remove_records(merged.file, stale_removed_by_apply(settings));
        counts.removed_stale = pruned.count;
        merged.file = std::move(pruned.file);
    }
    write(std::move(merged.file));
    stamp_orbit_refresh(settings, iso_utc(platform::utc_now()));
    return counts;
}

std::size_t UpdateRun::remove(const std::vector<std::string>& keys) {
    EditResult removed = remove_records(local_, keys);
    write(std::move(removed.file));
    return removed.count;
}

void UpdateRun::write(OrbitFile file) {
    if (orbit_path_.empty()) throw Error("Keine Orbitdatei gewählt.");
    const auto path = platform::path_from_utf8(orbit_path_);
    atomic_write_orbit_file(path, file);
    // Later edits of this run start from what is on disk now.
    local_ = std::move(file);
    if (guard_file_) {
        try {
            stamp_ = platform::file_stamp(path);
        } catch (const std::exception&) {
            stamp_ = {};  // matches no readable file: the next edit checks first
        }
    }
}

}  // namespace larkspan
