#pragma once
// A main window in a temp folder, with scripted boxes and a scripted Tycho.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "gui/application.hpp"
#include "gui/check_cycle.hpp"
#include "gui/control_buttons.hpp"
#include "gui/dialogs.hpp"
#include "gui/envelope_run.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/progress_area.hpp"
#include "gui/stored_orbits_table.hpp"
#include "support/temp_dir.hpp"
#include "workflow/settings.hpp"

namespace larkspan::gui::test {

struct ScriptedDialogs : Dialogs {
    std::vector<std::pair<std::string, QString>> shown;  // (kind, text)
    bool answer = true;
    QString file;
    bool question(QWidget*, const QString& text) override {
        shown.emplace_back("question", text);
        return answer;
    }
    void information(QWidget*, const QString& text) override { shown.emplace_back("information", text); }
    void warning(QWidget*, const QString& text) override { shown.emplace_back("warning", text); }
    void error(QWidget*, const QString& text) override { shown.emplace_back("error", text); }
    QString open_file(QWidget*, const QString&, const QString&) override { return file; }
};

struct WindowFixture {
    larkspan::test::TempDir dir;
    ScriptedDialogs dialogs;
    TychoLookup tycho{[](const text::Json&) { return std::optional<std::string>(); },
                      [] { return std::optional<std::string>(); }, [] { return std::vector<std::string>{}; }};

    std::filesystem::path settings_file() const { return dir / "settings.json"; }

    // Writes settings.json with these keys over the defaults.
    void store_settings(const text::Json& values) const {
        Settings s = default_settings();
        for (const auto& [k, v] : values.items()) s[k] = v;
        save_settings(s, settings_file());
    }

    std::unique_ptr<Application> open(bool smoke = true) {
        ApplicationSetup setup;
        setup.settings_path = settings_file();
        setup.dialogs = &dialogs;
        setup.tycho = tycho;
        setup.download.timeout_seconds = 10;
        setup.smoke_test = smoke;
        return std::make_unique<Application>(std::move(setup));
    }
};

}  // namespace larkspan::gui::test
