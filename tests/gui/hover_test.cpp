#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "gui/hover.hpp"
#include "gui/tables.hpp"
#include "gui_test_util.hpp"

namespace larkspan::gui {
namespace {
using test::spin;

constexpr int DELAY = 150;

// Waits for a popup to appear; generous, since a loaded machine may run timers late.
template <class Hover>
bool popup_appears(const Hover& hover) {
    return test::spin_until([&] { return hover.popup() != nullptr; }, 5000);
}

TEST(HoverHelp, ShowsAfterTheDelayOnlyWhileThePointerStays) {
    test::FakePointer pointer;
    QWidget window;
    auto* button = new QPushButton("Go", &window);
    auto* other = new QPushButton("Other", &window);
    window.show();
    HoverHelp help(button, "Explains the button.", DELAY);

    // A quick pass: the pointer is elsewhere when the timer fires.
    pointer.under = other;
    test::send_enter(button);
    spin(DELAY * 2);
    EXPECT_EQ(help.popup(), nullptr);

    pointer.under = button;
    pointer.position = {200, 150};
    test::send_enter(button);
    spin(DELAY / 5);
    EXPECT_EQ(help.popup(), nullptr);
    ASSERT_TRUE(popup_appears(help));
    EXPECT_EQ(help.popup()->text(), "Explains the button.");
    EXPECT_EQ(help.popup()->pos(), QPoint(214, 168));
    EXPECT_TRUE(help.popup()->windowFlags() & Qt::FramelessWindowHint);

    // A press hides it; it stays hidden until the pointer enters anew.
    test::send_mouse(button, QEvent::MouseButtonPress, {2, 2});
    EXPECT_EQ(help.popup(), nullptr);
    spin(DELAY * 2);
    EXPECT_EQ(help.popup(), nullptr);

    test::send_enter(button);
    ASSERT_TRUE(popup_appears(help));
    test::send_leave(button);
    EXPECT_EQ(help.popup(), nullptr);
}

TEST(HoverHelp, ReenteringKeepsOnePopupAndTheFirstTimerShowsIt) {
    test::FakePointer pointer;
    QPushButton button("Go");
    button.show();
    pointer.under = &button;
    // Long, so late timers on a loaded machine (under Wine three tests run
    // at once on two cores) stay well inside both margins of half of it.
    constexpr int LONG = 2000;
    HoverHelp help(&button, "x", LONG);
    test::send_enter(&button);
    spin(LONG / 2);
    test::send_leave(&button);
    QElapsedTimer since;
    since.start();
    test::send_enter(&button);
    // The first visit's timer shows it, before the second visit's delay is over.
    ASSERT_TRUE(test::spin_until([&] { return help.popup() != nullptr; }));
    EXPECT_LT(since.elapsed(), LONG);
    QLabel* first = help.popup();
    spin(LONG);
    EXPECT_EQ(help.popup(), first);
    EXPECT_EQ(button.findChildren<QLabel*>().size(), 1);
}

TEST(HoverHelp, WrapsLongTextsAtTheWrapLength) {
    test::FakePointer pointer;
    QPushButton button("Go");
    pointer.under = &button;
    HoverHelp help(&button, QString("word ").repeated(200), DELAY);
    test::send_enter(&button);
    ASSERT_TRUE(popup_appears(help));
    EXPECT_LE(help.popup()->width(), 360 + 12);
    EXPECT_GT(help.popup()->height(), help.popup()->fontMetrics().height() * 3);
}

struct HoverTable : ::testing::Test {
    test::FakePointer pointer;
    QTreeWidget tree;
    TreeHover* hover = nullptr;
    void SetUp() override {
        setup_table(&tree, {{"object", "Objekt", 100, false}, {"h", "H", 60, true}});
        tree.addTopLevelItem(make_row(&tree, {"K24A01B", "19.2"}));
        tree.addTopLevelItem(make_row(&tree, {"C4XRKF6", "23.4"}));
        tree.resize(400, 300);
        tree.show();
        spin(10);
        hover = new TreeHover(&tree, {{"object", "MPC-Bezeichnung des Objekts."}}, DELAY);
    }
    QPoint row_point(int row, int dx = 0) const {
        return tree.visualItemRect(tree.topLevelItem(row)).center() + QPoint(dx, 0);
    }
    QPoint heading_point(int column) const {
        return {tree.header()->sectionViewportPosition(column) + 5, tree.header()->height() / 2};
    }
    void move_in_rows(QPoint p) { test::send_mouse(tree.viewport(), QEvent::MouseMove, p); }
    void move_in_headings(QPoint p) { test::send_mouse(tree.header()->viewport(), QEvent::MouseMove, p); }
    QString shown() const { return hover->popup() ? hover->popup()->text() : QString(); }
};

TEST_F(HoverTable, HeadingsExplainOrShowTheirText) {
    pointer.position = {50, 60};
    move_in_headings(heading_point(0));
    ASSERT_TRUE(popup_appears(*hover));
    EXPECT_EQ(shown(), "MPC-Bezeichnung des Objekts.");
    EXPECT_EQ(hover->popup()->pos(), QPoint(62, 78));
    move_in_headings(heading_point(1));
    EXPECT_EQ(hover->popup(), nullptr);  // a new target hides first
    ASSERT_TRUE(popup_appears(*hover));
    EXPECT_EQ(shown(), "H");  // no explanation: the heading
    // Past the last heading: nothing under the pointer.
    move_in_headings({390, 5});
    EXPECT_EQ(hover->popup(), nullptr);
    spin(DELAY * 2);
    EXPECT_EQ(hover->popup(), nullptr);
}

TEST_F(HoverTable, RowsShowEveryValueAndStayWithinTheRow) {
    move_in_rows(row_point(0));
    ASSERT_TRUE(popup_appears(*hover));
    EXPECT_EQ(shown(), "K24A01B | 19.2");
    QLabel* popup = hover->popup();
    move_in_rows(row_point(0, 40));  // same row: nothing changes
    spin(DELAY * 2);
    EXPECT_EQ(hover->popup(), popup);

    move_in_rows(row_point(1));
    EXPECT_EQ(hover->popup(), nullptr);
    ASSERT_TRUE(popup_appears(*hover));
    EXPECT_EQ(shown(), "C4XRKF6 | 23.4");

    move_in_rows(QPoint(10, 280));  // below the last row
    EXPECT_EQ(hover->popup(), nullptr);
    spin(DELAY * 2);
    EXPECT_EQ(hover->popup(), nullptr);

    move_in_rows(row_point(1));
    ASSERT_TRUE(popup_appears(*hover));
    test::send_leave(&tree);
    EXPECT_EQ(hover->popup(), nullptr);
}

TEST_F(HoverTable, APressAnywhereOverTheTableHidesBothPopups) {
    HoverHelp general(&tree, "Ein Klick auf eine Überschrift sortiert.", DELAY);
    pointer.under = tree.header()->viewport();
    pointer.position = {50, 60};
    test::send_enter(&tree);
    move_in_headings(heading_point(0));
    ASSERT_TRUE(popup_appears(general));
    ASSERT_TRUE(popup_appears(*hover));
    test::send_mouse(tree.header()->viewport(), QEvent::MouseButtonPress, heading_point(0));
    EXPECT_EQ(general.popup(), nullptr);
    EXPECT_EQ(hover->popup(), nullptr);
    EXPECT_FALSE(tree.header()->sectionsMovable());  // nor can a heading be dragged elsewhere
}

TEST_F(HoverTable, TheTimerShowsTheTargetOfTheMoment) {
    constexpr int LONG = 2000;  // long for a loaded machine, as above
    delete hover;
    hover = new TreeHover(&tree, {}, LONG);
    move_in_rows(row_point(0));
    spin(LONG / 2);
    QElapsedTimer since;
    since.start();
    move_in_rows(row_point(1));
    // The first row's timer fires with the second row as target.
    ASSERT_TRUE(test::spin_until([&] { return hover->popup() != nullptr; }));
    EXPECT_LT(since.elapsed(), LONG);
    EXPECT_EQ(shown(), "C4XRKF6 | 23.4");
}

}  // namespace
}  // namespace larkspan::gui
