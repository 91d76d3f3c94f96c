// Renders the main window after one check to a PNG, without a screen:
//   window-shot --language de|en --source-url URL [--custom-orb PATH] [--tab N]
//               [--envelope-site SITE --envelope-time TIME [--envelope-row N] [--tonight 1]] [--size WxH]
//               [--watch 1 [--hold SECONDS]] --out FILE.png
// With a site it then computes the envelope from there (the variant orbits
// from LARKSPAN_ORBIT_SERVICE) and shows its tab, or with --tonight the tab
// of tonight's plan. With --watch (and a site) it turns the night watch on
// instead of checking, runs a second round once the first has ended (the
// service is to change its files in between), shows the events tab and
// keeps the window open --hold seconds more, so that a picture of the whole
// screen catches the notification. Without --size the window keeps its
// default size.
// The settings live in a temporary folder, so nothing of the user's changes.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/application.hpp"
#include "workflow/envelope_run.hpp"
#include "gui/check_cycle.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/envelope_run.hpp"
#include "gui/envelope_tab.hpp"
#include "gui/main_menus.hpp"
#include "gui/night_watch.hpp"
#include "gui/progress_area.hpp"
#include "workflow/settings.hpp"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: window-shot --language de|en --source-url URL [--custom-orb PATH] [--tab N] "
                 "[--envelope-site SITE --envelope-time TIME [--envelope-row N] [--tonight 1]] [--size WxH] "
                 "[--watch 1 [--hold SECONDS]] --out FILE.png\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // Windows has no offscreen plugin beside the program: there the window is real.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    std::string language = "de", source_url, custom_orb, out, envelope_site, envelope_time = "now";
    int tab = 0, envelope_row = 0, width = 0, height = 0, hold_seconds = 0;
    bool tonight = false, watch = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--language") language = value;
        else if (key == "--source-url") source_url = value;
        else if (key == "--custom-orb") custom_orb = value;
        else if (key == "--tab") tab = std::atoi(value.c_str());
        else if (key == "--out") out = value;
        else if (key == "--envelope-site") envelope_site = value;
        else if (key == "--envelope-time") envelope_time = value;
        else if (key == "--envelope-row") envelope_row = std::atoi(value.c_str());
        else if (key == "--tonight") tonight = value == "1";
        else if (key == "--size") std::sscanf(value.c_str(), "%dx%d", &width, &height);
        else if (key == "--watch") watch = value == "1";
        else if (key == "--hold") hold_seconds = std::atoi(value.c_str());
        else usage();
    }
    if (source_url.empty() || out.empty()) usage();

    QApplication toolkit(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path settings_file = folder.filePath("settings.json").toStdString();
    larkspan::Settings settings = larkspan::default_settings();
    larkspan::set_interface_language(settings,
                                     larkspan::language_of_code(language).value_or(larkspan::Language::german));
    larkspan::set_source_url(settings, source_url);
    larkspan::set_custom_orb(settings, custom_orb);
    if (watch) {
        larkspan::set_envelope_site(settings, envelope_site);
        // Every new object notifies, also one not to be seen at the hour the picture is taken.
        larkspan::WatchSettings w = larkspan::watch_settings(settings);
        w.notify_priority = 0;
        larkspan::set_watch_settings(settings, w);
    }
    larkspan::save_settings(settings, settings_file);

    larkspan::gui::ApplicationSetup setup;
    setup.settings_path = settings_file;
    setup.smoke_test = true;  // the check is started here, once
    setup.tycho = larkspan::gui::TychoLookup{
        [](const larkspan::text::Json&) { return std::optional<std::string>(); },
        [] { return std::optional<std::string>(); }, [] { return std::vector<std::string>{}; }};
    larkspan::gui::Application window(std::move(setup));
    window.show();
    QElapsedTimer timer;
    const auto wait_for_round = [&] {
        timer.restart();
        while (window.night_watch().round_running() && timer.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    if (watch) {
        window.menu_actions().watch->setChecked(true);
        wait_for_round();
        window.night_watch().round_now();
        wait_for_round();
        if (QWidget* events = window.tabs().events_tab()) window.tabs().setCurrentWidget(events);
        timer.restart();
        while (timer.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool saved = window.grab().save(QString::fromStdString(out));
        std::printf("%s\n", window.status().toStdString().c_str());
        timer.restart();
        while (timer.elapsed() < 1000LL * hold_seconds) QApplication::processEvents(QEventLoop::AllEvents, 50);
        return saved && !window.night_watch().events().empty() ? 0 : 1;
    }
    window.check_cycle().refresh();
    timer.start();
    while (window.progress().value() < 100 && timer.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QApplication::processEvents();
    window.tabs().setCurrentIndex(tab);
    QApplication::processEvents();
    if (!envelope_site.empty()) {
        if (width > 0 && height > 0) window.resize(width, height);
        window.envelope_run().start(envelope_time, larkspan::envelope_choices(settings, {.site = envelope_site}));
        timer.restart();
        while (!window.tabs().envelope_tab() && timer.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QApplication::processEvents();
        QWidget* shown = window.tabs().envelope_tab();
        if (tonight && window.tabs().tonight_tab()) shown = window.tabs().tonight_tab();
        if (shown) window.tabs().setCurrentWidget(shown);
        QApplication::processEvents();
        if (auto* tree = shown ? shown->findChild<QTreeWidget*>() : nullptr;
            tree && envelope_row < tree->topLevelItemCount()) {
            tree->setCurrentItem(tree->topLevelItem(envelope_row));
        }
        // The tables refit a moment after their last resize.
        timer.restart();
        while (timer.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!window.grab().save(QString::fromStdString(out))) {
        std::fprintf(stderr, "window-shot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", window.status().toStdString().c_str());
    return window.progress().value() == 100 ? 0 : 1;
}
