#include <gtest/gtest.h>

#include "tycho/fakes.hpp"
#include "tycho/path_text.hpp"

namespace larkspan::tycho {
namespace {

TEST(WindowsPathForm, SlashesBecomeBackslashesAndRunsCollapse) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(C:/Users/obs/CUSTOM.ORB)", R"(C:\Users\obs\CUSTOM.ORB)"},
        {R"(C:\\Tycho\\\CUSTOM.ORB)", R"(C:\Tycho\CUSTOM.ORB)"},
        {R"(C:\Tycho/\/CUSTOM.ORB)", R"(C:\Tycho\CUSTOM.ORB)"},
        {R"(C:\Program Files\\Tycho\)", R"(C:\Program Files\Tycho\)"},
        // A network path keeps its leading pair; only later runs collapse.
        {R"(\\server\share\\orbits\CUSTOM.ORB)", R"(\\server\share\orbits\CUSTOM.ORB)"},
        {R"(//server/share/CUSTOM.ORB)", R"(\\server\share\CUSTOM.ORB)"},
        {R"(\\\server\share)", R"(\\server\share)"},
        {R"(\CUSTOM.ORB)", R"(\CUSTOM.ORB)"},
        {R"(relative\CUSTOM.ORB)", R"(relative\CUSTOM.ORB)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(windows_path_form(c.in), c.out) << c.in;
}

#ifndef _WIN32
TEST(NativePathForm, CollapsesOnlyTheNativeSeparator) {
    EXPECT_EQ(native_path_form("/tmp//x///CUSTOM.ORB"), "/tmp/x/CUSTOM.ORB");
    EXPECT_EQ(native_path_form(R"(C:\\a\CUSTOM.ORB)"), R"(C:\\a\CUSTOM.ORB)");
    EXPECT_EQ(join_path("/opt//pf", {"Tycho", "Tycho.exe"}), "/opt//pf/Tycho/Tycho.exe");
}
#endif

TEST(ExpandEnvReferences, WindowsAndShellForms) {
    const auto env = test::env_of({{"LOCALAPPDATA", R"(C:\Users\obs\AppData\Local)"},
                                   {"HOME", "/home/obs"},
                                   {"MY-DIR", "D:\\x"},
                                   {"EMPTY", ""}});
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(%LOCALAPPDATA%\Tycho\MPCORB.CUSTOM)", R"(C:\Users\obs\AppData\Local\Tycho\MPCORB.CUSTOM)"},
        {"$HOME/CUSTOM.ORB", "/home/obs/CUSTOM.ORB"},
        {"${HOME}x", "/home/obsx"},
        {"$MY-DIR\\a", "D:\\x\\a"},   // "-" belongs to the name
        {"$HOME.ORB", "/home/obs.ORB"},  // "." ends it
        {"[%EMPTY%]", "[]"},
        {"100%% and $$HOME", "100% and $HOME"},
        {"%%LOCALAPPDATA%%", "%LOCALAPPDATA%"},
        {"'%HOME%' %HOME%", "'%HOME%' /home/obs"},
        {"it's %HOME%", "it's %HOME%"},  // unclosed quote: nothing after it expands
        {R"(%UNSET%\a $UNSET ${UNSET})", R"(%UNSET%\a $UNSET ${UNSET})"},
        {"50% of %HOME", "50% of %HOME"},  // the name runs to the next "%"
        {"a %HOME", "a %HOME"},
        {"${HOME", "${HOME"},
        {"cost: $ 5", "cost: $ 5"},
        {"end$", "end$"},
        {"%LOCALAPPDATA%%HOME%", R"(C:\Users\obs\AppData\Local/home/obs)"},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_env_references(c.in, env), c.out) << c.in;
}

}  // namespace
}  // namespace larkspan::tycho
