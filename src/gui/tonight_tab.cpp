#include "gui/tonight_tab.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "gui/described_table.hpp"
#include "gui/desktop.hpp"
#include "gui/envelope_tab.hpp"
#include "gui/hover.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"
#include "orbit_envelope/report/columns.hpp"
#include "orbit_envelope/report/plan_page.hpp"
#include "orbit_envelope/report/search_window.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

constexpr int ROW_ROLE = Qt::UserRole + 1;  // the row's index in plan order
// The motion and sky pictures under the chart, side by side: small enough
// that the table beside them keeps its columns at the window's first size.
constexpr int PICTURE_SIZE = 122;

template <typename Row>
const env::ReportColumn<Row>& column(const std::vector<env::ReportColumn<Row>>& columns, std::string_view key) {
    for (const auto& c : columns) {
        if (key == c.key) return c;
    }
    std::abort();  // a key of ours that the report no longer has
}

// A column's cell as the window writes it, without the padding that makes
// the text sort, and with the window's word for a cloud too wide to tile.
QString plan_cell(std::string_view key, const env::PlanRow& row, Language language) {
    if (key == "plan_pointings" && row.pointings_note == env::CountNote::too_wide) {
        return ui_text(Tx::too_widely_spread_to_tile, language);
    }
    return QString::fromStdString(column(env::plan_columns(), key).cell(row, env::CellStyle::window)).trimmed();
}

// The site's 5-95 % band and PA arc, rounded outward as the tables round
// them, written tightly so the columns fit beside the chart.
QString band_text(const env::SiteRow& row) {
    return QString::number(env::floor_tenth(row.rate_p05), 'f', 1) + "–" +
           QString::number(env::ceil_tenth(row.rate_p95), 'f', 1);
}
QString arc_text(const env::SiteRow& row) {
    return QString("%1–%2°").arg(std::floor(row.pa_start), 3, 'f', 0).arg(std::ceil(row.pa_end), 0, 'f', 0);
}

QString number_or_dash(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString("–");
}

QString percent(double share) { return std::isfinite(share) ? QString::number(share * 100, 'f', 0) + " %" : "–"; }

QString count_text(const std::optional<std::int64_t>& count, env::CountNote note, Language language) {
    if (note == env::CountNote::too_many) return QString::fromStdString(env::too_many_text());
    if (note == env::CountNote::too_wide) return ui_text(Tx::too_widely_spread_to_tile, language);
    return count ? QString::number(*count) : QString("–");
}

// "12-16 13:55" from "2026-12-16T13:55:00+00:00".
QString until_text(const env::PlanRow& row) {
    const std::string& until = row.visible_until_utc;
    if (until.size() < 16) return "–";
    return QString::fromStdString(until.substr(5, 5) + " " + until.substr(11, 5));
}

QString level_text(double part, Language language) {
    Tx word = Tx::level_high;
    if (part <= 0) word = Tx::level_none;
    else if (part < 1.0 / 3) word = Tx::level_low;
    else if (part < 2.0 / 3) word = Tx::level_medium;
    return ui_text(word, language) + " (" + QString::number(part, 'f', 2) + ")";
}

// The value of a field only the JSON rows and this hover carry.
QString json_only_value(std::string_view key, const env::PlanRow& row, const env::PlanSettings& settings,
                        Language language) {
    if (key == "plan_neo") {
        return ui_text(Tx::hover_neo, language)
            .arg(percent(row.neo_share), percent(row.close_share), number_or_dash(row.distance_au, 3));
    }
    if (key == "plan_unseen") {
        if (row.last_observed_utc.empty()) return ui_text(Tx::hover_never_observed, language);
        return ui_text(Tx::hover_last_observed, language)
            .arg(QString::fromStdString(row.last_observed_utc), number_or_dash(row.days_unseen, 1));
    }
    if (key == "plan_tomorrow") {
        return ui_text(Tx::hover_tomorrow, language)
            .arg(number_or_dash(row.spread_p95_tomorrow_arcmin, 1),
                 count_text(row.pointings_tomorrow, row.pointings_tomorrow_note, language));
    }
    if (key == "plan_hours") return ui_text(Tx::hover_hours, language).arg(number_or_dash(row.hours_left, 1));
    if (key == "plan_detectable") {
        const QString answer = !row.detectable ? QString("–") : ui_text(*row.detectable ? Tx::word_yes : Tx::word_no, language);
        return ui_text(Tx::hover_detectable, language).arg(answer, QString::number(settings.limiting_magnitude, 'g', 6));
    }
    return "–";
}

QColor chart_colour(const std::optional<int>& priority) { return QColor(env::priority_colour(priority)); }

}  // namespace

bool has_tonight_plan(const env::ReportResult& result) {
    // A site at the Earth's centre has no horizon: no Sun's altitude, no chart.
    return result.site && std::isfinite(result.sky.sun_altitude_deg) && !result.objects.empty() &&
           std::all_of(result.objects.begin(), result.objects.end(),
                       [](const env::ObjectEnvelope& o) { return o.plan.has_value(); });
}

QString tonight_row_text(const env::PlanRow& row, const env::PlanSettings& settings, Language language) {
    QStringList lines{QString::fromStdString(row.designation)};
    for (const auto& c : env::plan_columns()) {
        if (c.identity) continue;
        const QString value = c.in_tables() ? plan_cell(c.key, row, language) : json_only_value(c.key, row, settings, language);
        lines << QString::fromUtf8(in_language(c.heading, language)) + ": " + value;
        if (std::string_view(c.key) == "plan_priority" && row.priority_parts) {
            const env::PriorityParts& p = *row.priority_parts;
            lines << "    " + ui_text(Tx::priority_parts_line, language)
                                  .arg(level_text(p.neo, language), level_text(p.urgency, language),
                                       level_text(p.feasibility, language));
        }
    }
    return lines.join('\n');
}

// ---- the chart ----

AllSkyView::AllSkyView(std::vector<const env::PlanRow*> rows, const env::PlanSky& sky, const env::PlanSettings& settings,
                       Language language, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), sky_(sky), settings_(settings), language_(language) {
    setMinimumSize(160, 160);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
}

void AllSkyView::set_marked(std::optional<std::size_t> row) {
    marked_ = row;
    update();
}

QPointF AllSkyView::centre() const { return {width() / 2.0, height() / 2.0}; }

env::AllSkyGeometry AllSkyView::geometry() const {
    // Room outside the horizon for the letters of the four directions.
    const double margin = QFontMetricsF(font()).height() + 2;
    const double radius = std::max(10.0, std::min(width(), height()) / 2.0 - margin);
    return env::all_sky_geometry(rows_, sky_, settings_, radius);
}

void AllSkyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const env::AllSkyGeometry g = geometry();
    const QPointF c = centre();
    const auto at = [&](const env::ChartPoint& point) { return c + QPointF(point.x, point.y); };
    p.setPen(QPen(QColor("#475569"), 1));
    p.setBrush(QColor("#0f172a"));
    p.drawEllipse(c, g.radius, g.radius);
    if (g.min_altitude_radius > 0) {
        p.setPen(QPen(QColor("#94a3b8"), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, g.min_altitude_radius, g.min_altitude_radius);
    }
    const QFontMetricsF fm(font());
    p.setPen(QColor("#334155"));
    const auto letter = [&](const QString& text, QPointF centre_of_text) {
        p.drawText(centre_of_text - QPointF(fm.horizontalAdvance(text) / 2, -fm.ascent() / 2 + 1), text);
    };
    const double out = g.radius + fm.height() / 2 + 1;
    letter("N", c + QPointF(0, -out));
    letter("S", c + QPointF(0, out));
    // As one looks up at the sky: east on the left.
    letter(ui_text(Tx::east_letter, language_), c + QPointF(-g.radius - fm.horizontalAdvance("W") / 2 - 3, 0));
    letter("W", c + QPointF(g.radius + fm.horizontalAdvance("W") / 2 + 3, 0));
    if (g.moon) {
        p.setPen(QPen(QColor("#94a3b8"), 1));
        p.setBrush(QColor("#f1f5f9"));
        p.drawEllipse(at(*g.moon), 6, 6);
    }
    for (const auto& o : g.objects) {
        if (o.track.size() < 2) continue;
        QColor colour = chart_colour(o.priority);
        colour.setAlphaF(0.6);
        p.setPen(QPen(colour, 1.2));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(at(o.track.front()));
        for (std::size_t i = 1; i < o.track.size(); ++i) path.lineTo(at(o.track[i]));
        p.drawPath(path);
    }
    // Where each object is drawn: its place, or where its track begins.
    const auto spot = [&](const env::AllSkyGeometry::Object& o) { return at(o.at ? *o.at : o.track.front()); };
    for (const auto& o : g.objects) {
        const QColor colour = chart_colour(o.priority);
        p.setPen(QPen(QColor("#0f172a"), 1));
        p.setBrush(o.at ? QBrush(colour) : QBrush(Qt::NoBrush));
        if (!o.at) p.setPen(QPen(colour, 1.2));
        p.drawEllipse(spot(o), 3.5, 3.5);
    }
    // Labels in the table's order, so the first objects always get theirs; a
    // label that would cover another or leave the disc is left out.
    QFont small = font();
    small.setPointSizeF(std::max(6.5, font().pointSizeF() - 1.5));
    p.setFont(small);
    const QFontMetricsF sm(small);
    // Nothing may cover a label: the objects' dots, the Moon, the ring of
    // the marked object and the labels placed before it.
    std::vector<QRectF> taken;
    const auto box = [](QPointF at, double r) { return QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r)); };
    for (const auto& o : g.objects) taken.push_back(box(spot(o), marked_ == o.row ? 9 : 3.5));
    if (g.moon) taken.push_back(box(at(*g.moon), 6));
    std::vector<const env::AllSkyGeometry::Object*> order;
    for (const auto& o : g.objects) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
        const bool am = marked_ == a->row, bm = marked_ == b->row;
        return am != bm ? am : a->row < b->row;
    });
    for (const auto* o : order) {
        const QString text = QString::fromStdString(o->designation);
        const QSizeF size(sm.horizontalAdvance(text), sm.height());
        const QPointF s = spot(*o);
        const double gap = marked_ == o->row ? 10 : 5;
        const QRectF tries[] = {
            QRectF(s + QPointF(gap, -size.height() / 2), size),
            QRectF(s + QPointF(-gap - size.width(), -size.height() / 2), size),
            QRectF(s + QPointF(-size.width() / 2, -gap - size.height()), size),
            QRectF(s + QPointF(-size.width() / 2, gap), size),
        };
        for (const QRectF& r : tries) {
            const auto within = [&](QPointF corner) { return QLineF(c, corner).length() < g.radius; };
            const bool inside = within(r.topLeft()) && within(r.topRight()) && within(r.bottomLeft()) &&
                                within(r.bottomRight());
            // A little air around each label, so two never read as one.
            const QRectF room = r.adjusted(-3, -1, 3, 1);
            const bool free = std::none_of(taken.begin(), taken.end(), [&](const QRectF& q) { return q.intersects(room); });
            if (!inside || !free) continue;
            p.setPen(QColor("#e2e8f0"));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
            taken.push_back(room);
            break;
        }
    }
    if (marked_) {
        for (const auto& o : g.objects) {
            if (o.row != *marked_) continue;
            p.setPen(QPen(QColor("#facc15"), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(spot(o), 8, 8);
        }
    }
}

void AllSkyView::mousePressEvent(QMouseEvent* event) {
    const QPointF d = event->position() - centre();
    if (const auto row = env::object_near(geometry(), {d.x(), d.y()}, 8)) emit object_clicked(*row);
    QWidget::mousePressEvent(event);
}

// ---- the tab ----

TonightTab::TonightTab(std::shared_ptr<const env::ReportResult> shared, Language language, QWidget* parent)
    : QWidget(parent), result_(std::move(shared)) {
    const env::ReportResult& result = *result_;
    std::vector<const env::PlanRow*> plans;
    for (const env::ObjectEnvelope& o : result.objects) plans.push_back(&*o.plan);
    std::vector<const env::PlanRow*> ordered;
    for (const std::size_t i : env::plan_order(plans)) {
        objects_.push_back(&result.objects[i]);
        ordered.push_back(plans[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    const auto degrees = [](double v) { return number_or_dash(v, 1); };
    auto* sky_line = new QLabel(ui_text(Tx::plan_sky_line, language)
                                    .arg(degrees(result.sky.sun_altitude_deg), degrees(result.sky.moon_altitude_deg),
                                         QString::number(result.sky.moon_illumination * 100, 'f', 0),
                                         QString::number(result.observable())),
                                this);
    sky_line->setTextFormat(Qt::PlainText);
    sky_line->setObjectName("tonight_sky");
    // The button beside the line, so the table and the chart keep the height.
    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(sky_line, 1, Qt::AlignLeft | Qt::AlignVCenter);
    QPushButton* copy = make_button(this, ui_text(Tx::copy_search_window, language),
                                    ui_text(Tx::copy_search_window_hint, language));
    copy->setObjectName("copy_search_window_button");
    connect(copy, &QPushButton::clicked, this, &TonightTab::copy_search_window);
    top->addWidget(copy, 0, Qt::AlignRight);
    layout->addLayout(top);
    layout->addSpacing(5);

    auto* body = new QWidget(this);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(body);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(frame);
    tree_->setObjectName("tonight_table");
    tree_->setFont(fixed_font(9));
    tree_->header()->setFont(QApplication::font());
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const auto& plan_cols = env::plan_columns();
    const auto& site_cols = env::site_columns();
    // Eight columns that fit beside the chart at the window's first size; the
    // rest of the plan shows under the pointer.
    const DescribedColumn columns[] = {
        {"tonight_object", ui_texts(Tx::tonight_object), 60, false, column(plan_cols, "plan_designation").explanation},
        {"plan_priority", ui_texts(Tx::tonight_priority), 40, true, column(plan_cols, "plan_priority").explanation},
        {"plan_v", column(plan_cols, "plan_v").heading, 50, true, column(plan_cols, "plan_v").explanation},
        {"tonight_altitude", ui_texts(Tx::tonight_altitude), 50, true, column(plan_cols, "plan_horizon").explanation},
        {"tonight_until", ui_texts(Tx::tonight_visible_until), 80, false, ui_texts(Tx::tonight_visible_until_explained)},
        {"plan_pointings", column(plan_cols, "plan_pointings").heading, 50, true,
         column(plan_cols, "plan_pointings").explanation},
        {"tonight_band", ui_texts(Tx::tonight_motion_band), 60, true, column(site_cols, "site_band").explanation},
        {"tonight_pa", ui_texts(Tx::tonight_pa_arc), 60, true, column(site_cols, "site_pa").explanation},
    };
    setup_described_table(tree_, columns, language);
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        const env::PlanRow& plan = *objects_[i]->plan;
        const std::optional<env::SiteRow>& seen = objects_[i]->site;
        const bool moves = seen && seen->variants > 0;
        QStringList cells{QString::fromStdString(plan.designation),
                          plan_cell("plan_priority", plan, language),
                          plan_cell("plan_v", plan, language),
                          number_or_dash(plan.altitude_deg, 1),
                          until_text(plan),
                          plan.pointings_note == env::CountNote::too_wide ? ui_text(Tx::tonight_too_wide, language)
                                                                         : plan_cell("plan_pointings", plan, language),
                          moves ? band_text(*seen) : "–",
                          moves ? arc_text(*seen) : "–"};
        QTreeWidgetItem* item = make_row(tree_, cells);
        item->setData(0, ROW_ROLE, static_cast<qulonglong>(i));
        items << item;
    }
    tree_->addTopLevelItems(items);
    const env::PlanSettings settings = result.plan_settings;
    if (auto* hover = tree_->findChild<TreeHover*>()) {
        hover->set_row_text([this, settings, language](const QTreeWidgetItem* item) {
            const auto row = item->data(0, ROW_ROLE).toULongLong();
            return tonight_row_text(*objects_[row]->plan, settings, language);
        });
    }
    auto* copy_action = new QAction(ui_text(Tx::copy_search_window, language), tree_);
    copy_action->setObjectName("copy_search_window");
    connect(copy_action, &QAction::triggered, this, &TonightTab::copy_search_window);
    tree_->addAction(copy_action);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    frame_layout->addWidget(tree_);
    body_layout->addWidget(frame, 1);

    auto* right = new QWidget(body);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(4);
    chart_ = new AllSkyView(ordered, result.sky, settings, language, right);
    chart_->setObjectName("tonight_chart");
    new HoverHelp(chart_, ui_text(Tx::tonight_hint, language));
    right_layout->addWidget(chart_, 1);
    auto* pictures = new QHBoxLayout();
    pictures->setSpacing(4);
    motion_ = new MotionPictureView(language, right);
    motion_->setObjectName("tonight_motion_picture");
    sky_ = new SkyPictureView(language, right);
    sky_->setObjectName("tonight_sky_picture");
    for (QWidget* view : {static_cast<QWidget*>(motion_), static_cast<QWidget*>(sky_)}) {
        // A line under the square for the caption, clear of the letter S.
        view->setFixedSize(PICTURE_SIZE, PICTURE_SIZE + QFontMetrics(view->font()).height());
        pictures->addWidget(view);
    }
    right_layout->addLayout(pictures);
    right->setFixedWidth(2 * PICTURE_SIZE + right_layout->spacing());
    body_layout->addWidget(right, 0);
    layout->addWidget(body, 1);

    connect(tree_, &QTreeWidget::currentItemChanged, this, &TonightTab::show_object);
    connect(chart_, &AllSkyView::object_clicked, this, [this](std::size_t row) {
        if (QTreeWidgetItem* item = item_of(row)) tree_->setCurrentItem(item);
    });
    fit_ = new EnvelopeFit(frame, tree_);

}

QTreeWidgetItem* TonightTab::item_of(std::size_t row) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->data(0, ROW_ROLE).toULongLong() == row) return item;
    }
    return nullptr;
}

void TonightTab::show_object(QTreeWidgetItem* item) {
    if (!item) {
        chart_->set_marked(std::nullopt);
        motion_->set_picture(nullptr);
        sky_->set_row(nullptr, result_->plan_settings);
        return;
    }
    const std::size_t row = item->data(0, ROW_ROLE).toULongLong();
    const env::ObjectEnvelope& o = *objects_[row];
    chart_->set_marked(row);
    motion_->set_picture(o.picture ? &*o.picture : nullptr);
    sky_->set_row(&*o.plan, result_->plan_settings);
}

void TonightTab::settle() {
    if (layout() != nullptr) layout()->activate();
    fit_->apply_envelope_fit();
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TonightTab::select_all() { tree_->selectAll(); }

bool TonightTab::select_object(const std::string& designation) {
    for (std::size_t row = 0; row < objects_.size(); ++row) {
        if (objects_[row]->plan->designation != designation) continue;
        QTreeWidgetItem* item = item_of(row);
        if (!item) return false;
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
        return true;
    }
    return false;
}

std::string TonightTab::current_object() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return {};
    return objects_[item->data(0, ROW_ROLE).toULongLong()]->plan->designation;
}

void TonightTab::copy_search_window() {
    // In the table's order, as the user sees the rows.
    std::vector<const env::ObjectEnvelope*> chosen;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->isSelected()) chosen.push_back(objects_[item->data(0, ROW_ROLE).toULongLong()]);
    }
    const std::string text = env::search_window_text(chosen);
    if (!text.empty()) QApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace larkspan::gui
