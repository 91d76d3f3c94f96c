#include "gui/texts.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <memory>
#include <utility>

#include "app/constants.hpp"
#include "platform/system.hpp"

namespace larkspan::gui {
namespace {

constexpr std::array<std::pair<std::string_view, const char*>, 31> TEXT_EN{{
    {"file", "File"},
    {"actions", "Actions"},
    {"settings", "Settings"},
    {"help", "Help"},
    {"choose", "Select CUSTOM.ORB…"},
    {"exit", "Exit"},
    {"load", "Check / load orbits"},
    {"apply", "Apply selection"},
    {"remove", "Remove obsolete"},
    {"envelope", "Create motion and PA envelope…"},
    {"settings_open", "Settings…"},
    {"task", "View / edit scheduled task…"},
    {"task_remove", "Remove scheduled task"},
    {"manual", "User guide"},
    {"updates", "Check for updates"},
    {"website", "Open website"},
    {"about", "About"},
    {"search", "Find CUSTOM.ORB"},
    {"select_all", "Select all"},
    {"tab_updates", "New and updatable orbits"},
    {"tab_stored", "In CUSTOM.ORB"},
    {"tab_stale", "No longer on NEOCP/PCCP"},
    {"tab_wait", "Filled after the check."},
    {"tab_stored_hint", "Active orbits already stored in Tycho."},
    {"starting", "Startup check is running…"},
    {"path_none", "CUSTOM.ORB: not selected"},
    {"language", "Language:"},
    {"save", "Save"},
    {"cancel", "Cancel"},
    {"select", "Select…"},
    {"folder", "Folder…"},
}};

// Indexed by Activity: German, English.
constexpr std::array<std::pair<const char*, const char*>, 9> ACTIVITY_TEXTS{{
    {"orbfeed-Datei laden", "Loading orbfeed file"},
    {"Aktuelle Orbitdatei prüfen", "Checking current orbit file"},
    {"orbfeed-Status prüfen", "Checking orbfeed status"},
    {"Orbitformat prüfen", "Checking orbit format"},
    {"Tycho-Datei vergleichen", "Comparing Tycho file"},
    {"Variantenbahnen laden", "Loading variant orbits"},
    {"Positionen und Bewegungen berechnen", "Calculating positions and motion"},
    {"HTML und JSON schreiben", "Writing HTML and JSON"},
    {"Ergebnis vorbereiten", "Preparing results"},
}};
static_assert(ACTIVITY_TEXTS.size() == static_cast<std::size_t>(Activity::prepare_result) + 1);

}  // namespace

bool english_interface(const text::Json& settings) {
    const auto it = settings.find("language");
    return it != settings.end() && it->is_string() && it->get_ref<const std::string&>() == "en";
}

const char* text_en(std::string_view key) {
    for (const auto& [k, v] : TEXT_EN) {
        if (k == key) return v;
    }
    return nullptr;
}

QString activity_text(Activity activity, bool english) {
    const auto& [de, en] = ACTIVITY_TEXTS.at(static_cast<std::size_t>(activity));
    return QString::fromUtf8(english ? en : de);
}

void use_qt_translation(bool english) {
    static std::unique_ptr<QTranslator> german;
    if (english) {
        if (german) QCoreApplication::removeTranslator(german.get());
        german.reset();
        return;
    }
    if (german) return;
    auto loaded = std::make_unique<QTranslator>();
    // Shipped beside the program; a system Qt's own folder as a fallback.
    const QString shipped = QString::fromStdString(platform::path_to_utf8(resource_dir() / "translations"));
    if (loaded->load("qtbase_de", shipped) ||
        loaded->load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(loaded.get());
        german = std::move(loaded);
    }
}

}  // namespace larkspan::gui
