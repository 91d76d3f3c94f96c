// Outside text in the window stays text, and the window says plainly when it
// has no display to open on.
#include <gtest/gtest.h>

#include <QLabel>

#include "app_fixture.hpp"
#include "gui/progress_area.hpp"
#include "gui/run_window.hpp"

namespace larkspan::gui {
namespace {

TEST(DisplayReachable, FollowsThePlatformQtWouldTake) {
    const struct {
        const char *qpa, *display, *wayland;
        bool reachable;
    } cases[] = {
        {"", "", "", false},
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"xcb", "", "wayland-0", false},
        {"xcb", ":1", "", true},
        {"wayland", ":0", "", false},
        {"wayland-egl", "", "wayland-0", true},
        {"wayland;xcb", ":0", "", true},
        {"offscreen", "", "", true},
        {"minimal", "", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_reachable(c.qpa, c.display, c.wayland), c.reachable) << c.qpa << "|" << c.display << "|" << c.wayland;
    }
}

struct OutsideText : ::testing::Test, test::WindowFixture {};

TEST_F(OutsideText, StatusPathAndProgressLinesArePlainText) {
    store_settings({{"language", "de"}, {"custom_orb", "/data/<a href=\"file:///x\">CUSTOM.ORB</a>"}});
    const auto w = open();
    const QLabel* lines[] = {&w->status_line(), &w->path_line(), w->progress().line()};
    for (const QLabel* label : lines) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    w->set_status("503 <a href=\"file:///C:/Windows/System32/calc.exe\">Neue Version</a>");
    EXPECT_EQ(w->status(), "503 <a href=\"file:///C:/Windows/System32/calc.exe\">Neue Version</a>");
}

}  // namespace
}  // namespace larkspan::gui
