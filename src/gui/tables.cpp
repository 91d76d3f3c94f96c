#include "gui/tables.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "gui/texts.hpp"
#include "text/decimal.hpp"
#include "text/utf8.hpp"

namespace larkspan::gui {
namespace {

constexpr int ID_ROLE = Qt::UserRole;
constexpr char SAVED_WIDTHS[] = "larkspan_saved_widths";
constexpr char SORT_NEXT[] = "larkspan_sort_reverse_next";
constexpr int MIN_COLUMN = 24;

// A cell that holds a number sorts by its value: white space around it is
// skipped, and a value beyond the range sorts as infinity or 0.
constexpr text::DecimalSyntax CELL_NUMBER{.spaces = text::Spaces::unicode, .out_of_range = text::OutOfRange::saturate};

}  // namespace

bool SortKey::operator<(const SortKey& other) const {
    if (group != other.group) return group < other.group;
    if (group == 0) return number < other.number;
    return text < other.text;  // UTF-8 byte order is code point order
}

SortKey sort_key(const QString& cell) {
    const std::string utf8 = cell.toStdString();
    SortKey key;
    if (const auto number = text::read_decimal(utf8, CELL_NUMBER)) {
        key.number = *number;
        key.group = 0;
    } else {
        key.text = text::casefold(utf8);
    }
    return key;
}

void setup_table(QTreeWidget* tree, const std::vector<TableColumn>& columns) {
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSortingEnabled(false);
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(MIN_COLUMN);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);  // the column order is fixed
    header->setSectionResizeMode(QHeaderView::Interactive);
    QTreeWidgetItem* heading = tree->headerItem();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const TableColumn& col = columns[static_cast<std::size_t>(c)];
        heading->setText(c, col.heading);
        heading->setData(c, ID_ROLE, QString::fromUtf8(col.id));
        const Qt::Alignment align = (col.right_aligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        heading->setTextAlignment(c, align);
        header->resizeSection(c, col.width);
    }
    QObject::connect(header, &QHeaderView::sectionClicked, tree, [tree](int logical) {
        const std::string id = column_id(tree, logical);
        const bool reverse = tree->property(SORT_NEXT).toMap().value(QString::fromStdString(id)).toBool();
        sort_tree(tree, id, reverse);
    });
}

QTreeWidgetItem* make_row(QTreeWidget* tree, const QStringList& cells) {
    auto* item = new QTreeWidgetItem(cells);
    const QTreeWidgetItem* heading = tree->headerItem();
    for (int c = 0; c < cells.size(); ++c) {
        item->setTextAlignment(c, Qt::Alignment(heading->textAlignment(c)));
    }
    return item;
}

std::string column_id(const QTreeWidget* tree, int logical) {
    const QVariant id = tree->headerItem()->data(logical, ID_ROLE);
    return id.isValid() ? id.toString().toStdString() : std::to_string(logical);
}

std::vector<int> visible_columns(const QTreeWidget* tree) {
    const QHeaderView* header = tree->header();
    std::vector<int> shown;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) shown.push_back(logical);
    }
    return shown;
}

void sort_tree(QTreeWidget* tree, const std::string& column, bool reverse) {
    int logical = -1;
    for (int c = 0; c < tree->columnCount(); ++c) {
        if (column_id(tree, c) == column) logical = c;
    }
    if (logical < 0) return;
    struct Row {
        SortKey key;
        QTreeWidgetItem* item;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(tree->topLevelItemCount()));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        rows.push_back({sort_key(item->text(logical)), item});
    }
    // Stable both ways: equal keys keep their current order.
    if (reverse) {
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return b.key < a.key; });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    }
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    QTreeWidgetItem* current = tree->currentItem();
    while (tree->topLevelItemCount() > 0) tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) ordered << row.item;
    tree->addTopLevelItems(ordered);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    if (current != nullptr) tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);

    QVariantMap next = tree->property(SORT_NEXT).toMap();
    next[QString::fromStdString(column)] = !reverse;
    tree->setProperty(SORT_NEXT, next);
}

void fit_columns_to_table(QTreeWidget* tree, int minimum_width) {
    const std::vector<int> shown = visible_columns(tree);
    if (shown.empty()) return;
    // The default interface font, not the table's own, as the widths were tuned for it.
    const QFontMetrics metrics(QApplication::font());
    std::vector<double> desired;
    desired.reserve(shown.size());
    for (const int c : shown) {
        int widest = metrics.horizontalAdvance(tree->headerItem()->text(c));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            widest = std::max(widest, metrics.horizontalAdvance(tree->topLevelItem(i)->text(c)));
        }
        desired.push_back(std::clamp(widest + 14, 38, 150));
    }
    // The on-screen width of the table itself: a shown vertical scroll bar
    // takes its share, or the last column ends up beneath it.
    QScrollBar* bar = tree->verticalScrollBar();
    const int scroll_bar = (tree->isVisible() && bar->isVisible()) ? bar->width() : 0;
    const int available = std::max(minimum_width, tree->width() - scroll_bar - 4);
    double total = 0;
    for (const double d : desired) total += d;
    if (total == 0) total = 1;
    std::vector<int> widths;
    int sum = 0;
    for (const double d : desired) {
        const int w = std::max(MIN_COLUMN, static_cast<int>(std::nearbyint(d * available / total)));
        widths.push_back(w);
        sum += w;
    }
    // The rounding remainder (or the floor's excess) goes to the last column,
    // which the toolkit cannot make narrower than the minimum.
    widths.back() = std::max(MIN_COLUMN, widths.back() + available - sum);
    QHeaderView* header = tree->header();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        header->setSectionResizeMode(shown[i], QHeaderView::Interactive);
        header->resizeSection(shown[i], widths[i]);
    }
}

namespace {

// Room around a heading's text (the style's margins and the section's edge)
// and around a cell's text (the item's margins and focus frame).
constexpr int HEADING_PADDING = 12;
constexpr int CELL_PADDING = 10;

int widest_cell(const QTreeWidget* tree, int column) {
    const QFontMetrics metrics(tree->font());
    int widest = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(tree->topLevelItem(i)->text(column)));
    }
    return widest;
}

int heading_width(const QTreeWidget* tree, int column) {
    return QFontMetrics(tree->header()->font()).size(0, tree->headerItem()->text(column)).width();
}

}  // namespace

void fit_columns_uncut(QTreeWidget* tree) {
    const std::vector<int> shown = visible_columns(tree);
    if (shown.empty()) return;
    std::vector<int> widths;
    int sum = 0;
    for (const int c : shown) {
        const int w = std::max({MIN_COLUMN, heading_width(tree, c) + HEADING_PADDING, widest_cell(tree, c) + CELL_PADDING});
        widths.push_back(w);
        sum += w;
    }
    // The viewport already leaves out a vertical scroll bar.
    const int available = tree->viewport()->width();
    if (sum < available) {
        int given = 0;
        for (int& w : widths) {
            const int extra = static_cast<int>(static_cast<long long>(available - sum) * w / sum);
            w += extra;
            given += extra;
        }
        widths.back() += available - sum - given;
    }
    QHeaderView* header = tree->header();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        header->setSectionResizeMode(shown[i], QHeaderView::Interactive);
        header->resizeSection(shown[i], widths[i]);
    }
}

bool has_saved_widths(const QTreeWidget* tree) { return tree->property(SAVED_WIDTHS).isValid(); }

void toggle_optimal_widths(QTreeWidget* tree, QPushButton* button, Language language) {
    QHeaderView* header = tree->header();
    if (has_saved_widths(tree)) {
        const QVariantMap saved = tree->property(SAVED_WIDTHS).toMap();
        for (int c = 0; c < tree->columnCount(); ++c) {
            const auto it = saved.find(QString::fromStdString(column_id(tree, c)));
            if (it != saved.end()) header->resizeSection(c, it->toInt());
        }
        tree->setProperty(SAVED_WIDTHS, QVariant());
        button->setText(ui_text(Tx::optimal_width, language));
        return;
    }
    QVariantMap saved;
    for (int c = 0; c < tree->columnCount(); ++c) {
        saved[QString::fromStdString(column_id(tree, c))] = header->sectionSize(c);
    }
    tree->setProperty(SAVED_WIDTHS, saved);
    fit_columns_to_table(tree);
    button->setText(ui_text(Tx::reset_widths, language));
}

}  // namespace larkspan::gui
