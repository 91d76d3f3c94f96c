#pragma once
// The envelope's result tab: the table of every object's motion range and
// position-angle arc, from the Earth's centre and from the site when one was
// given, the picture of the selected object's motion, and the button to the
// web page. Tonight's plan has its own tab (tonight_tab.hpp).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/report/report.hpp"
#include "text/language.hpp"

class QTreeWidget;

namespace larkspan::gui {

inline constexpr int ENVELOPE_FIT_DELAY_MS = 100;

// The five cells of one report row: designation, variants, motion range, PA
// arc and PA width.
QStringList envelope_cells(const orbit_envelope::EnvelopeRow& row);
// The three cells the site adds: motion range, 5-95 % range and PA arc, the
// unrounded values shown as the HTML page rounds them.
QStringList envelope_site_cells(const orbit_envelope::SiteRow& row);

// One object's motion as in the HTML page's picture: each variant a point
// at its position angle and rate, north up and east left, geocentric in blue
// and from the site in orange, with their bands and arcs.
class MotionPictureView : public QWidget {
    Q_OBJECT
public:
    explicit MotionPictureView(Language language, QWidget* parent = nullptr);
    // Nothing is drawn but the rings while no picture is set.
    void set_picture(const orbit_envelope::MotionPicture* picture);
    const orbit_envelope::MotionPicture* picture() const { return picture_; }
    QSize sizeHint() const override { return {260, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Language language_;
    const orbit_envelope::MotionPicture* picture_ = nullptr;
};

// The plan's cells of one object: position, spread, horizon, Moon, V,
// observable, visible stretch, grid, trials and fields ("> 1.000.000.000"
// for too many, a word in `language` for a cloud too wide to tile).
QStringList envelope_plan_cells(const orbit_envelope::PlanRow& row, Language language);

// One object's sky as in the HTML page's second picture: its variants on the
// tangent plane at the centre (north up, east left), the 95 % circle and the
// camera fields that cover it.
class SkyPictureView : public QWidget {
    Q_OBJECT
public:
    explicit SkyPictureView(Language language, QWidget* parent = nullptr);
    void set_row(const orbit_envelope::PlanRow* row, const orbit_envelope::PlanSettings& settings);
    const orbit_envelope::PlanRow* row() const { return row_; }
    QSize sizeHint() const override { return {260, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Language language_;
    const orbit_envelope::PlanRow* row_ = nullptr;
    orbit_envelope::PlanSettings settings_;
};

// Fits a table's columns (fit_columns_uncut) once a burst of size changes is over.
class EnvelopeFit : public QObject {
    Q_OBJECT
public:
    EnvelopeFit(QWidget* frame, QTreeWidget* tree);
    // Cancels a pending fit and schedules a new one.
    void refit_envelope();
    void apply_envelope_fit();
    int fits() const { return fits_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* tree_;
    QTimer pending_;
    int fits_ = 0;
};

class EnvelopeTab : public QWidget {
    Q_OBJECT
public:
    // The tab from the rows the report files were written from.
    EnvelopeTab(std::shared_ptr<const orbit_envelope::ReportResult> result, Language language,
                QWidget* parent = nullptr);
    // Once the tab is placed and shown: fits the columns to its width and
    // selects the first object, whose picture then shows.
    void settle();

private:
    QTreeWidget* tree_;
    EnvelopeFit* fit_;
};

}  // namespace larkspan::gui
