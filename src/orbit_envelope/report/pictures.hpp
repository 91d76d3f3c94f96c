#pragma once
// The report's pictures: each object's motion (rates and position angles of
// its variants) and its sky (the variants around their centre with the
// camera fields), as inline SVG for the page, and the sky picture's geometry,
// which the window draws with its own painter.
#include <cstddef>
#include <cstdint>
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

}  // namespace larkspan::orbit_envelope
