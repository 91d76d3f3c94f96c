#pragma once
// A window whose checks read a loopback orbit service, with boxes that
// record every text and file dialog and answer from a script.
#include <QListWidget>
#include <atomic>
#include <chrono>
#include <deque>
#include <httplib.h>
#include <memory>

#include "app_fixture.hpp"
#include "gui_test_util.hpp"
#include "support/loopback_server.hpp"

namespace larkspan::gui::test {

inline const std::string ORB_HEADER =
    "Object Hmag Slope Short M Perihelion Node Inclination Eccentricity DailyMotion\n";

inline std::string orb_record(const std::string& key, const std::string& m = "356.12345") {
    return key + " 19.2 0.15 K2531 " + m +
           " 112.34567 201.45678 12.34567 0.4567890 0.31234567 2.1234567 12 1 2 days 0.35 FO";
}

inline std::string orb_text(const std::vector<std::string>& records) {
    std::string text = ORB_HEADER;
    for (const auto& r : records) text += r + "\n";
    return text;
}

inline QStringList list_lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Selects exactly the lines with these texts.
inline void select_lines(QListWidget* list, const QStringList& wanted) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i) {
        if (wanted.contains(list->item(i)->text())) list->item(i)->setSelected(true);
    }
}

// Deletes what deleteLater left, as the event loop of a running program would.
inline void flush_deletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct FileChoice {
    QString title;
    QString start;
    QString filter;
};

struct RecordingDialogs : ScriptedDialogs {
    std::deque<bool> answers;  // taken first; `answer` when empty
    std::vector<FileChoice> choices;
    bool question(QWidget* parent, const QString& text) override {
        ScriptedDialogs::question(parent, text);
        if (answers.empty()) return answer;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString open_file(QWidget* parent, const QString& start, const QString& filter) override {
        choices.push_back({"", start, filter});
        return ScriptedDialogs::open_file(parent, start, filter);
    }
    QString choose_file(QWidget*, const QString& title, const QString& start, const QString& filter) override {
        choices.push_back({title, start, filter});
        return file;
    }
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const auto& [kind, text] : shown) out.push_back(QString::fromStdString(kind) + ": " + text);
        return out;
    }
};

struct EditFixture : WindowFixture {
    RecordingDialogs boxes;
    // The search that looks into Tycho; finds nothing unless a test says otherwise.
    std::function<std::optional<std::string>(const text::Json&)> search_custom_orb = [](const text::Json&) {
        return std::optional<std::string>();
    };
    larkspan::test::LoopbackServer server;
    std::filesystem::path orb = dir / "Tycho" / "CUSTOM.ORB";
    // Downloads of the orbit file so far (each check makes one).
    std::shared_ptr<std::atomic<int>> downloads = std::make_shared<std::atomic<int>>(0);

    // The service publishes these records, fresh, from now on.
    void publish(const std::vector<std::string>& records) {
        server.get("/CUSTOM.ORB", [body = orb_text(records), n = downloads](const httplib::Request&,
                                                                          httplib::Response& res) {
            ++*n;
            res.set_content(body, "text/plain");
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            res.set_header("Last-Modified", larkspan::test::http_date(now));
        });
        server.start();
    }
    std::string source_url() const { return server.base_url() + "CUSTOM.ORB"; }

    // A window on these settings; the service is always the loopback one.
    std::unique_ptr<Application> window(text::Json values) {
        values["source_url"] = source_url();
        store_settings(values);
        ApplicationSetup setup;
        setup.settings_path = settings_file();
        setup.dialogs = &boxes;
        setup.tycho = tycho;
        setup.download.timeout_seconds = 10;
        setup.smoke_test = true;
        setup.search_custom_orb = search_custom_orb;
        return std::make_unique<Application>(std::move(setup));
    }

    Settings stored() const { return load_settings(settings_file()); }

    // Runs one check to its end.
    static void check(Application& w) {
        w.check_cycle().refresh();
        ASSERT_TRUE(spin_until([&] { return w.progress().value() == 100; }));
        spin(20);  // the status follows the progress
    }
    // True while the status is the one a check starts with.
    static bool check_started(const Application& w) {
        return w.status() == "Prüfe aktuelle NEOCP/PCCP-Bahnen …" || w.status() == "Checking current NEOCP/PCCP orbits…";
    }
};

}  // namespace larkspan::gui::test
