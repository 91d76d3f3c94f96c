// Setting the orbit file: picked by hand or found where Tycho keeps it. Both
// only change the setting; the file itself is changed later, on request.
#include <exception>
#include <filesystem>

#include "app/constants.hpp"
#include "gui/application.hpp"
#include "gui/dialogs.hpp"
#include "gui/texts.hpp"
#include "platform/system.hpp"
#include "tycho/tycho.hpp"

namespace larkspan::gui {

void Application::choose_custom() {
    const std::string current_path = setting_text(settings, "custom_orb", OnOtherType::empty);
    std::error_code ec;
    if (!current_path.empty() && std::filesystem::is_regular_file(platform::path_from_utf8(current_path), ec)) {
        if (!dialogs_->question(this, _lang("Es ist bereits eine Tycho-Orbitdatei eingetragen:\n\n%1\n\nMöchten Sie "
                                            "trotzdem eine andere Datei auswählen?",
                                            "A Tycho orbit file is already configured:\n\n%1\n\nDo you want to "
                                            "select a different file?")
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
    const QString filter = _lang("Orbitdatei (*.ORB *.orb *.CUSTOM);;Alle Dateien (*.*)",
                                 "Orbit file (*.ORB *.orb *.CUSTOM);;All files (*.*)");
    const QString chosen =
        dialogs_->choose_file(this, _lang("Tycho CUSTOM.ORB auswählen", "Select Tycho CUSTOM.ORB"), start, filter);
    if (chosen.isEmpty()) return;
    if (std::filesystem::exists(platform::path_from_utf8(chosen.toStdString()), ec)) {
        if (!dialogs_->question(this, _lang("Diese Orbitdatei existiert bereits. Soll sie als Tycho-Datei verwendet "
                                            "und später nur nach Bestätigung geändert werden?",
                                            "This orbit file already exists. Use it as the Tycho file and modify it "
                                            "only after confirmation?"))) {
            return;
        }
    }
    settings["custom_orb"] = chosen.toStdString();
    if (!_save_settings_or_report()) return;
    refresh();
}

void Application::search_custom() {
    // May start Tycho and wait for its dialog; the window waits meanwhile.
    std::optional<std::string> located;
    if (setup_.search_custom_orb) located = setup_.search_custom_orb(settings);
    else if (setup_.tycho) located = tycho_.find_custom_orb(settings);
    else located = tycho::find_custom_orb(settings, true);
    if (located) {
        if (!dialogs_->question(this, _lang("Tycho verwendet bereits diese Orbitdatei:\n%1\n\nSoll die App diese "
                                            "vorhandene Datei einlesen?",
                                            "Tycho already uses this orbit file:\n%1\n\nShould the app read this "
                                            "existing file?")
                                          .arg(QString::fromStdString(*located)))) {
            return;
        }
        settings["custom_orb"] = *located;
        if (!_save_settings_or_report()) return;
        refresh();
        return;
    }
    const std::optional<std::string> tycho = tycho_.find_tycho_executable();
    const QString where =
        tycho ? _lang("Tycho wurde unter %1 gefunden", "Tycho was found at %1").arg(QString::fromStdString(*tycho))
              : _lang("Tycho wurde nicht in C:\\Program Files\\Tycho gefunden",
                      "Tycho was not found in C:\\Program Files\\Tycho");
    const QString examined = QString::fromStdString(
        expected_tycho_path(tycho_.config_custom_orb_paths(), platform::get_env("LOCALAPPDATA")));
    // One pass, so a "%" in a path is never taken for a place holder.
    dialogs_->information(
        this, _lang("CUSTOM.ORB wurde nicht gefunden. %1.\n\nFür diesen Windows-Benutzer wurde geprüft:\n%2\n\nIn "
                    "Tycho steht der maßgebliche Pfad unter Settings > Known Objects im Feld 'MPCORB.CUSTOM'.",
                    "CUSTOM.ORB was not found. %1.\n\nChecked for this Windows user:\n%2\n\nIn Tycho, the relevant "
                    "path is under Settings > Known Objects in the 'MPCORB.CUSTOM' field.")
                  .arg(where, examined));
}

}  // namespace larkspan::gui
