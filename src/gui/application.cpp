#include "gui/application.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/check_cycle.hpp"
#include "gui/control_buttons.hpp"
#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/envelope_run.hpp"
#include "gui/gui_post.hpp"
#include "gui/night_watch.hpp"
#include "gui/notifier.hpp"
#include "gui/tonight_tab.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/progress_area.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "platform/system.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {
namespace {

// Named fonts first; the fallbacks keep text readable where they are missing.
QFont ui_font(int points, bool bold) {
    QFont font;
    font.setFamilies({"Segoe UI", "DejaVu Sans", "Liberation Sans", "Arial"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// A label that breaks its lines at `pixels`, as a wrap length does.
void set_wrap_length(QLabel* label, int pixels) {
    label->setWordWrap(true);
    label->setMaximumWidth(pixels);
}

}  // namespace

Application::Application(ApplicationSetup setup)
    : QMainWindow(nullptr),
      setup_(std::move(setup)),
      tycho_(setup_.tycho ? *setup_.tycho : system_tycho_lookup()),
      context_(std::make_unique<WindowContext>(
          *this, setup_.dialogs != nullptr ? *setup_.dialogs : system_dialogs(),
          setup_.settings_path.empty() ? settings_path() : setup_.settings_path)),
      post_(std::make_shared<GuiPost>(this)),
      check_(std::make_unique<CheckCycle>(*context_, surface(), post_, setup_.download, [this] { choose_custom(); })),
      envelope_(std::make_unique<EnvelopeRun>(*context_, surface(), post_)),
      own_notifier_(setup_.notifier != nullptr ? nullptr : tray_notifier()) {
    NightWatchHooks hooks{
        .others_busy = [this] { return check_->running() || envelope_->running(); },
        .show_update = [this](UpdateRun run) { check_->show_watch_round(std::move(run)); },
        .show_report = [this](std::shared_ptr<const orbit_envelope::ReportResult> report,
                              double elapsed) { envelope_->show_shared(std::move(report), elapsed); },
        .show_object = [this](const std::string& designation) { show_object(designation); }};
    watch_ = std::make_unique<NightWatch>(
        *context_, surface(), post_, setup_.download,
        setup_.notifier != nullptr ? *setup_.notifier : *own_notifier_,
        setup_.clock ? setup_.clock : std::function<platform::Instant()>(platform::utc_now), std::move(hooks));
    // A run asked for during a round of the watch waits for its end.
    envelope_->set_gate([this](std::function<void()> run) { watch_->when_idle(std::move(run)); });
    check_->set_gate([this](std::function<void()> run) { watch_->when_idle(std::move(run)); });
    // A found orbit file is stored at once, also when it is unchanged; a
    // failing save ends the construction and the entry reports it.
    const std::optional<std::string> found = tycho_.find_custom_orb(settings());
    if (found) {
        set_custom_orb(settings(), *found);
        context_->save();
    }

    setWindowTitle(APP_NAME);
    const auto logo_path = resource_dir() / "larkspan_logo.png";
    std::error_code ec;
    if (std::filesystem::is_regular_file(logo_path, ec) &&
        logo_.load(QString::fromStdString(platform::path_to_utf8(logo_path)))) {
        setWindowIcon(QIcon(logo_));
        QApplication::setWindowIcon(QIcon(logo_));
    }
    resize(840, 590);
    setMinimumSize(720, 480);
    classic_style();
    rebuild();
    // Ctrl+A acts in every window of the program, dialogs included.
    qApp->installEventFilter(this);

    const bool smoke = setup_.smoke_test.value_or(platform::get_env("LARKSPAN_SMOKE_TEST").value_or("") == "1");
    if (!smoke) {
        if (!found && tycho_.find_tycho_executable()) {
            QTimer::singleShot(NOTICE_DELAY_MS, this, &Application::missing_tycho_path_notice);
        }
        QTimer::singleShot(FIRST_CHECK_DELAY_MS, this, [this] { check_->refresh(); });
    }
    // The watch goes on where it was left on.
    if (watch_settings(settings()).enabled) {
        QTimer::singleShot(FIRST_CHECK_DELAY_MS, this, [this] { watch_->set_on(true); });
    }
}

Application::~Application() {
    qApp->removeEventFilter(this);
    post_->detach();
    // Before the parts it shows on go: a round in flight ends first.
    watch_.reset();
}

Settings& Application::settings() { return context_->settings(); }
const Settings& Application::settings() const { return context_->settings(); }
Language Application::language() const { return context_->language(); }
Dialogs& Application::dialogs() const { return context_->dialogs(); }

void Application::classic_style() {
    const QStringList styles = QStyleFactory::keys();
    const QString style = styles.contains("windowsvista", Qt::CaseInsensitive) ? "windowsvista" : "Fusion";
    QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setFont(ui_font(9, false));
    qApp->setStyleSheet("QPushButton { padding: 3px 8px 3px 8px; }");
}

void Application::rebuild() {
    // Everything built from texts goes; the state survives.
    if (QWidget* old = takeCentralWidget()) old->deleteLater();
    use_qt_translation(language());
    build_parts();
}

void Application::build_parts() {
    // Every command of a menu item or button is connected where the item is
    // made, and each is enabled from the start.
    const auto command = [this](void (Application::*method)()) { return [this, method] { (this->*method)(); }; };
    menu_actions_ = install_menus(
        *this, language(),
        MenuCommands{.choose = command(&Application::choose_custom),
                     .exit = [this] { close(); },
                     .load = [this] { check_->refresh(); },
                     .apply = [this] { watch_->when_idle([this] { check_->apply_selected(true); }); },
                     .remove = [this] { watch_->when_idle([this] { check_->remove_selected(); }); },
                     .envelope = [this] { envelope_->open_dialog(); },
                     .watch = [this](bool on) { watch_->set_on(on); },
                     .watch_on = watch_->on() || watch_settings(settings()).enabled,
                     .settings = command(&Application::settings_dialog),
                     .task = command(&Application::schedule),
                     .task_remove = command(&Application::unschedule),
                     .manual = command(&Application::show_help),
                     .updates = command(&Application::check_updates),
                     .website = command(&Application::open_website),
                     .about = command(&Application::about)});

    auto* outer = new QWidget(this);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    status_text_ = text(Tx::starting);

    auto* title = new QLabel(APP_NAME, outer);
    title->setFont(ui_font(11, true));
    column->addWidget(title, 0, Qt::AlignLeft);

    path_label_ = new QLabel(text(Tx::path_none), outer);
    path_label_->setTextFormat(Qt::PlainText);  // paths, status and progress lines carry outside text
    set_wrap_length(path_label_, 780);
    column->addSpacing(6);
    column->addWidget(path_label_);
    column->addSpacing(4);

    controls_ = new ControlButtons(language(),
                                   {command(&Application::choose_custom), command(&Application::search_custom),
                                    [this] { check_->refresh(); },
                                    [this] { watch_->when_idle([this] { check_->apply_selected(true); }); },
                                    [this] { watch_->when_idle([this] { check_->remove_selected(); }); }},
                                   outer);
    controls_->lay_out(width());
    column->addWidget(controls_);
    column->addSpacing(8);

    tabs_ = new OrbitTabs(language(), outer);
    column->addWidget(tabs_, 1);

    column->addSpacing(7);
    progress_ = new ProgressArea(language(), outer);
    column->addWidget(progress_);

    column->addSpacing(8);
    auto* footer = new QHBoxLayout();
    status_label_ = new QLabel(status_text_, outer);
    status_label_->setTextFormat(Qt::PlainText);
    set_wrap_length(status_label_, 650);
    status_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    footer->addWidget(status_label_, 1);
    QPushButton* select_all_button =
        make_button(outer, text(Tx::select_all), text(Tx::selects_all_entries_in_visible));
    select_all_button->setObjectName("select_all");
    connect(select_all_button, &QPushButton::clicked, this, &Application::select_all);
    footer->addWidget(select_all_button, 0, Qt::AlignRight);
    column->addLayout(footer);

    setCentralWidget(outer);
    watch_->show_events();
}

void Application::responsive_layout(int width) {
    if (controls_ == nullptr) return;
    controls_->lay_out(width);
    set_wrap_length(path_label_, std::max(280, width - 70));
    progress_->set_wrap_width(std::max(280, width - 70));
    set_wrap_length(status_label_, std::max(220, width - 190));
}

void Application::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    responsive_layout(event->size().width());
}

namespace {
// Widgets whose own Ctrl+A selects their text.
bool edits_text(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) {
            return true;
        }
        if (w->isWindow()) break;
    }
    return false;
}
}  // namespace

bool Application::select_all_shortcut(const QKeyEvent& key) {
    if (key.key() != Qt::Key_A || key.modifiers() != Qt::ControlModifier) return false;
    select_all();
    return true;  // handled: no widget's own Ctrl+A runs after it
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // A text field, spin box or text view keeps its own Ctrl+A.
    if (event->type() == QEvent::KeyPress && !edits_text(qobject_cast<QWidget*>(watched)) &&
        select_all_shortcut(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Application::set_status(const QString& message) {
    status_text_ = message;
    status_label_->setText(message);
    const std::string path = context_->orbit_path();
    path_label_->setText("CUSTOM.ORB: " +
                        (path.empty() ? text(Tx::not_found_use_find_custom)
                                      : QString::fromStdString(path)));
}

void Application::show_object(const std::string& designation) {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    if (TonightTab* tonight = tabs_->tonight_tab(); tonight && tonight->select_object(designation)) {
        tabs_->setCurrentWidget(tonight);
    }
}

void Application::select_all() { tabs_->select_all_shown(); }

void Application::start_progress() { progress_->start(); }

void Application::set_progress(double percent, const QString& activity) { progress_->show_step(percent, activity); }

void Application::settle_layout() {
    if (QLayout* layout = centralWidget()->layout()) layout->activate();
}

void Application::missing_tycho_path_notice() {
    const QString expected = QString::fromStdString(
        expected_tycho_path(tycho_.config_custom_orb_paths(), platform::get_env("LOCALAPPDATA")));
    dialogs().warning(
        this, text(Tx::file_configured_in_tycho_under)
                  .arg(expected));
}

}  // namespace larkspan::gui
