#pragma once
// What the parts and dialogs of the main window share: the settings and
// where they are saved, the boxes, and the window they belong to. The window
// owns one; each dialog gets it instead of the whole window.
#include <QString>
#include <filesystem>

#include "gui/texts.hpp"
#include "workflow/settings.hpp"

class QWidget;

namespace larkspan::gui {

class Dialogs;

class WindowContext {
public:
    WindowContext(QWidget& window, Dialogs& dialogs, std::filesystem::path settings_path);

    QWidget& window() const { return window_; }
    Dialogs& dialogs() const { return dialogs_; }

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    // The orbit file setting as text; empty when unset or not a text.
    std::string orbit_path() const;
    Language language() const;
    // A text of the window in its language.
    QString text(Tx id) const { return ui_text(id, language()); }

    // Saves the settings; false after an error box (over `parent`, else the
    // window) naming the reason.
    bool save_or_report(QWidget* parent = nullptr);
    // Saves `changed` and adopts it; throws, with the settings unchanged,
    // when the file cannot be written.
    void replace(Settings changed);
    // Saves as they are; throws when the file cannot be written.
    void save() const;

private:
    QWidget& window_;
    Dialogs& dialogs_;
    std::filesystem::path settings_path_;
    Settings settings_;
};

}  // namespace larkspan::gui
