// The night watch in the window against a loopback orbit service whose file
// changes between rounds; notifications go to a recorder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "app_fixture.hpp"
#include "gui/night_watch.hpp"
#include "gui/notifier.hpp"
#include "gui/settings_dialog.hpp"
#include "desktop_fixture.hpp"
#include "gui_test_util.hpp"
#include "platform/utc_time.hpp"
#include "support/loopback_server.hpp"

namespace larkspan::gui {
namespace {

constexpr double NONE = orbit_envelope::PLAN_NONE;
#include "orbit_envelope/plan_fixture.inc"

const std::string HEADER = "Object Hmag Slope Short M Perihelion Node Inclination Eccentricity DailyMotion\n";

std::string record(const std::string& key) {
    return key + " 19.2 0.15 K2531 356.12345 112.34567 201.45678 12.34567 0.4567890 0.31234567 2.1234567 12 1 2 days 0.35 FO";
}
std::string orbit_text(const std::vector<std::string>& keys) {
    std::string text = HEADER;
    for (const auto& k : keys) text += record(k) + "\n";
    return text;
}

struct RecordingNotifier : Notifier {
    struct Shown {
        QString title, message;
        std::function<void()> clicked;
    };
    std::vector<Shown> shown;
    int alerts = 0, beeps = 0;
    void notify(const QString& title, const QString& message, std::function<void()> clicked) override {
        shown.push_back({title, message, std::move(clicked)});
    }
    void alert(QWidget&) override { ++alerts; }
    void beep() override { ++beeps; }
};

// The service's CUSTOM.ORB; a request waits while `hold` is set, so a test
// can act while a round is in flight.
struct Service {
    std::mutex mutex;
    std::condition_variable released;
    std::string body;
    bool hold = false;
    int requests = 0;
    // The variant orbits of the page, when the test has a site.
    std::string variants;
};

struct NightWatchTest : ::testing::Test, test::WindowFixture {
    larkspan::test::LoopbackServer server;
    Service service;
    RecordingNotifier notifier;
    std::filesystem::path orb = dir / "Tycho" / "CUSTOM.ORB";
    // The watch's clock in seconds since 1970 when set (the server reads it
    // too); the file's age is told against it.
    std::atomic<long long> clock{0};
    void set_clock(const char* utc) {
        clock = std::chrono::duration_cast<std::chrono::seconds>(parse_utc(utc).time_since_epoch()).count();
    }

    NightWatchTest() {
        server.get("/CUSTOM.ORB", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(service.mutex);
            ++service.requests;
            service.released.wait(lock, [this] { return !service.hold; });
            const long long now = clock != 0 ? clock.load()
                                             : std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::system_clock::now().time_since_epoch()).count();
            res.set_header("Last-Modified", larkspan::test::http_date(now - 30));
            res.set_content(service.body, "text/plain");
        });
        server.get("/orbits.all", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(service.mutex);
            res.set_content(service.variants, "text/plain");
        });
        server.start();
    }
    ~NightWatchTest() override { release(); }

    void set_body(const std::string& body, bool hold = false) {
        std::lock_guard lock(service.mutex);
        service.body = body;
        service.hold = hold;
    }
    void release() {
        {
            std::lock_guard lock(service.mutex);
            service.hold = false;
        }
        service.released.notify_all();
    }
    int requests() {
        std::lock_guard lock(service.mutex);
        return service.requests;
    }
    std::unique_ptr<Application> window(const char* language) {
        larkspan::test::write_file(orb, orbit_text({"K24A01B"}));
        // A second window keeps what the first stored.
        if (!std::filesystem::exists(settings_file())) {
            store_settings({{"language", language},
                            {"custom_orb", orb.string()},
                            {"source_url", server.base_url() + "CUSTOM.ORB"}});
        }
        ApplicationSetup setup;
        setup.settings_path = settings_file();
        setup.dialogs = &dialogs;
        setup.tycho = tycho;
        setup.download.timeout_seconds = 10;
        setup.smoke_test = true;
        setup.notifier = &notifier;
        if (clock != 0) setup.clock = [this] { return platform::Instant(std::chrono::seconds(clock.load())); };
        return std::make_unique<Application>(std::move(setup));
    }
    static QTreeWidget* events(const Application& w) {
        return qobject_cast<QTreeWidget*>(w.tabs().events_tab());
    }
    static QStringList row(const QTreeWidget* tree, int i) {
        QStringList cells;
        for (int c = 0; c < tree->columnCount(); ++c) cells << tree->topLevelItem(i)->text(c);
        return cells;
    }
};

// The menu item turns the watch on and off and is stored; the next window
// starts with it as it was left.
TEST_F(NightWatchTest, MenuEntryTogglesAndPersists) {
    set_body(orbit_text({"K24A01B"}));
    {
        const auto w = window("en");
        QAction* item = w->menu_actions().watch;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), "Night watch");
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        item->setChecked(true);
        EXPECT_TRUE(w->night_watch().on());
        EXPECT_TRUE(watch_settings(load_settings(settings_file())).enabled);
        ASSERT_TRUE(test::spin_until([&] { return !w->night_watch().round_running(); }));
    }
    {
        const auto w = window("en");
        EXPECT_TRUE(w->menu_actions().watch->isChecked());
        ASSERT_TRUE(test::spin_until([&] { return w->night_watch().on() && !w->night_watch().round_running(); }));
        w->menu_actions().watch->setChecked(false);
        EXPECT_FALSE(w->night_watch().on());
        EXPECT_FALSE(watch_settings(load_settings(settings_file())).enabled);
    }
}

// A round that finds a new object lists it newest first, fills the lists
// as a check would, and tells the desktop; a check asked for while a round
// is in flight starts only after it.
TEST_F(NightWatchTest, RoundEventsNotificationAndAWaitingCheck) {
    set_body(orbit_text({"K24A01B"}));
    const auto w = window("en");
    w->show();
    w->menu_actions().watch->setChecked(true);
    ASSERT_TRUE(test::spin_until([&] { return !w->night_watch().round_running(); }));
    ASSERT_NE(events(*w), nullptr);
    EXPECT_EQ(events(*w)->topLevelItemCount(), 0);  // the first round is the baseline
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(w->status().startsWith("Night watch: last round ")) << w->status().toStdString();

    // The next round is held at the service while a check is asked for.
    set_body(orbit_text({"K24A01B", "P21Lmno"}), /*hold=*/true);
    w->night_watch().round_now();
    ASSERT_TRUE(w->night_watch().round_running());
    ASSERT_TRUE(test::spin_until([&] { return requests() == 2; }));
    w->menu_actions().load->trigger();
    test::spin(200);
    EXPECT_EQ(requests(), 2);  // the check did not go beside the round
    EXPECT_EQ(w->status().toStdString(), ui_text(Tx::watch_waits_for_round, Language::english).toStdString());
    release();
    ASSERT_TRUE(test::spin_until([&] { return requests() == 3 && !w->check_cycle().running(); }));
    EXPECT_FALSE(w->night_watch().round_running());

    QTreeWidget* list = events(*w);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(row(list, 0).mid(1), (QStringList{"new", "P21Lmno", ""}));
    EXPECT_EQ(w->night_watch().events().front().designation, "P21Lmno");
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].title, "New object: P21Lmno");
    EXPECT_EQ(notifier.shown[0].message, "no priority (no site)");
    EXPECT_EQ(notifier.alerts, 1);
    EXPECT_EQ(notifier.beeps, 0);  // the sound is off by default
    notifier.shown[0].clicked();  // forward, without a plan to select in
    EXPECT_TRUE(w->isVisible());

    w->menu_actions().watch->setChecked(false);
    EXPECT_FALSE(w->night_watch().on());
}

// The dialog shows the stored watch settings and stores what is entered.
TEST_F(NightWatchTest, SettingsDialogStoresTheWatchFields) {
    const auto w = window("en");
    w->settings_dialog();
    auto* d = w->findChildren<SettingsDialog*>().back();
    auto* interval = test::named<QSpinBox>(*d, "watch_interval");
    auto* priority = test::named<QSpinBox>(*d, "watch_priority");
    EXPECT_EQ(interval->value(), 5);
    EXPECT_EQ(priority->value(), 1);
    EXPECT_FALSE(test::check_box(*d, "watch_apply")->isChecked());
    EXPECT_FALSE(test::check_box(*d, "watch_sound")->isChecked());
    EXPECT_EQ(interval->minimum(), 1);
    EXPECT_EQ(interval->maximum(), 120);
    EXPECT_EQ(priority->maximum(), 100);

    interval->setValue(17);
    priority->setValue(40);
    test::check_box(*d, "watch_apply")->setChecked(true);
    test::check_box(*d, "watch_sound")->setChecked(true);
    d->save();
    const WatchSettings stored = watch_settings(load_settings(settings_file()));
    EXPECT_EQ(stored.interval_minutes, 17);
    EXPECT_EQ(stored.notify_priority, 40);
    EXPECT_TRUE(stored.apply);
    EXPECT_TRUE(stored.sound);
    EXPECT_FALSE(stored.enabled);

    test::spin(50);
    w->settings_dialog();
    d = w->findChildren<SettingsDialog*>().back();
    EXPECT_EQ(test::named<QSpinBox>(*d, "watch_interval")->value(), 17);
    EXPECT_TRUE(test::check_box(*d, "watch_sound")->isChecked());
}

// The lists a round shows are the ones an apply goes on from: the new
// orbit goes in at once, without another download; a file changed by
// someone else since the round is not overwritten.
TEST_F(NightWatchTest, ApplyAfterARoundWritesFromItsLists) {
    set_body(orbit_text({"K24A01B", "P21Lmno"}));
    const auto w = window("en");
    w->show();
    w->menu_actions().watch->setChecked(true);
    ASSERT_TRUE(test::spin_until([&] { return !w->night_watch().round_running(); }));
    ASSERT_EQ(requests(), 1);

    w->tabs().select_all_updates();
    w->check_cycle().apply_selected(false);
    EXPECT_EQ(larkspan::test::read_file(orb), orbit_text({"K24A01B", "P21Lmno"}));
    ASSERT_TRUE(test::spin_until([&] { return requests() == 2 && !w->check_cycle().running(); }));

    // The next round's lists, then the file is edited behind the window.
    set_body(orbit_text({"K24A01B", "P21Lmno", "P21Qrst"}));
    w->night_watch().round_now();
    ASSERT_TRUE(test::spin_until([&] { return requests() == 3 && !w->night_watch().round_running(); }));
    larkspan::test::write_file(orb, orbit_text({"K24A01B"}));
    w->tabs().select_all_updates();
    w->check_cycle().apply_selected(false);  // checks the file again instead
    EXPECT_EQ(larkspan::test::read_file(orb), orbit_text({"K24A01B"}));
    ASSERT_TRUE(test::spin_until([&] { return requests() == 4 && !w->check_cycle().running(); }));
    w->menu_actions().watch->setChecked(false);
}

// With a site each round plans the night at the watch's clock: an object
// added to the page comes with its priority and stretch, one whose stretch
// has begun says so, and the notification's click selects it in the
// Tonight tab.
TEST_F(NightWatchTest, WithASiteTheNotificationNamesTheStretchAndSelectsTheObject) {
    std::string all = "Object H G Epoch M Peri Node Incl e n a\n", first, both;
    std::istringstream in(PLAN_ORBITS);
    for (std::string line; std::getline(in, line);) {
        const bool p10050 = line.starts_with("P10050 ");
        if (!p10050 && !line.starts_with("P00010 ")) continue;
        all += line + "\n";
        if (both.find(line.substr(0, 7)) != std::string::npos) continue;
        both += line + "\n";
        if (!p10050) first += line + "\n";
    }
    {
        std::lock_guard lock(service.mutex);
        service.variants = all;
    }
    test::ScopedEnv service_env("LARKSPAN_ORBIT_SERVICE", server.base_url());
    store_settings({{"language", "en"},
                    {"custom_orb", orb.string()},
                    {"source_url", server.base_url() + "CUSTOM.ORB"},
                    {"envelope_site", "204.5278,19.8262,4145"}});
    set_clock("2026-12-16T04:00:00Z");
    set_body(HEADER + first);
    const auto w = window("en");
    w->show();
    w->menu_actions().watch->setChecked(true);
    ASSERT_TRUE(test::spin_until([&] { return !w->night_watch().round_running(); }, 30000));
    ASSERT_NE(w->tabs().tonight_tab(), nullptr);
    EXPECT_TRUE(w->night_watch().events().empty()) << event_line(w->night_watch().events().front());

    set_clock("2026-12-16T09:00:00Z");
    set_body(HEADER + both);
    w->night_watch().round_now();
    ASSERT_TRUE(test::spin_until([&] { return !w->night_watch().round_running(); }, 30000));
    const std::vector<WatchEvent>& events = w->night_watch().events();
    ASSERT_EQ(events.size(), 2u) << event_line(events.front());
    EXPECT_EQ(events[0].kind, WatchEvent::Kind::new_object);
    EXPECT_EQ(events[1].kind, WatchEvent::Kind::observable);
    ASSERT_TRUE(events[0].priority.has_value());
    ASSERT_FALSE(events[0].visible_until_utc.empty());
    const QString stretch = QString::fromStdString("visible " + events[0].visible_from_utc.substr(11, 5) + "–" +
                                                   events[0].visible_until_utc.substr(11, 5) + " UTC");
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[0].title, "New object: P10050");
    EXPECT_EQ(notifier.shown[0].message, QString("Priority %1, ").arg(*events[0].priority) + stretch);
    EXPECT_EQ(notifier.shown[1].title, "Observable now: P10050");

    TonightTab* tonight = w->tabs().tonight_tab();
    ASSERT_NE(tonight, nullptr);
    ASSERT_TRUE(tonight->select_object("P00010"));
    w->tabs().setCurrentIndex(0);
    notifier.shown[0].clicked();
    EXPECT_EQ(tonight->current_object(), "P10050");
    EXPECT_EQ(w->tabs().currentWidget(), tonight);
    w->menu_actions().watch->setChecked(false);
}

// Closing the window while a round waits on the service ends the round
// without a write and without touching what is gone.
TEST_F(NightWatchTest, ClosingTheWindowDuringARound) {
    store_settings({{"language", "en"},
                    {"custom_orb", orb.string()},
                    {"source_url", server.base_url() + "CUSTOM.ORB"},
                    {"watch_apply", true}});
    auto w = window("en");
    set_body(orbit_text({"K24A01B", "P21Lmno"}), /*hold=*/true);
    w->menu_actions().watch->setChecked(true);
    ASSERT_TRUE(test::spin_until([&] { return requests() == 1; }));

    // Should a backend not stop waiting for the answer, the service lets go.
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
    std::thread fallback([&] {
        std::unique_lock lock(mutex);
        if (!closed.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) release();
    });
    w.reset();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    closed.notify_all();
    fallback.join();
    test::spin(100);
    EXPECT_EQ(larkspan::test::read_file(orb), orbit_text({"K24A01B"}));
}

}  // namespace
}  // namespace larkspan::gui
