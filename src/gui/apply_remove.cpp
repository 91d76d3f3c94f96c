// Applying the selected new and updated orbits and removing selected stale
// ones: both rewrite CUSTOM.ORB from the last check's catalogue, after a
// question, and check again.
#include <exception>

#include "gui/application.hpp"
#include "gui/dialogs.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"

namespace larkspan::gui {
bool Application::results_match_orb_file(bool tell) {
    if (update_ && update_->still_describes(context_->orbit_path())) return true;
    // The stored catalogue was read from another file, or this one was edited
    // since (by the user or the scheduled task): writing it would replace
    // orbits the check never saw. Read the file again first.
    if (tell) {
        dialogs().warning(this, text(Tx::orbit_file_has_changed_since));
    }
    refresh();
    return false;
}

void Application::report_write_failure(const std::exception& e) {
    dialogs().error(this, text(Tx::custom_orb_could_not_be).arg(error_text(e)));
}

void Application::apply_selected(bool confirm) {
    if (!update_) {
        dialogs().warning(this, text(Tx::check_orbits_first));
        return;
    }
    if (context_->orbit_path().empty()) {
        choose_custom();
        return;
    }
    if (!results_match_orb_file(confirm)) return;
    const std::vector<std::string> selected = tabs_->selected_update_keys();
    if (selected.empty()) {
        dialogs().information(this, text(Tx::no_new_or_updatable_orbits));
        return;
    }
    const std::vector<std::string> removal = update_->stale_removed_by_apply(settings());
    if (confirm) {
        QString prompt = text(Tx::apply_1_selected_orbits_to)
                             .arg(selected.size());
        if (!removal.empty()) {
            prompt += text(Tx::this_will_also_remove_1)
                          .arg(removal.size());
        }
        if (!dialogs().question(this, prompt)) return;
    }
    try {
        update_->apply(selected, settings());
    } catch (const std::exception& e) {
        report_write_failure(e);
        return;
    }
    // The file is written already: check it even when the stamp could not be saved.
    context_->save_or_report();
    refresh();
}

void Application::remove_selected() {
    if (!update_ || context_->orbit_path().empty()) {
        dialogs().warning(this, text(Tx::select_and_check_custom_orb));
        return;
    }
    if (!results_match_orb_file(true)) return;
    const std::vector<std::string> selected = tabs_->selected_stale_keys();
    if (selected.empty()) {
        dialogs().information(this, text(Tx::no_obsolete_orbits_are_selected));
        return;
    }
    if (!dialogs().question(this, text(Tx::remove_1_selected_orbits_from)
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
