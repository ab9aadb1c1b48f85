#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"

namespace oxel::gl::splines {
namespace {

// Inner handles reach this fraction of the x distance to each neighbour.
constexpr double handle_fraction = 1.0 / 3.0;

}  // namespace

std::vector<control_point> make_point_records(const std::vector<vector2d>& points) {
  std::vector<control_point> records(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    records[i].position = points[i];
    records[i].ease_in = records[i].ease_out = points[i];
  }
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const double d0 = points[i].x() - points[i - 1].x();
    const double d1 = points[i + 1].x() - points[i].x();
    // Points that share an x with a neighbour take the other secant's slope;
    // with both neighbours there the handles lie flat.
    double slope = 0.0;
    if (d0 > 0.0 && d1 > 0.0) {
      const double s0 = (points[i].y() - points[i - 1].y()) / d0;
      const double s1 = (points[i + 1].y() - points[i].y()) / d1;
      slope = (d0 * s1 + d1 * s0) / (d0 + d1);
    } else if (d0 > 0.0) {
      slope = (points[i].y() - points[i - 1].y()) / d0;
    } else if (d1 > 0.0) {
      slope = (points[i + 1].y() - points[i].y()) / d1;
    }
    records[i].ease_in = points[i] - vector2d(handle_fraction * d0, handle_fraction * d0 * slope);
    records[i].ease_out = points[i] + vector2d(handle_fraction * d1, handle_fraction * d1 * slope);
  }
  return records;
}

}  // namespace oxel::gl::splines
