#pragma once
// What a long engine run reports while it works: which step it has reached
// and how far along it is. The engine names the step; whoever shows it
// chooses the words, in the user's language.
#include <functional>

namespace larkspan {

enum class Activity {
    load_orbit_file,       // the current orbit file is being downloaded
    accept_fresh_file,     // a recent Last-Modified vouches for it
    check_service_status,  // the status document has to decide
    check_orbit_format,    // the status document accepted it
    compare_local_file,    // the local orbit file is read and compared
    load_variant_orbits,
    compute_motion,
    write_report,
    prepare_result,
};

struct Progress {
    Activity activity;
    int percent;  // 0 to 100
};

// Called on the working thread.
using ProgressCallback = std::function<void(const Progress&)>;

inline void report_progress(const ProgressCallback& progress, Activity activity, int percent) {
    if (progress) progress({activity, percent});
}

}  // namespace larkspan
