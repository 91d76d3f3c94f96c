#include "gui/envelope_tab.hpp"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/described_table.hpp"
#include "gui/desktop.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/report/pictures.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "orbit_envelope/physics/site.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

// The window's columns as the report describes them: the geocentric table's,
// then with a site the site table's beyond the object's identity.
template <typename Row>
void add_columns(std::vector<DescribedColumn>& out, const std::vector<env::ReportColumn<Row>>& columns,
                 bool with_identity) {
    for (const auto& c : columns) {
        if (c.in_tables() && (with_identity || !c.identity)) {
            out.push_back({c.key, c.heading, c.width, c.right_aligned, c.explanation});
        }
    }
}

template <typename Row>
QStringList window_cells(const std::vector<env::ReportColumn<Row>>& columns, const Row& row, bool with_identity) {
    QStringList cells;
    for (const auto& c : columns) {
        if (c.in_tables() && (with_identity || !c.identity)) {
            cells << QString::fromStdString(c.cell(row, env::CellStyle::window));
        }
    }
    return cells;
}

// "568 Maunakea" or the three numbers.
QString site_caption(const env::Site& site) {
    if (site.code) return QString::fromStdString(*site.code + " " + site.name);
    return QString::fromStdString(env::site_label(site));
}

}  // namespace

QStringList envelope_cells(const env::EnvelopeRow& row) {
    if (row.has_motion()) return window_cells(env::envelope_columns(), row, true);
    // No variant moves by a finite amount: the object's identity, dashes
    // for the values (the page says why).
    QStringList cells;
    for (const auto& c : env::envelope_columns()) {
        if (!c.in_tables()) continue;
        cells << (c.identity ? QString::fromStdString(c.cell(row, env::CellStyle::window)) : QString("–"));
    }
    return cells;
}

QStringList envelope_site_cells(const env::SiteRow& row) {
    QStringList cells = window_cells(env::site_columns(), row, false);
    // No variant moves by a finite amount from the site: the page says why.
    if (row.variants == 0) cells.fill("–");
    return cells;
}

QStringList envelope_plan_cells(const env::PlanRow& row, Language language) {
    QStringList cells = window_cells(env::plan_columns(), row, false);
    if (row.pointings_note != env::CountNote::too_wide) return cells;
    // The column writes the page's German word; the window says it in its language.
    qsizetype at = 0;
    for (const auto& c : env::plan_columns()) {
        if (!c.in_tables() || c.identity) continue;
        if (std::string_view(c.key) == "plan_pointings") cells[at] = ui_text(Tx::too_widely_spread_to_tile, language);
        ++at;
    }
    return cells;
}

// ---- the sky picture ----

SkyPictureView::SkyPictureView(Language language, QWidget* parent) : QWidget(parent), language_(language) {
    setMinimumSize(220, 220);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void SkyPictureView::set_row(const env::PlanRow* row, const env::PlanSettings& settings) {
    row_ = row;
    settings_ = settings;
    update();
}

void SkyPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double size = std::min(width(), height());
    const QRectF frame(10, 10, size - 20, size - 20);
    const QPointF centre = frame.center();
    p.setPen(QColor("#94a3b8"));
    p.setBrush(QColor("#f8fafc"));
    p.drawRect(frame);
    p.setPen(QColor("#334155"));
    const QFontMetricsF fm(font());
    p.drawText(QPointF(centre.x() - fm.horizontalAdvance("N") / 2, frame.top() + fm.ascent() + 2), "N");
    p.drawText(QPointF(frame.left() + 3, centre.y() + fm.ascent() / 2), ui_text(Tx::east_letter, language_));
    if (!row_ || row_->picture.east.empty()) return;
    const env::SkyPicture& pic = row_->picture;
    // The geometry of the page's picture, at this view's size.
    const env::SkyGeometry g = env::sky_geometry(pic, settings_, frame.width() / 2 - 8);
    const double half = g.half_width, k = g.scale;
    // North up and east left, as on a sky image.
    const auto at = [&](double east, double north) { return centre + QPointF(-east * k, -north * k); };
    if (!g.fields.empty()) {
        QColor fill("#0f766e");
        fill.setAlphaF(0.06);
        p.setPen(QPen(QColor("#0f766e"), 1));
        p.setBrush(fill);
        for (const auto& f : g.fields) p.drawRect(QRectF(at(f.east, f.north), QSizeF(g.field_width * k, g.field_height * k)));
    }
    if (std::isfinite(pic.radius_p95)) {
        p.setPen(QPen(QColor("#475569"), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, pic.radius_p95 * k, pic.radius_p95 * k);
    }
    p.setPen(QPen(QColor("#d97706"), 2.5, Qt::SolidLine, Qt::RoundCap));
    QVector<QPointF> dots;
    dots.reserve(static_cast<qsizetype>(pic.east.size()));
    for (std::size_t i = 0; i < pic.east.size(); ++i) {
        const QPointF d = at(pic.east[i], pic.north[i]);
        dots.push_back(QPointF(std::clamp(d.x(), frame.left(), frame.right()), std::clamp(d.y(), frame.top(), frame.bottom())));
    }
    p.drawPoints(dots.data(), static_cast<int>(dots.size()));
    p.setPen(QColor("#64748b"));
    // Under the square when the view leaves room for it, else inside its corner.
    const double caption_top = height() >= size + fm.height() ? size : size - fm.height() - 12;
    p.drawText(QRectF(0, caption_top, width() - 14, fm.height()), Qt::AlignRight,
               QString::fromUtf8("%1: %2′").arg(QString::fromStdString(row_->designation), QString::number(2 * half, 'g', 6)));
}

// ---- the picture ----

MotionPictureView::MotionPictureView(Language language, QWidget* parent) : QWidget(parent), language_(language) {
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
    label(ui_text(Tx::east_letter, language_), centre + QPointF(-radius - 10, 0));
    label("S", centre + QPointF(0, radius + 10));
    label("W", centre + QPointF(radius + 10, 0));
    if (!picture_) return;

    const env::MotionPicture& pic = *picture_;
    double top = pic.geo.rate_max;
    if (pic.site) top = std::max(top, pic.site->rate_max);
    const double scale = env::picture_scale(top);
    const auto at = [&](double rate, double pa) {
        const double r = std::min(1.05, rate / scale) * radius;
        const double a = pa * std::numbers::pi / 180;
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
    // Under the square when the view leaves room for it, else in its corner.
    const double caption_top = height() >= size + fm.height() ? size : size - fm.height() - 2;
    p.drawText(QRectF(0, caption_top, width() - 4, fm.height()), Qt::AlignRight,
               QString::fromUtf8("%1: %2 ″/min").arg(QString::fromStdString(pic.designation),
                                                     QString::number(scale, 'g', 6)));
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
    fit_columns_uncut(tree_);
}

bool EnvelopeFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) refit_envelope();
    return QObject::eventFilter(watched, event);
}

// ---- the tab ----

EnvelopeTab::EnvelopeTab(std::shared_ptr<const env::ReportResult> shared, Language language, QWidget* parent)
    : QWidget(parent) {
    const env::ReportResult& result = *shared;
    // The motion columns only: tonight's plan has a tab of its own.
    std::vector<QStringList> rows;
    rows.reserve(result.objects.size());
    for (const env::ObjectEnvelope& o : result.objects) {
        QStringList cells = envelope_cells(o.row);
        if (result.site && o.site) cells << envelope_site_cells(*o.site);
        rows.push_back(std::move(cells));
    }
    QString site_line;
    if (result.site) {
        const Tx how = result.propagation == env::Propagation::n_body ? Tx::propagation_n_body
                                                                       : Tx::propagation_two_body;
        site_line = ui_text(Tx::site_1_erfa_light_time, language)
                        .arg(site_caption(*result.site), ui_text(how, language));
    }

    QWidget* tab = this;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(ui_text(Tx::can_be_used_as_narrowed, language),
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
    tree_ = new QTreeWidget(frame);
    QTreeWidget* tree = tree_;
    tree->setFont(fixed_font(9));
    // Headings in the interface's font, which is narrower than the cells' fixed one.
    tree->header()->setFont(QApplication::font());
    // Headings are never cut: a table wider than its room scrolls sideways.
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    std::vector<DescribedColumn> columns;
    add_columns(columns, env::envelope_columns(), true);
    if (!site_line.isEmpty()) add_columns(columns, env::site_columns(), false);
    setup_described_table(tree, columns.data(), columns.size(), language);
    QList<QTreeWidgetItem*> items;
    for (const QStringList& cells : rows) items << make_row(tree, cells);
    tree->addTopLevelItems(items);
    frame_layout->addWidget(tree);
    body_layout->addWidget(frame, 1);
    // The picture of the selected row's object, found by its designation.
    auto* view = new MotionPictureView(language, body);
    view->setObjectName("envelope_picture");
    body_layout->addWidget(view, 0);
    connect(tree, &QTreeWidget::currentItemChanged, view, [view, shared](QTreeWidgetItem* item) {
        const env::MotionPicture* shown = nullptr;
        if (item) {
            const std::string key = item->text(0).toStdString();
            for (const env::ObjectEnvelope& o : shared->objects) {
                if (o.row.designation == key && o.picture) shown = &*o.picture;
            }
        }
        view->set_picture(shown);
    });
    layout->addWidget(body, 1);
    layout->addSpacing(5);
    fit_ = new EnvelopeFit(frame, tree);
    fit_->setObjectName("envelope_fit");

    layout->addSpacing(3);
    QPushButton* open = make_button(tab, ui_text(Tx::open_web_page, language), ui_text(Tx::opens_detailed_html_report, language));
    connect(open, &QPushButton::clicked, this, [] {
        desktop_services().open_url(file_url(env::default_out(desktop_services().program_dir())));
    });
    layout->addWidget(open, 0, Qt::AlignLeft);
}

void EnvelopeTab::settle() {
    if (layout() != nullptr) layout()->activate();
    fit_->apply_envelope_fit();
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

}  // namespace larkspan::gui
