#include "gui/hover.hpp"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include "gui/tables.hpp"

namespace larkspan::gui {

PointerProbe& pointer_probe() {
    static PointerProbe probe{[] { return QCursor::pos(); },
                              [](const QPoint& p) { return QApplication::widgetAt(p); }};
    return probe;
}

QLabel* make_popup(QWidget* owner, const QString& text, QPoint screen_pos, int wrap_length) {
    auto* label = new QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid black; "
                         "padding: 3px 5px 3px 5px; }");
    label->setText(text);
    // Wrap only lines longer than the wrap length, as a tooltip would.
    const QFontMetrics metrics(label->font());
    const int natural = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text).width();
    if (natural > wrap_length) {
        label->setWordWrap(true);
        label->setFixedWidth(wrap_length + 12);
    }
    label->adjustSize();
    label->move(screen_pos);
    label->show();
    return label;
}

namespace {
bool is_same_or_inside(const QWidget* found, const QWidget* widget) {
    for (const QWidget* w = found; w != nullptr; w = w->parentWidget()) {
        if (w == widget) return true;
        if (w->isWindow()) break;
    }
    return false;
}
}  // namespace

HoverHelp::HoverHelp(QWidget* widget, QString text, int delay_ms)
    : QObject(widget), widget_(widget), text_(std::move(text)), delay_ms_(delay_ms) {
    widget->installEventFilter(this);
    // A scroll area takes its clicks in the viewport, a table's heading in its own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(this);
    if (auto* tree = qobject_cast<QTreeView*>(widget)) tree->header()->viewport()->installEventFilter(this);
}

bool HoverHelp::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            if (watched == widget_) QTimer::singleShot(delay_ms_, this, &HoverHelp::show_popup);
            break;
        case QEvent::Leave:
            if (watched == widget_) hide_popup();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            hide_popup();
            break;
        default:
            break;
    }
    return false;
}

void HoverHelp::show_popup() {
    if (popup_) return;
    const PointerProbe& probe = pointer_probe();
    const QPoint pos = probe.position();
    // The pointer may have moved on (a quick pass over the widget).
    if (!is_same_or_inside(probe.widget_at(pos), widget_)) return;
    popup_ = make_popup(widget_, text_, pos + QPoint(14, 18), 360);
}

void HoverHelp::hide_popup() {
    if (popup_) {
        popup_->hide();
        popup_->deleteLater();
    }
    popup_ = nullptr;
}

TreeHover::TreeHover(QTreeWidget* tree, std::map<std::string, QString> explanations, int delay_ms)
    : QObject(tree), tree_(tree), explanations_(std::move(explanations)), delay_ms_(delay_ms) {
    tree->setMouseTracking(true);
    tree->viewport()->setMouseTracking(true);
    tree->header()->setMouseTracking(true);
    tree->header()->viewport()->setMouseTracking(true);
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    tree->header()->viewport()->installEventFilter(this);
}

TreeHover::Target TreeHover::target_at(QObject* watched, QPoint pos) const {
    Target target;
    QHeaderView* header = tree_->header();
    if (watched == header->viewport()) {
        const int logical = header->logicalIndexAt(pos.x());
        if (logical < 0) return target;
        const std::vector<int> shown = visible_columns(tree_);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == logical) target.heading = static_cast<int>(i) + 1;
        }
        return target;
    }
    // The row under y, wherever x is.
    const std::vector<int> shown = visible_columns(tree_);
    if (shown.empty()) return target;
    const int x = header->sectionViewportPosition(shown.front()) + 1;
    const QModelIndex index = tree_->indexAt(QPoint(x, pos.y()));
    if (index.isValid()) target.row = index.siblingAtColumn(0);
    return target;
}

bool TreeHover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && watched != tree_) {
        retarget(target_at(watched, static_cast<QMouseEvent*>(event)->position().toPoint()));
    } else if (event->type() == QEvent::Leave && watched == tree_) {
        hide_popup();
        target_ = {};
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        hide_popup();
    }
    return false;
}

void TreeHover::retarget(const Target& target) {
    if (target == target_) return;
    hide_popup();
    target_ = target;
    if (!target_.empty()) QTimer::singleShot(delay_ms_, this, &TreeHover::show_popup);
}

QString TreeHover::message() const {
    if (target_.heading > 0) {
        const std::vector<int> shown = visible_columns(tree_);
        const auto n = static_cast<std::size_t>(target_.heading - 1);
        if (n >= shown.size()) return {};
        const int logical = shown[n];
        const auto found = explanations_.find(column_id(tree_, logical));
        if (found != explanations_.end()) return found->second;
        return tree_->headerItem()->text(logical);
    }
    const QTreeWidgetItem* item = tree_->itemFromIndex(target_.row);
    if (item == nullptr) return {};
    if (row_text_) return row_text_(item);
    QStringList cells;
    for (int c = 0; c < tree_->columnCount(); ++c) cells << item->text(c);
    return cells.join(" | ");
}

void TreeHover::show_popup() {
    // The target of the moment, not the one that started the timer.
    if (target_.empty() || popup_) return;
    const QString text = message();
    if (text.isNull()) return;
    popup_ = make_popup(tree_, text, pointer_probe().position() + QPoint(12, 18), 900);
}

void TreeHover::hide_popup() {
    if (popup_) {
        popup_->hide();
        popup_->deleteLater();
    }
    popup_ = nullptr;
}

}  // namespace larkspan::gui
