#pragma once
// The tab "Tonight": the plan's objects in the order of their priority, the
// all-sky chart of the site with each object's place and track, and the
// selected object's motion and sky pictures. Made after a run from a site
// with a horizon; the rows' search windows go to the clipboard.
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "orbit_envelope/report/pictures.hpp"
#include "orbit_envelope/report/report.hpp"
#include "text/language.hpp"

class QTreeWidget;
class QTreeWidgetItem;

namespace larkspan::gui {

class EnvelopeFit;
class MotionPictureView;
class SkyPictureView;

// Whether a report has a plan the tab can show: a site with a horizon and a
// plan row for every object.
bool has_tonight_plan(const orbit_envelope::ReportResult& result);

// Everything the pointer over a row shows: each of the plan's fields under
// its heading, the ones only the JSON document carries too, and the three
// parts of the priority in words.
QString tonight_row_text(const orbit_envelope::PlanRow& row, const orbit_envelope::PlanSettings& settings,
                         Language language);

// The site's sky drawn from all_sky_geometry: the zenith at the centre, north
// up and east left; each object at its place (coloured by its priority) with
// its track, the Moon, and the minimum altitude's circle.
class AllSkyView : public QWidget {
    Q_OBJECT
public:
    // `rows` in the order the table lists them; an object is named by its index there.
    AllSkyView(std::vector<const orbit_envelope::PlanRow*> rows, const orbit_envelope::PlanSky& sky,
               const orbit_envelope::PlanSettings& settings, Language language, QWidget* parent = nullptr);
    // Rings the object (none: no ring).
    void set_marked(std::optional<std::size_t> row);
    std::optional<std::size_t> marked() const { return marked_; }
    // The chart at the view's present size, and where its centre lies in the view.
    orbit_envelope::AllSkyGeometry geometry() const;
    QPointF centre() const;
    QSize sizeHint() const override { return {240, 240}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

signals:
    void object_clicked(std::size_t row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<const orbit_envelope::PlanRow*> rows_;
    orbit_envelope::PlanSky sky_;
    orbit_envelope::PlanSettings settings_;
    Language language_;
    std::optional<std::size_t> marked_;
};

class TonightTab : public QWidget {
    Q_OBJECT
public:
    // The tab from a report that has_tonight_plan.
    TonightTab(std::shared_ptr<const orbit_envelope::ReportResult> result, Language language,
               QWidget* parent = nullptr);
    // Once placed and shown: fits the columns and selects the first object.
    void settle();
    void select_all();
    // Makes the object's row the current one; false when it is not in the plan.
    bool select_object(const std::string& designation);
    // The current row's object; empty when none.
    std::string current_object() const;
    // The selected rows' search windows, one line each, on the clipboard.
    void copy_search_window();

private:
    void show_object(QTreeWidgetItem* item);
    QTreeWidgetItem* item_of(std::size_t row) const;

    std::shared_ptr<const orbit_envelope::ReportResult> result_;
    std::vector<const orbit_envelope::ObjectEnvelope*> objects_;  // in plan order
    QTreeWidget* tree_ = nullptr;
    EnvelopeFit* fit_ = nullptr;
    AllSkyView* chart_ = nullptr;
    MotionPictureView* motion_ = nullptr;
    SkyPictureView* sky_ = nullptr;
};

}  // namespace larkspan::gui
