// The night watch in the window against a loopback orbit service whose file
// changes between rounds; notifications go to a recorder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QTreeWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app_fixture.hpp"
#include "gui/night_watch.hpp"
#include "gui/notifier.hpp"
#include "gui/settings_dialog.hpp"
#include "gui_test_util.hpp"
#include "support/loopback_server.hpp"

namespace larkspan::gui {
namespace {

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
};

struct NightWatchTest : ::testing::Test, test::WindowFixture {
    larkspan::test::LoopbackServer server;
    Service service;
    RecordingNotifier notifier;
    std::filesystem::path orb = dir / "Tycho" / "CUSTOM.ORB";

    NightWatchTest() {
        server.get("/CUSTOM.ORB", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(service.mutex);
            ++service.requests;
            service.released.wait(lock, [this] { return !service.hold; });
            const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch()).count();
            res.set_header("Last-Modified", larkspan::test::http_date(now - 30));
            res.set_content(service.body, "text/plain");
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

}  // namespace
}  // namespace larkspan::gui
