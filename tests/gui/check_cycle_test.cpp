#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QListWidget>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <future>
#include <httplib.h>

#include "app_fixture.hpp"
#include "catalogue/display_fields.hpp"
#include "gui_test_util.hpp"
#include "support/loopback_server.hpp"

namespace larkspan::gui {
namespace {

const std::string HEADER = "Object Hmag Slope Short M Perihelion Node Inclination Eccentricity DailyMotion\n";

std::string record(const std::string& key, const std::string& m = "356.12345") {
    return key + " 19.2 0.15 K2531 " + m + " 112.34567 201.45678 12.34567 0.4567890 0.31234567 2.1234567 12 1 2 days 0.35 FO";
}

std::string orbit_text(const std::vector<std::string>& lines) {
    std::string text = HEADER;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QStringList lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

struct CheckCycle : ::testing::Test, test::WindowFixture {
    larkspan::test::LoopbackServer server;
    std::filesystem::path orb = dir / "Tycho" / "CUSTOM.ORB";

    // A service whose file is fresh by its Last-Modified age.
    void publish(const std::vector<std::string>& records) {
        server.serve("/CUSTOM.ORB", orbit_text(records), larkspan::test::http_date(now_seconds()));
        server.start();
    }
    std::unique_ptr<Application> window(const char* language, const std::string& custom_orb) {
        store_settings({{"language", language},
                        {"custom_orb", custom_orb},
                        {"source_url", server.base_url() + "CUSTOM.ORB"}});
        return open();
    }
    // Runs one check to its end.
    static void check(Application& w) {
        w.check_cycle().refresh();
        EXPECT_EQ(w.progress().value(), 2);
        ASSERT_TRUE(test::spin_until([&] { return w.progress().value() == 100; }));
        test::spin(20);  // the status follows the progress
    }
};

TEST_F(CheckCycle, SuccessFillsAllThreeTabsAndTheStatus) {
    publish({record("K24A01B"), record("K24B02C", "10.5"), record("P21Lmno")});
    larkspan::test::write_file(orb, orbit_text({record("K24B02C"), record("K24A01B"), record("C4XRKF6")}));
    const auto w = window("de", orb.string());
    w->show();
    check(*w);

    EXPECT_EQ(lines(w->tabs().update_list()), (QStringList{"NEU       P21Lmno", "AKTUAL.   K24B02C"}));
    EXPECT_EQ(lines(w->tabs().stale_list()), (QStringList{"C4XRKF6"}));
    ASSERT_EQ(w->tabs().stored().table()->topLevelItemCount(), 3);
    const auto values = orbit_table_values(record("C4XRKF6"));
    for (int c = 0; c < 15; ++c) {
        EXPECT_EQ(w->tabs().stored().table()->topLevelItem(0)->text(c).toStdString(), values[static_cast<std::size_t>(c)]);
    }
    EXPECT_EQ(w->tabs().stored().table()->topLevelItem(2)->text(0), "K24B02C");
    EXPECT_EQ(w->tabs().stored().table()->topLevelItem(0)->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);

    const FormatCheck format = compare_orbit_format(w->check_cycle().last_check()->current(), w->check_cycle().last_check()->local());
    ASSERT_TRUE(format.agrees);
    EXPECT_EQ(w->status(), QString::fromStdString(
                               "orbfeed-Datei ist 0 Minuten alt und damit aktuell. 3 aktuelle NEOCP/PCCP-Bahnen. "
                               "CUSTOM.ORB: 3 Bahnen; 1 neu, 1 aktualisierbar, 1 veraltet. Format OK: " +
                               format.message));
    EXPECT_EQ(w->status_line().text(), w->status());
    EXPECT_EQ(w->path_line().text(), QString::fromStdString("CUSTOM.ORB: " + orb.string()));
    EXPECT_TRUE(w->progress().text().startsWith("Prüfung abgeschlossen – 100 % – ETA 0 s – Ende "));
    EXPECT_EQ(w->check_cycle().last_check()->comparison().new_keys, std::vector<std::string>{"P21Lmno"});
    EXPECT_TRUE(dialogs.shown.empty());

    // Fitted to the table, also while its tab is not shown: the columns share its width.
    EXPECT_GT(w->tabs().stored().table()->width(), 600);
    int total = 0;
    for (int c = 0; c < 15; ++c) total += w->tabs().stored().table()->columnWidth(c);
    EXPECT_EQ(total, std::max(500, w->tabs().stored().table()->width() - 4));
}

TEST_F(CheckCycle, NothingToDoInEnglish) {
    publish({record("K24A01B")});
    larkspan::test::write_file(orb, orbit_text({record("K24A01B")}));
    const auto w = window("en", orb.string());
    check(*w);
    EXPECT_EQ(lines(w->tabs().update_list()), (QStringList{"No new or newer orbits are available."}));
    EXPECT_EQ(lines(w->tabs().stale_list()), (QStringList{"No obsolete orbits are available."}));
    EXPECT_TRUE(w->status().contains(". 1 current NEOCP/PCCP orbits. CUSTOM.ORB: 1 orbits; 0 new, 0 updatable, "
                                     "0 obsolete. Format OK: "))
        << w->status().toStdString();
    EXPECT_TRUE(w->progress().text().startsWith("Check complete – 100 % – ETA 0 s – Finish "));
}

TEST_F(CheckCycle, MissingOrNoLocalFileComparesAgainstAnEmptyCatalogue) {
    publish({record("K24A01B"), record("P21Lmno")});
    const struct {
        const char* language;
        std::string custom_orb;
        QString path_line;
        QString ending;
    } cases[] = {
        {"de", (dir / "nowhere" / "CUSTOM.ORB").string(), QString::fromStdString("CUSTOM.ORB: " + (dir / "nowhere" / "CUSTOM.ORB").string()),
         "CUSTOM.ORB: 0 Bahnen; 2 neu, 0 aktualisierbar, 0 veraltet. Format OK: Tycho-Datei ist noch leer."},
        {"en", "", "CUSTOM.ORB: not found – use 'Find CUSTOM.ORB' or Tycho: Settings > Known Objects",
         "CUSTOM.ORB: 0 orbits; 2 new, 0 updatable, 0 obsolete. Format OK: The Tycho file is still empty."},
        {"de", "", "CUSTOM.ORB: nicht gefunden – Schaltfläche 'CUSTOM.ORB suchen' oder Tycho: Einstellungen > Known Objects",
         "Format OK: Tycho-Datei ist noch leer."},
    };
    for (const auto& c : cases) {
        const auto w = window(c.language, c.custom_orb);
        check(*w);
        EXPECT_EQ(w->tabs().update_list()->count(), 2);
        EXPECT_EQ(w->tabs().stale_list()->count(), 1);  // the placeholder line
        EXPECT_EQ(w->tabs().stored().table()->topLevelItemCount(), 0);
        EXPECT_TRUE(w->status().endsWith(c.ending)) << w->status().toStdString();
        EXPECT_EQ(w->path_line().text(), c.path_line);
    }
}

TEST_F(CheckCycle, FailuresShowOnlyInProgressAndStatusAndKeepTheLastResult) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    server.get("/CUSTOM.ORB", [calls](const httplib::Request&, httplib::Response& res) {
        // First a fresh file, then one too old whose status document refuses it.
        const long long age = (*calls)++ == 0 ? 0 : 7200;
        res.set_content(orbit_text({record("K24A01B")}), "text/plain");
        res.set_header("Last-Modified", larkspan::test::http_date(now_seconds() - age));
    });
    server.serve("/status.json", R"({"schema": "orbfeed.activity-status.v1", "mpc_retrieval_ok": false})");
    server.start();
    const auto w = window("en", "");
    check(*w);
    ASSERT_EQ(w->tabs().update_list()->count(), 1);

    check(*w);
    EXPECT_EQ(w->status(), "Check failed: Die Online-Orbitdatei wird noch nicht verwendet: der letzte MPC-Abruf ist "
                           "fehlgeschlagen. Es erfolgt ausdrücklich kein Zugriff auf ein lokales orbfeed.");
    EXPECT_TRUE(w->progress().text().startsWith("Check finished – 100 % – ETA 0 s – Finish "));
    EXPECT_EQ(lines(w->tabs().update_list()), (QStringList{"NEW       K24A01B"}));
    EXPECT_TRUE(w->check_cycle().last_check() != nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CheckCycle, LocalFileWithoutRecordsIsAnEmptyCatalogue) {
    publish({record("K24A01B")});
    larkspan::test::write_file(orb, HEADER);
    const auto w = window("en", orb.string());
    check(*w);
    EXPECT_TRUE(w->check_cycle().last_check() != nullptr) << w->status().toStdString();
    EXPECT_EQ(lines(w->tabs().update_list()), (QStringList{"NEW       K24A01B"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CheckCycle, UnreachableServiceFailsQuietly) {
    store_settings({{"language", "de"}, {"source_url", "http://127.0.0.1:9/CUSTOM.ORB"}});
    const auto w = open();
    check(*w);
    EXPECT_TRUE(w->status().startsWith("Prüfung fehlgeschlagen: Download der aktuellen Bahnen fehlgeschlagen: "))
        << w->status().toStdString();
}

// The service holds its answer until the test lets it go, so the window can
// be looked at mid-check.
struct HeldService {
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    void attach(larkspan::test::LoopbackServer& server, std::string body) {
        auto go_copy = go;
        server.get("/CUSTOM.ORB", [go_copy, body](const httplib::Request&, httplib::Response& res) {
            go_copy.wait_for(std::chrono::seconds(20));
            res.set_content(body, "text/plain");
            res.set_header("Last-Modified", larkspan::test::http_date(now_seconds()));
        });
        server.start();
    }
};

TEST_F(CheckCycle, WorkerProgressArrivesTranslated) {
    HeldService held;
    held.attach(server, orbit_text({record("K24A01B")}));
    const auto w = window("en", "");
    w->check_cycle().refresh();
    ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 15; }));
    EXPECT_TRUE(w->progress().text().startsWith("Loading orbfeed file – 15 % – ETA ")) << w->progress().text().toStdString();
    EXPECT_EQ(w->status(), "Checking current NEOCP/PCCP orbits…");
    held.release.set_value();
    ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
}

TEST_F(CheckCycle, PostsAfterTheWindowIsGoneAreDropped) {
    HeldService held;
    held.attach(server, orbit_text({record("K24A01B")}));
    auto w = window("de", "");
    w->check_cycle().refresh();
    ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 15; }));
    w.reset();
    held.release.set_value();
    test::spin(300);  // the worker finishes and posts into the void
    SUCCEED();
}

// A check started while an earlier one still downloads overtakes it: the
// earlier one's progress and result, arriving last, change nothing.
TEST_F(CheckCycle, AnOvertakenCheckChangesNothingWhenItsAnswerArrivesLast) {
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    auto requests = std::make_shared<std::atomic<int>>(0);
    server.get("/CUSTOM.ORB", [go, requests](const httplib::Request&, httplib::Response& res) {
        const bool first = ++*requests == 1;
        if (first) go.wait_for(std::chrono::seconds(20));
        res.set_content(orbit_text({record(first ? "K24A01B" : "K24A02C")}), "text/plain");
        res.set_header("Last-Modified", larkspan::test::http_date(now_seconds()));
    });
    server.start();
    const auto w = window("en", "");
    w->check_cycle().refresh();
    ASSERT_TRUE(test::spin_until([&] { return requests->load() == 1; }));
    w->check_cycle().refresh();
    ASSERT_TRUE(test::spin_until([&] { return w->check_cycle().last_check() != nullptr && w->progress().value() == 100; }));
    const QStringList shown = lines(w->tabs().update_list());
    const QString status = w->status();
    const QString progress = w->progress().text();
    ASSERT_EQ(shown, QStringList{update_line("K24A02C", true, Language::english)});

    release.set_value();
    test::spin(500);  // the first worker downloads, compares and posts
    EXPECT_EQ(requests->load(), 2);
    EXPECT_EQ(lines(w->tabs().update_list()), shown);
    EXPECT_EQ(w->status(), status);
    EXPECT_EQ(w->progress().text(), progress);
    EXPECT_EQ(w->check_cycle().last_check()->current().records.at(0).key, "K24A02C");
}

// A language change builds every text anew; the last check stays.
struct Rebuild : CheckCycle {};

TEST_F(Rebuild, TextsFollowTheLanguageAndTheStateStays) {
    publish({record("K24A01B")});
    const auto w = window("de", "");
    check(*w);
    w->settings()["language"] = "en";
    w->rebuild();
    QStringList menus;
    for (QAction* a : w->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"File", "Actions", "Settings", "Help"}));
    EXPECT_EQ(w->controls().buttons()[2]->text(), "Check / load orbits");
    EXPECT_EQ(w->status(), "Startup check is running…");
    ASSERT_TRUE(w->check_cycle().last_check() != nullptr);
    EXPECT_EQ(w->check_cycle().last_check()->comparison().new_keys, std::vector<std::string>{"K24A01B"});
    // The new buttons stand in the grid for the window's real width at once.
    auto* grid = static_cast<QGridLayout*>(w->controls().layout());
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(w->controls().buttons()[3]), &row, &column, &rows, &columns);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 0));  // 840 px: three columns
}

}  // namespace
}  // namespace larkspan::gui
