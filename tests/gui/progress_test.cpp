#include <gtest/gtest.h>

#include <tuple>

#include "gui/progress.hpp"
#include "gui/texts.hpp"
#include "platform/clock.hpp"
#include "workflow/settings.hpp"

namespace larkspan::gui {
namespace {

// A fixed wall clock whose local time the expectations compute the same way.
const platform::Instant NOW = platform::Instant(std::chrono::seconds(1'800'000'000));

std::string local_clock_after(double seconds) {
    const auto t = std::chrono::floor<std::chrono::seconds>(NOW + std::chrono::microseconds(
                                                                       static_cast<long long>(seconds * 1e6)));
    const platform::CivilTime c = platform::to_local(t.time_since_epoch().count());
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    return buffer;
}

TEST(ProgressDisplay, EtaRules) {
    const struct {
        double percent;
        double elapsed;
        int value;
        std::string eta;
        double finish_after;  // < 0: no finish time yet
    } cases[] = {
        {82, 4.1, 82, "1 s", 4.1 * 18 / 82},  // the worked example
        {50, 2.5, 50, "2 s", 2.5},            // a half goes to the even neighbour
        {50, 3.5, 50, "4 s", 3.5},
        {2, 0.19, 2, "", -1},                 // too early to say
        {2, 0.2, 2, "10 s", 9.8},
        {0, 30, 0, "", -1},
        {-5, 30, 0, "", -1},                  // bounded
        {100, 0, 100, "0 s", 0},
        {140, 7, 100, "0 s", 0},
        {45, -3, 45, "", -1},                 // a clock step back counts as no time
    };
    for (const auto& c : cases) {
        const ProgressDisplay d = progress_display(c.percent, "orbfeed-Status prüfen", c.elapsed, NOW, Language::german);
        EXPECT_EQ(d.value, c.value) << c.percent << " " << c.elapsed;
        const std::string eta = c.eta.empty() ? "wird ermittelt" : c.eta;
        const std::string finish = c.finish_after < 0 ? "wird ermittelt" : local_clock_after(c.finish_after);
        EXPECT_EQ(d.text, "orbfeed-Status prüfen – " + std::to_string(c.value) + " % – ETA " + eta + " – Ende " +
                              finish)
            << c.percent << " " << c.elapsed;
    }
}

TEST(ProgressDisplay, EnglishWordsAndRoundedPercent) {
    EXPECT_EQ(progress_display(0, "Preparing check", 0, NOW, Language::english).text,
              "Preparing check – 0 % – ETA being determined – Finish being determined");
    EXPECT_EQ(progress_display(62.5, "x", 0.1, NOW, Language::english).text,
              "x – 62 % – ETA being determined – Finish being determined");
    EXPECT_EQ(ready_line(Language::german), "Bereit – 0 % – ETA wird ermittelt – Ende wird ermittelt");
    EXPECT_EQ(ready_line(Language::english), "Ready – 0 % – ETA being determined – Finish being determined");
}

TEST(Texts, LanguageRuleAndActivityTable) {
    EXPECT_EQ(interface_language({{"language", "en"}}), Language::english);
    for (const text::Json& other : {text::Json{{"language", "de"}}, text::Json{{"language", "EN"}},
                                    text::Json{{"language", ""}}, text::Json{{"language", 7}},
                                    text::Json::object()}) {
        EXPECT_EQ(interface_language(other), Language::german) << other.dump();
    }
    const std::tuple<Activity, const char*, const char*> activities[] = {
        {Activity::load_orbit_file, "orbfeed-Datei laden", "Loading orbfeed file"},
        {Activity::compare_local_file, "Tycho-Datei vergleichen", "Comparing Tycho file"},
        {Activity::check_orbit_format, "Orbitformat prüfen", "Checking orbit format"},
        {Activity::prepare_result, "Ergebnis vorbereiten", "Preparing results"},
    };
    for (const auto& [activity, de, en] : activities) {
        EXPECT_EQ(activity_text(activity, Language::german), QString::fromUtf8(de));
        EXPECT_EQ(activity_text(activity, Language::english), QString::fromUtf8(en));
    }
    EXPECT_EQ(ui_text(Tx::tab_stale, Language::english), "No longer on NEOCP/PCCP");
    EXPECT_EQ(ui_text(Tx::tab_stale, Language::german), "Nicht mehr bei NEOCP/PCCP");
}

}  // namespace
}  // namespace larkspan::gui
