/*
 * Converts points and directions between world space and a frame held as three axes and an origin.
 * Going to local takes dot products with the axes and going back sums the weighted axes, so the
 * two undo each other only while the axes are orthonormal. The axis setters feed one chain that
 * ends in rebuild_x_axis and a new Y.
 */
#include "oxel/math/coordinate_frame.h"

namespace oxel::math {

namespace {

// Normalised copy; a vector without a positive length is kept as it is.
vector<3, float> unit_or_same(const vector<3, float>& v) {
  const float len = length(v);
  return len > 0.0f ? v * (1.0f / len) : v;
}

}  // namespace

coordinate_frame::coordinate_frame() { coordinate_frame::reset(); }

void coordinate_frame::reset() {
  z_axis_ = vector<3, float>(0.0f, 0.0f, 1.0f);
  y_axis_ = vector<3, float>(0.0f, 1.0f, 0.0f);
  // Needs Z set first. Here mirror turns (0, 0, 1) into (-1, 0, 0), which equals Z x Y, the X that
  // rebuild_x_axis would give.
  x_axis_ = mirror(z_axis_);
  origin_ = vector<3, float>();
}

vector<3, float> coordinate_frame::to_local_direction(const vector<3, float>& v) const {
  return vector<3, float>(dot(v, x_axis_), dot(v, y_axis_), dot(v, z_axis_));
}

vector<3, float> coordinate_frame::to_local_point(const vector<3, float>& p) const {
  return to_local_direction(p - origin_);
}

vector<3, float> coordinate_frame::to_world_point(const vector<3, float>& p) const {
  return to_world_direction(p) + origin_;
}

vector<3, float> coordinate_frame::to_world_direction(const vector<3, float>& v) const {
  return x_axis_ * v[0] + y_axis_ * v[1] + z_axis_ * v[2];
}

void coordinate_frame::rebuild_x_axis() {
  x_axis_ = unit_or_same(is_mirrored() ? cross(z_axis_, y_axis_) : cross(y_axis_, z_axis_));
}

void coordinate_frame::set_z_axis_orthogonal(const vector<3, float>& z) {
  z_axis_ = z;
  rebuild_x_axis();
  // Y is unit length only if z is, since X is perpendicular to it.
  y_axis_ = is_mirrored() ? cross(x_axis_, z_axis_) : cross(z_axis_, x_axis_);
}

void coordinate_frame::set_axes_normalized(const vector<3, float>& z, const vector<3, float>& y) {
  // Y has to be stored before Z is set, because X is rebuilt from the stored Y.
  y_axis_ = y;
  set_z_axis_normalized(z);
}

void coordinate_frame::set_z_axis_normalized(const vector<3, float>& z) {
  set_z_axis_orthogonal(unit_or_same(z));
}

vector<3, float> coordinate_frame::mirror(const vector<3, float>& v) const {
  vector<3, float> m(v[2], v[1], v[0]);
  if (is_mirrored()) m[0] = -m[0];
  return m;
}

vector<3, float> coordinate_frame::mirror_direction(const vector<3, float>& v) const {
  return to_world_direction(mirror(to_local_direction(v)));
}

}  // namespace oxel::math
