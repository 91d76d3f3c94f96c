#pragma once
// The report's pictures: each object's motion (rates and position angles of
// its variants) and its sky (the variants around their centre with the
// camera fields), as inline SVG for the page, and the sky picture's geometry,
// which the window draws with its own painter.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/envelope/rows.hpp"

namespace larkspan::orbit_envelope {

// One object's motion as a picture.
//   Given:    picture  the variants' rates (arcsec/min) and angles
//                      (degrees), with their bands
//   Returned: an inline SVG: every variant a point at its position angle
//             and rate, north up and east left, geocentric in blue and from
//             the site in orange, each with its band of rates and arc of
//             angles
std::string motion_svg(const MotionPicture& picture);

// Points of a picture as one SVG path, each half pixel drawn once.
//   Given:    cells   the points' half pixels, x << 16 | y (reordered here)
//             colour  the stroke colour; width: the dot's size in half pixels
//   Returned: a path of round dots, scaled by one half
std::string half_pixel_path(std::vector<std::uint32_t>& cells, const char* colour, const char* width);

// The outer ring of a picture.
//   Given:    rate  the largest rate shown, arcsec/min
//   Returned: the smallest of 1, 2, 5 times a power of ten not below it; 1
//             for a rate that is not positive and finite
double picture_scale(double rate);

// More fields than this are not drawn; the picture's caption counts them.
inline constexpr std::int64_t MAX_DRAWN_FIELDS = 400;

// Where a sky picture puts things, in arcminutes on the tangent plane at the
// object's centre (east and north) and in pixels.
struct SkyGeometry {
    double half_width = 0;  // the view's half width, arcmin, on a 1-2-5 scale
    double scale = 0;       // pixels per arcminute
    double field_width = 0, field_height = 0;  // one camera field, arcmin
    // Each field's corner of largest east and north, arcmin, columns from
    // east to west, rows from north to south; empty when the fields would
    // be under 2 pixels or too many to draw, or the cloud is too wide to tile.
    struct Corner {
        double east = 0, north = 0;
    };
    std::vector<Corner> fields;
};

// The geometry of one object's sky picture.
//   Given:    picture    the plan row's picture (box, columns, rows, 95 %
//                        circle)
//             settings   the camera field
//             radius_px  the view's half width in pixels
//   Returned: the view's scale and the fields to draw; a point (east,
//             north) lies at (-east, -north) * scale pixels from the
//             view's centre (north up, east left)
SkyGeometry sky_geometry(const SkyPicture& picture, const PlanSettings& settings, double radius_px);

// One object's sky picture.
//   Given:    row       its plan row (the picture's points, circle, box)
//             settings  the camera field
//   Returned: an inline SVG, north up and east left: each variant a point on
//             the tangent plane at the centre, the 95 % circle dashed, the
//             camera fields that cover it drawn to scale; the caption names
//             the view's width and the fields' count, or why there is none
std::string sky_svg(const PlanRow& row, const PlanSettings& settings);

// ---- the all-sky chart ----

// A place on the chart, pixels from its centre (x to the right, y down).
struct ChartPoint {
    double x = 0, y = 0;
};

// Where a direction of the site's sky lies on the chart: the zenith at the
// centre, the horizon at `radius_px`, the zenith distance to scale, north up
// and east left (as one looks up).
ChartPoint all_sky_point(double altitude_deg, double azimuth_deg, double radius_px);

// Where the all-sky chart puts things.
struct AllSkyGeometry {
    double radius = 0;               // the horizon, pixels
    double min_altitude_radius = 0;  // the minimum altitude's circle; 0 when it lies at or under the horizon
    std::optional<ChartPoint> moon;  // above the horizon only
    struct Object {
        std::size_t row = 0;  // its index in the rows given
        std::string designation;
        std::optional<ChartPoint> at;      // its place at the instant; none below the horizon
        std::vector<ChartPoint> track;     // over its first visible stretch; empty: none
        std::optional<int> priority;
        bool observable = false;
        // Where its designation starts (the left end of the text's
        // baseline); none where every place tried would cover another label.
        std::optional<ChartPoint> label;
    };
    std::vector<Object> objects;  // those with a place above the horizon or a track, in the rows' order
    std::size_t below_horizon = 0;  // objects with a place below the horizon at the instant
};

// The chart's geometry.
//   Given:    rows       the plan rows to draw (any order)
//             sky        the Moon's place
//             settings   the minimum altitude
//             radius_px  the horizon's radius, pixels
//             char_px    the labels' width per character and height, pixels
//   Notes:    labels are placed in the rows' order (so the first rows get
//             the best places): beside the object's place, else at either
//             end of its track, never over another label.
AllSkyGeometry all_sky_geometry(const std::vector<const PlanRow*>& rows, const PlanSky& sky,
                                const PlanSettings& settings, double radius_px, double char_px = 6,
                                double line_px = 11);

// The object drawn nearest a point of the chart, its place at the instant or
// the track's start, within `tolerance_px`.
//   Returned: its row index; none when nothing is that near
std::optional<std::size_t> object_near(const AllSkyGeometry& geometry, ChartPoint point, double tolerance_px);

// A priority's colour on the chart, "#rrggbb": grey for 0 or none, then
// warmer as it grows.
const char* priority_colour(const std::optional<int>& priority);

// The chart as inline SVG for the page.
//   Given:    as all_sky_geometry, in the order the objects are labelled
//   Returned: the SVG with a caption that counts the objects under the
//             horizon
std::string all_sky_svg(const std::vector<const PlanRow*>& rows, const PlanSky& sky, const PlanSettings& settings);

}  // namespace larkspan::orbit_envelope
