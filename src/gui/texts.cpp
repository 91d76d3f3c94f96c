#include "gui/texts.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <memory>
#include <utility>

#include "platform/system.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {
namespace {

struct Entry {
    Tx id;
    Texts text;
};

// In the order of Tx, so a text is found by its number.
constexpr Entry TEXTS[] = {
    {Tx::file,
     "Datei",
     "File"},
    {Tx::choose,
     "CUSTOM.ORB auswählen…",
     "Select CUSTOM.ORB…"},
    {Tx::exit,
     "Beenden",
     "Exit"},
    {Tx::actions,
     "Aktionen",
     "Actions"},
    {Tx::load,
     "Bahnen prüfen / laden",
     "Check / load orbits"},
    {Tx::apply_menu,
     "Auswahl in CUSTOM.ORB übernehmen",
     "Apply selection"},
    {Tx::remove_menu,
     "Ausgewählte veraltete Bahnen entfernen",
     "Remove obsolete"},
    {Tx::envelope,
     "Bewegungs- und PA-Hülle erstellen…",
     "Create motion and PA envelope…"},
    {Tx::settings,
     "Einstellungen",
     "Settings"},
    {Tx::settings_open,
     "Einstellungen…",
     "Settings…"},
    {Tx::task,
     "Auftrag ansehen / ändern…",
     "View / edit scheduled task…"},
    {Tx::task_remove,
     "Auftrag entfernen",
     "Remove scheduled task"},
    {Tx::help,
     "Hilfe",
     "Help"},
    {Tx::manual,
     "Bedienungshilfe",
     "User guide"},
    {Tx::updates,
     "Nach Updates suchen",
     "Check for updates"},
    {Tx::website,
     "Produktseite öffnen",
     "Open website"},
    {Tx::about,
     "Über",
     "About"},
    {Tx::starting,
     "Startprüfung läuft …",
     "Startup check is running…"},
    {Tx::path_none,
     "CUSTOM.ORB: noch nicht ausgewählt",
     "CUSTOM.ORB: not selected"},
    {Tx::selects_tycho_orbit_file,
     "Wählt die von Tycho verwendete Datei MPCORB.CUSTOM bzw. CUSTOM.ORB manuell aus.",
     "Selects the Tycho orbit file."},
    {Tx::search,
     "CUSTOM.ORB suchen",
     "Find CUSTOM.ORB"},
    {Tx::finds_tycho_and_reads_its,
     "Sucht zuerst Tycho und liest danach den benutzerspezifischen Pfad aus Settings "
     "> Known Objects.",
     "Finds Tycho and reads its user-specific Known Objects path."},
    {Tx::validates_orbfeed_freshness_before_loading,
     "Prüft zuerst die Aktualität von orbfeed und lädt nur bestätigte aktuelle "
     "NEOCP-/PCCP-Bahnen.",
     "Validates orbfeed freshness before loading."},
    {Tx::apply_button,
     "Auswahl übernehmen",
     "Apply selection"},
    {Tx::writes_only_selected_new_or,
     "Schreibt nur die markierten neuen oder aktualisierten Bahnen in Tycho.",
     "Writes only selected new or updated orbits."},
    {Tx::remove_button,
     "Veraltete entfernen",
     "Remove obsolete"},
    {Tx::removes_selected_obsolete_orbits_after,
     "Entfernt nach Bestätigung die markierten, nicht mehr aktiven NEOCP-/PCCP-Bahnen.",
     "Removes selected obsolete orbits after confirmation."},
    {Tx::tab_updates,
     "Neue und aktualisierbare Bahnen",
     "New and updatable orbits"},
    {Tx::tab_wait,
     "Wird erst nach der Prüfung gefüllt.",
     "Filled after the check."},
    {Tx::tab_stored,
     "In CUSTOM.ORB",
     "In CUSTOM.ORB"},
    {Tx::tab_stored_hint,
     "Aktive, bereits in Tycho gespeicherte Bahnen.",
     "Active orbits already stored in Tycho."},
    {Tx::tab_stale,
     "Nicht mehr bei NEOCP/PCCP",
     "No longer on NEOCP/PCCP"},
    {Tx::select_all,
     "Alle auswählen",
     "Select all"},
    {Tx::selects_all_entries_in_visible,
     "Markiert sämtliche Einträge der gerade sichtbaren Registerkarte.",
     "Selects all entries in the visible tab."},
    {Tx::hovering_shows_all_orbital_elements,
     "Einträge zeigen beim Verweilen alle Bahnelemente. Ein Klick auf eine "
     "Überschrift sortiert nach dieser Spalte.",
     "Hovering shows all orbital elements. Click a heading to sort by that column."},
    {Tx::optimal_width,
     "Optimale Breite",
     "Optimal width"},
    {Tx::not_found_use_find_custom,
     "nicht gefunden – Schaltfläche 'CUSTOM.ORB suchen' oder Tycho: Einstellungen > "
     "Known Objects",
     "not found – use 'Find CUSTOM.ORB' or Tycho: Settings > Known Objects"},
    {Tx::file_configured_in_tycho_under,
     "Die in Tycho unter Settings > Known Objects > MPCORB.CUSTOM eingetragene Datei "
     "wurde nicht gefunden.\n\nFür diesen Windows-Benutzer wurde "
     "geprüft:\n%1\n\nBitte den Pfad in Tycho kontrollieren oder hier über "
     "'CUSTOM.ORB auswählen…' angeben.",
     "The file configured in Tycho under Settings > Known Objects > MPCORB.CUSTOM was "
     "not found.\n\nChecked for this Windows user:\n%1\n\nCheck the path in Tycho or "
     "specify it here with 'Select CUSTOM.ORB…'."},
    {Tx::orbit_file_has_changed_since,
     "Die Orbitdatei wurde seit der letzten Prüfung geändert. Die neue Datei wird "
     "jetzt zuerst geprüft; bitte danach die Auswahl erneut treffen.",
     "The orbit file has changed since the last check. The new file is checked first "
     "now; please make the selection again afterwards."},
    {Tx::custom_orb_could_not_be,
     "CUSTOM.ORB konnte nicht geschrieben werden; die Datei bleibt unverändert.\n\n%1",
     "CUSTOM.ORB could not be written; the file is unchanged.\n\n%1"},
    {Tx::settings_could_not_be_saved,
     "Die Einstellungen konnten nicht gespeichert werden.\n\n%1",
     "The settings could not be saved.\n\n%1"},
    {Tx::check_orbits_first,
     "Zuerst die Bahnen prüfen.",
     "Check the orbits first."},
    {Tx::no_new_or_updatable_orbits,
     "Keine neuen oder aktualisierbaren Bahnen ausgewählt.",
     "No new or updatable orbits are selected."},
    {Tx::apply_1_selected_orbits_to,
     "%1 ausgewählte Bahnen in CUSTOM.ORB übernehmen?",
     "Apply %1 selected orbits to CUSTOM.ORB?"},
    {Tx::this_will_also_remove_1,
     "\n\nDabei werden außerdem %1 veraltete Bahnen entfernt, weil die "
     "Aufbewahrungsoption ausgeschaltet ist.",
     "\n\nThis will also remove %1 obsolete orbits because retention is disabled."},
    {Tx::select_and_check_custom_orb,
     "Zuerst CUSTOM.ORB auswählen und prüfen.",
     "Select and check CUSTOM.ORB first."},
    {Tx::no_obsolete_orbits_are_selected,
     "Keine veralteten Bahnen ausgewählt.",
     "No obsolete orbits are selected."},
    {Tx::remove_1_selected_orbits_from,
     "%1 ausgewählte Bahnen aus CUSTOM.ORB entfernen?",
     "Remove %1 selected orbits from CUSTOM.ORB?"},
    {Tx::checking_current_orbits,
     "Prüfe aktuelle NEOCP/PCCP-Bahnen …",
     "Checking current NEOCP/PCCP orbits…"},
    {Tx::preparing_check,
     "Prüfung vorbereiten",
     "Preparing check"},
    {Tx::no_new_or_newer_orbits,
     "Keine neuen oder aktuelleren Bahnen vorhanden.",
     "No new or newer orbits are available."},
    {Tx::no_obsolete_orbits_are_available,
     "Keine veralteten Bahnen vorhanden.",
     "No obsolete orbits are available."},
    {Tx::check_complete,
     "Prüfung abgeschlossen",
     "Check complete"},
    {Tx::tycho_file_is_still_empty,
     "Tycho-Datei ist noch leer.",
     "The Tycho file is still empty."},
    {Tx::format_warning,
     "FORMATWARNUNG",
     "FORMAT WARNING"},
    {Tx::check_summary,
     "%1. %2 aktuelle NEOCP/PCCP-Bahnen. CUSTOM.ORB: %3 Bahnen; %4 neu, %5 "
     "aktualisierbar, %6 veraltet.",
     "%1. %2 current NEOCP/PCCP orbits. CUSTOM.ORB: %3 orbits; %4 new, %5 updatable, "
     "%6 obsolete."},
    {Tx::utc_time_yyyy_mm_dd,
     "UTC-Zeitpunkt (yyyy-mm-dd hh:mm:ss):",
     "UTC time (yyyy-mm-dd hh:mm:ss):"},
    {Tx::difference_step_seconds,
     "Differenzschritt (Sekunden):",
     "Difference step (seconds):"},
    {Tx::site_mpc_code_or_lon,
     "Standort (MPC-Code oder LON,LAT,ALT; leer: geozentrisch):",
     "Site (MPC code or LON,LAT,ALT; empty: geocentric):"},
    {Tx::mpc_observatory_code_such_as,
     "MPC-Beobachtungsort-Code wie 568, G96 oder I41, oder östliche Länge, "
     "geodätische Breite (Grad, WGS84) und Höhe (Meter), z. B. "
     "-70.7366,-30.2407,2715. Mit Standort entstehen zusätzlich die topozentrische "
     "Hülle (ERFA) und ein Bild der Bewegung je Objekt.",
     "MPC observatory code such as 568, G96 or I41, or east longitude, geodetic "
     "latitude (degrees, WGS84) and height (metres), e.g. -70.7366,-30.2407,2715. "
     "With a site, the topocentric envelope (ERFA) and a picture of each object's "
     "motion are added."},
    {Tx::calculates_narrower_motion_and_pa,
     "Berechnet aus allen Varianten ein engeres Suchfenster für Bewegung und PA. "
     "Diese Werte können in Tycho beim Synthetic Tracking zur Eingrenzung der Suche "
     "verwendet werden. Zusätzlich entstehen HTML und JSON.",
     "Calculates a narrower motion and PA search window from all variants. These "
     "values can narrow the search in Tycho Synthetic Tracking. HTML and JSON are "
     "also created."},
    {Tx::start,
     "Starten",
     "Start"},
    {Tx::starts_envelope_calculation_and_shows,
     "Startet die Hüllenberechnung und zeigt das Ergebnis in einem neuen Tab.",
     "Starts the envelope calculation and shows its result in a new tab."},
    {Tx::cancel,
     "Abbrechen",
     "Cancel"},
    {Tx::closes_dialog_without_starting_calculation,
     "Schließt den Dialog, ohne eine Berechnung zu starten.",
     "Closes the dialog without starting a calculation."},
    {Tx::cadence_must_be_positive,
     "Der Differenzschritt muss positiv sein.",
     "The cadence must be positive."},
    {Tx::cadence_between_1_and_86400,
     "Der Differenzschritt muss zwischen 1 und 86400 Sekunden liegen.",
     "The cadence must be between 1 and 86,400 seconds."},
    {Tx::envelope_calculation_is_already_running,
     "Es läuft bereits eine Hüllenberechnung. Bitte warten, bis sie beendet ist, und "
     "dann erneut starten.",
     "An envelope calculation is already running. Please wait until it has finished, "
     "then start again."},
    {Tx::calculating_motion_and_pa_envelope,
     "Berechne Bewegungs- und PA-Hülle …",
     "Calculating motion and PA envelope…"},
    {Tx::preparing_envelope_calculation,
     "Hüllenberechnung vorbereiten",
     "Preparing envelope calculation"},
    {Tx::envelope_calculation_complete,
     "Hüllenberechnung abgeschlossen",
     "Envelope calculation complete"},
    {Tx::envelope_created_1_objects_2,
     "Hülle erstellt: %1 Objekte, %2 Varianten in %3 s; HTML und JSON wurden "
     "gespeichert.",
     "Envelope created: %1 objects, %2 variants in %3 s; HTML and JSON were saved."},
    {Tx::site_1_erfa_light_time,
     "Standort: %1 (ERFA, Lichtlaufzeit, %2; Spalten „Standort …“)",
     "Site: %1 (ERFA, light time, %2; columns “Site …”)"},
    {Tx::propagation_n_body,
     "n-Körper-Bahnen unter Sonne, Planeten und Mond",
     "n-body orbits under the Sun, planets and Moon"},
    {Tx::propagation_two_body,
     "Zwei-Körper-Bahnen (Kepler)",
     "two-body orbits (Kepler)"},
    {Tx::can_be_used_as_narrowed,
     "Für Tycho Synthetic Tracking als verengtes Suchfenster für Bewegung und "
     "Positionswinkel verwendbar.",
     "Can be used as a narrowed motion and position-angle search window in Tycho "
     "Synthetic Tracking."},
    {Tx::open_web_page,
     "Webseite öffnen",
     "Open web page"},
    {Tx::opens_detailed_html_report,
     "Öffnet den ausführlichen HTML-Bericht.",
     "Opens the detailed HTML report."},
    {Tx::motion_and_pa_envelope,
     "Bewegungs- und PA-Hülle",
     "Motion and PA envelope"},
    {Tx::close,
     "Schließen",
     "Close"},
    {Tx::closes_user_guide,
     "Schließt die Bedienungshilfe.",
     "Closes the user guide."},
    {Tx::about_text,
     "Larkspan %1\nAktuelle NEOCP/PCCP-Bahnen in Tycho CUSTOM.ORB übernehmen.",
     "Larkspan %1\nIntegrates current NEOCP/PCCP orbits into Tycho CUSTOM.ORB."},
    {Tx::installed_1_available_2,
     "Installiert: %1\nVerfügbar: %2",
     "Installed: %1\nAvailable: %2"},
    {Tx::unknown,
     "unbekannt",
     "unknown"},
    {Tx::update_information_names_no_version,
     "\n\nDie Updateinformation nennt keine Version.",
     "\n\nThe update information names no version."},
    {Tx::open_product_page,
     "\n\nProduktseite öffnen?",
     "\n\nOpen the product page?"},
    {Tx::link_of_update_information_is,
     "Der Link der Updateinformation wird nicht geöffnet: %1\n\nGeöffnet werden nur "
     "http- und https-Links und Dateien im Ordner „website“ des Programms.",
     "The link of the update information is not opened: %1\n\nOnly http and https "
     "links and files in the program's \"website\" folder are opened."},
    {Tx::app_is_up_to_date,
     "\n\nDie App ist aktuell.",
     "\n\nThe app is up to date."},
    {Tx::update_information_could_not_be,
     "Die Updateinformation konnte nicht gelesen werden: %1\n\nProduktseite öffnen?",
     "The update information could not be read: %1\n\nOpen the product page?"},
    {Tx::tycho_orbit_file_is_already,
     "Es ist bereits eine Tycho-Orbitdatei eingetragen:\n\n%1\n\nMöchten Sie trotzdem "
     "eine andere Datei auswählen?",
     "A Tycho orbit file is already configured:\n\n%1\n\nDo you want to select a "
     "different file?"},
    {Tx::orbit_file_filter,
     "Orbitdatei (*.ORB *.orb *.CUSTOM);;Alle Dateien (*.*)",
     "Orbit file (*.ORB *.orb *.CUSTOM);;All files (*.*)"},
    {Tx::select_tycho_custom_orb,
     "Tycho CUSTOM.ORB auswählen",
     "Select Tycho CUSTOM.ORB"},
    {Tx::this_orbit_file_already_exists,
     "Diese Orbitdatei existiert bereits. Soll sie als Tycho-Datei verwendet und "
     "später nur nach Bestätigung geändert werden?",
     "This orbit file already exists. Use it as the Tycho file and modify it only "
     "after confirmation?"},
    {Tx::tycho_already_uses_this_orbit,
     "Tycho verwendet bereits diese Orbitdatei:\n%1\n\nSoll die App diese vorhandene "
     "Datei einlesen?",
     "Tycho already uses this orbit file:\n%1\n\nShould the app read this existing "
     "file?"},
    {Tx::tycho_was_found_at_1,
     "Tycho wurde unter %1 gefunden",
     "Tycho was found at %1"},
    {Tx::tycho_was_not_found_in,
     "Tycho wurde nicht in C:\\Program Files\\Tycho gefunden",
     "Tycho was not found in C:\\Program Files\\Tycho"},
    {Tx::custom_orb_was_not_found,
     "CUSTOM.ORB wurde nicht gefunden. %1.\n\nFür diesen Windows-Benutzer wurde "
     "geprüft:\n%2\n\nIn Tycho steht der maßgebliche Pfad unter Settings > Known "
     "Objects im Feld 'MPCORB.CUSTOM'.",
     "CUSTOM.ORB was not found. %1.\n\nChecked for this Windows user:\n%2\n\nIn "
     "Tycho, the relevant path is under Settings > Known Objects in the "
     "'MPCORB.CUSTOM' field."},
    {Tx::select,
     "Auswählen…",
     "Select…"},
    {Tx::selects_orbit_file_configured_under,
     "Wählt die Orbitdatei aus, die in Tycho unter Known Objects eingetragen ist.",
     "Selects the orbit file configured under Known Objects in Tycho."},
    {Tx::source_hint,
     "Quelle für aktuelle NEOCP/PCCP-Bahnen:",
     "Source for current NEOCP/PCCP orbits:"},
    {Tx::immediately_apply_all_new_and,
     "Nach erfolgreicher Prüfung sofort alle neuen und aktualisierten Bahnen "
     "übernehmen",
     "Immediately apply all new and updated orbits after a successful check"},
    {Tx::applies_all_new_and_changed,
     "Übernimmt nach bestandener Aktualitätsprüfung alle neuen und geänderten Bahnen "
     "ohne weitere Auswahl.",
     "Applies all new and changed orbits after freshness validation without another "
     "selection step."},
    {Tx::retain_obsolete_orbits_until_they,
     "Veraltete Bahnen bis zum manuellen Löschen behalten",
     "Retain obsolete orbits until they are manually deleted"},
    {Tx::keeps_orbits_of_objects_no,
     "Behält Bahnen nicht mehr geführter Objekte in CUSTOM.ORB. Dadurch können auch "
     "später noch ältere Aufnahmen bearbeitet werden.",
     "Keeps orbits of objects no longer listed in CUSTOM.ORB, allowing older images "
     "to be processed later."},
    {Tx::language,
     "Sprache:",
     "Language:"},
    {Tx::save,
     "Speichern",
     "Save"},
    {Tx::saves_paths_and_update_settings,
     "Speichert die Pfade und Update-Einstellungen und prüft die Bahnen erneut.",
     "Saves paths and update settings, then checks the orbits again."},
    {Tx::closes_dialog_without_saving_changes,
     "Schließt den Dialog, ohne Änderungen zu speichern.",
     "Closes the dialog without saving changes."},
    {Tx::scheduled_update_task_created_or,
     "Update-Auftrag in der Aufgabenverwaltung erstellt oder geändert.",
     "Scheduled update task created or changed."},
    {Tx::task_could_not_be_created,
     "Auftrag konnte nicht erstellt werden: %1",
     "The task could not be created: %1"},
    {Tx::task_could_not_be_removed,
     "Auftrag konnte nicht entfernt werden: %1",
     "The task could not be removed: %1"},
    {Tx::scheduled_update_task_removed,
     "Update-Auftrag entfernt.",
     "Scheduled update task removed."},
    {Tx::no_scheduled_update_task_exists,
     "Kein Update-Auftrag vorhanden.",
     "No scheduled update task exists."},
    {Tx::check_failed,
     "Prüfung fehlgeschlagen: %1",
     "Check failed: %1"},
    {Tx::check_finished,
     "Prüfung beendet",
     "Check finished"},
    {Tx::tag_new,
     "NEU",
     "NEW"},
    {Tx::tag_updated,
     "AKTUAL.",
     "UPDATED"},
    {Tx::envelope_failed,
     "Hülle konnte nicht erstellt werden: %1",
     "The envelope could not be created: %1"},
    {Tx::east_letter,
     "O",
     "E"},
    {Tx::optics,
     "Optik",
     "Optics"},
    {Tx::star_fwhm_arcsec,
     "Sternbreite FWHM (″):",
     "Star FWHM (″):"},
    {Tx::stack_length_minutes,
     "Stapeldauer (Minuten):",
     "Stack length (minutes):"},
    {Tx::camera_field_arcmin,
     "Kamerafeld Breite × Höhe (′):",
     "Camera field width × height (′):"},
    {Tx::minimum_altitude_deg,
     "Mindesthöhe (°):",
     "Minimum altitude (°):"},
    {Tx::sun_at_most_deg,
     "Sonne höchstens (°):",
     "Sun at most (°):"},
    {Tx::optics_explained,
     "Mit Standort entsteht ein Beobachtungsplan: Ort, Streuung, Höhe, Helligkeit und "
     "Sichtbarkeit je Objekt, dazu das Suchraster (FWHM durch Stapeldauer) und die "
     "Kamerafelder, die die Varianten abdecken. Die Breite liegt entlang RA.",
     "With a site an observing plan is made: place, spread, altitude, brightness and "
     "visibility of each object, the search grid (FWHM over stack length) and the "
     "camera fields that cover the variants. The width lies along RA."},
    {Tx::too_widely_spread_to_tile,
     "zu weit verteilt",
     "too widely spread"},
    {Tx::plan_sky_line,
     "Sonne %1°, Mond %2° (%3 % beleuchtet); %4 beobachtbar",
     "Sun %1°, Moon %2° (%3 % illuminated); %4 observable"},
    {Tx::being_determined,
     "wird ermittelt",
     "being determined"},
    {Tx::finish_separator,
     " – Ende ",
     " – Finish "},
    {Tx::ready_line,
     "Bereit – 0 % – ETA wird ermittelt – Ende wird ermittelt",
     "Ready – 0 % – ETA being determined – Finish being determined"},
    // German in both languages, as it always was.
    {Tx::optimal_width_hint,
     "Optimiert alle Spalten; Reset stellt die vorherigen Breiten wieder her.",
     "Optimiert alle Spalten; Reset stellt die vorherigen Breiten wieder her."},
    {Tx::task_dialog_title,
     "Auftrag ansehen und ändern",
     "View and edit scheduled task"},
    {Tx::recurrence,
     "Wiederholung:",
     "Recurrence:"},
    {Tx::start_time,
     "Startzeit (HH:MM):",
     "Start time (HH:MM):"},
    {Tx::interval_factor,
     "Intervallfaktor:",
     "Interval factor:"},
    {Tx::daily,
     "Täglich",
     "Daily"},
    {Tx::hourly,
     "Stündlich",
     "Hourly"},
    {Tx::every_minute,
     "Minütlich",
     "Every minute"},
    {Tx::recurrence_hint,
     "Wählt tägliche, stündliche oder minütliche Ausführung.",
     "Selects daily, hourly, or minute-based execution."},
    {Tx::save_change,
     "Speichern / ändern",
     "Save / change"},
    {Tx::save_change_hint,
     "Erstellt den gezeigten Auftrag neu oder ersetzt den vorhandenen Auftrag.",
     "Creates or replaces the task shown above."},
    {Tx::close_preview_hint,
     "Schließt die Vorschau ohne Änderung.",
     "Closes without changes."},
    {Tx::remove_task_title,
     "Auftrag entfernen",
     "Remove scheduled task"},
    {Tx::task_configured,
     "Dieser Auftrag ist derzeit eingerichtet:",
     "This task is currently configured:"},
    {Tx::close_unchanged_hint,
     "Schließt ohne Änderung.",
     "Closes without changes."},
    {Tx::remove_task,
     "Auftrag entfernen",
     "Remove task"},
    {Tx::remove_task_hint,
     "Entfernt den oben angezeigten Auftrag.",
     "Removes the task shown above."},
    {Tx::reset_widths,
     "Reset",
     "Reset"},
    {Tx::format_ok,
     "Format OK",
     "Format OK"},
    {Tx::activity_load_orbit_file,
     "orbfeed-Datei laden",
     "Loading orbfeed file"},
    {Tx::activity_accept_fresh_file,
     "Aktuelle Orbitdatei prüfen",
     "Checking current orbit file"},
    {Tx::activity_check_service_status,
     "orbfeed-Status prüfen",
     "Checking orbfeed status"},
    {Tx::activity_check_orbit_format,
     "Orbitformat prüfen",
     "Checking orbit format"},
    {Tx::activity_compare_local_file,
     "Tycho-Datei vergleichen",
     "Comparing Tycho file"},
    {Tx::activity_load_variant_orbits,
     "Variantenbahnen laden",
     "Loading variant orbits"},
    {Tx::activity_compute_motion,
     "Positionen und Bewegungen berechnen",
     "Calculating positions and motion"},
    {Tx::activity_write_report,
     "HTML und JSON schreiben",
     "Writing HTML and JSON"},
    {Tx::activity_prepare_result,
     "Ergebnis vorbereiten",
     "Preparing results"},
};

constexpr bool in_order() {
    for (std::size_t i = 0; i < std::size(TEXTS); ++i) {
        if (static_cast<std::size_t>(TEXTS[i].id) != i) return false;
    }
    return std::size(TEXTS) == static_cast<std::size_t>(Tx::activity_prepare_result) + 1;
}
static_assert(in_order(), "TEXTS must list every Tx once, in order");

// A language added to Language without its column here would show empty texts.
constexpr bool every_language() {
    for (const Entry& entry : TEXTS) {
        if (!in_every_language(entry.text)) return false;
    }
    return true;
}
static_assert(every_language(), "every text needs a column per language");

}  // namespace

QString ui_text(Tx id, Language language) {
    return QString::fromUtf8(in_language(TEXTS[static_cast<std::size_t>(id)].text, language));
}

QString activity_text(Activity activity, Language language) {
    // Activity and its texts share their order.
    static_assert(static_cast<int>(Tx::activity_prepare_result) - static_cast<int>(Tx::activity_load_orbit_file) ==
                  static_cast<int>(Activity::prepare_result));
    const auto first = static_cast<std::size_t>(Tx::activity_load_orbit_file);
    return ui_text(static_cast<Tx>(first + static_cast<std::size_t>(activity)), language);
}

void use_qt_translation(Language language) {
    static std::unique_ptr<QTranslator> installed;
    static Language installed_for = Language::english;
    if (installed && installed_for == language) return;
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    if (language == Language::english) return;  // Qt's own texts are English
    auto loaded = std::make_unique<QTranslator>();
    const QString name = "qtbase_" + QString::fromUtf8(language_code(language));
    // Shipped beside the program; a system Qt's own folder as a fallback.
    const QString shipped = QString::fromStdString(platform::path_to_utf8(resource_dir() / "translations"));
    if (loaded->load(name, shipped) || loaded->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(loaded.get());
        installed = std::move(loaded);
        installed_for = language;
    }
}

}  // namespace larkspan::gui
