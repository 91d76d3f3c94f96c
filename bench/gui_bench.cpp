// Two costs of the window, on this machine, headless:
//   1. process start to the window shown, in smoke mode (no check);
//   2. GUI-thread time to show a check result with RECORDS stored records:
//      filling the lists and the table and fitting the columns.
//
//   gui_bench [RECORDS=1000] [RUNS=7]
// Targets: under 0.5 s and under 100 ms. Reported as the median of RUNS.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_records.hpp"
#include "catalogue/orbit_file.hpp"
#include "gui/application.hpp"
#include "gui/check_cycle.hpp"
#include "support/orbit_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;

long long monotonic_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

larkspan::gui::ApplicationSetup idle_setup(const QTemporaryDir& folder) {
    larkspan::gui::ApplicationSetup setup;
    setup.settings_path = folder.filePath("settings.json").toStdString();
    setup.smoke_test = true;
    setup.tycho = larkspan::gui::TychoLookup{
        [](const larkspan::text::Json&) { return std::optional<std::string>(); },
        [] { return std::optional<std::string>(); }, [] { return std::vector<std::string>{}; }};
    return setup;
}

// Child: build the window, show it, report the time since the parent's start.
int startup_child(long long parent_start_us, int argc, char** argv) {
    QApplication toolkit(argc, argv);
    QTemporaryDir folder;
    larkspan::gui::Application window(idle_setup(folder));
    window.show();
    QApplication::processEvents();
    std::printf("%lld\n", monotonic_us() - parent_start_us);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == "--startup-child") return startup_child(std::atoll(argv[2]), 1, argv);
    const std::size_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;

    std::vector<double> startup;
    for (int i = 0; i < runs; ++i) {
        const std::string command = std::string(argv[0]) + " --startup-child " + std::to_string(monotonic_us());
        FILE* child = popen(command.c_str(), "r");
        long long us = 0;
        if (child == nullptr || std::fscanf(child, "%lld", &us) != 1) return 1;
        pclose(child);
        startup.push_back(static_cast<double>(us) / 1000.0);
    }
    std::printf("start to window shown (smoke mode): median %.1f ms of %d runs (target < 500 ms)\n",
                median(startup), runs);

    QApplication toolkit(argc, argv);
    std::vector<std::string> local_lines, current_lines;
    for (std::size_t i = 0; i < records; ++i) {
        local_lines.push_back(larkspan::bench::record(i, false));
        // A tenth changed, a tenth gone, a tenth new: all three tabs get lines.
        if (i % 10 == 1) continue;
        current_lines.push_back(larkspan::bench::record(i, i % 10 == 0));
    }
    for (std::size_t i = 0; i < records / 10; ++i) current_lines.push_back(larkspan::bench::record(records + i, false));
    const larkspan::OrbitFile local = larkspan::test::make_orbit_file({}, local_lines);
    const larkspan::OrbitFile current = larkspan::test::make_orbit_file({}, current_lines);

    const larkspan::UpdateRun run(current, local, "orbfeed-Datei ist 0 Minuten alt und damit aktuell");

    QTemporaryDir folder;
    larkspan::gui::Application window(idle_setup(folder));
    window.show();
    QApplication::processEvents();
    std::vector<double> show;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.check_cycle().show_result(run);
        QApplication::processEvents();  // the repaint belongs to showing it
        show.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("show a check result with %zu stored records (fill + fit): median %.1f ms of %d runs "
                "(target < 100 ms)\n",
                records, median(show), runs);
    return 0;
}
