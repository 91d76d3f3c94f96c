// Applying the selected new and updated orbits and removing selected stale
// ones: both rewrite CUSTOM.ORB from the last check's catalogue, after a
// question, and check again.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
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

// The keys of the selected lines in list order (the selection itself is kept
// in click order); lines without a key, such as the "none" line, do not count.
std::vector<std::string> selected_keys(const QListWidget* list) {
    std::vector<std::string> keys;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const QVariant key = item->data(Qt::UserRole);
        if (!item->isSelected() || !key.isValid()) continue;
        std::string text = key.toString().toStdString();
        if (std::find(keys.begin(), keys.end(), text) == keys.end()) keys.push_back(std::move(text));
    }
    return keys;
}

}  // namespace

std::vector<std::string> Application::selected_update_keys() const { return selected_keys(update_list); }

bool Application::results_match_orb_file(bool tell) {
    if (update_ && update_->still_describes(setting_text(settings, "custom_orb", OnOtherType::empty))) return true;
    // The stored catalogue was read from another file, or this one was edited
    // since (by the user or the scheduled task): writing it would replace
    // orbits the check never saw. Read the file again first.
    if (tell) {
        dialogs_->warning(this, text(Tx::orbit_file_has_changed_since));
    }
    refresh();
    return false;
}

bool Application::report_write_failure(const std::exception& e) {
    dialogs_->error(this, text(Tx::custom_orb_could_not_be)
                              .arg(error_text(e)));
    return false;
}

bool Application::save_settings_or_report(QWidget* parent) {
    try {
        save_settings(settings, setup_.settings_path);
        return true;
    } catch (const std::exception& e) {
        dialogs_->error(parent != nullptr ? parent : this, text(Tx::settings_could_not_be_saved)
                                  .arg(error_text(e)));
        return false;
    }
}

void Application::apply_selected_confirmed() { apply_selected(true); }

void Application::apply_selected(bool confirm) {
    if (!update_) {
        dialogs_->warning(this, text(Tx::check_orbits_first));
        return;
    }
    if (setting_text(settings, "custom_orb", OnOtherType::empty).empty()) {
        choose_custom();
        return;
    }
    if (!results_match_orb_file(confirm)) return;
    const std::vector<std::string> selected = selected_update_keys();
    if (selected.empty()) {
        dialogs_->information(this, text(Tx::no_new_or_updatable_orbits));
        return;
    }
    const std::vector<std::string> removal =
        setting_flag(settings, "retain_obsolete", true) ? std::vector<std::string>{} : update_->comparison().stale;
    if (confirm) {
        QString prompt = text(Tx::apply_1_selected_orbits_to)
                             .arg(selected.size());
        if (!removal.empty()) {
            prompt += text(Tx::this_will_also_remove_1)
                          .arg(removal.size());
        }
        if (!dialogs_->question(this, prompt)) return;
    }
    try {
        update_->apply(selected, settings);
    } catch (const std::exception& e) {
        report_write_failure(e);
        return;
    }
    // The file is written already: check it even when the stamp could not be saved.
    save_settings_or_report();
    refresh();
}

void Application::remove_selected() {
    if (!update_ || setting_text(settings, "custom_orb", OnOtherType::empty).empty()) {
        dialogs_->warning(this, text(Tx::select_and_check_custom_orb));
        return;
    }
    if (!results_match_orb_file(true)) return;
    const std::vector<std::string> selected = selected_keys(stale_list);
    if (selected.empty()) {
        dialogs_->information(this, text(Tx::no_obsolete_orbits_are_selected));
        return;
    }
    if (!dialogs_->question(this, text(Tx::remove_1_selected_orbits_from)
                                      .arg(selected.size()))) {
        return;
    }
    try {
        update_->remove(selected);
    } catch (const std::exception& e) {
        report_write_failure(e);
        return;
    }
    refresh();
}

}  // namespace larkspan::gui
