#include "gui/application.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>

#include "app/constants.hpp"
#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/hover.hpp"
#include "gui/progress_area.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"
#include "platform/system.hpp"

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

constexpr DescribedColumn ORBIT_COLUMNS[] = {
    {"object", "Objekt", "Object", 105, false, "MPC-Bezeichnung des Objekts.", "MPC object designation."},
    {"h", "H", "H", 72, true, "Absolute Helligkeit H.", "Absolute magnitude H."},
    {"g", "G", "G", 72, true, "Photometrischer Steigungsparameter G.", "Photometric slope parameter G."},
    {"m", "M", "M", 72, true, "Mittlere Anomalie M in Grad.", "Mean anomaly M in degrees."},
    {"peri", "Perihel", "Perihelion", 72, true, "Argument des Perihels in Grad.",
     "Argument of perihelion in degrees."},
    {"node", "Knoten", "Node", 72, true, "Länge des aufsteigenden Knotens in Grad.",
     "Longitude of the ascending node in degrees."},
    {"incl", "Inkl.", "Incl.", 72, true, "Bahnneigung in Grad.", "Orbital inclination in degrees."},
    {"ecc", "Exz.", "Ecc.", 72, true, "Numerische Exzentrizität der Bahn.", "Numerical orbital eccentricity."},
    {"motion", "Tagesbew.", "Daily motion", 72, true, "Mittlere tägliche Bewegung.", "Mean daily motion."},
    {"a", "a", "a", 72, true, "Große Halbachse in Astronomischen Einheiten.",
     "Semi-major axis in astronomical units."},
    {"source", "Quelle", "Source", 105, true, "Quelle beziehungsweise Elementkennung.",
     "Source or element identifier."},
    {"obs", "Beob.", "Obs.", 72, true, "Anzahl der Beobachtungen.", "Number of observations."},
    {"interval", "Intervall", "Interval", 105, true, "Anzahl der Oppositionen und beobachteter Zeitabschnitt.",
     "Number of oppositions and observed time interval."},
    {"res", "Residuum", "Residual", 72, true, "Residuum der Bahnanpassung.", "Orbit-fit residual."},
    {"author", "Autor", "Author", 105, false, "Autor beziehungsweise Ersteller der Bahnelemente.",
     "Author or creator of the orbital elements."},
};

}  // namespace

int control_columns(int width) {
    if (width >= 1000) return 5;
    if (width >= 700) return 3;
    return 2;
}

Application::Application(ApplicationSetup setup)
    : QMainWindow(nullptr),
      setup_(std::move(setup)),
      dialogs_(setup_.dialogs != nullptr ? setup_.dialogs : &system_dialogs()),
      tycho_(setup_.tycho ? *setup_.tycho : system_tycho_lookup()),
      post_(std::make_shared<GuiPost>(this)) {
    if (setup_.settings_path.empty()) setup_.settings_path = settings_path();
    settings = load_settings(setup_.settings_path);

    // A found orbit file is stored at once, also when it is unchanged; a
    // failing save ends the construction and the entry reports it.
    const std::optional<std::string> found = tycho_.find_custom_orb(settings);
    if (found) {
        settings["custom_orb"] = *found;
        save_settings(settings, setup_.settings_path);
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
        QTimer::singleShot(FIRST_CHECK_DELAY_MS, this, &Application::refresh);
    }
}

Application::~Application() {
    qApp->removeEventFilter(this);
    post_->detach();
}

bool Application::english() const { return english_interface(settings); }

QString Application::status() const { return status_text_; }
QString Application::progress_text() const { return progress_->text(); }
int Application::progress_value() const { return progress_->value(); }

void Application::classic_style() {
    const QStringList styles = QStyleFactory::keys();
    const QString style = styles.contains("windowsvista", Qt::CaseInsensitive) ? "windowsvista" : "Fusion";
    QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setFont(ui_font(9, false));
    qApp->setStyleSheet("QPushButton { padding: 3px 8px 3px 8px; }");
}

QPushButton* Application::button(QWidget* parent, const QString& text, const QString& help_text) {
    return make_button(parent, text, help_text);
}

void Application::rebuild() {
    // Everything built from texts goes; the state survives.
    if (QWidget* old = takeCentralWidget()) old->deleteLater();
    use_qt_translation(english());
    control_buttons = {};
    menus();
    widgets();
}

void Application::menus() {
    auto* bar = new QMenuBar(this);
    setMenuBar(bar);  // replaces and deletes any earlier bar
    MenuActions& m = menu_actions;
    // Every item with its command, in menu order; nullptr is a separator.
    using Command = void (Application::*)();
    const auto add = [this](QMenu* menu, Tx title, Command command) {
        QAction* action = menu->addAction(text(title));
        connect(action, &QAction::triggered, this, command);
        return action;
    };

    QMenu* file = bar->addMenu(text(Tx::file));
    m.choose = add(file, Tx::choose, &Application::choose_custom);
    file->addSeparator();
    m.exit = file->addAction(text(Tx::exit));
    connect(m.exit, &QAction::triggered, this, &QWidget::close);

    QMenu* actions = bar->addMenu(text(Tx::actions));
    m.load = add(actions, Tx::load, &Application::refresh);
    m.apply = add(actions, Tx::apply_menu, &Application::apply_selected_confirmed);
    m.remove = add(actions, Tx::remove_menu, &Application::remove_selected);
    actions->addSeparator();
    m.envelope = add(actions, Tx::envelope, &Application::envelope_dialog);

    QMenu* settings_menu = bar->addMenu(text(Tx::settings));
    m.settings = add(settings_menu, Tx::settings_open, &Application::settings_dialog);
    settings_menu->addSeparator();
    m.task = add(settings_menu, Tx::task, &Application::schedule);
    m.task_remove = add(settings_menu, Tx::task_remove, &Application::unschedule);

    QMenu* help = bar->addMenu(text(Tx::help));
    m.manual = add(help, Tx::manual, &Application::show_help);
    m.updates = add(help, Tx::updates, &Application::check_updates);
    m.website = add(help, Tx::website, &Application::open_website);
    help->addSeparator();
    m.about = add(help, Tx::about, &Application::about);
}

void Application::widgets() {
    auto* outer = new QWidget(this);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    status_text_ = text(Tx::starting);

    auto* title = new QLabel(APP_NAME, outer);
    title->setFont(ui_font(11, true));
    column->addWidget(title, 0, Qt::AlignLeft);

    path_label = new QLabel(text(Tx::path_none), outer);
    path_label->setTextFormat(Qt::PlainText);  // paths, status and progress lines carry outside text
    set_wrap_length(path_label, 780);
    column->addSpacing(6);
    column->addWidget(path_label);
    column->addSpacing(4);

    controls = new QWidget(outer);
    auto* grid = new QGridLayout(controls);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Each button with its hover text and command.
    const std::tuple<Tx, Tx, void (Application::*)()> buttons[] = {
        {Tx::choose, Tx::selects_tycho_orbit_file, &Application::choose_custom},
        {Tx::search, Tx::finds_tycho_and_reads_its, &Application::search_custom},
        {Tx::load, Tx::validates_orbfeed_freshness_before_loading, &Application::refresh},
        {Tx::apply_button, Tx::writes_only_selected_new_or, &Application::apply_selected_confirmed},
        {Tx::remove_button, Tx::removes_selected_obsolete_orbits_after, &Application::remove_selected},
    };
    for (std::size_t i = 0; i < control_buttons.size(); ++i) {
        const auto& [title, hint, command] = buttons[i];
        control_buttons[i] = button(controls, text(title), text(hint));
        connect(control_buttons[i], &QPushButton::clicked, this, command);
    }
    layout_control_buttons(width());
    column->addWidget(controls);
    column->addSpacing(8);

    notebook = new QTabWidget(outer);
    column->addWidget(notebook, 1);
    update_list = list_tab(text(Tx::tab_updates), text(Tx::tab_wait));
    stored_list = orbit_table_tab(text(Tx::tab_stored), text(Tx::tab_stored_hint));
    stale_list = list_tab(text(Tx::tab_stale), text(Tx::tab_wait));

    column->addSpacing(7);
    progress_ = new ProgressArea(english(), outer);
    column->addWidget(progress_);

    column->addSpacing(8);
    auto* footer = new QHBoxLayout();
    status_label = new QLabel(status_text_, outer);
    status_label->setTextFormat(Qt::PlainText);
    set_wrap_length(status_label, 650);
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    footer->addWidget(status_label, 1);
    select_all_button = button(outer, text(Tx::select_all),
                                text(Tx::selects_all_entries_in_visible));
    connect(select_all_button, &QPushButton::clicked, this, &Application::select_all);
    footer->addWidget(select_all_button, 0, Qt::AlignRight);
    column->addLayout(footer);

    setCentralWidget(outer);
}

QListWidget* Application::list_tab(const QString& title, const QString& hint) {
    auto* tab = new QWidget(notebook);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(hint, tab), 0, Qt::AlignLeft);
    layout->addSpacing(5);
    auto* list = new QListWidget(tab);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFont(fixed_font(10));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(list, 1);
    notebook->addTab(tab, title);
    return list;
}

QTreeWidget* Application::orbit_table_tab(const QString& title, const QString& hint) {
    auto* tab = new QWidget(notebook);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(hint, tab), 0, Qt::AlignLeft);
    layout->addSpacing(5);
    auto* tree = new QTreeWidget(tab);
    tree->setFont(fixed_font(9));
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new HoverHelp(tree, text(Tx::hovering_shows_all_orbital_elements));
    setup_described_table(tree, ORBIT_COLUMNS, english());
    layout->addWidget(tree, 1);
    layout->addSpacing(5);
    width_button = button(tab, text(Tx::optimal_width), text(Tx::optimal_width_hint));
    QPushButton* button = width_button;
    connect(button, &QPushButton::clicked, this, [this, tree, button] { toggle_optimal_widths(tree, button); });
    layout->addWidget(button, 0, Qt::AlignRight);
    notebook->addTab(tab, title);
    return tree;
}

void Application::toggle_optimal_widths(QTreeWidget* tree, QPushButton* button) {
    gui::toggle_optimal_widths(tree, button, english());
}

void Application::layout_control_buttons(int width) {
    auto* grid = static_cast<QGridLayout*>(controls->layout());
    for (QPushButton* button : control_buttons) grid->removeWidget(button);
    const int columns = control_columns(width);
    for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(control_buttons[static_cast<std::size_t>(i)], i / columns, i % columns);
    }
}

void Application::responsive_layout(int width) {
    if (controls == nullptr || control_buttons[0] == nullptr) return;
    layout_control_buttons(width);
    set_wrap_length(path_label, std::max(280, width - 70));
    progress_->set_wrap_width(std::max(280, width - 70));
    set_wrap_length(status_label, std::max(220, width - 190));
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
    status_label->setText(message);
    const std::string path = setting_text(settings, "custom_orb", OnOtherType::empty);
    path_label->setText("CUSTOM.ORB: " +
                        (path.empty() ? text(Tx::not_found_use_find_custom)
                                      : QString::fromStdString(path)));
}

void Application::select_all() {
    switch (notebook->currentIndex()) {
        case 0: update_list->selectAll(); break;
        case 1: stored_list->selectAll(); break;
        case 2: stale_list->selectAll(); break;
        default: break;  // the envelope tab has nothing to select
    }
}

void Application::missing_tycho_path_notice() {
    const QString expected = QString::fromStdString(
        expected_tycho_path(tycho_.config_custom_orb_paths(), platform::get_env("LOCALAPPDATA")));
    dialogs_->warning(
        this, text(Tx::file_configured_in_tycho_under)
                  .arg(expected));
}

}  // namespace larkspan::gui
