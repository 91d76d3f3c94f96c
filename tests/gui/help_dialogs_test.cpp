#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "desktop_fixture.hpp"
#include "gui/help_dialogs.hpp"
#include "gui_test_util.hpp"
#include "support/loopback_server.hpp"

namespace larkspan::gui {
namespace {

namespace fs = std::filesystem;
using Shown = std::vector<std::pair<std::string, QString>>;
const char* const BOM = "\xef\xbb\xbf";

QString encoded_file_url(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
}

struct Help : ::testing::Test, test::WindowFixture {
    larkspan::test::LoopbackServer site;
    fs::path program = dir / "my program";
    fs::path website = program / "website";
    std::string user_agent;
    std::optional<test::RecordedDesktop> desktop;

    void SetUp() override { fs::create_directories(program); }

    // The remote site: versions.json with `body`, or nothing at all.
    void serve_remote(const std::optional<std::string>& body) {
        if (body) {
            site.get("/larkspan/versions.json", [this, body](const httplib::Request& req, httplib::Response& res) {
                user_agent = req.get_header_value("User-Agent");
                res.set_content(*body, "application/json");
            });
        }
        site.start();
        desktop.emplace(program, site.base_url() + "larkspan/");
    }
    std::unique_ptr<Application> window(const char* language) {
        store_settings({{"language", language}});
        return open();
    }
    // The check answers from its worker; wait for the answer.
    void check_updates(Application& w) {
        w.check_updates();
        EXPECT_TRUE(test::spin_until([this] { return !dialogs.shown.empty(); }));
    }
};

TEST_F(Help, ProductPagePrefersTheLocalCopy) {
    serve_remote(std::nullopt);
    EXPECT_EQ(product_page_url().toString(), QString::fromStdString(site.base_url() + "larkspan/"));
    larkspan::test::write_file(website / "index.html", "<html></html>");
    const QUrl local = product_page_url();
    EXPECT_TRUE(local.isLocalFile());
    EXPECT_EQ(local.toString(QUrl::FullyEncoded), encoded_file_url(fs::absolute(website / "index.html")));
    EXPECT_NE(local.toString(QUrl::FullyEncoded).indexOf("my%20program/website/index.html"), -1);

    const auto w = window("de");
    w->menu_actions().website->trigger();
    EXPECT_EQ(desktop->opened, (std::vector<QString>{local.toString(QUrl::FullyEncoded)}));
}

TEST_F(Help, LocalManifestOutcomes) {
    serve_remote(std::nullopt);
    const QString page = QString::fromStdString(site.base_url() + "larkspan/");
    struct Case {
        const char* language;
        std::string manifest;
        bool answer;
        Shown shown;
        std::vector<QString> opened;
    };
    const QString release = encoded_file_url(fs::absolute(website / "releases" / "1.2.0.html"));
    const std::vector<Case> cases{
        {"de", R"({"version": "1.1.0", "url": "https://elsewhere.example/"})", true,
         {{"information", "Installiert: 1.1.0\nVerfügbar: 1.1.0\n\nDie App ist aktuell."}}, {}},
        {"en", std::string(BOM) + R"({"version": "1.1.0"})", true,
         {{"information", "Installed: 1.1.0\nAvailable: 1.1.0\n\nThe app is up to date."}}, {}},
        // A relative link is a page of the local site, with ".." resolved.
        {"de", R"({"version": "1.2.0", "url": "news/../releases/1.2.0.html"})", true,
         {{"question", "Installiert: 1.1.0\nVerfügbar: 1.2.0\n\nProduktseite öffnen?"}}, {release}},
        // An older version counts as available too; "no" opens nothing.
        {"en", R"({"version": "1.0.9", "notes": [1, 2]})", false,
         {{"question", "Installed: 1.1.0\nAvailable: 1.0.9\n\nOpen the product page?"}}, {}},
        {"en", R"({"version": "2.0"})", true,
         {{"question", "Installed: 1.1.0\nAvailable: 2.0\n\nOpen the product page?"}}, {page}},
        {"de", R"({"url": "x.html"})", true,
         {{"information", "Installiert: 1.1.0\nVerfügbar: unbekannt\n\nDie Updateinformation nennt keine Version."}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        larkspan::test::write_file(website / "versions.json", c.manifest);
        dialogs.shown.clear();
        dialogs.answer = c.answer;
        desktop->opened.clear();
        const auto w = window(c.language);
        check_updates(*w);
        EXPECT_EQ(dialogs.shown, c.shown);
        EXPECT_EQ(desktop->opened, c.opened);
    }
}

TEST_F(Help, UnreadableManifestOffersTheProductPage) {
    serve_remote(std::nullopt);
    const std::vector<std::pair<std::string, QString>> cases{
        {"[1, 2]", "Die Updateinformation ist kein JSON-Objekt."},
        {"{\"version\": ", "Die Updateinformation ist kein gültiges JSON: "},
        {"{\"version\": \"1.\xff\"}", "Die Updateinformation"},
    };
    for (const auto& [manifest, reason] : cases) {
        SCOPED_TRACE(manifest);
        larkspan::test::write_file(website / "versions.json", manifest);
        larkspan::test::write_file(website / "index.html", "<html></html>");
        dialogs.shown.clear();
        desktop->opened.clear();
        const auto w = window("de");
        check_updates(*w);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].first, "question");
        EXPECT_TRUE(dialogs.shown[0].second.startsWith("Die Updateinformation konnte nicht gelesen werden: " + reason))
            << dialogs.shown[0].second.toStdString();
        EXPECT_TRUE(dialogs.shown[0].second.endsWith("\n\nProduktseite öffnen?"));
        EXPECT_EQ(desktop->opened, (std::vector<QString>{encoded_file_url(fs::absolute(website / "index.html"))}));
    }
}

TEST_F(Help, RemoteManifestWithRelativeLinkOpensNothing) {
    serve_remote(std::string(BOM) + R"({"version": "1.3.0", "url": "notes/1.3.html"})");
    const auto w = window("en");
    check_updates(*w);
    EXPECT_EQ(user_agent, "Larkspan/1.0");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0], (std::pair<std::string, QString>{
                                    "question", "Installed: 1.1.0\nAvailable: 1.3.0\n\nOpen the product page?"}));
    EXPECT_EQ(dialogs.shown[1].first, "warning");
    EXPECT_TRUE(dialogs.shown[1].second.startsWith("The link of the update information is not opened: notes/1.3.html"));
    EXPECT_TRUE(desktop->opened.empty());
}

TEST_F(Help, ManifestLinksOpenOnlyWebPagesAndTheLocalSite) {
    serve_remote(std::nullopt);
    fs::create_directories(website / "releases");
    larkspan::test::write_file(program / "secret.txt", "x");
    std::error_code no_links;  // Windows lets only some users make them
    fs::create_symlink(program, website / "up", no_links);
    const QString release = encoded_file_url(fs::absolute(website / "releases" / "1.2.0.html"));
    std::vector<std::pair<std::string, std::vector<QString>>> cases{
        {"https://elsewhere.example/get", {"https://elsewhere.example/get"}},
        {"HTTP://elsewhere.example/", {"http://elsewhere.example/"}},
        {"releases/1.2.0.html", {release}},
        {QUrl::fromLocalFile(QString::fromStdString((website / "releases" / "1.2.0.html").string())).toString().toStdString(),
         {release}},
        {"../secret.txt", {}},
        {"releases/../../secret.txt", {}},
        {"/etc/passwd", {}},
        {"file:///etc/passwd", {}},
        {"file://server/share/x.exe", {}},
        {"javascript://alert(1)", {}},
        {"ms-settings://x", {}},
        {"smb://server/share", {}},
        {"https://", {}},
    };
    if (!no_links) cases.push_back({"up/secret.txt", {}});  // a link out of the folder
    for (const auto& [link, opened] : cases) {
        SCOPED_TRACE(link);
        larkspan::test::write_file(website / "versions.json", text::Json{{"version", "1.2.0"}, {"url", link}}.dump());
        dialogs.shown.clear();
        dialogs.answer = true;
        desktop->opened.clear();
        const auto w = window("de");
        check_updates(*w);
        test::spin_until([&] { return dialogs.shown.size() >= (opened.empty() ? 2u : 1u); }, 500);
        EXPECT_EQ(desktop->opened, opened);
        ASSERT_EQ(dialogs.shown.size(), opened.empty() ? 2u : 1u);
        if (opened.empty()) {
            EXPECT_EQ(dialogs.shown[1].first, "warning");
            EXPECT_TRUE(dialogs.shown[1].second.startsWith("Der Link der Updateinformation wird nicht geöffnet: "))
                << dialogs.shown[1].second.toStdString();
        }
    }
}

TEST_F(Help, TheWindowDoesNotWaitForTheManifest) {
    std::atomic<bool> released{false};
    site.get("/larkspan/versions.json", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer until the test has seen the window go on (5 s at most).
        for (int i = 0; i < 500 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content(R"({"version": "1.1.0"})", "application/json");
    });
    serve_remote(std::nullopt);
    const auto w = window("en");
    w->check_updates();
    EXPECT_TRUE(dialogs.shown.empty());  // back in the event loop while the site still holds the answer
    released = true;
    EXPECT_TRUE(test::spin_until([this] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.shown, (Shown{{"information", "Installed: 1.1.0\nAvailable: 1.1.0\n\nThe app is up to date."}}));
}

TEST_F(Help, NoNetworkOffersTheProductPage) {
    serve_remote(std::nullopt);
    site.stop();  // nothing answers on that port any more
    const auto w = window("en");
    w->menu_actions().updates->trigger();
    EXPECT_TRUE(test::spin_until([this] { return !dialogs.shown.empty(); }));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].second.startsWith(
        "The update information could not be read: Download der aktuellen Bahnen fehlgeschlagen: "))
        << dialogs.shown[0].second.toStdString();
    EXPECT_TRUE(dialogs.shown[0].second.endsWith("\n\nOpen the product page?"));
    EXPECT_EQ(desktop->opened, (std::vector<QString>{QString::fromStdString(site.base_url() + "larkspan/")}));
}

TEST_F(Help, AboutAndUserGuideInBothLanguages) {
    serve_remote(std::nullopt);
    struct Case {
        const char* language;
        QString about, title, first_line, close;
        QStringList headings;
    };
    const std::vector<Case> cases{
        {"de", "Larkspan 1.1.0\nAktuelle NEOCP/PCCP-Bahnen in Tycho CUSTOM.ORB übernehmen.", "Bedienungshilfe",
         "LARKSPAN – BEDIENUNGSHILFE", "Schließen",
         {"1. Tycho-Datei", "2. Bahnen prüfen", "3. Registerkarten", "4. Übernehmen und entfernen",
          "5. Bewegungs- und PA-Hülle", "6. Aufgabenverwaltung", "7. Einstellungen und Updates"}},
        {"en", "Larkspan 1.1.0\nIntegrates current NEOCP/PCCP orbits into Tycho CUSTOM.ORB.", "User guide",
         "LARKSPAN – USER GUIDE", "Close",
         {"1. Tycho file", "2. Orbit validation", "3. Tabs", "4. Apply and remove", "5. Motion and PA envelope",
          "6. Task Scheduler", "7. Settings and updates"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        dialogs.shown.clear();
        const auto w = window(c.language);
        w->menu_actions().about->trigger();
        EXPECT_EQ(dialogs.shown, (Shown{{"information", c.about}}));

        w->menu_actions().manual->trigger();
        w->menu_actions().manual->trigger();  // each use opens another window
        const auto windows = w->findChildren<HelpWindow*>();
        ASSERT_EQ(windows.size(), 2);
        HelpWindow* help = windows[0];
        EXPECT_EQ(help->windowTitle(), c.title);
        EXPECT_EQ(help->size(), QSize(760, 600));
        EXPECT_TRUE(test::text_view(*help, "guide")->isReadOnly());
        EXPECT_EQ(test::button(*help, "close_button")->text(), c.close);
        // Title, blank line, introduction, then seven sections separated by blank lines.
        const QStringList lines = test::text_view(*help, "guide")->toPlainText().split('\n');
        EXPECT_EQ(lines[0], c.first_line);
        EXPECT_EQ(lines[1], "");
        QStringList found;
        for (int i = 0; i < lines.size(); ++i) {
            if (QRegularExpression("^[1-7]\\. ").match(lines[i]).hasMatch()) {
                found << lines[i];
                EXPECT_EQ(lines[i - 1], "");
                EXPECT_FALSE(lines[i + 1].isEmpty());
            }
        }
        EXPECT_EQ(found, c.headings);
        test::button(*help, "close_button")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w->findChildren<HelpWindow*>().size(), 1);
    }
}

TEST_F(Help, LaterMenuItemsAreConnected) {
    serve_remote(std::nullopt);
    const auto w = window("de");
    const auto& m = w->menu_actions();
    for (QAction* a : {m.envelope, m.task, m.task_remove, m.manual, m.updates, m.website, m.about}) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
}

}  // namespace
}  // namespace larkspan::gui
