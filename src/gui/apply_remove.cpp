// Applying the selected new and updated orbits and removing selected stale
// ones: both rewrite CUSTOM.ORB from the last check's catalogue, after a
// question, and check again.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <exception>

#include "gui/application.hpp"
#include "gui/dialogs.hpp"
#include "gui/texts.hpp"
#include "platform/clock.hpp"
#include "platform/system.hpp"
#include "source/utc_time.hpp"

namespace larkspan::gui {
namespace {

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The selected lines in list order (the selection itself is kept in click order).
std::vector<QString> selected_lines(const QListWidget* list) {
    std::vector<QString> lines;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) lines.push_back(list->item(i)->text());
    }
    return lines;
}

}  // namespace

void Application::_connect_edit_commands() {
    MenuActions& m = menu_actions;
    const std::pair<QAction*, void (Application::*)()> items[] = {
        {m.choose, &Application::choose_custom},
        {m.apply, &Application::apply_selected_confirmed},
        {m.remove, &Application::remove_selected},
        {m.settings, &Application::settings_dialog},
    };
    for (const auto& [action, command] : items) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, command);
    }
    const std::pair<std::size_t, void (Application::*)()> buttons[] = {
        {0, &Application::choose_custom},
        {1, &Application::search_custom},
        {3, &Application::apply_selected_confirmed},
        {4, &Application::remove_selected},
    };
    for (const auto& [index, command] : buttons) {
        control_buttons[index]->setEnabled(true);
        connect(control_buttons[index], &QPushButton::clicked, this, command);
    }
}

std::vector<std::string> Application::selected_update_keys() const {
    std::vector<std::string> keys;
    for (const QString& line : selected_lines(update_list)) {
        const QStringList pieces = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (pieces.isEmpty()) continue;
        const std::string key = pieces.last().toStdString();
        if ((contains(new_keys, key) || contains(changed, key)) && !contains(keys, key)) keys.push_back(key);
    }
    return keys;
}

namespace {
// Unreadable now counts as changed: the write would not be safe either.
bool unchanged_since(const platform::FileStamp& checked, const std::string& path) {
    try {
        return platform::file_stamp(platform::path_from_utf8(path)) == checked;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

bool Application::_results_match_orb_file(bool tell) {
    const std::string path = setting_string(settings, "custom_orb");
    if (_checked_custom_orb == path && unchanged_since(_checked_stamp, path)) return true;
    // The stored catalogue was read from another file, or this one was edited
    // since (by the user or the scheduled task): writing it would replace
    // orbits the check never saw. Read the file again first.
    if (tell) {
        dialogs_->warning(this, _lang("Die Orbitdatei wurde seit der letzten Prüfung geändert. Die neue Datei wird "
                                      "jetzt zuerst geprüft; bitte danach die Auswahl erneut treffen.",
                                      "The orbit file has changed since the last check. The new file is checked "
                                      "first now; please make the selection again afterwards."));
    }
    refresh();
    return false;
}

bool Application::_write_orb_file(const OrbitFile& file) {
    try {
        atomic_write_orbit_file(platform::path_from_utf8(setting_string(settings, "custom_orb")), file);
        return true;
    } catch (const std::exception& e) {
        dialogs_->error(this, _lang("CUSTOM.ORB konnte nicht geschrieben werden; die Datei bleibt unverändert.\n\n%1",
                                    "CUSTOM.ORB could not be written; the file is unchanged.\n\n%1")
                                  .arg(error_text(e)));
        return false;
    }
}

bool Application::_save_settings_or_report(QWidget* parent) {
    try {
        save_settings(settings, setup_.settings_path);
        return true;
    } catch (const std::exception& e) {
        dialogs_->error(parent != nullptr ? parent : this, _lang("Die Einstellungen konnten nicht gespeichert werden.\n\n%1",
                                    "The settings could not be saved.\n\n%1")
                                  .arg(error_text(e)));
        return false;
    }
}

void Application::apply_selected_confirmed() { apply_selected(true); }

void Application::apply_selected(bool confirm) {
    if (!current || !existing) {
        dialogs_->warning(this, _lang("Zuerst die Bahnen prüfen.", "Check the orbits first."));
        return;
    }
    if (setting_string(settings, "custom_orb").empty()) {
        choose_custom();
        return;
    }
    if (!_results_match_orb_file(confirm)) return;
    const std::vector<std::string> selected = selected_update_keys();
    if (selected.empty()) {
        dialogs_->information(this, _lang("Keine neuen oder aktualisierbaren Bahnen ausgewählt.",
                                          "No new or updatable orbits are selected."));
        return;
    }
    const std::vector<std::string> removal =
        setting_flag(settings, "retain_obsolete", true) ? std::vector<std::string>{} : stale;
    if (confirm) {
        QString prompt = _lang("%1 ausgewählte Bahnen in CUSTOM.ORB übernehmen?", "Apply %1 selected orbits to CUSTOM.ORB?")
                             .arg(selected.size());
        if (!removal.empty()) {
            prompt += _lang("\n\nDabei werden außerdem %1 veraltete Bahnen entfernt, weil die Aufbewahrungsoption "
                            "ausgeschaltet ist.",
                            "\n\nThis will also remove %1 obsolete orbits because retention is disabled.")
                          .arg(removal.size());
        }
        if (!dialogs_->question(this, prompt)) return;
    }
    EditResult merged = merge_orbits(*existing, *current, selected);
    if (!removal.empty()) merged = remove_records(merged.file, removal);
    if (!_write_orb_file(merged.file)) return;
    settings["last_orbit_refresh_utc"] = iso_utc(platform::utc_now());
    // The file is written already: check it even when the stamp could not be saved.
    _save_settings_or_report();
    refresh();
}

void Application::remove_selected() {
    if (!existing || setting_string(settings, "custom_orb").empty()) {
        dialogs_->warning(this, _lang("Zuerst CUSTOM.ORB auswählen und prüfen.", "Select and check CUSTOM.ORB first."));
        return;
    }
    if (!_results_match_orb_file(true)) return;
    std::vector<std::string> selected;
    for (const QString& line : selected_lines(stale_list)) {
        const std::string key = line.toStdString();
        if (contains(stale, key) && !contains(selected, key)) selected.push_back(key);
    }
    if (selected.empty()) {
        dialogs_->information(this, _lang("Keine veralteten Bahnen ausgewählt.", "No obsolete orbits are selected."));
        return;
    }
    if (!dialogs_->question(this, _lang("%1 ausgewählte Bahnen aus CUSTOM.ORB entfernen?",
                                        "Remove %1 selected orbits from CUSTOM.ORB?")
                                      .arg(selected.size()))) {
        return;
    }
    const EditResult removed = remove_records(*existing, selected);
    if (!_write_orb_file(removed.file)) return;
    refresh();
}

}  // namespace larkspan::gui
