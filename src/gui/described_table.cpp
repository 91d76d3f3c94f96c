#include "gui/described_table.hpp"

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "gui/hover.hpp"
#include "gui/tables.hpp"

namespace larkspan::gui {

void setup_described_table(QTreeWidget* tree, const DescribedColumn* columns, std::size_t count, Language language) {
    std::vector<TableColumn> headings;
    std::map<std::string, QString> explanations;
    for (std::size_t i = 0; i < count; ++i) {
        const DescribedColumn& c = columns[i];
        headings.push_back({c.id, QString::fromUtf8(in_language(c.heading, language)), c.width, c.right_aligned});
        explanations[c.id] = QString::fromUtf8(in_language(c.explanation, language));
    }
    setup_table(tree, headings);
    new TreeHover(tree, std::move(explanations));
}

}  // namespace larkspan::gui
