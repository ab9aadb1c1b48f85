/*
 * Steers the view by two points, the eye in `translation` and the target in `look_at`. Distance,
 * pan and tilt are worked out from the difference of the two, so a move changes the points and the
 * angles follow. Angles here are degrees: `rotate` reads them, changes them and turns them back
 * into a target at the same distance through `direction_of`.
 */
#include <algorithm>
#include <cmath>

#include "oxel/sg/view_control.h"

namespace oxel::sg {

namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;
constexpr double max_tilt = 89.0;

// Pan 0 with tilt 0 gives -z and pan 90 gives +x. `get_pan` and `get_tilt` invert this mapping, so
// the signs must change together.
math::vector<3, double> direction_of(double pan, double tilt) {
  const double p = pan / degrees;
  const double t = tilt / degrees;
  return {std::sin(p) * std::cos(t), std::sin(t), -std::cos(p) * std::cos(t)};
}

}  // namespace

double view_control::get_distance() const { return math::length(look_at - translation); }

void view_control::aim_at(const math::vector<3, double>& point) { look_at = point; }

void view_control::move_sideways(double x) {
  const math::vector<3, double> forward = look_at - translation;
  math::vector<3, double> right = math::cross(forward, math::vector<3, double>{0.0, 1.0, 0.0});
  math::normalize(right);
  const math::vector<3, double> step = right * (x * 0.1 * get_distance());
  translation = translation + step;
  look_at = look_at + step;
}

void view_control::dolly(double x) { translation = translation + (look_at - translation) * (x * 0.1); }

double view_control::get_pan() const {
  const math::vector<3, double> f = look_at - translation;
  return std::atan2(f.x(), -f.z()) * degrees;
}

double view_control::get_tilt() const {
  const double d = get_distance();
  if (d <= 0.0) return 0.0;
  return std::asin(std::clamp((look_at - translation).y() / d, -1.0, 1.0)) * degrees;
}

void view_control::rotate(double a, double b) {
  const double d = get_distance();
  if (d <= 0.0) return;
  const double pan = get_pan() - a;
  // Stopping at 89 degrees keeps the gaze off the vertical, where the cross product in
  // `move_sideways` would be zero.
  const double tilt = std::clamp(get_tilt() - b, -max_tilt, max_tilt);
  look_at = translation + direction_of(pan, tilt) * d;
}

void view_control::level_gaze(double height) { aim_at({look_at.x(), height, look_at.z()}); }

void view_control::set_external_matrices(const std::array<double, 16>& view, const std::array<double, 16>& projection) {
  uses_external_matrices = true;
  std::copy(view.begin(), view.end(), external_matrices.begin());
  std::copy(projection.begin(), projection.end(), external_matrices.begin() + 16);
}

}  // namespace oxel::sg
