#pragma once
// Sortable tables that fit their columns to the content: the stored-orbits
// table and, later, the envelope table share these pieces.
#include <QString>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "text/language.hpp"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace larkspan::gui {

struct TableColumn {
    const char* id;
    QString heading;
    int width;
    bool right_aligned;
};

// Headings, ids, widths and alignment; no tree column, extended selection,
// fixed widths of at least 24 px, and a click on a heading sorts by it,
// ascending first.
void setup_table(QTreeWidget* tree, const std::vector<TableColumn>& columns);

// One row of cell texts, aligned as the columns say.
QTreeWidgetItem* make_row(QTreeWidget* tree, const QStringList& cells);

std::string column_id(const QTreeWidget* tree, int logical);
// Logical indexes of the shown columns, in display order.
std::vector<int> visible_columns(const QTreeWidget* tree);

// Numbers first in numeric order, then every other text case-folded.
struct SortKey {
    int group = 1;  // 0 number, 1 text
    double number = 0;
    std::string text;
    bool operator<(const SortKey& other) const;
};
SortKey sort_key(const QString& cell);

// Re-orders the rows by `column` in place; the heading's next click sorts
// the other way.
void sort_tree(QTreeWidget* tree, const std::string& column, bool reverse);

inline constexpr int DEFAULT_FIT_MINIMUM = 500;
// Shares the table's width among the shown columns in proportion to their
// content, measured in the default interface font.
void fit_columns_to_table(QTreeWidget* tree, int minimum_width = DEFAULT_FIT_MINIMUM);

// Widths that cut no heading and no cell: each shown column as wide as its
// heading (in the header's font) and its widest cell (in the table's font),
// the room left over shared in proportion. A table narrower than that sum
// scrolls sideways.
void fit_columns_uncut(QTreeWidget* tree);

// Switches between fitted widths and the widths before the fit, relabelling `button`.
void toggle_optimal_widths(QTreeWidget* tree, QPushButton* button, Language language);
bool has_saved_widths(const QTreeWidget* tree);

}  // namespace larkspan::gui
