// Setting the orbit file: picked by hand or found where Tycho keeps it. Both
// only change the setting; the file itself is changed later, on request.
#include <exception>
#include <filesystem>

#include "gui/application.hpp"
#include "gui/check_cycle.hpp"
#include "gui/dialogs.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "platform/system.hpp"
#include "tycho/tycho.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {

void Application::choose_custom() {
    const std::string current_path = context_->orbit_path();
    std::error_code ec;
    if (!current_path.empty() && std::filesystem::is_regular_file(platform::path_from_utf8(current_path), ec)) {
        if (!dialogs().question(this, text(Tx::tycho_orbit_file_is_already)
                                          .arg(QString::fromStdString(current_path)))) {
            return;
        }
    }
    std::filesystem::path folder;
    std::filesystem::path name = "MPCORB.CUSTOM";
    if (!current_path.empty()) {
        const std::filesystem::path path = platform::path_from_utf8(current_path);
        folder = path.parent_path();
        name = path.filename();
    } else if (const auto local = platform::get_env("LOCALAPPDATA")) {
        folder = platform::path_from_utf8(*local) / "Tycho";
    } else {
        folder = app_dir() / "Tycho";
    }
    const QString start = QString::fromStdString(platform::path_to_utf8(folder / name));
    const QString filter = text(Tx::orbit_file_filter);
    const QString chosen =
        dialogs().choose_file(this, text(Tx::select_tycho_custom_orb), start, filter);
    if (chosen.isEmpty()) return;
    if (std::filesystem::exists(platform::path_from_utf8(chosen.toStdString()), ec)) {
        if (!dialogs().question(this, text(Tx::this_orbit_file_already_exists))) {
            return;
        }
    }
    set_custom_orb(settings(), chosen.toStdString());
    if (!context_->save_or_report()) return;
    check_->refresh();
}

void Application::search_custom() {
    // May start Tycho and wait for its dialog; the window waits meanwhile.
    std::optional<std::string> located;
    if (setup_.search_custom_orb) located = setup_.search_custom_orb(settings());
    else if (setup_.tycho) located = tycho_.find_custom_orb(settings());
    else located = tycho::find_custom_orb(context_->orbit_path(), true);
    if (located) {
        if (!dialogs().question(this, text(Tx::tycho_already_uses_this_orbit)
                                          .arg(QString::fromStdString(*located)))) {
            return;
        }
        set_custom_orb(settings(), *located);
        if (!context_->save_or_report()) return;
        check_->refresh();
        return;
    }
    const std::optional<std::string> tycho = tycho_.find_tycho_executable();
    const QString where =
        tycho ? text(Tx::tycho_was_found_at_1).arg(QString::fromStdString(*tycho))
              : text(Tx::tycho_was_not_found_in);
    const QString examined = QString::fromStdString(
        expected_tycho_path(tycho_.config_custom_orb_paths(), platform::get_env("LOCALAPPDATA")));
    // One pass, so a "%" in a path is never taken for a place holder.
    dialogs().information(
        this, text(Tx::custom_orb_was_not_found)
                  .arg(where, examined));
}

}  // namespace larkspan::gui
