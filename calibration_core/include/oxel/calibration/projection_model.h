#pragma once

#include <span>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A ray as its origin and direction.
struct ray {
  math::vector<3, double> origin;
  math::vector<3, double> direction;
};

// The closest points of the lines through rays a and b: writes their midpoint
// and returns their distance. For (nearly) parallel rays the first ray's
// parameter is 0 and the second's the foot of the perpendicular from a's
// origin.
double ray_midpoint(const ray& a, const ray& b, math::vector<3, double>& midpoint);

// One camera or projector: a pinhole with aspect ratio, skew and principal
// point offset, two radial distortion terms and a rigid pose (device point =
// R X + t). Image positions are normalised, 0 to 1 across the image with its
// centre at (0.5, 0.5). The 19 values, in the order of the flat parameter
// vector and of the model Jacobian's columns: aspect ratio, focal, skew,
// principal offset (2), k1, k2, rotation (9, row-major), translation (3).
class projection_model {
 public:
  using vector2 = math::vector<2, double>;
  using vector3 = math::vector<3, double>;
  using matrix3 = math::matrix<3, 3, double>;
  using matrix34 = math::matrix<3, 4, double>;
  using matrix4 = math::matrix<4, 4, double>;

  // A 3D point and its normalised pixel.
  struct correspondence {
    vector3 point;
    vector2 pixel;
  };

  static constexpr int parameter_count = 19;

  // Focal 1, aspect ratio 1, no skew, offset or distortion, identity pose.
  projection_model() = default;
  projection_model(double aspect_ratio, double focal, double skew, const vector2& principal_offset,
                   const vector2& distortion, const matrix3& rotation, const vector3& translation);

  double get_aspect_ratio() const { return aspect_ratio_; }
  double get_focal() const { return focal_; }
  void set_focal(double focal) { focal_ = focal; }
  double get_skew() const { return skew_; }
  const vector2& get_principal_offset() const { return principal_offset_; }
  void set_principal_offset(const vector2& offset) { principal_offset_ = offset; }
  // (k1, k2): the coefficients of r^2 and r^4.
  vector2 get_distortion() const { return vector2(k1_, k2_); }
  void set_distortion(const vector2& distortion) {
    k1_ = distortion[0];
    k2_ = distortion[1];
  }
  const matrix3& get_rotation() const { return rotation_; }
  const vector3& get_translation() const { return translation_; }

  // Intrinsics and pose of the 3x4 projection K [R | t] (the first three rows
  // of a 4x4 matrix, or a 3x4 one); k1 and k2 stay. A degenerate matrix
  // leaves the model as it was.
  void from_projection_matrix(const matrix4& projection);
  void from_projection_matrix(const matrix34& projection);

  // The normalised image position of a world point. Device depths within
  // 1e-8 of 0 count as +-1e-8 (+1e-8 for exactly 0).
  vector2 project(const vector3& point) const;
  // As project, with the derivatives of (u, v) with respect to the point
  // (2 x 3) and to the 19 model values (2 x 19, reallocated only when its
  // shape differs); without `distortion` the k1 and k2 columns are 0.
  vector2 project_with_jacobian(const vector3& point, math::matrix<2, 3, double>& point_jacobian,
                                dense_matrix& model_jacobian, bool distortion) const;
  // The same into 2 x 19 row-major values at `model_jacobian`; inline, for the
  // loops that project every observation of an evaluation.
  [[gnu::always_inline]] vector2 project_with_jacobian(const vector3& point,
                                                       math::matrix<2, 3, double>& point_jacobian,
                                                       double* model_jacobian, bool distortion) const;
  // The world point seen at `position` at device depth `depth`; the lens
  // distortion is undone by five Newton steps.
  vector3 unproject(const vector2& position, double depth) const;
  // The midpoint of the rays through `position` of this device and
  // `other_position` of `other`, always written; true when it lies in front
  // of both (positive device depth).
  bool triangulate(const projection_model& other, const vector2& position, const vector2& other_position,
                   vector3& point) const;

  matrix3 get_intrinsic_matrix() const;
  // K [R | t].
  matrix34 get_projection_matrix() const;
  // -R^T t.
  vector3 get_center() const;

  // The mean distance between the projected points and their pixels; 0 for none.
  double mean_reprojection_error(std::span<const correspondence> correspondences) const;
  // How far the rotation is from a proper rotation: 0.5 (det R - 1)^2 plus half
  // the squared entries of R^T R - I. Writes its gradient over the 19 values
  // (non-zero only for the rotation's nine), resizing it when needed.
  double rotation_penalty(dense_vector& gradient) const;

 private:
  static constexpr double min_depth = 1e-8;

  // The stages of one projection: the device point, its clamped depth, the
  // ideal and the distorted image-plane position.
  struct projection_terms {
    vector3 p;
    double z, xn, yn, r2, d, xd, yd;
  };

  // z itself away from 0; within 1e-8 of it, 1e-8 with z's sign (+ for 0).
  static double clamp_depth(double z) {
    if (z < -min_depth || z > min_depth) return z;
    return z < 0.0 ? -min_depth : min_depth;
  }

  projection_terms terms_of(const vector3& point) const {
    projection_terms t;
    t.p = rotation_.transform(point) + translation_;
    t.z = clamp_depth(t.p[2]);
    t.xn = t.p[0] / t.z;
    t.yn = t.p[1] / t.z;
    t.r2 = t.xn * t.xn + t.yn * t.yn;
    t.d = 1.0 + k1_ * t.r2 + k2_ * t.r2 * t.r2;
    t.xd = t.d * t.xn;
    t.yd = t.d * t.yn;
    return t;
  }

  double aspect_ratio_ = 1.0;
  double focal_ = 1.0;
  double skew_ = 0.0;
  vector2 principal_offset_{0.0, 0.0};
  double k1_ = 0.0;
  double k2_ = 0.0;
  matrix3 rotation_;
  vector3 translation_;
};

inline projection_model::vector2 projection_model::project_with_jacobian(const vector3& point,
                                                                         math::matrix<2, 3, double>& point_jacobian,
                                                                         double* model_jacobian,
                                                                         bool distortion) const {
  const projection_terms t = terms_of(point);
  const vector3& p = t.p;
  const double z = t.z, xn = t.xn, yn = t.yn, r2 = t.r2, d = t.d, xd = t.xd, yd = t.yd;
  const double f = focal_, a = aspect_ratio_, s = skew_;

  // d(xd, yd) / d(xn, yn).
  const double radial = 2.0 * k1_ + 4.0 * k2_ * r2;
  const double cx = radial * xn, cy = radial * yn;
  const double dd_xx = d + xn * cx, dd_xy = xn * cy, dd_yx = yn * cx, dd_yy = d + yn * cy;

  for (int row = 0; row < 2; ++row) {
    // Gradient of this output over (xd, yd).
    const double gxd = row == 0 ? f : 0.0;
    const double gyd = row == 0 ? s : f * a;
    // Over (xn, yn), then over the device point p.
    const double gxn = gxd * dd_xx + gyd * dd_yx;
    const double gyn = gxd * dd_xy + gyd * dd_yy;
    const vector3 gp(gxn / z, gyn / z, -(gxn * p[0] + gyn * p[1]) / (z * z));

    double* const out = model_jacobian + row * parameter_count;
    out[0] = row == 0 ? 0.0 : f * yd;
    out[1] = row == 0 ? xd : a * yd;
    out[2] = row == 0 ? yd : 0.0;
    out[3] = row == 0 ? 1.0 : 0.0;
    out[4] = row == 0 ? 0.0 : 1.0;
    out[5] = distortion ? (gxd * xn + gyd * yn) * r2 : 0.0;
    out[6] = distortion ? (gxd * xn + gyd * yn) * r2 * r2 : 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[7 + 3 * i + j] = gp[i] * point[j];
    for (int i = 0; i < 3; ++i) out[16 + i] = gp[i];

    const vector3 g_point = rotation_.transpose_transform(gp);
    for (int j = 0; j < 3; ++j) point_jacobian(row, j) = g_point[j];
  }
  return vector2(f * xd + s * yd + principal_offset_[0] + 0.5, f * a * yd + principal_offset_[1] + 0.5);
}

}  // namespace oxel::calibration
