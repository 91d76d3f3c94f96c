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
#include "gui/progress_area.hpp"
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

// `worker_progress`: any thread; worded in the interface language and
// posted without waiting.
void worker_progress(GuiPost& post, Application* window, const CheckInput& input, const Progress& step) {
    const QString text = activity_text(step.activity, input.english);
    post.post([window, percent = step.percent, text, generation = input.generation] {
        window->check_progressed(generation, percent, text);
    });
}

// `refresh_worker`: never touches a widget or a field of the window.
void refresh_worker(const CheckInput& input, const std::shared_ptr<GuiPost>& post, Application* window) {
    try {
        UpdateRun run = UpdateRun::check(
            input.source_url, input.custom_orb,
            [&](const Progress& step) { worker_progress(*post, window, input, step); },
            input.download, /*guard_file=*/true);
        post->post([window, run = std::move(run), generation = input.generation]() mutable {
            window->check_succeeded(generation, std::move(run));
        });
    } catch (const std::exception& e) {
        const QString error = error_text(e);
        const QString message = ui_text(Tx::check_failed, input.english).arg(error);
        const QString finished = ui_text(Tx::check_finished, input.english);
        post->post([window, finished, message, generation = input.generation] {
            window->check_failed(generation, finished, message);
        });
    }
}

}  // namespace

QString update_line(const std::string& key, bool is_new, bool english) {
    const QString tag = ui_text(is_new ? Tx::tag_new : Tx::tag_updated, english);
    return tag.leftJustified(9, ' ') + " " + QString::fromStdString(key);
}

void Application::refresh() {
    set_status(text(Tx::checking_current_orbits));
    progress_->start();
    set_progress(2, text(Tx::preparing_check));
    CheckInput input{setting_text(settings, "source_url", OnOtherType::empty),
                     setting_text(settings, "custom_orb", OnOtherType::empty), english(),
                     setup_.download, ++check_generation_};
    // Detached: closing the window ends the program without waiting for a download.
    std::thread([input = std::move(input), post = post_, window = this] { refresh_worker(input, post, window); })
        .detach();
}

// A newer check is on its way when the generation differs: the older one's
// results are dropped.
void Application::check_progressed(unsigned generation, int percent, const QString& activity) {
    if (generation == check_generation_) set_progress(percent, activity);
}

void Application::check_succeeded(unsigned generation, UpdateRun run) {
    if (generation == check_generation_) show_check_result(std::move(run));
}

void Application::check_failed(unsigned generation, const QString& finished, const QString& message) {
    if (generation != check_generation_) return;
    set_progress(100, finished);
    set_status(message);
}

void Application::set_progress(double percent, const QString& activity) { progress_->show_step(percent, activity); }

namespace {
// A list line that carries its key, so the selection is read as keys.
void add_key_line(QListWidget* list, const QString& text, const std::string& key) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, QString::fromStdString(key));
}
}  // namespace

void Application::fill_update_lists() {
    const bool en = english();
    update_list->clear();
    stale_list->clear();
    const Comparison none;
    const Comparison& cmp = update_ ? update_->comparison() : none;
    for (const auto& key : cmp.new_keys) add_key_line(update_list, update_line(key, true, en), key);
    for (const auto& key : cmp.changed) add_key_line(update_list, update_line(key, false, en), key);
    if (cmp.new_keys.empty() && cmp.changed.empty()) {
        update_list->addItem(text(Tx::no_new_or_newer_orbits));
    }
    for (const auto& key : cmp.stale) add_key_line(stale_list, QString::fromStdString(key), key);
    if (cmp.stale.empty()) stale_list->addItem(text(Tx::no_obsolete_orbits_are_available));
}

void Application::show_check_result(UpdateRun run) {
    update_ = std::move(run);
    const OrbitFile& existing = update_->local();
    const OrbitFile& current = update_->current();
    const Comparison& cmp = update_->comparison();
    set_progress(100, text(Tx::check_complete));
    fill_update_lists();

    // Records are held in ascending key order already.
    stored_list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(existing.size()));
    for (const OrbitRecord& record : existing.records) {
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
    fit_columns_to_table(stored_list, DEFAULT_FIT_MINIMUM);

    bool format_ok = true;
    QString format_text = text(Tx::tycho_file_is_still_empty);
    if (existing.size() > 0) {
        const FormatCheck check = compare_orbit_format(current, existing);
        format_ok = check.agrees;
        format_text = QString::fromStdString(check.message);
    }
    const QString prefix = format_ok ? "Format OK" : text(Tx::format_warning);
    const QString summary =
        text(Tx::check_summary)
            // One pass, so a "%" in the detail text is never taken for a place holder.
            .arg(QString::fromStdString(update_->source_detail()), QString::number(current.size()),
                 QString::number(existing.size()), QString::number(cmp.new_keys.size()),
                 QString::number(cmp.changed.size()), QString::number(cmp.stale.size()));
    set_status(summary + " " + prefix + ": " + format_text);

    // Immediate update: everything listed goes in without a question.
    if (setting_flag(settings, "immediate_update", false) && (!cmp.new_keys.empty() || !cmp.changed.empty()) &&
        !setting_text(settings, "custom_orb", OnOtherType::empty).empty()) {
        update_list->selectAll();
        apply_selected(false);
    }
}

}  // namespace larkspan::gui
