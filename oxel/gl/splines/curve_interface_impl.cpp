/*
 * Evaluates curves made of cubic Bézier segments, finds the point or handle nearest to a position,
 * and builds smooth curves from plain points. To get y for an x, evaluate picks the segment whose
 * x range holds it, find_segment_parameter searches the matching t, and bezier_point turns t into
 * a point. Failure travels as ordinary values, t = -1 or the point (-1, -1), so callers have to
 * test for them. Segments join neighbours in control_points, so the order of the list is the order
 * of the curve.
 */
#include "oxel/gl/splines/curve_interface_impl.h"

#include <algorithm>
#include <cmath>

namespace oxel::gl::splines {
namespace {

// Halvings after which the step is far below any tolerance; a segment whose
// x does not come near the target by then (a handle folding it back) has no answer.
constexpr int max_search_depth = 64;

// The decimal the handles are placed with, not one third.
constexpr double handle_fraction = 0.33333;

// With a NaN on either side both tests are false, which is how NaN fields drop out of the
// comparison below.
bool differs(double a, double b) { return a < b || a > b; }

bool differs(const vector2d& a, const vector2d& b) {
  return differs(a.x(), b.x()) || differs(a.y(), b.y());
}

}  // namespace

bool control_point::operator!=(const control_point& other) const {
  return differs(position, other.position) || differs(ease_in, other.ease_in) ||
         differs(ease_out, other.ease_out) || differs(draw_ease_in, other.draw_ease_in) ||
         differs(draw_ease_out, other.draw_ease_out) || differs(ease_angle, other.ease_angle) ||
         selected != other.selected || id != other.id || ease_visible != other.ease_visible ||
         interpolation != other.interpolation;
}

void curve_interface::add_control_point(const vector2d& position) {
  control_point point;
  point.position = position;
  point.ease_in = point.draw_ease_in = vector2d(0.05, -0.05);
  point.ease_out = point.draw_ease_out = vector2d(-0.05, 0.05);
  add_control_point(point);
}

void curve_interface::add_control_point(control_point point) {
  // An id set by the caller is overwritten. The new one is chosen before push_back, so the point's
  // own old id is not among those searched.
  point.id = next_id();
  control_points.push_back(point);
  current_point = static_cast<int>(control_points.size()) - 1;
}

// Sorts a copy of the ids and stops at the first index that differs from its value: 3, 0, 1 sort
// to 0, 1, 3, index 2 holds 3, so 2 is returned.
int curve_interface::next_id() const {
  std::vector<int> ids;
  ids.reserve(control_points.size());
  for (const control_point& point : control_points) ids.push_back(point.id);
  std::sort(ids.begin(), ids.end());
  for (std::size_t j = 0; j < ids.size(); ++j)
    if (ids[j] != static_cast<int>(j)) return static_cast<int>(j);
  return static_cast<int>(ids.size());
}

void curve_interface::clear_control_points() { control_points.clear(); }

vector2d curve_interface::evaluate(double x) const {
  for (std::size_t i = 0; i + 1 < control_points.size(); ++i) {
    const control_point& a = control_points[i];
    const control_point& b = control_points[i + 1];
    // Half open, so an x shared by two segments belongs to the right-hand one. The negated form
    // also skips the segment when x is NaN.
    if (!(a.position.x() <= x && x < b.position.x())) continue;
    // Starting at t = 0 with a previous t of 1 makes the first step 0.5, the next 0.25, and so on.
    const double t = find_segment_parameter(a, b, 0.0, 1.0, x, 0.001, 0);
    if (t >= 0.0) return bezier_point(a, b, t);
    break;
  }
  return vector2d(-1.0, -1.0);
}

void curve_interface::pick(const vector2d& point, int& index, int& part) const {
  double best = 1000.0;
  for (std::size_t i = 0; i < control_points.size(); ++i) {
    const vector2d* parts[] = {&control_points[i].position, &control_points[i].ease_in,
                               &control_points[i].ease_out};
    for (int p = 0; p < 3; ++p) {
      const double d = math::distance(point, *parts[p]);
      // Strictly less, so on a tie the part tested first wins: a handle lying exactly on its point
      // does not hide the point.
      if (d < best) {
        best = d;
        index = static_cast<int>(i);
        part = p;
      }
    }
  }
  // Only `index` reports a miss; `part` may still name the nearest part that was too far away.
  if (control_points.empty() || best > 0.01) index = -1;
}

vector2d evaluate_segment(double x, const control_point& a, const control_point& b) {
  // For a segment from x = 0 to x = 2, x = 0.5 gives t = 0.25. Nothing is searched, so the
  // result's own x matches the asked one when the handles sit at thirds of the width and may
  // differ otherwise.
  const double t = (x - a.position.x()) / (b.position.x() - a.position.x());
  // A segment of no width gives no parameter (infinite or NaN), so no point.
  if (!std::isfinite(t) || t < 0.0) return vector2d(-1.0, -1.0);
  return bezier_point(a, b, t);
}

vector2d bezier_point(const control_point& a, const control_point& b, double t) {
  const double s = 1.0 - t;
  return s * s * s * a.position + 3.0 * s * s * t * a.ease_out + 3.0 * s * t * t * b.ease_in +
         t * t * t * b.position;
}

double find_segment_parameter(const control_point& a, const control_point& b, double t,
                              double previous_t, double target_x, double tolerance, int depth) {
  if (target_x < a.position.x() || target_x > b.position.x()) return -1.0;
  const double e = bezier_point(a, b, t).x();
  if (std::abs(e - target_x) < tolerance) return t;
  if (depth >= max_search_depth) return -1.0;
  const double half = std::abs(t - previous_t) / 2.0;
  // The direction relies on x growing with t. With x equal to t and a target of 0.25, the search
  // visits 0, then 0.5, then steps back 0.25 and hits.
  const double step = e >= target_x ? -half : half;
  return find_segment_parameter(a, b, t + step, t, target_x, tolerance, depth + 1);
}

std::vector<control_point> make_curve(const std::vector<vector2d>& points) {
  std::vector<control_point> curve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    curve[i].position = points[i];
    curve[i].ease_in = curve[i].ease_out = points[i];
  }
  const std::size_t n = points.size();
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double d0 = points[i].x() - points[i - 1].x();
    const double d1 = points[i + 1].x() - points[i].x();
    const double s0 = (points[i].y() - points[i - 1].y()) / d0;
    const double s1 = (points[i + 1].y() - points[i].y()) / d1;
    // The secant of the nearer neighbour weighs more. For (0,0), (1,1), (3,1): d0 = 1, d1 = 2, s0
    // = 1, s1 = 0, so m = 2/3. The distances are divisors, so x has to grow strictly.
    const double m = (d0 * s1 + d1 * s0) / (d0 + d1);
    curve[i].ease_in = vector2d(points[i].x() - handle_fraction * d0,
                                points[i].y() - handle_fraction * d0 * m);
    curve[i].ease_out = vector2d(points[i].x() + handle_fraction * d1,
                                 points[i].y() + handle_fraction * d1 * m);
  }
  // Runs after the inner loop because each end handle is aimed at the neighbour's finished handle,
  // a third of the way along.
  if (n >= 3) {
    const vector2d& p0 = points.front();
    const vector2d& ein1 = curve[1].ease_in;
    const double c0 = handle_fraction * (ein1.x() - p0.x());
    curve.front().ease_out =
        vector2d(p0.x() + c0, p0.y() + c0 * (ein1.y() - p0.y()) / (ein1.x() - p0.x()));
    const vector2d& pl = points.back();
    const vector2d& eout = curve[n - 2].ease_out;
    const double cl = handle_fraction * (pl.x() - eout.x());
    curve.back().ease_in =
        vector2d(pl.x() - cl, pl.y() - cl * (pl.y() - eout.y()) / (pl.x() - eout.x()));
  } else if (n == 2) {
    curve[0].ease_out = points[0] + vector2d(handle_fraction, handle_fraction);
    curve[1].ease_in = points[1] - vector2d(handle_fraction, handle_fraction);
  }
  return curve;
}

}  // namespace oxel::gl::splines
