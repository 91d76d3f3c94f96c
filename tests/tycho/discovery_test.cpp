#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "tycho/fakes.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::tycho {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

#ifndef _WIN32
// Every kind of candidate present as a real file. Tycho's settings file can
// only name drive-letter paths, which here are plain relative file names, so
// the test runs in the temp folder.
class FindCustomOrb : public testing::Test {
protected:
    FindCustomOrb() : saved_cwd(fs::current_path()) {
        fs::current_path(tmp.path());
        root = tmp.path().string();
        test::write_file(tmp / "pf" / "Tycho" / "Tycho.exe", "MZ");
        test::write_file(tmp / "la" / "Tycho" / "conf_orbital_elements.dat",
                         "\x01 C:\\gone\\CUSTOM.ORB\0 C:\\cfg\\MPCORB.CUSTOM\0"s);
        reg.key(platform::RegistryHive::current_user, "Software\\Tycho Tracker\\Last").text("p", root + "/reg/custom.orb");
        desk.start_tycho();
        desk.open_dialog();
        desk.field_text = "\"" + root + "/dialog/CUSTOM.ORB\"";
        sys.registry = &reg;
        sys.windows = &desk;
        sys.clock = &clock;
        sys.launch = [](const fs::path&, const fs::path&) { return false; };
        sys.env = test::env_of({{"PROGRAMDATA", root + "/pd"},
                                {"APPDATA", root + "/ad"},
                                {"LOCALAPPDATA", root + "/la"},
                                {"PROGRAMFILES", root + "/pf"},
                                {"PROGRAMFILES(X86)", root + "/pf86"},
                                {"USERPROFILE", root + "/home"}});
        configured = root + "/setting.orb";
    }
    ~FindCustomOrb() override { fs::current_path(saved_cwd); }

    std::optional<std::string> find(bool inspect) { return find_custom_orb(configured, inspect, sys); }

    fs::path saved_cwd;
    test::TempDir tmp;
    std::string root;
    test::FakeClock clock;
    test::ScriptedDesktop desk{clock};
    test::MemoryRegistry reg;
    TychoSystem sys;
    std::string configured;
};

TEST_F(FindCustomOrb, CandidateOrderEndToEnd) {
    const std::vector<std::string> order = {
        root + "/dialog/CUSTOM.ORB",
        "C:\\cfg\\MPCORB.CUSTOM",
        root + "/setting.orb",
        root + "/pd/Tycho Tracker/CUSTOM.ORB",
        root + "/pd/Tycho/CUSTOM.ORB",
        root + "/ad/Tycho Tracker/CUSTOM.ORB",
        root + "/ad/Tycho/CUSTOM.ORB",
        root + "/la/Tycho Tracker/CUSTOM.ORB",
        root + "/la/Tycho/CUSTOM.ORB",
        root + "/pf/Tycho Tracker/CUSTOM.ORB",
        root + "/pf/Tycho/CUSTOM.ORB",
        root + "/pf86/Tycho Tracker/CUSTOM.ORB",
        root + "/pf86/Tycho/CUSTOM.ORB",
        root + "/reg/custom.orb",
    };
    for (const auto& path : order) test::write_file(path, "orbits\n");
    for (const auto& path : order) {
        EXPECT_EQ(find(true), path);
        fs::remove(path);
    }
    EXPECT_EQ(find(true), std::nullopt);
}

TEST_F(FindCustomOrb, DialogOnlyOnRequest) {
    test::write_file(root + "/dialog/CUSTOM.ORB", "");
    test::write_file(root + "/setting.orb", "");
    EXPECT_EQ(find(false), root + "/setting.orb");
    EXPECT_EQ(desk.enumerations, 0);
    EXPECT_EQ(find(true), root + "/dialog/CUSTOM.ORB");
}

TEST_F(FindCustomOrb, TychoSettingsFileCountsOnlyWithTychoInstalled) {
    test::write_file("C:\\cfg\\MPCORB.CUSTOM", "");
    test::write_file(root + "/setting.orb", "");
    EXPECT_EQ(find(false), "C:\\cfg\\MPCORB.CUSTOM");
    fs::remove(tmp / "pf" / "Tycho" / "Tycho.exe");
    EXPECT_EQ(find(false), root + "/setting.orb");
}

TEST_F(FindCustomOrb, FoldersPassedOverAndFormNormalised) {
    fs::create_directories(root + "/setting.orb");
    test::write_file(root + "/pd/Tycho/CUSTOM.ORB", "");
    EXPECT_EQ(find(false), root + "/pd/Tycho/CUSTOM.ORB");

    configured = root + "//pd///Tycho/CUSTOM.ORB";
    test::write_file(root + "/pd/Tycho Tracker/CUSTOM.ORB", "");
    EXPECT_EQ(find(false), root + "/pd/Tycho/CUSTOM.ORB");
}

TEST_F(FindCustomOrb, AnEmptySettingIsNoCandidate) {
    test::write_file(root + "/pf86/Tycho/CUSTOM.ORB", "");
    configured.clear();
    EXPECT_EQ(find(false), root + "/pf86/Tycho/CUSTOM.ORB");
}
#endif

}  // namespace
}  // namespace larkspan::tycho
