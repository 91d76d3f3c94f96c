// The check: download through the freshness gate, read the local file and
// compare, on a worker thread; progress and the outcome reach the window
// through queued calls.
#include <QApplication>
#include <QLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTreeWidget>
#include <thread>

#include "catalogue/display_fields.hpp"
#include "gui/application.hpp"
#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/progress.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"
#include "platform/system.hpp"

namespace larkspan::gui {
namespace {

// Copies of what the worker reads, so the window may change its settings meanwhile.
struct CheckInput {
    std::string source_url;
    std::string custom_orb;
    bool english = false;
    DownloadOptions download;
    unsigned generation = 0;
};

// `_worker_progress`: any thread; translated for the English interface and
// posted without waiting.
void worker_progress(GuiPost& post, Application* window, const CheckInput& input, int percent,
                     const std::string& activity) {
    const QString text = QString::fromStdString(input.english ? translate_activity(activity) : activity);
    post.post([window, percent, text, generation = input.generation] {
        if (generation == window->_check_generation) window->_set_progress(percent, text);
    });
}

// `_refresh_worker`: never touches a widget or a field of the window.
void refresh_worker(const CheckInput& input, const std::shared_ptr<GuiPost>& post, Application* window) {
    try {
        CurrentOrbits fetched = download_current(
            input.source_url,
            [&](int percent, const std::string& activity) { worker_progress(*post, window, input, percent, activity); },
            input.download);
        worker_progress(*post, window, input, 82, "Tycho-Datei vergleichen");
        std::optional<std::filesystem::path> path;
        platform::FileStamp stamp;
        if (!input.custom_orb.empty()) {
            path = platform::path_from_utf8(input.custom_orb);
            // Taken before reading: a change in between then shows as a
            // mismatch later, never as a stamp that vouches for older content.
            stamp = platform::file_stamp(*path);
        }
        OrbitFile local = existing_or_empty(path, fetched.orbits.header);
        Comparison result = comparison(local, fetched.orbits);
        post->post([window, current = std::move(fetched.orbits), local = std::move(local),
                    result = std::move(result), detail = std::move(fetched.detail),
                    read_from = input.custom_orb, stamp, generation = input.generation]() mutable {
            if (generation != window->_check_generation) return;  // a newer check is on its way
            window->_checked_custom_orb = read_from;
            window->_checked_stamp = stamp;
            window->_show_comparison(std::move(current), std::move(local), std::move(result), detail);
        });
    } catch (const std::exception& e) {
        const QString error = error_text(e);
        const QString message = (input.english ? QString("Check failed: %1") : QString("Prüfung fehlgeschlagen: %1"))
                                    .arg(error);
        const QString finished = input.english ? "Check finished" : "Prüfung beendet";
        post->post([window, finished, message, generation = input.generation] {
            if (generation != window->_check_generation) return;
            window->_set_progress(100, finished);
            window->_set_status(message);
        });
    }
}

}  // namespace

QString update_line(const std::string& key, bool is_new, bool english) {
    const QString tag = is_new ? (english ? "NEW" : "NEU") : (english ? "UPDATED" : "AKTUAL.");
    return tag.leftJustified(9, ' ') + " " + QString::fromStdString(key);
}

void Application::refresh() {
    _set_status(_lang("Prüfe aktuelle NEOCP/PCPP-Bahnen …", "Checking current NEOCP/PCPP orbits…"));
    _progress_started = std::chrono::steady_clock::now();
    _set_progress(2, _lang("Prüfung vorbereiten", "Preparing check"));
    CheckInput input{setting_string(settings, "source_url"), setting_string(settings, "custom_orb"), english(),
                     setup_.download, ++_check_generation};
    // Detached: closing the window ends the program without waiting for a download.
    std::thread([input = std::move(input), post = post_, window = this] { refresh_worker(input, post, window); })
        .detach();
}

void Application::_set_progress(double percent, const QString& activity) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _progress_started).count();
    const ProgressDisplay shown =
        progress_display(percent, activity.toStdString(), elapsed, platform::utc_now(), english());
    progress_bar->setValue(shown.value);
    progress_label->setText(QString::fromStdString(shown.text));
}

void Application::_fill_update_lists() {
    const bool en = english();
    update_list->clear();
    for (const auto& key : new_keys) update_list->addItem(update_line(key, true, en));
    for (const auto& key : changed) update_list->addItem(update_line(key, false, en));
    if (new_keys.empty() && changed.empty()) {
        update_list->addItem(_lang("Keine neuen oder aktuelleren Bahnen vorhanden.", "No new or newer orbits are available."));
    }
    stale_list->clear();
    for (const auto& key : stale) stale_list->addItem(QString::fromStdString(key));
    if (stale.empty()) stale_list->addItem(_lang("Keine veralteten Bahnen vorhanden.", "No obsolete orbits are available."));
}

void Application::_show_comparison(OrbitFile current_set, OrbitFile existing_set, Comparison result,
                                   const std::string& source_detail) {
    current = std::move(current_set);
    existing = std::move(existing_set);
    new_keys = std::move(result.new_keys);
    changed = std::move(result.changed);
    stale = std::move(result.stale);
    _set_progress(100, _lang("Prüfung abgeschlossen", "Check complete"));
    _fill_update_lists();

    // Records are held in ascending key order already.
    stored_list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(existing->size()));
    for (const OrbitRecord& record : existing->records) {
        const OrbitTableValues values = orbit_table_values(record.raw);
        QStringList cells;
        cells.reserve(static_cast<qsizetype>(values.size()));
        for (const std::string& v : values) cells << QString::fromStdString(v);
        rows << make_row(stored_list, cells);
    }
    stored_list->addTopLevelItems(rows);
    // The table's width must be current before the columns are shared out.
    if (QLayout* layout = centralWidget()->layout()) layout->activate();
    // A tab that is not shown is not laid out; give it the size it will have.
    QWidget* page = stored_list->parentWidget();
    if (notebook->currentWidget() != page && notebook->currentWidget() != nullptr) {
        page->resize(notebook->currentWidget()->size());
    }
    if (page->layout() != nullptr) page->layout()->activate();
    _fit_columns_to_table(stored_list, DEFAULT_FIT_MINIMUM);

    bool format_ok = true;
    QString format_text = _lang("Tycho-Datei ist noch leer.", "The Tycho file is still empty.");
    if (existing->size() > 0) {
        const FormatCheck check = compare_orbit_format(*current, *existing);
        format_ok = check.agrees;
        format_text = QString::fromStdString(check.message);
    }
    const QString prefix = format_ok ? "Format OK" : _lang("FORMATWARNUNG", "FORMAT WARNING");
    const QString summary =
        _lang("%1. %2 aktuelle NEOCP/PCPP-Bahnen. CUSTOM.ORB: %3 Bahnen; %4 neu, %5 aktualisierbar, %6 veraltet.",
              "%1. %2 current NEOCP/PCPP orbits. CUSTOM.ORB: %3 orbits; %4 new, %5 updatable, %6 obsolete.")
            // One pass, so a "%" in the detail text is never taken for a place holder.
            .arg(QString::fromStdString(source_detail), QString::number(current->size()),
                 QString::number(existing->size()), QString::number(new_keys.size()),
                 QString::number(changed.size()), QString::number(stale.size()));
    _set_status(summary + " " + prefix + ": " + format_text);

    // Immediate update: everything listed goes in without a question.
    if (setting_flag(settings, "immediate_update", false) && (!new_keys.empty() || !changed.empty()) &&
        !setting_string(settings, "custom_orb").empty()) {
        update_list->selectAll();
        apply_selected(false);
    }
}

}  // namespace larkspan::gui
