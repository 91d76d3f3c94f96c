#pragma once
// Tables whose columns explain themselves: headings in the interface
// language and hover help for each column. Built from the plain tables and
// the hover help, so neither of those needs the other.
#include <cstddef>

#include "text/language.hpp"

class QTreeWidget;

namespace larkspan::gui {

// A column described in every interface language, with its hover text.
struct DescribedColumn {
    const char* id;
    Texts heading;
    int width;
    bool right_aligned;
    Texts explanation;
};

// setup_table with the headings of the interface language, plus hover help
// that explains each column.
template <std::size_t N>
void setup_described_table(QTreeWidget* tree, const DescribedColumn (&columns)[N], Language language);
void setup_described_table(QTreeWidget* tree, const DescribedColumn* columns, std::size_t count, Language language);
template <std::size_t N>
void setup_described_table(QTreeWidget* tree, const DescribedColumn (&columns)[N], Language language) {
    setup_described_table(tree, columns, N, language);
}

}  // namespace larkspan::gui
