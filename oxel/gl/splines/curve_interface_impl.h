#pragma once

#include <istream>
#include <numbers>
#include <ostream>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/math/vector.h"

namespace oxel::gl::splines {

using vector2d = math::vector<2, double>;

// One point of a curve with its two tangent handles, all in curve space where
// (0, 0) is the bottom left and (1, 1) the top right of the editing area.
struct control_point {
  vector2d position;
  // The incoming handle: the second inner Bézier point of the segment ending here.
  vector2d ease_in;
  // The outgoing handle: the first inner Bézier point of the segment starting here.
  vector2d ease_out;
  // Where an editor draws the handles, in window pixels.
  vector2d draw_ease_in;
  vector2d draw_ease_out;
  // Kept and saved for the editors; no computation uses it.
  double ease_angle = std::numbers::pi;
  bool selected = false;
  // 0: the handles stay as they are; otherwise an editor recomputes them when points move.
  int interpolation = 0;
  int id = -1;  // -1: none
  // With `selected`, draw_curve draws the handles.
  bool ease_visible = true;

  // Any field differs; a NaN compares equal to any number.
  bool operator!=(const control_point& other) const;
  bool operator==(const control_point& other) const { return !(*this != other); }

  // The <control_point> block.
  void write_xml(std::ostream& out) const;
  // Reads a <control_point> block; when the next token opens none the point
  // and the stream position are left as they were.
  void read_xml(std::istream& in);
};

// A curve y of x in the unit square: control points in increasing x joined by
// cubic Bézier segments. The editors keep the order; nothing here sorts.
class curve_interface {
 public:
  // Larger counts in a saved curve are refused: no editor makes such curves,
  // and each point added costs a search over all ids.
  static constexpr int max_control_points = 1024;

  // Appends a point at `position` with default handles and the next free id;
  // it becomes the current point.
  void add_control_point(const vector2d& position);
  // Appends `point` under the next free id; it becomes the current point.
  void add_control_point(control_point point);
  // The smallest j such that the sorted ids do not hold j at index j; the
  // number of points when they all do.
  int next_id() const;
  // Removes every point; the current point and part are left as they are.
  void clear_control_points();

  // The curve's point at `x`; (-1, -1) when no segment holds x (the last
  // point's own x included).
  vector2d evaluate(double x) const;
  // The point, or handle, within 0.01 of `point` that is nearest to it:
  // `index` its point (-1: none) and `part` 0 position, 1 incoming, 2 outgoing handle.
  void pick(const vector2d& point, int& index, int& part) const;

  // Draws the curve into the window rectangle whose bottom-left curve corner
  // is pixel (x0, y0 + height), with the GL evaluators; GL state is kept.
  void draw(double x0, double y0, double width, double height, const color4d& curve_color,
            const color4d& point_color, bool show_handles, const color4d& handle_color) const;

  // The <curve_interface> section; the current point, part and user flag are not saved.
  void write_xml(std::ostream& out) const;
  // Reads a <curve_interface> section; when the next token opens none the
  // curve and the stream position are left as they were.
  void read_xml(std::istream& in);

  std::vector<control_point> control_points;
  int current_point = -1;
  // 0 the point, 1 its incoming handle, 2 its outgoing handle; -1 none.
  int current_part = -1;
  // Carried for the curve's owner; nothing here reads it.
  bool user_flag = true;
};

// The point of segment a-b at the parameter that maps `x` linearly onto a.x ..
// b.x; beyond b it extrapolates. (-1, -1) left of a or for a segment of no width.
vector2d evaluate_segment(double x, const control_point& a, const control_point& b);

// The cubic Bézier point at t of the segment from a to b with a's outgoing and
// b's incoming handle.
vector2d bezier_point(const control_point& a, const control_point& b, double t);

// The t at which the segment's x comes within `tolerance` of `target_x`, by
// halving steps from (t, previous_t); -1 when the target is outside a.x .. b.x
// or no t is found within a bounded depth.
double find_segment_parameter(const control_point& a, const control_point& b, double t,
                              double previous_t, double target_x, double tolerance, int depth);

// Draws a curve whose points are already in pixels through the engine: the
// curve as a line strip of about one sample per pixel of chord, and optionally
// the selected points' handles and the points. Fewer than two points draw nothing.
void draw_curve(const std::vector<control_point>& points, float r, float g, float b,
                float line_width, bool draw_points, bool draw_handles, float alpha);

// A smooth curve through points given in increasing x.
std::vector<control_point> make_curve(const std::vector<vector2d>& points);

// One record per control point for the curve editors: the end points' handles
// on the points, inner handles a third of the way to each neighbour along a
// slope that weights the two neighbouring secants by the opposite distances.
std::vector<control_point> make_point_records(const std::vector<vector2d>& points);

}  // namespace oxel::gl::splines
