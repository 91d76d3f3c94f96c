// The envelope run: the dialog, the worker on a detached thread (progress
// and outcome posted to the window like the check's), and the result tab.
#include "gui/envelope_dialog.hpp"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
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

#include "app/constants.hpp"
#include "gui/application.hpp"
#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/hover.hpp"
#include "gui/progress_area.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"
#include "orbit_envelope/report.hpp"
#include "orbit_envelope/samples.hpp"
#include "orbit_envelope/site.hpp"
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
    std::optional<env::Site> site;
};

// `envelope_worker`: touches no widget; everything reaches the window through `post`.
void envelope_worker(const EnvelopeInput& input, const std::shared_ptr<GuiPost>& post, Application* window) {
    const auto started = std::chrono::steady_clock::now();
    try {
        env::ReportOptions options;
        options.site = input.site;
        options.want_pictures = true;
        const env::ReportResult result = env::generate_report(
            input.when_text, input.cadence, input.source_url, input.html, input.json,
            [&](const Progress& step) {
                const QString text = activity_text(step.activity, input.english);
                post->post([window, percent = step.percent, text] { window->set_progress(percent, text); });
            },
            options);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        post->post([window, result, elapsed] {
            window->envelope_finished(result, elapsed);
        });
    } catch (const std::exception& e) {
        const QString message = ui_text(Tx::envelope_failed, input.english).arg(error_text(e));
        // Progress and status stay as they were: the box says what happened.
        post->post([window, message] {
            window->envelope_failed(message);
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

// The site's columns, after the geocentric ones when a site was given.
constexpr DescribedColumn SITE_COLUMNS[] = {
    {"site_motion", "Standort min–max (\"/min)", "Site min–max (\"/min)", 190, true,
     "Minimale und maximale Bewegung vom Standort aus (ERFA, Lichtlaufzeit) in Bogensekunden pro Minute.",
     "Minimum and maximum motion seen from the site (ERFA, light time) in arcseconds per minute."},
    {"site_band", "Standort 5–95 %", "Site 5–95 %", 170, true,
     "5. und 95. Perzentil der Bewegung vom Standort aus in Bogensekunden pro Minute.",
     "5th and 95th percentile of the motion seen from the site in arcseconds per minute."},
    {"site_pa", "Standort PA", "Site PA", 130, true, "Kleinstes Positionswinkelintervall vom Standort aus.",
     "Smallest position-angle interval seen from the site."},
};

QString printf_text(const char* format, double a, double b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return QString::fromUtf8(buf);
}

// "568 Maunakea" or the three numbers.
QString site_caption(const env::Site& site) {
    if (site.code) return QString::fromStdString(*site.code + " " + site.name);
    return QString::fromStdString(env::site_label(site));
}

}  // namespace

QStringList envelope_cells(const env::EnvelopeRow& row) {
    char width[64];
    std::snprintf(width, sizeof width, "%.0f\xc2\xb0", static_cast<double>(row.pa_width));
    return {QString::fromStdString(row.designation), QString::number(row.variants),
            printf_text("%9.1f - %9.1f", row.rate_min, row.rate_max), QString::fromStdString(env::pa_text(row)),
            QString::fromUtf8(width)};
}

namespace {
// The remembered site; a hand-edited value of another type counts as none.
std::string stored_site(const Settings& settings) {
    const auto it = settings.find("envelope_site");
    return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

QStringList envelope_site_cells(const env::SiteRow& row) {
    env::EnvelopeRow arc;
    arc.pa_start = row.pa_start;
    arc.pa_end = row.pa_end;
    return {printf_text("%9.1f - %9.1f", env::floor_tenth(row.rate_min), env::ceil_tenth(row.rate_max)),
            printf_text("%9.1f - %9.1f", env::floor_tenth(row.rate_p05), env::ceil_tenth(row.rate_p95)),
            QString::fromStdString(env::pa_text(arc))};
}

// ---- the picture ----

MotionPictureView::MotionPictureView(bool english, QWidget* parent) : QWidget(parent), english_(english) {
    setMinimumSize(220, 220);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void MotionPictureView::set_picture(const env::MotionPicture* picture) {
    picture_ = picture;
    update();
}

void MotionPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double size = std::min(width(), height());
    const QPointF centre(width() / 2.0, size / 2.0);
    const double radius = size / 2 - 20;
    p.setPen(QColor("#94a3b8"));
    p.setBrush(QColor("#f8fafc"));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor("#cbd5e1"), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius / 2, radius / 2);
    p.setPen(QColor("#334155"));
    const QFontMetricsF fm(font());
    const auto label = [&](const QString& text, QPointF at) {
        p.drawText(at - QPointF(fm.horizontalAdvance(text) / 2, -fm.ascent() / 2 + 1), text);
    };
    // North up and east left, as on a sky image.
    label("N", centre + QPointF(0, -radius - 10));
    label(ui_text(Tx::east_letter, english_), centre + QPointF(-radius - 10, 0));
    label("S", centre + QPointF(0, radius + 10));
    label("W", centre + QPointF(radius + 10, 0));
    if (!picture_) return;

    const env::MotionPicture& pic = *picture_;
    double top = pic.geo.rate_max;
    if (pic.site) top = std::max(top, pic.site->rate_max);
    const double scale = env::picture_scale(top);
    const auto at = [&](double rate, double pa) {
        const double r = std::min(1.05, rate / scale) * radius;
        const double a = pa * M_PI / 180;
        return centre + QPointF(-r * std::sin(a), -r * std::cos(a));
    };
    const auto band = [&](const env::MotionBand& b, const QColor& colour) {
        double width = b.pa_end - b.pa_start;
        if (width < 0) width += 360;
        QPainterPath path;
        const double inner = std::min(1.05, b.rate_min / scale) * radius;
        const double outer = std::min(1.05, b.rate_max / scale) * radius;
        // Qt counts arcs counter-clockwise from 3 o'clock; PA 0 is 12 o'clock and grows counter-clockwise.
        const double start = 90 + b.pa_start;
        path.arcMoveTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), start);
        path.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), start, width);
        path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), start + width, -width);
        path.closeSubpath();
        QColor fill = colour;
        fill.setAlphaF(0.12);
        p.setPen(QPen(colour, 1.2));
        p.setBrush(fill);
        p.drawPath(path);
    };
    const auto points = [&](const std::vector<float>& rates, const std::vector<float>& angles, const QColor& colour,
                            double width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        QVector<QPointF> dots;
        dots.reserve(static_cast<qsizetype>(rates.size()));
        for (std::size_t i = 0; i < rates.size(); ++i) dots.push_back(at(rates[i], angles[i]));
        p.drawPoints(dots.data(), static_cast<int>(dots.size()));
    };
    const QColor geo("#2563eb"), site("#d97706");
    band(pic.geo, geo);
    if (pic.site) band(*pic.site, site);
    // The site's points under the smaller geocentric ones, as on the page.
    if (pic.site) points(pic.site_rate, pic.site_pa, site, 2.5);
    points(pic.geo_rate, pic.geo_pa, geo, 1.5);
    p.setPen(QColor("#64748b"));
    p.drawText(QRectF(0, size - fm.height() - 2, width() - 4, fm.height()), Qt::AlignRight,
               QString::fromUtf8("%1: %2 ″/min").arg(QString::fromStdString(pic.designation),
                                                     QString::number(scale, 'g', 6)));
}

// ---- the dialog ----

EnvelopeDialog::EnvelopeDialog(Application& window) : QWidget(&window), window_(window) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(window.text(Tx::motion_and_pa_envelope));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    grid->addWidget(new QLabel(window.text(Tx::utc_time_yyyy_mm_dd),
                               this),
                    0, 0, 1, 2, Qt::AlignLeft);
    const QFontMetrics metrics(font());
    time_entry = new QLineEdit(QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss"), this);
    time_entry->setMinimumWidth(metrics.averageCharWidth() * 30 + 12);
    grid->addWidget(time_entry, 1, 0, 1, 2);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(new QLabel(window.text(Tx::difference_step_seconds), this), 3,
                    0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    cadence_entry = new QLineEdit("60", this);
    cadence_entry->setFixedWidth(metrics.averageCharWidth() * 12 + 12);
    grid->addWidget(cadence_entry, 4, 0, 1, 2, Qt::AlignLeft);

    grid->setRowMinimumHeight(5, 8);
    grid->addWidget(new QLabel(window.text(Tx::site_mpc_code_or_lon),
                               this),
                    6, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    site_entry = new QLineEdit(QString::fromStdString(stored_site(window.settings)), this);
    site_entry->setMinimumWidth(metrics.averageCharWidth() * 30 + 12);
    new HoverHelp(site_entry, window.text(Tx::mpc_observatory_code_such_as));
    grid->addWidget(site_entry, 7, 0, 1, 2);

    auto* note = new QLabel(window.text(Tx::calculates_narrower_motion_and_pa),
                            this);
    note->setWordWrap(true);
    note->setFixedWidth(430);
    note->setContentsMargins(0, 10, 0, 8);
    grid->addWidget(note, 8, 0, 1, 2, Qt::AlignLeft);

    start_button = make_button(this, window.text(Tx::start),
                               window.text(Tx::starts_envelope_calculation_and_shows));
    cancel_button = make_button(this, window.text(Tx::cancel),
                                window.text(Tx::closes_dialog_without_starting_calculation));
    grid->addWidget(start_button, 9, 0, Qt::AlignRight);
    auto* cancel_cell = new QWidget(this);
    auto* cancel_row = new QHBoxLayout(cancel_cell);
    cancel_row->setContentsMargins(6, 0, 0, 0);
    cancel_row->addWidget(cancel_button);
    grid->addWidget(cancel_cell, 9, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    connect(start_button, &QPushButton::clicked, this, &EnvelopeDialog::generate);
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
}

void EnvelopeDialog::generate() {
    bool ok = false;
    const double cadence = cadence_entry->text().trimmed().toDouble(&ok);
    if (!ok || !(cadence > 0)) {
        window_.dialogs().error(this, window_.text(Tx::cadence_must_be_positive));
        return;
    }
    // Two runs would write the same report files; the second waits for the user.
    if (window_.envelope_running()) {
        window_.dialogs().error(this, window_.text(Tx::envelope_calculation_is_already_running));
        return;
    }
    // The site is checked here, so a typing slip keeps the dialog open.
    const std::string site_text = site_entry->text().trimmed().toStdString();
    std::optional<env::Site> site;
    if (!site_text.empty()) {
        try {
            site = env::parse_site(site_text, resource_dir() / env::OBSERVATORY_LIST_NAME);
        } catch (const std::exception& e) {
            window_.dialogs().error(this, QString::fromUtf8(e.what()));
            return;
        }
    }
    if (site_text != stored_site(window_.settings)) {
        window_.settings["envelope_site"] = site_text;
        if (!window_.save_settings_or_report(this)) return;
    }
    const QString when = time_entry->text().trimmed();
    close();
    window_.start_envelope(when.toStdString(), cadence, site);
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
    fit_columns_to_table(tree_, ENVELOPE_FIT_MINIMUM);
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

void Application::start_envelope(const std::string& when_text, double cadence,
                                  const std::optional<env::Site>& site) {
    set_status(text(Tx::calculating_motion_and_pa_envelope));
    progress_->start();
    set_progress(2, text(Tx::preparing_envelope_calculation));
    const std::filesystem::path program = desktop_services().program_dir();
    EnvelopeInput input{when_text,         cadence,   env::default_url(), env::default_out(program),
                        env::default_json(program), english(), site};
    envelope_running_ = true;
    // Detached like the check: closing the window does not wait for the run.
    std::thread([input = std::move(input), post = post_, window = this] { envelope_worker(input, post, window); })
        .detach();
}

void Application::envelope_finished(const env::ReportResult& result, double elapsed) {
    envelope_running_ = false;
    show_envelope_result(result, elapsed);
}

void Application::envelope_failed(const QString& message) {
    envelope_running_ = false;
    dialogs().error(this, message);
}

void Application::show_envelope_result(const env::ReportResult& result, double elapsed) {
    set_progress(100, text(Tx::envelope_calculation_complete));
    set_status(text(Tx::envelope_created_1_objects_2)
                    .arg(QString::number(result.objects), QString::number(result.variants),
                         QString::number(elapsed, 'f', 1)));

    std::vector<QStringList> rows;
    rows.reserve(result.rows.size());
    for (const env::EnvelopeRow& row : result.rows) rows.push_back(envelope_cells(row));
    QString site_line;
    if (result.site) {
        // The site's rows stand in the same order as the geocentric ones.
        for (std::size_t i = 0; i < rows.size() && i < result.site_rows.size(); ++i) {
            rows[i] << envelope_site_cells(result.site_rows[i]);
        }
        site_line = text(Tx::site_1_erfa_light_time).arg(site_caption(*result.site));
    }
    const auto& pictures = result.pictures;

    if (envelope_tab_) {
        notebook->removeTab(notebook->indexOf(envelope_tab_));
        envelope_tab_->deleteLater();
    }
    auto* tab = new QWidget(notebook);
    envelope_tab_ = tab;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(text(Tx::can_be_used_as_narrowed),
                                 tab),
                      0, Qt::AlignLeft);
    if (!site_line.isEmpty()) {
        auto* site_label = new QLabel(site_line, tab);
        site_label->setTextFormat(Qt::PlainText);
        site_label->setObjectName("envelope_site");
        layout->addWidget(site_label, 0, Qt::AlignLeft);
    }
    layout->addSpacing(5);
    auto* body = new QWidget(tab);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(body);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new QTreeWidget(frame);
    tree->setFont(fixed_font(9));
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (!site_line.isEmpty()) {
        std::vector<DescribedColumn> columns(std::begin(ENVELOPE_COLUMNS), std::end(ENVELOPE_COLUMNS));
        columns.insert(columns.end(), std::begin(SITE_COLUMNS), std::end(SITE_COLUMNS));
        setup_described_table(tree, columns.data(), columns.size(), english());
    } else {
        setup_described_table(tree, ENVELOPE_COLUMNS, english());
    }
    QList<QTreeWidgetItem*> items;
    for (const QStringList& cells : rows) items << make_row(tree, cells);
    tree->addTopLevelItems(items);
    frame_layout->addWidget(tree);
    body_layout->addWidget(frame, 1);
    // The picture of the selected row's object, found by its designation.
    auto* view = new MotionPictureView(english(), body);
    view->setObjectName("envelope_picture");
    body_layout->addWidget(view, 0);
    connect(tree, &QTreeWidget::currentItemChanged, view, [view, pictures](QTreeWidgetItem* item) {
        const env::MotionPicture* shown = nullptr;
        if (item && pictures) {
            const std::string key = item->text(0).toStdString();
            for (const env::MotionPicture& pic : *pictures) {
                if (pic.designation == key) shown = &pic;
            }
        }
        view->set_picture(shown);
    });
    layout->addWidget(body, 1);
    layout->addSpacing(5);
    auto* fit = new EnvelopeFit(frame, tree);
    fit->setObjectName("envelope_fit");

    layout->addSpacing(3);
    QPushButton* open = make_button(tab, text(Tx::open_web_page),
                                    text(Tx::opens_detailed_html_report));
    connect(open, &QPushButton::clicked, this, [] {
        desktop_services().open_url(file_url(env::default_out(desktop_services().program_dir())));
    });
    layout->addWidget(open, 0, Qt::AlignLeft);

    notebook->addTab(tab, text(Tx::motion_and_pa_envelope));
    notebook->setCurrentWidget(tab);
    if (QLayout* outer = centralWidget()->layout()) outer->activate();
    layout->activate();
    fit->apply_envelope_fit();
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

}  // namespace larkspan::gui
