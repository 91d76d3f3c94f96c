#pragma once
// The update road that the command line and the window share: a check
// downloads the current orbits through the freshness gate, reads the local
// orbit file and compares; apply and remove then edit that file from the
// check's catalogues and replace it atomically.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/orbit_file.hpp"
#include "platform/files.hpp"
#include "source/orbfeed.hpp"
#include "workflow/settings.hpp"

namespace larkspan {

class UpdateRun {
public:
    // `orbit_path` is the local orbit file as UTF-8 text; "" when none is
    // known, which compares against an empty catalogue. `guard_file` takes a
    // stamp of the file for still_describes (one more read of it): for runs
    // whose edits wait for a person while others may change the file.
    static UpdateRun check(const std::string& source_url, const std::string& orbit_path,
                           const ProgressCallback& progress = {}, const DownloadOptions& options = {},
                           bool guard_file = false);

    // A run from a current catalogue at hand (one the night watch accepted),
    // compared with the file at `orbit_path` as it reads now.
    static UpdateRun against_file(OrbitFile current, std::string source_detail, const std::string& orbit_path,
                                  bool guard_file);

    // A run from catalogues at hand: `local` as read from `orbit_path`.
    UpdateRun(OrbitFile current, OrbitFile local, std::string source_detail, std::string orbit_path = {});

    const OrbitFile& current() const { return current_; }
    const OrbitFile& local() const { return local_; }
    const Comparison& comparison() const { return comparison_; }
    const std::string& source_detail() const { return source_detail_; }
    const std::string& orbit_path() const { return orbit_path_; }

    // True when `path` names the file this run read and the file is unchanged
    // since; only then may an edit replace it without losing what the check
    // never saw.
    bool still_describes(const std::string& path) const;

    // The stale records an apply removes besides merging: every one when the
    // setting "retain_obsolete" is off, else none.
    std::vector<std::string> stale_removed_by_apply(const Settings& settings) const;
    // Whether the check's new and changed orbits go in at once, without a
    // question: the setting "immediate_update" is on, an orbit file is set
    // and there is something to apply.
    bool applies_immediately(const Settings& settings) const;
    // How the local file's records compare with the current ones' format;
    // nothing while the local file is empty.
    std::optional<FormatCheck> format_check() const;

    struct Applied {
        std::size_t applied = 0;
        std::optional<std::size_t> removed_stale;  // set when retention is off
    };
    // Merges `keys` from the current catalogue into the local one; with the
    // setting "retain_obsolete" off every stale record goes too. Writes the
    // orbit file and stamps "last_orbit_refresh_utc" in `settings` (saving
    // them is the caller's, who knows where they live).
    Applied apply(const std::vector<std::string>& keys, Settings& settings);
    // Removes `keys` from the local catalogue and writes the orbit file.
    std::size_t remove(const std::vector<std::string>& keys);

private:
    UpdateRun() = default;
    void write(OrbitFile file);

    OrbitFile current_;
    OrbitFile local_;
    Comparison comparison_;
    std::string source_detail_;
    std::string orbit_path_;
    bool guard_file_ = false;
    platform::FileStamp stamp_;  // the orbit file just before it was read
};

}  // namespace larkspan
