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
  double aspect_ratio_ = 1.0;
  double focal_ = 1.0;
  double skew_ = 0.0;
  vector2 principal_offset_{0.0, 0.0};
  double k1_ = 0.0;
  double k2_ = 0.0;
  matrix3 rotation_;
  vector3 translation_;
};

}  // namespace oxel::calibration
