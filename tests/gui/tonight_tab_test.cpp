#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

#include "app_fixture.hpp"
#include "gui/envelope_run.hpp"
#include "gui/envelope_tab.hpp"
#include "gui/hover.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/tonight_tab.hpp"
#include "gui_test_util.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

struct Planned {
    const char* key;
    std::optional<int> priority;
    double v, altitude, azimuth;
    env::SiteRow seen;
};

env::SiteRow seen(const char* key, double p05, double p95, double pa_start, double pa_end) {
    return {key, 9, p05 - 0.1, p95 + 0.1, (p05 + p95) / 2, p05, p95, pa_start, pa_end, 20};
}

// Four objects from a site with a horizon, listed here by designation; the
// tab orders them by priority, then brightness: B2, D4, A1, C3.
env::ReportResult tonight() {
    const Planned objects[] = {
        {"A1", 10, 20.0, 40, 90, seen("A1", 0.83, 1.37, 112.4, 130.2)},
        {"B2", 80, 21.3, 60, 0, seen("B2", 2.0, 2.5, 350.2, 10.4)},
        {"C3", 0, 23.0, -10, 200, env::site_row_without_motion("C3")},
        {"D4", 10, 19.0, 30, 270, seen("D4", 0.1, 0.3, 5, 20)},
    };
    env::ReportResult r;
    r.site = env::Site{.code = "568", .name = "Maunakea"};
    r.sky = {.sun_altitude_deg = -40, .moon_altitude_deg = 20, .moon_illumination = 0.4, .moon_azimuth_deg = 180};
    for (const Planned& o : objects) {
        env::ObjectEnvelope e;
        e.row = {o.key, 9, 1.0, 2.0, 1.5, 10, 20, false, 10, 15};
        e.site = o.seen;
        env::PlanRow plan;
        plan.designation = o.key;
        plan.priority = o.priority;
        plan.v_mag = o.v;
        plan.altitude_deg = o.altitude;
        plan.azimuth_deg = o.azimuth;
        plan.observable = o.altitude > 20;
        plan.spread_p95_arcmin = 12.5;
        plan.pointings = 3;
        if (o.altitude > 0) {
            plan.visible_from_utc = "2026-12-16T09:00:00+00:00";
            plan.visible_until_utc = "2026-12-17T13:55:00+00:00";
        }
        e.plan = plan;
        r.objects.push_back(std::move(e));
    }
    return r;
}

QStringList cells_of(const QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; c < item->columnCount(); ++c) out << item->text(c);
    return out;
}

struct Tonight : ::testing::Test, test::WindowFixture {
    std::unique_ptr<Application> w;
    TonightTab* tab = nullptr;
    QTreeWidget* tree = nullptr;
    AllSkyView* chart = nullptr;

    void SetUp() override {
        store_settings({{"language", "en"}});
        w = open();
        w->show();
        w->envelope_run().show_result(tonight(), 0.1);
        tab = w->tabs().tonight_tab();
        ASSERT_NE(tab, nullptr);
        w->tabs().setCurrentWidget(tab);
        test::spin(50);
        tree = tab->findChild<QTreeWidget*>("tonight_table");
        chart = tab->findChild<AllSkyView*>("tonight_chart");
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(chart, nullptr);
    }
    QStringList order() const {
        QStringList keys;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) keys << tree->topLevelItem(i)->text(0);
        return keys;
    }
    QPoint place_of(const char* key) const {
        for (const auto& o : chart->geometry().objects) {
            if (o.designation == key && o.at) return (chart->centre() + QPointF(o.at->x, o.at->y)).toPoint();
        }
        ADD_FAILURE() << key << " is not on the chart";
        return {};
    }
    QTreeWidgetItem* item(const char* key) const {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == key) return tree->topLevelItem(i);
        }
        return nullptr;
    }
};

TEST_F(Tonight, ListsThePlanByPriorityInColumnsThatFit) {
    EXPECT_EQ(w->tabs().tabText(w->tabs().indexOf(tab)), "Tonight");
    EXPECT_EQ(order(), (QStringList{"B2", "D4", "A1", "C3"}));
    QStringList headings;
    for (int c = 0; c < tree->columnCount(); ++c) headings << tree->headerItem()->text(c);
    EXPECT_EQ(headings, (QStringList{"Object", "Prio.", "V (mag)", "Alt. (°)", "Visible until\n(UTC)", "Fields",
                                     "″/min\n5–95 %", "PA arc"}));
    // The site's band and arc rounded outward, an arc through 0 as it runs;
    // no motion from the site and no visible stretch: dashes.
    EXPECT_EQ(cells_of(item("B2")), (QStringList{"B2", "80", "21.3", "60.0", "12-17 13:55", "3", "2.0–2.5", "350–11°"}));
    EXPECT_EQ(cells_of(item("D4")), (QStringList{"D4", "10", "19.0", "30.0", "12-17 13:55", "3", "0.1–0.3", "  5–20°"}));
    EXPECT_EQ(cells_of(item("C3")), (QStringList{"C3", "0", "23.0", "-10.0", "–", "3", "–", "–"}));
    // At the window's first size every heading has its whole width: no
    // column lies beyond the table's right edge.
    int right = 0;
    for (int c = 0; c < tree->columnCount(); ++c) right += tree->header()->sectionSize(c);
    EXPECT_LE(right, tree->viewport()->width());
    const QFontMetrics heading_font(tree->header()->font());
    for (int c = 0; c < tree->columnCount(); ++c) {
        EXPECT_GE(tree->header()->sectionSize(c), heading_font.size(0, tree->headerItem()->text(c)).width())
            << tree->headerItem()->text(c).toStdString();
    }
}

TEST_F(Tonight, ChartAndTableSelectEachOther) {
    // The first row is selected and ringed once the tab settles.
    EXPECT_EQ(tree->currentItem()->text(0), "B2");
    EXPECT_EQ(chart->marked(), 0u);
    // A click on an object selects its row.
    test::send_mouse(chart, QEvent::MouseButtonPress, place_of("A1"));
    EXPECT_EQ(tree->currentItem()->text(0), "A1");
    EXPECT_EQ(chart->marked(), 2u);
    // A click on empty sky changes nothing.
    test::send_mouse(chart, QEvent::MouseButtonPress, (chart->centre() + QPointF(0, chart->geometry().radius * 0.5)).toPoint());
    EXPECT_EQ(tree->currentItem()->text(0), "A1");

    // Selecting a row rings its object on the chart, and only that one.
    const QPoint d4 = place_of("D4");
    const auto yellow_at = [&](QPoint p) {
        const QColor c = chart->grab().toImage().pixelColor(p);
        return c.red() > 200 && c.green() > 150 && c.blue() < 120;
    };
    EXPECT_FALSE(yellow_at(d4 + QPoint(8, 0)));
    tree->setCurrentItem(item("D4"));
    EXPECT_EQ(chart->marked(), 1u);
    EXPECT_TRUE(yellow_at(d4 + QPoint(8, 0)));
    EXPECT_FALSE(yellow_at(place_of("A1") + QPoint(8, 0)));
    // The pictures below follow the row.
    auto* sky = tab->findChild<SkyPictureView*>("tonight_sky_picture");
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->row(), nullptr);
    EXPECT_EQ(sky->row()->designation, "D4");
}

TEST_F(Tonight, CopiesTheSelectedRowsSearchWindows) {
    QApplication::clipboard()->setText("before");
    tree->clearSelection();
    for (const char* key : {"C3", "A1", "B2"}) item(key)->setSelected(true);
    QAction* action = nullptr;
    for (QAction* a : tree->actions()) {
        if (a->objectName() == "copy_search_window") action = a;
    }
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Copy search window");
    action->trigger();
    // In the table's order, the site's whole range (not the 5-95 % band the
    // table shows); C3 has no motion there.
    const QString expected = "B2  1.9–2.6 ″/min  PA 350–11°\nA1  0.7–1.5 ″/min  PA 112–131°\n";
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    QApplication::clipboard()->setText("before");
    tree->clearSelection();
    item("D4")->setSelected(true);
    auto* button = tab->findChild<QPushButton*>("copy_search_window_button");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "D4  0.0–0.4 ″/min  PA 5–20°\n");
}

TEST_F(Tonight, HoverShowsTheWholePlanAndThePartsInWords) {
    env::PlanRow row = *tonight().objects[0].plan;
    row.priority_parts = env::PriorityParts{.neo = 0.9, .urgency = 0.2, .feasibility = 0.5};
    row.neo_share = 0.75;
    row.close_share = 0;
    row.distance_au = 0.0421;
    row.last_observed_utc = "2026-12-14";
    row.days_unseen = 2.36;
    row.spread_p95_tomorrow_arcmin = 40.26;
    row.pointings_tomorrow_note = env::CountNote::too_many;
    row.hours_left = 4.5;
    row.detectable = true;
    const QStringList lines = tonight_row_text(row, {}, Language::english).split('\n');
    for (const QString& expected : {
             QString("Priority: 10"),
             QString("    Parts of the priority: NEO high (0.90), urgency low (0.20), feasibility medium (0.50)"),
             QString("NEO share / close: NEO share 75 %, close (≤ 0.05 AU) 0 %, distance 0.042 AU"),
             QString("Last observed: 2026-12-14, 2.4 days ago"),
             QString("Tomorrow: spread / fields: 40.3′ / > 1.000.000.000 fields"),
             QString("Hours visible: 4.5 h"),
             QString("Detectable: yes (limiting magnitude 20.5 mag)"),
             QString("Fields: 3"),
         }) {
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\nin\n" << lines.join('\n').toStdString();
    }

    // The table's hover shows that text for the row under the pointer.
    test::FakePointer pointer;
    auto* hover = tree->findChild<TreeHover*>();
    ASSERT_NE(hover, nullptr);
    test::send_mouse(tree->viewport(), QEvent::MouseMove, tree->visualItemRect(item("A1")).center());
    ASSERT_TRUE(test::spin_until([&] { return hover->popup() != nullptr; }, 5000));
    EXPECT_EQ(hover->popup()->text(), tonight_row_text(*tonight().objects[0].plan, {}, Language::english));
}

}  // namespace
}  // namespace larkspan::gui
