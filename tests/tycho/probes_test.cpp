#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "tycho/fakes.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::tycho {
namespace {

namespace fs = std::filesystem;
using platform::RegistryHive;
using test::MemoryRegistry;
using namespace std::string_literals;

TEST(RegistryCustomOrbPaths, WalksTychoKeysDepthFirstLastSubkeyFirst) {
    MemoryRegistry reg;
    auto& root = reg.key(RegistryHive::current_user, R"(Software\Tycho Tracker)");
    root.text("Orbit", R"(D:\Orbits\custom.orb)")
        .text("Other", R"(D:\Orbits\MPCORB.CUSTOM)")
        .text("Expand", R"(%USERPROFILE%\CUSTOM.ORB)", platform::REG_TYPE_EXPAND_SZ)
        .text("Multi", "E:\\m\\custom.orb\0\0"s, platform::REG_TYPE_MULTI_SZ)
        .text("Binary", R"(G:\b\custom.orb)", platform::REG_TYPE_BINARY)
        .text("Padded", R"( F:\x\custom.orb )");
    root.sub("A").text("p", R"(A:\a\custom.orb)").sub("A1").text("p", R"(A:\a1\Custom.Orb)");
    root.sub("B").text("p", R"(B:\b\CUSTOM.ORB)");
    auto& locked = root.sub("Locked");
    locked.text("p", R"(L:\custom.orb)");
    locked.denied = true;
    auto& broken = root.sub("C");
    broken.text("1", R"(C:\c1\custom.orb)").text("2", R"(C:\c2\custom.orb)");
    broken.values_fail_at = 1;  // reading stops at the failing index; subkeys still walked
    broken.sub("C1").text("p", R"(C:\c11\custom.orb)");
    // Root 2 is missing; root 3 is read; nothing outside the roots is.
    reg.key(RegistryHive::local_machine, R"(SOFTWARE\Tycho Tracker)").text("", R"(H:\m\custom.orb)");
    reg.key(RegistryHive::current_user, R"(Software\Other)").text("p", R"(X:\x\custom.orb)");

    TychoSystem sys;
    sys.registry = &reg;
    const PathList expected = {
        R"(D:\Orbits\custom.orb)", R"(%USERPROFILE%\CUSTOM.ORB)", R"(C:\c1\custom.orb)", R"(C:\c11\custom.orb)",
        R"(B:\b\CUSTOM.ORB)",      R"(A:\a\custom.orb)",          R"(A:\a1\Custom.Orb)", R"(H:\m\custom.orb)",
    };
    EXPECT_EQ(registry_custom_orb_paths(sys), expected);
    EXPECT_EQ(reg.open_handles(), 0u);
    EXPECT_EQ(reg.bad_closes, 0);
}

TEST(RegistryCustomOrbPaths, MissingFirstRootDoesNotStopTheOthers) {
    MemoryRegistry reg;
    reg.key(RegistryHive::local_machine, R"(SOFTWARE\Tycho Tracker)").text("p", R"(H:\custom.orb\z.custom.orb)");
    reg.key(RegistryHive::current_user, R"(Software\TychoTracker\Paths)").text("p", R"(K:\k\custom.orb)");
    TychoSystem sys;
    sys.registry = &reg;
    EXPECT_EQ(registry_custom_orb_paths(sys), (PathList{R"(K:\k\custom.orb)", R"(H:\custom.orb\z.custom.orb)"}));
}

#ifndef _WIN32
TEST(RegistryCustomOrbPaths, NoRegistryOnThisSystem) {
    EXPECT_FALSE(platform::system_registry().open(RegistryHive::current_user, "Software"));
    EXPECT_TRUE(registry_custom_orb_paths().empty());
}
#endif

TEST(TychoConfigCustomOrbPaths, ReadsTheSettingsFileBelowLocalAppData) {
    test::TempDir tmp;
    const fs::path local = tmp / "local";
    test::write_file(local / "Tycho" / "conf_orbital_elements.dat",
                     "\x02\x00\x00\x00"s + R"(C:\Users\obs\AppData\Local\Tycho\MPCORB.CUSTOM)" + "\0\x07"s +
                         R"(d:\orbits\custom.orb)" + "\r\n"s);
    fs::create_directories(tmp / "folder" / "Tycho" / "conf_orbital_elements.dat");
    fs::create_directories(tmp / "empty");
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        PathList expected;
    };
    const Case cases[] = {
        {"file", {{"LOCALAPPDATA", local.string()}},
         {R"(C:\Users\obs\AppData\Local\Tycho\MPCORB.CUSTOM)", R"(d:\orbits\custom.orb)"}},
        {"unset", {}, {}},
        {"empty variable", {{"LOCALAPPDATA", ""}}, {}},
        {"no file", {{"LOCALAPPDATA", (tmp / "empty").string()}}, {}},
        {"folder named like the file", {{"LOCALAPPDATA", (tmp / "folder").string()}}, {}},
    };
    for (const auto& c : cases) {
        TychoSystem sys;
        sys.env = test::env_of(c.env);
        EXPECT_EQ(tycho_config_custom_orb_paths(sys), c.expected) << c.name;
    }
}

class FindTychoExecutable : public testing::Test {
protected:
    fs::path make_exe(const fs::path& folder) {
        const fs::path exe = folder / "Tycho" / "Tycho.exe";
        test::write_file(exe, "MZ");
        return exe;
    }
    std::optional<std::string> find(std::map<std::string, std::string> env) {
        TychoSystem sys;
        sys.registry = &reg;
        sys.env = test::env_of(std::move(env));
        return find_tycho_executable(sys);
    }
    static std::string canonical(const fs::path& p) { return fs::canonical(p).string(); }
    void app_path(RegistryHive hive, const std::string& key, const std::string& value) {
        reg.key(hive, key + R"(\Microsoft\Windows\CurrentVersion\App Paths\Tycho.exe)").text("", value);
    }

    test::TempDir tmp;
    MemoryRegistry reg;
};

TEST_F(FindTychoExecutable, ProgramFilesFoldersFirstResolvedToTheRealFile) {
#ifndef _WIN32  // Wine cannot make symbolic links
    const fs::path exe = make_exe(tmp / "pf");
    fs::create_directory_symlink(tmp / "pf", tmp / "linked");
    EXPECT_EQ(find({{"PROGRAMFILES", (tmp / "linked").string()}}), canonical(exe));
#endif

    // A folder named Tycho.exe does not count; candidate 2 then wins.
    fs::create_directories(tmp / "pf64" / "Tycho" / "Tycho.exe");
    const fs::path x86 = make_exe(tmp / "pf86");
    app_path(RegistryHive::current_user, "Software", make_exe(tmp / "apppath").string());
    EXPECT_EQ(find({{"PROGRAMFILES", (tmp / "pf64").string()}, {"PROGRAMFILES(X86)", (tmp / "pf86").string()}}),
              canonical(x86));
    EXPECT_EQ(find({{"PROGRAMFILES", ""}, {"PROGRAMFILES(X86)", (tmp / "pf86").string()}}), canonical(x86));
}

TEST_F(FindTychoExecutable, AppPathsDefaultValuesInRowOrderTakenVerbatim) {
    const fs::path first = make_exe(tmp / "one");
    const fs::path second = make_exe(tmp / "two");
    // Quoted and empty values name no file.
    app_path(RegistryHive::current_user, "Software", "\"" + first.string() + "\"");
    app_path(RegistryHive::current_user, R"(SOFTWARE\WOW6432Node)", "");
    app_path(RegistryHive::local_machine, "Software", second.string());
    app_path(RegistryHive::local_machine, R"(SOFTWARE\WOW6432Node)", first.string());
    EXPECT_EQ(find({}), canonical(second));
    EXPECT_EQ(reg.open_handles(), 0u);

    fs::remove(second);
    EXPECT_EQ(find({}), canonical(first));
}

TEST_F(FindTychoExecutable, NothingInstalled) {
    EXPECT_EQ(find({{"PROGRAMFILES", (tmp / "pf").string()}}), std::nullopt);
    app_path(RegistryHive::local_machine, "Software", (tmp / "gone" / "Tycho.exe").string());
    EXPECT_EQ(find({}), std::nullopt);
}

}  // namespace
}  // namespace larkspan::tycho
