#pragma once

#include "oxel/math/vector.h"

namespace oxel::math {

// A 3D frame in single precision: three axes and an origin. This class is a
// mirrored (left-handed) frame; subclasses may answer is_mirrored() otherwise.
class coordinate_frame {
 public:
  coordinate_frame();

  virtual vector<3, float> get_x_axis() const { return x_axis_; }
  virtual vector<3, float> set_x_axis(const vector<3, float>& axis) { return x_axis_ = axis; }
  virtual vector<3, float> get_y_axis() const { return y_axis_; }
  virtual vector<3, float> set_y_axis(const vector<3, float>& axis) { return y_axis_ = axis; }
  virtual vector<3, float> get_z_axis() const { return z_axis_; }
  virtual vector<3, float> set_z_axis(const vector<3, float>& axis) { return z_axis_ = axis; }
  virtual vector<3, float> get_origin() const { return origin_; }
  virtual vector<3, float> set_origin(const vector<3, float>& origin) { return origin_ = origin; }

  virtual bool is_mirrored() const { return true; }

  // Z = (0, 0, 1), Y = (0, 1, 0), X = mirror(Z), origin 0.
  virtual void reset();

  // (v.X, v.Y, v.Z).
  virtual vector<3, float> to_local_direction(const vector<3, float>& v) const;
  virtual vector<3, float> to_local_point(const vector<3, float>& p) const;
  virtual vector<3, float> to_world_point(const vector<3, float>& p) const;
  // v.x X + v.y Y + v.z Z.
  virtual vector<3, float> to_world_direction(const vector<3, float>& v) const;

  // X = normalised Z x Y when mirrored, else Y x Z.
  virtual void rebuild_x_axis();
  // Z = z, X rebuilt, then Y = X x Z when mirrored, else Z x X (not normalised).
  virtual void set_z_axis_orthogonal(const vector<3, float>& z);
  // Y = y unchanged, then set_z_axis_normalized(z).
  virtual void set_axes_normalized(const vector<3, float>& z, const vector<3, float>& y);
  // z normalised (a zero vector used as it is), then set_z_axis_orthogonal.
  virtual void set_z_axis_normalized(const vector<3, float>& z);

  // (v.z, v.y, v.x), the first component negated when mirrored.
  virtual vector<3, float> mirror(const vector<3, float>& v) const;
  // The world direction mirrored in this frame's local coordinates.
  virtual vector<3, float> mirror_direction(const vector<3, float>& v) const;

  virtual ~coordinate_frame() = default;

 protected:
  vector<3, float> x_axis_;
  vector<3, float> y_axis_;
  vector<3, float> z_axis_;
  vector<3, float> origin_;
};

}  // namespace oxel::math
