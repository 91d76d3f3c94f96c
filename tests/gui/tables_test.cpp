#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "gui/tables.hpp"

namespace larkspan::gui {
namespace {

struct Table {
    QTreeWidget tree;
    explicit Table(std::vector<TableColumn> columns = {{"name", "Name", 80, false}, {"value", "Value", 60, true}}) {
        setup_table(&tree, columns);
    }
    void add(QStringList cells) { tree.addTopLevelItem(make_row(&tree, cells)); }
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) out << tree.topLevelItem(i)->text(c);
        return out;
    }
    void click_heading(int c) { emit tree.header()->sectionClicked(c); }
    std::vector<int> widths() const {
        std::vector<int> w;
        for (int c = 0; c < tree.columnCount(); ++c) w.push_back(tree.header()->sectionSize(c));
        return w;
    }
};

TEST(SortKey, NumbersThenCaseFoldedTexts) {
    const struct {
        const char* cell;
        int group;
    } cases[] = {{"12", 0}, {" -3 ", 0}, {"+.5", 0}, {"1e3", 0}, {"2.", 0}, {"1E-2", 0}, {"1e", 1},
                 {".", 1},  {"", 1},     {"abc", 1}, {"inf", 1}, {"nan", 1}, {"1 2", 1}, {"0x10", 1}};
    for (const auto& c : cases) EXPECT_EQ(sort_key(c.cell).group, c.group) << c.cell;
    EXPECT_EQ(sort_key("1e3").number, 1000.0);
    EXPECT_EQ(sort_key(" -3 ").number, -3.0);
    EXPECT_EQ(sort_key("1e999").number, HUGE_VAL);
    EXPECT_EQ(sort_key("-1e-999").number, 0.0);
    EXPECT_EQ(sort_key("Straße").text, sort_key("STRASSE").text);
}

TEST(SortTree, MixedColumnAlternatesPerHeading) {
    Table t;
    for (const char* v : {"12", "abc", "9.5", "", "Zeta", "-3"}) t.add({QString("row ") + v, v});
    t.click_heading(1);
    EXPECT_EQ(t.column(1), (QStringList{"-3", "9.5", "12", "", "abc", "Zeta"}));
    t.click_heading(0);  // another column in between does not change this one's turn
    t.click_heading(1);
    EXPECT_EQ(t.column(1), (QStringList{"Zeta", "abc", "", "12", "9.5", "-3"}));
    t.click_heading(1);
    EXPECT_EQ(t.column(1), (QStringList{"-3", "9.5", "12", "", "abc", "Zeta"}));
    // The other column had one click: ascending.
    t.click_heading(0);
    EXPECT_EQ(t.column(0).front(), "row Zeta");
}

TEST(SortTree, StableBothWaysAndKeepsSelection) {
    Table t;
    t.add({"a", "1"});
    t.add({"b", "x"});
    t.add({"c", "1"});
    t.add({"d", "X"});
    t.tree.topLevelItem(2)->setSelected(true);
    sort_tree(&t.tree, "value", false);
    EXPECT_EQ(t.column(0), (QStringList{"a", "c", "b", "d"}));
    sort_tree(&t.tree, "value", true);
    EXPECT_EQ(t.column(0), (QStringList{"b", "d", "a", "c"}));
    ASSERT_EQ(t.tree.selectedItems().size(), 1);
    EXPECT_EQ(t.tree.selectedItems().front()->text(0), "c");
}

int measured(const QString& s) { return QFontMetrics(QApplication::font()).horizontalAdvance(s); }

TEST(FitColumns, SharesTheWidthByContent) {
    Table t;
    t.add({"a", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"});
    t.tree.resize(300, 200);  // narrower than the minimum
    fit_columns_to_table(&t.tree, 500);
    const double name = std::clamp(std::max(measured("Name"), measured("a")) + 14, 38, 150);
    const double value = 150;  // the long cell hits the upper bound
    const int first = static_cast<int>(std::nearbyint(name * 500 / (name + value)));
    EXPECT_EQ(t.widths(), (std::vector<int>{first, 500 - first}));

    t.tree.resize(904, 200);  // wider: the table's own width minus 4
    fit_columns_to_table(&t.tree);
    EXPECT_EQ(t.widths()[0] + t.widths()[1], 900);
}

TEST(FitColumns, EmptyTableHiddenColumnsAndFloor) {
    Table empty;
    empty.tree.resize(100, 100);
    fit_columns_to_table(&empty.tree, 500);
    const double name = std::max(38, measured("Name") + 14);
    const double value = std::max(38, measured("Value") + 14);
    EXPECT_EQ(empty.widths()[0], static_cast<int>(std::nearbyint(name * 500 / (name + value))));

    Table none;
    none.tree.header()->hideSection(0);
    none.tree.header()->hideSection(1);
    const auto before = none.widths();
    fit_columns_to_table(&none.tree, 500);
    EXPECT_EQ(none.widths(), before);

    // Many columns in little room: none goes below 24 px.
    std::vector<TableColumn> many;
    for (int i = 0; i < 30; ++i) many.push_back({"c", "H", 50, false});
    Table crowded(many);
    crowded.tree.resize(10, 10);
    fit_columns_to_table(&crowded.tree, 100);
    for (int w : crowded.widths()) EXPECT_GE(w, 24);
}

TEST(ToggleOptimalWidths, TwoClicksRestoreEveryWidth) {
    Table t;
    t.add({"a long name indeed, really long", "1"});
    t.tree.header()->resizeSection(0, 33);
    t.tree.header()->resizeSection(1, 171);
    QPushButton button("Optimale Breite");
    toggle_optimal_widths(&t.tree, &button, Language::german);
    EXPECT_EQ(button.text(), "Reset");
    EXPECT_TRUE(has_saved_widths(&t.tree));
    EXPECT_NE(t.widths(), (std::vector<int>{33, 171}));
    // A fit from elsewhere leaves the saved widths alone.
    fit_columns_to_table(&t.tree);
    toggle_optimal_widths(&t.tree, &button, Language::german);
    EXPECT_EQ(t.widths(), (std::vector<int>{33, 171}));
    EXPECT_EQ(button.text(), "Optimale Breite");
    EXPECT_FALSE(has_saved_widths(&t.tree));
    toggle_optimal_widths(&t.tree, &button, Language::english);
    toggle_optimal_widths(&t.tree, &button, Language::english);
    EXPECT_EQ(button.text(), "Optimal width");
}

}  // namespace
}  // namespace larkspan::gui
