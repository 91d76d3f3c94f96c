// The window's commands that open a dialog or a page: settings, the
// scheduled task, help, the update check and About.
#include <thread>

#include "gui/application.hpp"
#include "gui/check_cycle.hpp"
#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/help_dialogs.hpp"
#include "gui/night_watch.hpp"
#include "gui/settings_dialog.hpp"
#include "gui/task_dialogs.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "tasks/scheduled_task.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {

void Application::settings_dialog() {
    auto* dialog = new SettingsDialog(*context_, [this] {
        rebuild();
        watch_->restart();  // with the new interval, apply and site
        check_->refresh();
    });
    dialog->show();
    dialog->raise();
}

void Application::schedule() {
    (new TaskDialog(*context_, [this](const QString& line) { set_status(line); }))->show();
}

void Application::unschedule() {
    bool exists = true;  // a tool that cannot be started: the dialog shows why
    try {
        exists = task_exists();
    } catch (const std::exception&) {
    }
    if (!exists) {
        dialogs().information(this, text(Tx::no_scheduled_update_task_exists));
        return;
    }
    (new RemoveTaskDialog(*context_, [this](const QString& line) { set_status(line); }))->show();
}

void Application::show_help() { (new HelpWindow(*this, language()))->show(); }

void Application::about() {
    dialogs().information(this, text(Tx::about_text).arg(QString::fromUtf8(APP_VERSION)));
}

void Application::open_website() { desktop_services().open_url(product_page_url()); }

void Application::check_updates() {
    // Read on a worker, so a slow or silent site never freezes the window.
    std::thread([post = post_, window = this, options = setup_.download, folder = website_folder(),
                 url = desktop_services().website_url] {
        UpdateManifest manifest = read_update_manifest(folder, url, options);
        post->post([window, manifest = std::move(manifest)] { window->show_update_answer(manifest); });
    }).detach();
}

void Application::show_update_answer(const UpdateManifest& manifest) {
    answer_update_check(*this, dialogs(), language(), manifest);
}

}  // namespace larkspan::gui
