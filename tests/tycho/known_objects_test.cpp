#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "tycho/fakes.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::tycho {
namespace {

namespace fs = std::filesystem;
using Item = test::ScriptedDesktop::MenuItem;
using Keys = std::vector<std::pair<int, std::uint32_t>>;

constexpr std::uint32_t WM_COMMAND = 273;
constexpr std::uint32_t WM_CLOSE = 16;
const Keys KEYBOARD_ROUTE = {{18, 0}, {83, 0}, {83, 2}, {18, 2}, {40, 0}, {40, 2}, {13, 0}, {13, 2}};

TEST(WindowsWithTitle, ContainsWithFullCaseFoldingInEnumerationOrder) {
    test::FakeClock clock;
    test::ScriptedDesktop desk(clock);
    const auto a = desk.add_window("TYCHO V10.2 (hidden helper)");
    desk.add_window("");
    desk.add_window("Tycho-Viewer");
    const auto c = desk.add_window("Image - tycho v9");
    const auto s = desk.add_window("GROSSE STRASSE");
    EXPECT_EQ(windows_with_title("Tycho v", desk), (std::vector<platform::WindowHandle>{a, c}));
    EXPECT_EQ(windows_with_title("straße", desk), std::vector<platform::WindowHandle>{s});
    EXPECT_TRUE(windows_with_title("Known Object Database", desk).empty());
}

TEST(MenuCommandId, FirstCommandItemInPreOrder) {
    test::FakeClock clock;
    test::ScriptedDesktop desk(clock);
    struct Case {
        const char* name;
        std::vector<Item> menu;
        std::optional<std::uint32_t> id;
    };
    const Case cases[] = {
        {"nested command with markers",
         {{"&File", 0, {{"&Open", 101, {}}}}, {"&Settings", 0, {{"&General", 201, {}}, {"&Known Objects...", 32900, {}}}}},
         32900},
        // A submenu's own text matches, but only command items count.
        {"submenu named like it",
         {{"Known Objects", 0, {{"Reload", 301, {}}, {"KNOWN OBJECTS list", 302, {}}}}, {"Known Objects", 303, {}}},
         302},
        {"id 0 is returned as found", {{"Known &Objects", 0, {}}}, 0},
        {"no such item", {{"&File", 0, {{"&Exit", 102, {}}}}}, std::nullopt},
        {"no menu bar", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        desk.main_menu = c.menu;
        const auto window = desk.start_tycho();
        EXPECT_EQ(menu_command_id(window, "Known Objects", desk), c.id) << c.name;
    }
}

// Tycho installed under a temp Program Files; its behaviour scripted.
class ReadTychoPath : public testing::Test {
protected:
    ReadTychoPath() {
        exe = tmp / "pf" / "Tycho" / "Tycho.exe";
        test::write_file(exe, "MZ");
        desk.main_menu = {{"&Settings", 0, {{"&Known Objects...", 32870, {}}}}};
        desk.opens_on_command = 32870;
        sys.windows = &desk;
        sys.clock = &clock;
        sys.registry = &reg;
        sys.env = test::env_of({{"PROGRAMFILES", (tmp / "pf").string()}, {"LOCALAPPDATA", R"(C:\Users\obs\AppData\Local)"}});
        sys.launch = [this](const fs::path& program, const fs::path& folder) {
            launches.emplace_back(program, folder);
            if (starts) desk.start_tycho();
            return true;
        };
    }
    std::optional<std::string> read(bool start = true) { return read_tycho_custom_orb_path(start, 12.0, sys); }
    std::vector<std::uint32_t> posted(std::uint32_t message) const {
        std::vector<std::uint32_t> ids;
        for (const auto& p : desk.posts) {
            if (p.message == message) ids.push_back(static_cast<std::uint32_t>(p.wparam));
        }
        return ids;
    }

    test::TempDir tmp;
    fs::path exe;
    test::FakeClock clock;
    test::ScriptedDesktop desk{clock};
    test::MemoryRegistry reg;
    TychoSystem sys;
    bool starts = true;
    std::vector<std::pair<fs::path, fs::path>> launches;
};

TEST_F(ReadTychoPath, NotInstalledTouchesNothing) {
    fs::remove(exe);
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(desk.enumerations, 0);
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(desk.posts.empty());
}

TEST_F(ReadTychoPath, StartsTychoOpensReadsAndClosesTheDialog) {
    desk.main_delay = 3.0;
    desk.field_text = "  \"%LOCALAPPDATA%\\Tycho\\MPCORB.CUSTOM\"\t";
    EXPECT_EQ(read(), R"(C:\Users\obs\AppData\Local\Tycho\MPCORB.CUSTOM)");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, fs::canonical(exe));
    EXPECT_EQ(launches[0].second, fs::canonical(exe).parent_path());
    // The command from the menu goes to the main window, then the dialog gets WM_CLOSE.
    ASSERT_EQ(desk.posts.size(), 2u);
    EXPECT_EQ(desk.posts[0].message, WM_COMMAND);
    EXPECT_EQ(desk.posts[0].wparam, 32870u);
    EXPECT_EQ(desk.posts[0].lparam, 0);
    EXPECT_EQ(desk.posts[1].message, WM_CLOSE);
    EXPECT_EQ(desk.posts[1].wparam, 0u);
    EXPECT_FALSE(desk.dialog_open());
    EXPECT_TRUE(desk.keys.empty());
    EXPECT_GE(clock.elapsed(), 3.0);
    EXPECT_LT(clock.elapsed(), 3.0 + 0.2 + 0.4 + 1e-9);
}

TEST_F(ReadTychoPath, MainWindowNeverShows) {
    starts = false;
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_GE(clock.elapsed(), 12.0);
    EXPECT_LT(clock.elapsed(), 12.0 + 0.2 + 1e-9);
    for (double s : clock.sleeps) EXPECT_DOUBLE_EQ(s, 0.2);
    EXPECT_TRUE(desk.posts.empty());
}

TEST_F(ReadTychoPath, NoStartWhenNotWanted) {
    EXPECT_EQ(read(false), std::nullopt);
    EXPECT_TRUE(launches.empty());
}

TEST_F(ReadTychoPath, OpenDialogIsReadAndLeftOpen) {
    desk.start_tycho();
    desk.open_dialog();
    desk.field_text = R"(D:\Orbits\CUSTOM.ORB)";
    EXPECT_EQ(read(), R"(D:\Orbits\CUSTOM.ORB)");
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(desk.posts.empty());
    EXPECT_TRUE(desk.keys.empty());
    EXPECT_TRUE(desk.dialog_open());
}

TEST_F(ReadTychoPath, KeyboardRouteWhenTheCommandOpensNothing) {
    desk.start_tycho();
    desk.opens_on_command = 0;
    desk.opens_on_keys = true;
    desk.dialog_delay = 1.0;
    desk.field_text = "'%LOCALAPPDATA%'\\x\\CUSTOM.ORB";
    EXPECT_EQ(read(), "'%LOCALAPPDATA%'\\x\\CUSTOM.ORB");
    EXPECT_EQ(desk.keys, KEYBOARD_ROUTE);
    EXPECT_EQ(desk.raised.size(), 1u);
    EXPECT_EQ(posted(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(desk.dialog_open());
}

TEST_F(ReadTychoPath, DialogNeverOpens) {
    const auto main = desk.start_tycho();
    desk.opens_on_command = 0;
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(desk.keys, KEYBOARD_ROUTE);  // typed once
    EXPECT_EQ(desk.raised, std::vector<platform::WindowHandle>{main});
    EXPECT_EQ(posted(WM_CLOSE).size(), 0u);
    EXPECT_GE(clock.elapsed(), 12.0);
    EXPECT_LT(clock.elapsed(), 12.0 + 0.1 + 1e-9);
}

TEST_F(ReadTychoPath, FallbackCommandWhenTheMenuHasNoUsableId) {
    const std::vector<Item> menus[] = {{{"&File", 0, {{"E&xit", 100, {}}}}}, {{"&Known Objects", 0, {}}}, {}};
    for (const auto& menu : menus) {
        test::FakeClock c;
        test::ScriptedDesktop d(c);
        d.main_menu = menu;
        d.opens_on_command = TYCHO_KNOWN_OBJECTS_COMMAND;
        d.field_text = "X:\\CUSTOM.ORB";
        d.start_tycho();
        TychoSystem s = sys;
        s.windows = &d;
        s.clock = &c;
        EXPECT_EQ(read_tycho_custom_orb_path(true, 12.0, s), "X:\\CUSTOM.ORB");
        ASSERT_FALSE(d.posts.empty());
        EXPECT_EQ(d.posts[0].wparam, 32863u);
    }
}

TEST_F(ReadTychoPath, BlankOrMissingField) {
    desk.start_tycho();
    for (const char* blank : {"", "   ", " \"\" "}) {
        desk.field_text = blank;
        EXPECT_EQ(read(), std::nullopt) << '[' << blank << ']';
        EXPECT_FALSE(desk.dialog_open());  // opened here, so closed even so
    }
    desk.has_field = false;
    desk.posts.clear();
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(desk.dialog_open());
    EXPECT_EQ(posted(WM_CLOSE).size(), 0u);
}

TEST_F(ReadTychoPath, FirstOfSeveralMainWindowsGetsTheCommand) {
    desk.main_title = "tycho v10 (second instance)";
    const auto first = desk.start_tycho();
    desk.main_title = "Tycho v10";
    desk.start_tycho();
    desk.main_title = "tycho v10 (second instance)";
    desk.field_text = "X:\\a\\CUSTOM.ORB";
    EXPECT_EQ(read(), "X:\\a\\CUSTOM.ORB");
    EXPECT_EQ(desk.posts.at(0).window, first);
}

TEST_F(ReadTychoPath, NothingWithoutAWindowSystem) {
    sys.windows = &platform::system_windows();
    if (sys.windows->available()) GTEST_SKIP() << "a real desktop";
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(clock.elapsed(), 0.0);
}

}  // namespace
}  // namespace larkspan::tycho
