// The envelope run: the dialog, the worker on a detached thread (progress
// and outcome posted to the window like the check's), and the result tab.
#include "gui/envelope_dialog.hpp"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <thread>

#include "gui/application.hpp"
#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/hover.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"
#include "orbit_envelope/report.hpp"
#include "orbit_envelope/samples.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

// Copies of what the worker needs; it never reads the window.
struct EnvelopeInput {
    std::string when_text;
    double cadence = 60;
    std::string source_url;
    std::filesystem::path html;
    std::filesystem::path json;
    bool english = false;
};

// `_envelope_worker`: touches no widget; everything reaches the window through `post`.
void envelope_worker(const EnvelopeInput& input, const std::shared_ptr<GuiPost>& post, Application* window) {
    const auto started = std::chrono::steady_clock::now();
    try {
        const env::ReportResult result = env::generate_report(
            input.when_text, input.cadence, input.source_url, input.html, input.json,
            [&](int percent, const std::string& activity) {
                const QString text =
                    QString::fromStdString(input.english ? translate_activity(activity) : activity);
                post->post([window, percent, text] { window->_set_progress(percent, text); });
            });
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        post->post([window, json = input.json, objects = result.objects, variants = result.variants, elapsed] {
            window->envelope_running = false;
            window->_show_envelope_table(json, objects, variants, elapsed);
        });
    } catch (const std::exception& e) {
        const QString message =
            (input.english ? QString("The envelope could not be created: %1")
                           : QString::fromUtf8("Hülle konnte nicht erstellt werden: %1"))
                .arg(error_text(e));
        // Progress and status stay as they were: the box says what happened.
        post->post([window, message] {
            window->envelope_running = false;
            window->dialogs().error(window, message);
        });
    }
}

constexpr DescribedColumn ENVELOPE_COLUMNS[] = {
    {"designation", "Objekt", "Object", 130, false, "Objektbezeichnung.", "Object designation."},
    {"variants", "Varianten", "Variants", 80, true, "Anzahl der Unsicherheitsvarianten.",
     "Number of uncertainty variants."},
    {"motion", "Bewegung min–max (\"/min)", "Motion min–max (\"/min)", 190, true,
     "Minimale und maximale Bewegung in Bogensekunden pro Minute.",
     "Minimum and maximum motion in arcseconds per minute."},
    {"pa", "PA-Hülle", "PA envelope", 150, true, "Kleinstes Positionswinkelintervall; es kann über Nord verlaufen.",
     "Smallest position-angle interval; it may wrap through north."},
    {"width", "PA-Breite", "PA width", 90, true, "Breite des PA-Intervalls in Grad.",
     "Width of the PA interval in degrees."},
};

QString printf_text(const char* format, double a, double b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return QString::fromUtf8(buf);
}

}  // namespace

QStringList envelope_cells(const text::Json& row) {
    env::EnvelopeRow r;
    r.pa_start = row.at("pa_start").get<double>();
    r.pa_end = row.at("pa_end").get<double>();
    char width[64];
    std::snprintf(width, sizeof width, "%.0f\xc2\xb0", row.at("pa_width").get<double>());
    return {QString::fromStdString(row.at("designation").get<std::string>()),
            QString::number(row.at("variants").get<long long>()),
            printf_text("%9.1f - %9.1f", row.at("rate_min").get<double>(), row.at("rate_max").get<double>()),
            QString::fromStdString(env::pa_text(r)), QString::fromUtf8(width)};
}

// ---- the dialog ----

EnvelopeDialog::EnvelopeDialog(Application& window) : QWidget(&window), window_(window) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(window.english() ? "Motion and PA envelope" : QString::fromUtf8("Bewegungs- und PA-Hülle"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    grid->addWidget(new QLabel(window._lang("UTC-Zeitpunkt (yyyy-mm-dd hh:mm:ss):", "UTC time (yyyy-mm-dd hh:mm:ss):"),
                               this),
                    0, 0, 1, 2, Qt::AlignLeft);
    const QFontMetrics metrics(font());
    time_entry = new QLineEdit(QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss"), this);
    time_entry->setMinimumWidth(metrics.averageCharWidth() * 30 + 12);
    grid->addWidget(time_entry, 1, 0, 1, 2);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(new QLabel(window._lang("Differenzschritt (Sekunden):", "Difference step (seconds):"), this), 3,
                    0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    cadence_entry = new QLineEdit("60", this);
    cadence_entry->setFixedWidth(metrics.averageCharWidth() * 12 + 12);
    grid->addWidget(cadence_entry, 4, 0, 1, 2, Qt::AlignLeft);

    auto* note = new QLabel(window._lang("Berechnet aus allen Varianten ein engeres Suchfenster für Bewegung und PA. "
                                         "Diese Werte können in Tycho beim Synthetic Tracking zur Eingrenzung der "
                                         "Suche verwendet werden. Zusätzlich entstehen HTML und JSON.",
                                         "Calculates a narrower motion and PA search window from all variants. "
                                         "These values can narrow the search in Tycho Synthetic Tracking. HTML and "
                                         "JSON are also created."),
                            this);
    note->setWordWrap(true);
    note->setFixedWidth(430);
    note->setContentsMargins(0, 10, 0, 8);
    grid->addWidget(note, 5, 0, 1, 2, Qt::AlignLeft);

    start_button = make_button(this, window._lang("Starten", "Start"),
                               window._lang("Startet die Hüllenberechnung und zeigt das Ergebnis in einem neuen Tab.",
                                            "Starts the envelope calculation and shows its result in a new tab."));
    cancel_button = make_button(this, window._t("cancel", "Abbrechen"),
                                window._lang("Schließt den Dialog, ohne eine Berechnung zu starten.",
                                             "Closes the dialog without starting a calculation."));
    grid->addWidget(start_button, 6, 0, Qt::AlignRight);
    auto* cancel_cell = new QWidget(this);
    auto* cancel_row = new QHBoxLayout(cancel_cell);
    cancel_row->setContentsMargins(6, 0, 0, 0);
    cancel_row->addWidget(cancel_button);
    grid->addWidget(cancel_cell, 6, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    connect(start_button, &QPushButton::clicked, this, &EnvelopeDialog::generate);
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
}

void EnvelopeDialog::generate() {
    bool ok = false;
    const double cadence = cadence_entry->text().trimmed().toDouble(&ok);
    if (!ok || !(cadence > 0)) {
        window_.dialogs().error(this, window_._lang("Der Differenzschritt muss positiv sein.",
                                                    "The cadence must be positive."));
        return;
    }
    // Two runs would write the same report files; the second waits for the user.
    if (window_.envelope_running) {
        window_.dialogs().error(this, window_._lang("Es läuft bereits eine Hüllenberechnung. Bitte warten, bis sie "
                                                    "beendet ist, und dann erneut starten.",
                                                    "An envelope calculation is already running. Please wait until "
                                                    "it has finished, then start again."));
        return;
    }
    const QString when = time_entry->text().trimmed();
    close();
    window_._start_envelope(when.toStdString(), cadence);
}

// ---- column fitting ----

EnvelopeFit::EnvelopeFit(QWidget* frame, QTreeWidget* tree) : QObject(frame), tree_(tree) {
    pending_.setSingleShot(true);
    pending_.setInterval(ENVELOPE_FIT_DELAY_MS);
    connect(&pending_, &QTimer::timeout, this, &EnvelopeFit::apply_envelope_fit);
    frame->installEventFilter(this);
}

void EnvelopeFit::refit_envelope() { pending_.start(); }  // a restart drops the pending fit

void EnvelopeFit::apply_envelope_fit() {
    pending_.stop();
    ++fits_;
    _fit_columns_to_table(tree_, ENVELOPE_FIT_MINIMUM);
}

bool EnvelopeFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) refit_envelope();
    return QObject::eventFilter(watched, event);
}

// ---- the window's part ----

void Application::envelope_dialog() {
    auto* dialog = new EnvelopeDialog(*this);
    dialog->show();
}

void Application::_start_envelope(const std::string& when_text, double cadence) {
    _set_status(_lang("Berechne Bewegungs- und PA-Hülle …", "Calculating motion and PA envelope…"));
    _progress_started = std::chrono::steady_clock::now();
    _set_progress(2, _lang("Hüllenberechnung vorbereiten", "Preparing envelope calculation"));
    const std::filesystem::path program = desktop_services().program_dir();
    EnvelopeInput input{when_text,         cadence, env::default_url(), env::default_out(program),
                        env::default_json(program), english()};
    envelope_running = true;
    // Detached like the check: closing the window does not wait for the run.
    std::thread([input = std::move(input), post = post_, window = this] { envelope_worker(input, post, window); })
        .detach();
}

void Application::_show_envelope_table(const std::filesystem::path& json_path, std::size_t objects,
                                       std::size_t samples, double elapsed) {
    _set_progress(100, _lang("Hüllenberechnung abgeschlossen", "Envelope calculation complete"));
    _set_status(_lang("Hülle erstellt: %1 Objekte, %2 Varianten in %3 s; HTML und JSON wurden gespeichert.",
                      "Envelope created: %1 objects, %2 variants in %3 s; HTML and JSON were saved.")
                    .arg(QString::number(objects), QString::number(samples), QString::number(elapsed, 'f', 1)));

    // Every cell is made before the notebook changes, so a bad document leaves the old tab.
    std::vector<QStringList> rows;
    try {
        const std::string bytes = platform::read_file_bytes(json_path);
        text::require_utf8(bytes, "Der JSON-Bericht");
        const text::Json doc = text::Json::parse(bytes);
        for (const text::Json& row : doc.at("rows")) rows.push_back(envelope_cells(row));
    } catch (const std::exception& e) {
        dialogs().error(this, _lang("Der gerade geschriebene JSON-Bericht konnte nicht gelesen werden: %1",
                                    "The JSON report just written could not be read: %1")
                                  .arg(error_text(e)));
        return;
    }

    if (envelope_tab) {
        notebook->removeTab(notebook->indexOf(envelope_tab));
        envelope_tab->deleteLater();
    }
    auto* tab = new QWidget(notebook);
    envelope_tab = tab;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(_lang("Für Tycho Synthetic Tracking als verengtes Suchfenster für Bewegung und "
                                       "Positionswinkel verwendbar.",
                                       "Can be used as a narrowed motion and position-angle search window in Tycho "
                                       "Synthetic Tracking."),
                                 tab),
                      0, Qt::AlignLeft);
    layout->addSpacing(5);
    auto* frame = new QWidget(tab);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new QTreeWidget(frame);
    tree->setFont(fixed_font(9));
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setup_described_table(tree, ENVELOPE_COLUMNS, english());
    QList<QTreeWidgetItem*> items;
    for (const QStringList& cells : rows) items << make_row(tree, cells);
    tree->addTopLevelItems(items);
    frame_layout->addWidget(tree);
    layout->addWidget(frame, 1);
    layout->addSpacing(5);
    auto* fit = new EnvelopeFit(frame, tree);
    fit->setObjectName("envelope_fit");

    layout->addSpacing(3);
    QPushButton* open = make_button(tab, _lang("Webseite öffnen", "Open web page"),
                                    _lang("Öffnet den ausführlichen HTML-Bericht.", "Opens the detailed HTML report."));
    connect(open, &QPushButton::clicked, this, [] {
        desktop_services().open_url(file_url(env::default_out(desktop_services().program_dir())));
    });
    layout->addWidget(open, 0, Qt::AlignLeft);

    notebook->addTab(tab, _lang("Bewegungs- und PA-Hülle", "Motion and PA envelope"));
    notebook->setCurrentWidget(tab);
    if (QLayout* outer = centralWidget()->layout()) outer->activate();
    layout->activate();
    fit->apply_envelope_fit();
}

}  // namespace larkspan::gui
