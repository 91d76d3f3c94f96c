// Applying the selected new and updated orbits and removing selected stale
// ones: both rewrite CUSTOM.ORB from the last check's catalogue, after a
// question, and check again.
#include <exception>

#include "gui/check_cycle.hpp"
#include "gui/dialogs.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "gui/window_surface.hpp"

namespace larkspan::gui {
bool CheckCycle::results_match_orb_file(bool tell) {
    if (update_ && update_->still_describes(context_.orbit_path())) return true;
    // The stored catalogue was read from another file, or this one was edited
    // since (by the user or the scheduled task): writing it would replace
    // orbits the check never saw. Read the file again first.
    if (tell) {
        context_.dialogs().warning(&context_.window(), text(Tx::orbit_file_has_changed_since));
    }
    refresh();
    return false;
}

void CheckCycle::report_write_failure(const std::exception& e) {
    context_.dialogs().error(&context_.window(), text(Tx::custom_orb_could_not_be).arg(error_text(e)));
}

void CheckCycle::apply_selected(bool confirm) {
    Dialogs& dialogs = context_.dialogs();
    QWidget* const window = &context_.window();
    if (!update_) {
        dialogs.warning(window, text(Tx::check_orbits_first));
        return;
    }
    if (context_.orbit_path().empty()) {
        choose_orbit_file_();
        return;
    }
    if (!results_match_orb_file(confirm)) return;
    const std::vector<std::string> selected = surface_.tabs().selected_update_keys();
    if (selected.empty()) {
        dialogs.information(window, text(Tx::no_new_or_updatable_orbits));
        return;
    }
    const std::vector<std::string> removal = update_->stale_removed_by_apply(context_.settings());
    if (confirm) {
        QString prompt = text(Tx::apply_1_selected_orbits_to).arg(selected.size());
        if (!removal.empty()) prompt += text(Tx::this_will_also_remove_1).arg(removal.size());
        if (!dialogs.question(window, prompt)) return;
    }
    try {
        update_->apply(selected, context_.settings());
    } catch (const std::exception& e) {
        report_write_failure(e);
        return;
    }
    // The file is written already: check it even when the stamp could not be saved.
    context_.save_or_report();
    refresh();
}

void CheckCycle::remove_selected() {
    Dialogs& dialogs = context_.dialogs();
    QWidget* const window = &context_.window();
    if (!update_ || context_.orbit_path().empty()) {
        dialogs.warning(window, text(Tx::select_and_check_custom_orb));
        return;
    }
    if (!results_match_orb_file(true)) return;
    const std::vector<std::string> selected = surface_.tabs().selected_stale_keys();
    if (selected.empty()) {
        dialogs.information(window, text(Tx::no_obsolete_orbits_are_selected));
        return;
    }
    if (!dialogs.question(window, text(Tx::remove_1_selected_orbits_from).arg(selected.size()))) return;
    try {
        update_->remove(selected);
    } catch (const std::exception& e) {
        report_write_failure(e);
        return;
    }
    refresh();
}

}  // namespace larkspan::gui
