// Batch-update cost on a large catalogue: read the local file and the current
// set, compare, merge everything, serialize and write atomically — timed
// beside a plain `cp` of the same file, which is the floor.
//
//   catalogue_bench [RECORDS=1000000] [DIR=/tmp/larkspan-bench]
//
// The local file and a current set of the same size (1 % of records changed)
// are generated once into DIR. Peak memory is the process's maximum resident
// size, read after the run; generation streams and stays small.
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_records.hpp"
#include "catalogue/orbit_file.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void generate(const fs::path& path, std::size_t n, bool current) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << "Object Hmag Slope Short M Perihelion Node Inclination Eccentricity DailyMotion HalfAxis Source Obs. Opp "
         "Interval Res.\n";
    for (std::size_t i = 0; i < n; ++i) f << larkspan::bench::record(i, current && i % 100 == 0) << '\n';
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// CPU time of this process: on a busy machine it says more than the wall clock.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const fs::path dir = argc > 2 ? argv[2] : "/tmp/larkspan-bench";
    fs::create_directories(dir);
    const fs::path local_path = dir / ("local-" + std::to_string(n) + ".orb");
    const fs::path current_path = dir / ("current-" + std::to_string(n) + ".orb");
    if (!fs::exists(local_path)) generate(local_path, n, false);
    if (!fs::exists(current_path)) generate(current_path, n, true);
    const double mb = static_cast<double>(fs::file_size(local_path)) / 1e6;

    // Floor: the same bytes copied by cp.
    auto t = Clock::now();
    const std::string cp = "cp '" + local_path.string() + "' '" + (dir / "cp-copy.orb").string() + "'";
    if (std::system(cp.c_str()) != 0) return 1;
    const double cp_s = seconds_since(t);

    const fs::path out_path = dir / "CUSTOM.ORB";
    fs::copy_file(local_path, out_path, fs::copy_options::overwrite_existing);
    t = Clock::now();
    const larkspan::OrbitFile local = larkspan::read_orbit_file(out_path);
    const double read_s = seconds_since(t);
    auto t2 = Clock::now();
    // The download body arrives in memory; parsing it is part of the run.
    const larkspan::OrbitFile current =
        larkspan::parse_orbit_text(larkspan::platform::read_file_bytes(current_path));
    const double current_s = seconds_since(t2);
    t2 = Clock::now();
    const auto cmp = larkspan::comparison(local, current);
    const double compare_s = seconds_since(t2);
    const auto keys = current.keys();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    t2 = Clock::now();
    const double merge_cpu0 = cpu_seconds();
    const auto merged = larkspan::merge_orbits(local, current, keys);
    const double merge_s = seconds_since(t2);
    const double merge_cpu = cpu_seconds() - merge_cpu0;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("merge: %ld minor faults, user %.3f s, sys %.3f s\n", after.ru_minflt - before.ru_minflt,
                (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6,
                (after.ru_stime.tv_sec - before.ru_stime.tv_sec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6);
    t2 = Clock::now();
    larkspan::atomic_write_orbit_file(out_path, merged.file);
    const double write_s = seconds_since(t2);
    const double total_s = seconds_since(t);

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    std::printf("records %zu, file %.1f MB, changed %zu, applied %zu\n", n, mb, cmp.changed.size(), merged.count);
    std::printf("read local %.3f s | parse current %.3f s | compare %.3f s | merge %.3f s (CPU %.3f s) | write %.3f s\n",
                read_s, current_s, compare_s, merge_s, merge_cpu, write_s);
    std::printf("total %.3f s vs cp %.3f s (%.2fx) | peak RSS %.0f MB (%.2fx file)\n", total_s, cp_s, total_s / cp_s,
                peak_mb, peak_mb / mb);
    fs::remove(dir / "cp-copy.orb");
    return 0;
}
