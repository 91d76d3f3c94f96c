#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <future>
#include <httplib.h>

#include "app_fixture.hpp"
#include "desktop_fixture.hpp"
#include "gui/envelope_dialog.hpp"
#include "gui/envelope_tab.hpp"
#include "gui/tables.hpp"
#include "gui/tonight_tab.hpp"
#include "gui_test_util.hpp"
#include "support/loopback_server.hpp"

namespace larkspan::gui {
namespace {

constexpr const char* ORBITS_ALL =
    "Object   H     G   Epoch  M         Peri.      Node       Incl.      e          n            a\n"
    "P21Abc  19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 0.29 2.30\n"
    "P21Abc  19.2  0.15 K25CD  12.7  110.2  80.1  8.1 0.31 0.28 2.32\n"
    "A9      18.0  0.15 K2481 200.0  150.0  10.0  3.0 0.12 0.40 1.90\n";

const QString CALCULATING_DE = "Berechne Bewegungs- und PA-Hülle …";

void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QStringList row_cells(const QTreeWidgetItem* item) {
    QStringList cells;
    for (int c = 0; c < item->columnCount(); ++c) cells << item->text(c);
    return cells;
}

QStringList headings(const QTreeWidget* tree) {
    QStringList out;
    for (int c = 0; c < tree->columnCount(); ++c) out << tree->headerItem()->text(c);
    return out;
}

namespace env = orbit_envelope;

env::EnvelopeRow row(const char* key, double rate_min, double rate_max, double pa_start, double pa_end, int width) {
    return {key, 3, rate_min, rate_max, 1.0, pa_start, pa_end, pa_start > pa_end, width, 0.0};
}

// A finished run with these rows and nine variants.
env::ReportResult result(std::vector<env::EnvelopeRow> rows) {
    env::ReportResult r;
    r.samples = 9;
    for (env::EnvelopeRow& row : rows) r.objects.push_back({std::move(row), {}, {}, {}});
    return r;
}

// The rows as the JSON report holds them, to hold the tab against the file.
env::EnvelopeRow document_row(const text::Json& j) {
    return {j.at("designation").get<std::string>(), j.at("variants").get<std::int64_t>(),
            j.at("rate_min").get<double>(),          j.at("rate_max").get<double>(),
            j.at("rate_med").get<double>(),          j.at("pa_start").get<double>(),
            j.at("pa_end").get<double>(),            j.at("pa_wraps").get<bool>(),
            j.at("pa_width").get<std::int64_t>(),    j.at("pa_med").get<double>()};
}
env::SiteRow document_site_row(const text::Json& j) {
    return {j.at("designation").get<std::string>(), j.at("variants").get<std::int64_t>(),
            j.at("rate_min").get<double>(),          j.at("rate_max").get<double>(),
            j.at("rate_median").get<double>(),       j.at("rate_p05").get<double>(),
            j.at("rate_p95").get<double>(),          j.at("pa_start").get<double>(),
            j.at("pa_end").get<double>(),            j.at("pa_width").get<double>()};
}

struct Envelope : ::testing::Test, test::WindowFixture {
    // Every run, also one a broken check lets through, asks a server of the test.
    larkspan::test::LoopbackServer guard;
    std::optional<test::ScopedEnv> guard_env;
    larkspan::test::LoopbackServer service;
    std::filesystem::path program = dir / "program dir";
    test::RecordedDesktop desktop{program, "https://www.example.org/larkspan/"};
    std::optional<test::ScopedEnv> service_env;

    void SetUp() override {
        guard.start();
        guard_env.emplace("LARKSPAN_ORBIT_SERVICE", guard.base_url());
    }

    void start_service() {
        service.start();
        service_env.emplace("LARKSPAN_ORBIT_SERVICE", service.base_url());
    }
    std::unique_ptr<Application> window(const char* language) {
        store_settings({{"language", language}});
        return open();
    }
    static EnvelopeDialog* dialog(Application& w) {
        w.envelope_run().open_dialog();
        return w.findChildren<EnvelopeDialog*>().back();
    }
    // Starts a run for `when` and waits for the tab or an error box.
    void run(Application& w, const QString& when) {
        EnvelopeDialog* d = dialog(w);
        test::entry(*d, "time_entry")->setText(when);
        const QPointer<QWidget> old = w.tabs().envelope_tab();
        const std::size_t boxes = dialogs.shown.size();
        d->generate();
        ASSERT_TRUE(test::spin_until(
            [&] { return (w.tabs().envelope_tab() && w.tabs().envelope_tab() != old) || dialogs.shown.size() > boxes; }, 20000));
        EXPECT_FALSE(w.envelope_run().running());
    }
    void run_with_site(Application& w, const QString& site) {
        EnvelopeDialog* d = dialog(w);
        test::entry(*d, "time_entry")->setText("2025-12-13 06:00:00");
        test::entry(*d, "site_entry")->setText(site);
        const QPointer<QWidget> old = w.tabs().envelope_tab();
        const std::size_t boxes = dialogs.shown.size();
        d->generate();
        ASSERT_TRUE(test::spin_until(
            [&] { return (w.tabs().envelope_tab() && w.tabs().envelope_tab() != old) || dialogs.shown.size() > boxes; }, 20000));
    }
    QTreeWidget* table(Application& w) const { return w.tabs().envelope_tab()->findChild<QTreeWidget*>(); }
};

// The page's columns, numbers padded so the text sort orders them.
TEST(EnvelopeCells, FixedWidthNumbersAndWholeDegrees) {
    EXPECT_EQ(envelope_cells(row("K24A01B", 1.2, 3.5, 350.2, 10.4, 21)),
              (QStringList{"K24A01B", "3", "      1.2 –       3.5", "      1.0", "350° -  11°", "21°"}));
    EXPECT_EQ(envelope_cells(row("A9", 0, 123.45, 5, 7.5, 3)),
              (QStringList{"A9", "3", "      0.0 –     123.5", "      1.0", "  5° -   8°", "3°"}));
    // The site's rows round at the cell, as on the page.
    env::SiteRow seen{"A9", 4, 1.26, 3.41, 2.35, 1.31, 3.17, 350.2, 10.4, 20.2};
    EXPECT_EQ(envelope_site_cells(seen),
              (QStringList{"      1.2 –       3.5", "      1.3 –       3.2", "      2.4", "350° -  11°", "21°"}));
}

// The plan's counts: padded numbers, "> 1.000.000.000" for too many, and a
// cloud too wide to tile said in the interface language.
TEST(EnvelopeCells, PlanCountsWithoutANumber) {
    env::PlanRow plan;
    plan.designation = "X";
    plan.grid_trials = 1234;
    plan.pointings = 7;
    EXPECT_EQ(envelope_plan_cells(plan, Language::english).mid(9), (QStringList{"    1234", "       7"}));
    plan.grid_trials.reset();
    plan.grid_trials_note = env::CountNote::too_many;
    plan.pointings.reset();
    plan.pointings_note = env::CountNote::too_wide;
    EXPECT_EQ(envelope_plan_cells(plan, Language::english).mid(9), (QStringList{"> 1.000.000.000", "too widely spread"}));
    EXPECT_EQ(envelope_plan_cells(plan, Language::german).last(), "zu weit verteilt");
    plan.pointings_note = env::CountNote::too_many;
    EXPECT_EQ(envelope_plan_cells(plan, Language::english).last(), "> 1.000.000.000");
}

TEST_F(Envelope, CadenceMustBeAPositiveNumber) {
    const auto w = window("en");
    const struct {
        QString bad;
        QString message;
    } cases[] = {
        {"0", "The cadence must be positive."},   {"-5", "The cadence must be positive."},
        {"abc", "The cadence must be positive."}, {"", "The cadence must be positive."},
        {" ", "The cadence must be positive."},
        // A rate over less than a second is rounding noise; more than a day is no rate of the instant.
        {"0.5", "The cadence must be between 1 and 86,400 seconds."},
        {"86401", "The cadence must be between 1 and 86,400 seconds."},
        {"inf", "The cadence must be between 1 and 86,400 seconds."},
    };
    for (const auto& [bad, message] : cases) {
        SCOPED_TRACE(bad.toStdString());
        dialogs.shown.clear();
        QPointer<EnvelopeDialog> d = dialog(*w);
        test::entry(*d, "cadence_entry")->setText(bad);
        const QString status = w->status();
        d->generate();
        EXPECT_EQ(dialogs.shown, (std::vector<std::pair<std::string, QString>>{{"error", message}}));
        flush_deletes();
        ASSERT_FALSE(d.isNull());
        EXPECT_EQ(test::entry(*d, "cadence_entry")->text(), bad);
        EXPECT_EQ(w->status(), status);
        EXPECT_FALSE(w->envelope_run().running());
        d->close();
    }
}

TEST_F(Envelope, RunBuildsOneTabFromTheWrittenDocument) {
    std::string agent;
    service.get("/orbits.all", [&](const httplib::Request& req, httplib::Response& res) {
        agent = req.get_header_value("User-Agent");
        res.set_content(ORBITS_ALL, "text/plain");
    });
    start_service();
    const auto w = window("de");
    w->show();

    EnvelopeDialog* d = dialog(*w);
    EXPECT_EQ(d->windowTitle(), "Bewegungs- und PA-Hülle");
    EXPECT_TRUE(QDateTime::fromString(test::entry(*d, "time_entry")->text(), "yyyy-MM-dd HH:mm:ss").isValid());
    EXPECT_EQ(test::entry(*d, "cadence_entry")->text(), "60");
    test::entry(*d, "cadence_entry")->setText(" 1.5 ");
    test::entry(*d, "time_entry")->setText("  2025-12-13 06:00:00 ");
    QPointer<EnvelopeDialog> closed = d;
    d->generate();
    EXPECT_EQ(w->status(), CALCULATING_DE);
    EXPECT_EQ(w->progress().value(), 2);
    EXPECT_TRUE(w->progress().text().startsWith("Hüllenberechnung vorbereiten"));
    flush_deletes();
    EXPECT_TRUE(closed.isNull());
    ASSERT_TRUE(test::spin_until([&] { return w->tabs().envelope_tab() != nullptr || !dialogs.shown.empty(); }, 20000));
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();

    EXPECT_EQ(w->progress().value(), 100);
    EXPECT_TRUE(w->progress().text().startsWith("Hüllenberechnung abgeschlossen"));
    EXPECT_TRUE(QRegularExpression("^Hülle erstellt: 2 Objekte, 3 Varianten in \\d+\\.\\d s; HTML und JSON wurden "
                                   "gespeichert\\.$")
                    .match(w->status())
                    .hasMatch())
        << w->status().toStdString();
    EXPECT_EQ(agent, "Larkspan-envelope/1.0");
    const std::filesystem::path web = program / "web";
    EXPECT_TRUE(std::filesystem::exists(web / "bewegung_pa_huelle.html"));
    const std::string doc = larkspan::test::read_file(web / "bewegung_pa_huelle.json");
    EXPECT_NE(doc.find("\"cadence_seconds\": 1.5"), std::string::npos);
    EXPECT_NE(doc.find("\"target_utc\": \"2025-12-13 06:00:00"), std::string::npos) << doc;

    ASSERT_EQ(w->tabs().count(), 4);
    EXPECT_EQ(w->tabs().currentWidget(), w->tabs().envelope_tab());
    EXPECT_EQ(w->tabs().tabText(3), "Bewegungs- und PA-Hülle");
    QTreeWidget* tree = table(*w);
    EXPECT_EQ(headings(tree), (QStringList{"Objekt", "Varianten", "Bewegung min–max (\"/min)", "Median (\"/min)",
                                           "PA-Hülle", "PA-Breite"}));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // Cells as the document holds them, in its order.
    const text::Json parsed = text::Json::parse(doc);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(row_cells(tree->topLevelItem(i)),
                  envelope_cells(document_row(parsed["rows"][static_cast<std::size_t>(i)])));
    }
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "A9");
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "2");

    QPushButton* open = nullptr;
    for (QPushButton* b : w->tabs().envelope_tab()->findChildren<QPushButton*>()) {
        if (b->text() == "Webseite öffnen") open = b;
    }
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(
                                                         (std::filesystem::absolute(web) / "bewegung_pa_huelle.html").string()))
                                     .toString(QUrl::FullyEncoded));
    EXPECT_NE(desktop.opened[0].indexOf("program%20dir/web/bewegung_pa_huelle.html"), -1);

    // A second run replaces the tab; the notebook never holds two.
    const QPointer<QWidget> first = w->tabs().envelope_tab();
    run(*w, "now");
    flush_deletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w->tabs().count(), 4);
    EXPECT_EQ(table(*w)->topLevelItemCount(), 2);
}

// A site adds its columns and the picture of the selected row's object; the
// site is remembered, and one that cannot be used keeps the dialog open.
TEST_F(Envelope, FromTheObserversSite) {
    service.serve("/orbits.all", ORBITS_ALL);
    start_service();
    const auto w = window("en");
    w->show();
    QPointer<EnvelopeDialog> d = dialog(*w);
    EXPECT_EQ(test::entry(*d, "site_entry")->text(), "");
    for (const QString bad : {"Mars", "10,95,0"}) {
        dialogs.shown.clear();
        test::entry(*d, "site_entry")->setText(bad);
        d->generate();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].first, "error");
        flush_deletes();
        ASSERT_FALSE(d.isNull());
        EXPECT_FALSE(w->envelope_run().running());
    }
    EXPECT_EQ(larkspan::test::read_file(settings_file()).find("envelope_site"), std::string::npos);
    dialogs.shown.clear();
    d->close();
    run_with_site(*w, " -70.7366,-30.2407,2715 ");
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();
    EXPECT_EQ(load_settings(settings_file())["envelope_site"], "-70.7366,-30.2407,2715");

    QTreeWidget* tree = table(*w);
    EXPECT_EQ(headings(tree),
              (QStringList{"Object", "Variants", "Motion min–max (\"/min)", "Median (\"/min)", "PA envelope",
                           "PA width", "Site min–max (\"/min)", "Site 5–95 %", "Site median (\"/min)", "Site PA",
                           "Site PA width"}));
    const text::Json doc = text::Json::parse(larkspan::test::read_file(program / "web" / "bewegung_pa_huelle.json"));
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const QStringList cells = row_cells(tree->topLevelItem(i));
        // The motion columns only: the plan has its own tab.
        EXPECT_EQ(cells, envelope_cells(document_row(doc["rows"][k])) +
                             envelope_site_cells(document_site_row(doc["topocentric"]["rows"][k])));
    }
    auto* site = w->tabs().envelope_tab()->findChild<QLabel*>("envelope_site");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->text(), "Site: -70.7366,-30.2407,2715 (ERFA, light time, n-body orbits under the Sun, planets and Moon; "
                            "columns “Site …”)");

    // The picture follows the selected row.
    auto* view = w->tabs().envelope_tab()->findChild<MotionPictureView*>("envelope_picture");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->picture(), nullptr);
    EXPECT_EQ(view->picture()->designation, "A9");
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_NE(view->picture(), nullptr);
    EXPECT_EQ(view->picture()->designation, "P21Abc");
    EXPECT_EQ(view->picture()->geo_rate.size(), 2u);
    EXPECT_EQ(view->picture()->site_rate.size(), 2u);
    EXPECT_TRUE(view->picture()->site);
    EXPECT_FALSE(view->grab().isNull());
    // The next dialog proposes the remembered site.
    QPointer<EnvelopeDialog> next = dialog(*w);
    EXPECT_EQ(test::entry(*next, "site_entry")->text(), "-70.7366,-30.2407,2715");
    next->close();

    // A code is looked up by the run, off the window's thread: one the list
    // lacks (or a list that cannot be read) ends in the run's error box.
    dialogs.shown.clear();
    run_with_site(*w, "ZZZ");  // in no list: the real one sits beside the Windows build
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].second.startsWith("The envelope could not be created: ") &&
                dialogs.shown[0].second.contains("Beobachtungsort"))
        << dialogs.shown[0].second.toStdString();
    EXPECT_FALSE(w->envelope_run().running());
}

// The optics and limits of the plan: checked on Start (the dialog stays open
// with a clear message), remembered in the settings and used by the run.
TEST_F(Envelope, OpticsGroupIsCheckedRememberedAndUsed) {
    service.serve("/orbits.all", ORBITS_ALL);
    start_service();
    const auto w = window("de");
    w->show();
    QPointer<EnvelopeDialog> d = dialog(*w);
    const auto entry = [&](const char* name) {
        auto* e = d->findChild<QLineEdit*>(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    };
    ASSERT_NE(d->findChild<QWidget*>("envelope_optics"), nullptr);
    EXPECT_EQ(entry("envelope_fwhm")->text(), "3");
    EXPECT_EQ(entry("envelope_stack_minutes")->text(), "30");
    EXPECT_EQ(entry("envelope_field_width")->text(), "30");
    EXPECT_EQ(entry("envelope_field_height")->text(), "20");
    EXPECT_EQ(entry("envelope_min_altitude")->text(), "20");
    EXPECT_EQ(entry("envelope_sun_limit")->text(), "-12");
    const struct {
        const char* name;
        QString text;
        QString message;
    } refused[] = {
        {"envelope_fwhm", "0", "Die Sternbreite (FWHM) muss zwischen 0.1 und 60 Bogensekunden liegen: 0."},
        {"envelope_fwhm", "1e-9", "Die Sternbreite (FWHM) muss zwischen 0.1 und 60 Bogensekunden liegen: 1e-09."},
        {"envelope_stack_minutes", "lang", "Die Stapeldauer muss zwischen 0.5 und 600 Minuten liegen: nan."},
        {"envelope_stack_minutes", "601", "Die Stapeldauer muss zwischen 0.5 und 600 Minuten liegen: 601."},
        {"envelope_field_height", "-1",
         "Breite und Höhe des Kamerafelds müssen je zwischen 0.1 und 600 Bogenminuten liegen: 30,-1."},
        {"envelope_field_width", "0.05",
         "Breite und Höhe des Kamerafelds müssen je zwischen 0.1 und 600 Bogenminuten liegen: 0.05,20."},
        {"envelope_min_altitude", "90.5", "Die Mindesthöhe muss zwischen -90 und 90 Grad liegen: 90.5."},
        {"envelope_sun_limit", "-95", "Die Sonnenhöhengrenze muss zwischen -90 und 90 Grad liegen: -95."},
    };
    for (const auto& c : refused) {
        dialogs.shown.clear();
        const QString before = entry(c.name)->text();
        entry(c.name)->setText(c.text);
        d->generate();
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shown[0].second, c.message);
        flush_deletes();
        ASSERT_FALSE(d.isNull());
        EXPECT_FALSE(w->envelope_run().running());
        entry(c.name)->setText(before);
    }
    EXPECT_FALSE(std::filesystem::exists(settings_file()) &&
                 larkspan::test::read_file(settings_file()).find("envelope_fwhm") != std::string::npos);
    dialogs.shown.clear();
    entry("envelope_fwhm")->setText(" 2.5 ");
    entry("envelope_field_width")->setText("45");
    test::entry(*d, "time_entry")->setText("2025-12-13 06:00:00");
    test::entry(*d, "site_entry")->setText("-70.7366,-30.2407,2715");
    d->generate();
    ASSERT_TRUE(test::spin_until([&] { return w->tabs().envelope_tab() != nullptr || !dialogs.shown.empty(); }, 20000));
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();
    const Settings stored = load_settings(settings_file());
    EXPECT_EQ(stored["envelope_fwhm_arcsec"], 2.5);
    EXPECT_EQ(stored["envelope_field_arcmin"], Settings::array({45.0, 20.0}));
    const text::Json doc = text::Json::parse(larkspan::test::read_file(program / "web" / "bewegung_pa_huelle.json"));
    EXPECT_EQ(doc["topocentric"]["plan"]["fwhm_arcsec"], 2.5);
    EXPECT_EQ(doc["topocentric"]["plan"]["field_arcmin"], text::Json::array({45.0, 20.0}));
    // The next dialog proposes them.
    QPointer<EnvelopeDialog> next = dialog(*w);
    EXPECT_EQ(next->findChild<QLineEdit*>("envelope_fwhm")->text(), "2.5");
    EXPECT_EQ(next->findChild<QLineEdit*>("envelope_field_width")->text(), "45");
    next->close();
}

// The limiting magnitude stands with the optics: shown from the settings,
// checked on Start with the plan's message, remembered and used by the run.
TEST_F(Envelope, LimitingMagnitudeIsCheckedRememberedAndUsed) {
    service.serve("/orbits.all", ORBITS_ALL);
    start_service();
    store_settings({{"language", "de"}, {"envelope_limiting_magnitude", 19.0}});
    const auto w = open();
    w->show();
    QPointer<EnvelopeDialog> d = dialog(*w);
    QLineEdit* limit = test::entry(*d, "envelope_limiting_magnitude");
    EXPECT_EQ(limit->text(), "19");
    for (const auto& [typed, message] : {
             std::pair<QString, QString>{"31", "Die Grenzgröße muss zwischen 5 und 30 mag liegen: 31."},
             std::pair<QString, QString>{"hell", "Die Grenzgröße muss zwischen 5 und 30 mag liegen: nan."},
         }) {
        dialogs.shown.clear();
        limit->setText(typed);
        d->generate();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].first, "error");
        EXPECT_EQ(dialogs.shown[0].second, message);
        flush_deletes();
        ASSERT_FALSE(d.isNull());
    }
    EXPECT_EQ(load_settings(settings_file())["envelope_limiting_magnitude"], 19.0);
    dialogs.shown.clear();
    limit->setText("21.5");
    test::entry(*d, "time_entry")->setText("2025-12-13 06:00:00");
    test::entry(*d, "site_entry")->setText("-70.7366,-30.2407,2715");
    d->generate();
    ASSERT_TRUE(test::spin_until([&] { return w->tabs().envelope_tab() != nullptr || !dialogs.shown.empty(); }, 20000));
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();
    EXPECT_EQ(load_settings(settings_file())["envelope_limiting_magnitude"], 21.5);
    const text::Json doc = text::Json::parse(larkspan::test::read_file(program / "web" / "bewegung_pa_huelle.json"));
    EXPECT_EQ(doc["topocentric"]["plan"]["limiting_magnitude"], 21.5);
    QPointer<EnvelopeDialog> next = dialog(*w);
    EXPECT_EQ(test::entry(*next, "envelope_limiting_magnitude")->text(), "21.5");
    next->close();
}

// Tonight's tab comes with a run from a site and goes with a run without one.
TEST_F(Envelope, TonightTabOnlyAfterARunFromASite) {
    service.serve("/orbits.all", ORBITS_ALL);
    start_service();
    const auto w = window("de");
    w->show();
    run(*w, "2025-12-13 06:00:00");
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();
    EXPECT_EQ(w->tabs().tonight_tab(), nullptr);
    EXPECT_EQ(w->tabs().count(), 4);

    run_with_site(*w, "-70.7366,-30.2407,2715");
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();
    QPointer<TonightTab> first = w->tabs().tonight_tab();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(w->tabs().count(), 5);
    EXPECT_EQ(w->tabs().tabText(w->tabs().indexOf(first)), "Heute Nacht");
    EXPECT_EQ(first->findChild<QTreeWidget*>("tonight_table")->topLevelItemCount(), 2);
    // The envelope's own table keeps to the motion: geocentric and site columns.
    EXPECT_EQ(table(*w)->columnCount(), 11);

    // Each run from a site builds it anew.
    run_with_site(*w, "-70.7366,-30.2407,2715");
    flush_deletes();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(w->tabs().tonight_tab(), nullptr);
    EXPECT_EQ(w->tabs().count(), 5);

    // The dialog proposes the remembered site; emptied, the run has none.
    EnvelopeDialog* d = dialog(*w);
    test::entry(*d, "site_entry")->setText("");
    test::entry(*d, "time_entry")->setText("2025-12-13 07:00:00");
    const QPointer<QWidget> old = w->tabs().envelope_tab();
    d->generate();
    ASSERT_TRUE(test::spin_until([&] { return w->tabs().envelope_tab() != old || !dialogs.shown.empty(); }, 20000));
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].second.toStdString();
    flush_deletes();
    EXPECT_EQ(w->tabs().tonight_tab(), nullptr);
    EXPECT_EQ(w->tabs().count(), 4);
}

// A stored value out of its range is shown as it stands and refused on
// Start with the same message; the settings keep it until the user mends it.
TEST_F(Envelope, StoredOpticsOutOfRangeAreShownAndRefused) {
    const struct {
        const char* key;
        text::Json value;
        const char* entry;
        QString shown, message;
    } cases[] = {
        {"envelope_fwhm_arcsec", 1e-9, "envelope_fwhm", "1e-09",
         "Die Sternbreite (FWHM) muss zwischen 0.1 und 60 Bogensekunden liegen: 1e-09."},
        {"envelope_stack_minutes", 900, "envelope_stack_minutes", "900",
         "Die Stapeldauer muss zwischen 0.5 und 600 Minuten liegen: 900."},
        {"envelope_field_arcmin", text::Json::array({30, 0.01}), "envelope_field_height", "0.01",
         "Breite und Höhe des Kamerafelds müssen je zwischen 0.1 und 600 Bogenminuten liegen: 30,0.01."},
        {"envelope_sun_limit_deg", 95, "envelope_sun_limit", "95",
         "Die Sonnenhöhengrenze muss zwischen -90 und 90 Grad liegen: 95."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        store_settings({{"language", "de"}, {c.key, c.value}});
        const auto w = open();
        QPointer<EnvelopeDialog> d = dialog(*w);
        EXPECT_EQ(d->findChild<QLineEdit*>(c.entry)->text(), c.shown);
        dialogs.shown.clear();
        d->generate();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].first, "error");
        EXPECT_EQ(dialogs.shown[0].second, c.message);
        flush_deletes();
        ASSERT_FALSE(d.isNull());
        EXPECT_FALSE(w->envelope_run().running());
        EXPECT_EQ(load_settings(settings_file())[c.key], c.value);
        d->close();
    }
}

TEST_F(Envelope, FailedRunLeavesProgressStatusAndTab) {
    service.serve("/orbits.all", "not here", "", 404);
    start_service();
    const auto w = window("en");
    // An earlier result stays.
    w->envelope_run().show_result(result({row("K24A01B", 1.2, 3.5, 350.2, 10.4, 21)}), 0.25);
    const QPointer<QWidget> earlier = w->tabs().envelope_tab();
    ASSERT_FALSE(earlier.isNull());

    run(*w, "2025-12-13 06:00:00");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].first, "error");
    EXPECT_TRUE(dialogs.shown[0].second.startsWith("The envelope could not be created: Download der Variantenbahnen "
                                                   "fehlgeschlagen: "))
        << dialogs.shown[0].second.toStdString();
    EXPECT_EQ(w->status(), "Calculating motion and PA envelope…");
    EXPECT_EQ(w->progress().value(), 12);
    EXPECT_TRUE(w->progress().text().startsWith("Loading variant orbits"));
    EXPECT_EQ(w->tabs().envelope_tab(), earlier);
    EXPECT_EQ(w->tabs().count(), 4);

    // A time text the run cannot read fails the same way.
    dialogs.shown.clear();
    run(*w, "tomorrow");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].second.startsWith("The envelope could not be created: "));
}

TEST_F(Envelope, SecondStartIsRefusedWhileARunIsGoing) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    service.get("/orbits.all", [released](const httplib::Request&, httplib::Response& res) {
        released.wait();
        res.set_content(ORBITS_ALL, "text/plain");
    });
    start_service();
    const auto w = window("de");
    EnvelopeDialog* first = dialog(*w);
    test::entry(*first, "time_entry")->setText("2025-12-13 06:00:00");
    first->generate();
    ASSERT_TRUE(w->envelope_run().running());

    QPointer<EnvelopeDialog> second = dialog(*w);
    second->generate();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].first, "error");
    EXPECT_TRUE(dialogs.shown[0].second.startsWith("Es läuft bereits eine Hüllenberechnung."));
    flush_deletes();
    ASSERT_FALSE(second.isNull());

    release.set_value();
    ASSERT_TRUE(test::spin_until([&] { return w->tabs().envelope_tab() != nullptr; }, 20000));
    EXPECT_FALSE(w->envelope_run().running());
    // Once the first run has ended, the waiting dialog starts its own.
    test::entry(*second, "time_entry")->setText("2025-12-13 07:00:00");
    const QPointer<QWidget> tab = w->tabs().envelope_tab();
    second->generate();
    ASSERT_TRUE(test::spin_until([&] { return w->tabs().envelope_tab() != tab; }, 20000));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(w->tabs().count(), 4);
}

TEST_F(Envelope, TableSortsAndRefitsOnceAfterABurstOfResizes) {
    const auto w = window("en");
    w->show();
    w->envelope_run().show_result(
        result({row("B", 10.0, 12.0, 0, 1, 1), row("A", 2.0, 30.0, 0, 1, 1), row("C", 2.0, 4.5, 0, 1, 1)}), 1.0);
    QTreeWidget* tree = table(*w);
    EXPECT_EQ(headings(tree), (QStringList{"Object", "Variants", "Motion min–max (\"/min)", "Median (\"/min)",
                                           "PA envelope", "PA width"}));
    EXPECT_EQ(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // Right-aligned fixed-width numbers sort as text by the lower, then the upper value.
    sort_tree(tree, "motion", false);
    QStringList order;
    for (int i = 0; i < 3; ++i) order << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(order, (QStringList{"C", "A", "B"}));

    auto* fit = w->tabs().envelope_tab()->findChild<EnvelopeFit*>();
    ASSERT_NE(fit, nullptr);
    test::spin(2 * ENVELOPE_FIT_DELAY_MS);  // layout settles
    const int before = fit->fits();
    QWidget* frame = tree->parentWidget();
    for (int i = 0; i < 5; ++i) {
        QResizeEvent resize(QSize(400 + i, 300), QSize(400, 300));
        QCoreApplication::sendEvent(frame, &resize);
    }
    EXPECT_EQ(fit->fits(), before);
    ASSERT_TRUE(test::spin_until([&] { return fit->fits() > before; }, 2000));
    test::spin(2 * ENVELOPE_FIT_DELAY_MS);
    EXPECT_EQ(fit->fits(), before + 1);
}

}  // namespace
}  // namespace larkspan::gui
