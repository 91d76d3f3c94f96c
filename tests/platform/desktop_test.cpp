// The stand-ins of the Tycho-facing platform interfaces on this system.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/launch.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/window_system.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
TEST(LaunchDetached, RunsTheProgramInItsWorkingFolderWithoutArguments) {
    test::TempDir tmp;
    const fs::path program = tmp / "bin" / "tycho.sh";
    test::write_file(program, "#!/bin/sh\necho \"$(pwd) $#\" > started.tmp && mv started.tmp started.txt\n");
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(tmp / "work");
    ASSERT_TRUE(launch_detached(program, tmp / "work"));
    // Not waited for: the marker appears on the program's own time.
    const fs::path marker = tmp / "work" / "started.txt";
    for (int i = 0; i < 500 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_EQ(test::read_file(marker), fs::canonical(tmp / "work").string() + " 0\n");
}

TEST(LaunchDetached, ReportsWhatCouldNotStart) {
    test::TempDir tmp;
    const fs::path program = tmp / "prog.sh";
    test::write_file(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_FALSE(launch_detached(tmp / "missing", tmp.path()));
    EXPECT_FALSE(launch_detached(program, tmp / "no-such-folder"));
    EXPECT_FALSE(launch_detached(tmp.path(), tmp.path()));  // a folder is no program
}

TEST(SystemWindows, NoneHere) {
    EXPECT_FALSE(system_windows().available());
    EXPECT_TRUE(system_windows().top_level_windows().empty());
}
#endif

TEST(MonotonicClock, SleepAdvancesTheClock) {
    auto& clock = system_monotonic_clock();
    const double before = clock.now();
    clock.sleep(0.02);
    clock.sleep(-1.0);
    EXPECT_GE(clock.now() - before, 0.02);
}

}  // namespace
}  // namespace larkspan::platform
