/*
 * Converts between world points and picture positions for one device, whose state is its
 * intrinsics, two radial distortion terms, a rotation and a translation. unproject undoes the
 * pixel scaling first, then the distortion, then the pose; triangulate unprojects a position from
 * each of two models and hands the rays to ray_midpoint. The matrix functions leave distortion
 * out, so k1_ and k2_ survive from_projection_matrix. Inverting the pose by a transpose needs an
 * orthonormal rotation_, from which rotation_penalty measures the departure.
 */
#include "oxel/calibration/projection_model.h"

#include <cmath>
#include <cstddef>

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;

// Limit for the squared sine of the angle between two rays times both squared lengths; unit
// directions reach it at about 1.5e-8 radians.
constexpr double parallel_limit = 0x1p-52;

}  // namespace

// Solves the two normal equations for the sa and sb at which the lines come closest, and returns
// the gap there. Either may be negative, so the midpoint can lie behind an origin.
double ray_midpoint(const ray& a, const ray& b, vector3& midpoint) {
  const vector3 w = b.origin - a.origin;
  const double aa = math::dot(a.direction, a.direction);
  const double ab = math::dot(a.direction, b.direction);
  const double bb = math::dot(b.direction, b.direction);
  const double d = math::dot(a.direction, w);
  const double e = math::dot(b.direction, w);
  const double det = aa * bb - ab * ab;
  double sa = 0.0, sb = 0.0;
  if (std::fabs(det) >= parallel_limit) {
    sa = (d * bb - e * ab) / det;
    sb = (d * ab - e * aa) / det;
  } else if (bb > 0.0) {
    sb = -e / bb;  // the foot of the perpendicular from a's origin on line b
  }
  const vector3 pa = a.origin + sa * a.direction;
  const vector3 pb = b.origin + sb * b.direction;
  midpoint = 0.5 * (pa + pb);
  return math::distance(pa, pb);
}

projection_model::projection_model(double aspect_ratio, double focal, double skew, const vector2& principal_offset,
                                   const vector2& distortion, const matrix3& rotation, const vector3& translation)
    : aspect_ratio_(aspect_ratio),
      focal_(focal),
      skew_(skew),
      principal_offset_(principal_offset),
      k1_(distortion[0]),
      k2_(distortion[1]),
      rotation_(rotation),
      translation_(translation) {}

void projection_model::from_projection_matrix(const matrix4& projection) {
  from_projection_matrix(projection.get_block3x4(0, 0));
}

// Splits the left 3x3 block into an upper triangular intrinsic part and a rotation, from the last
// row up. Where a or f is not positive (NaN included) the model stays as it was.
void projection_model::from_projection_matrix(const matrix34& projection) {
  vector3 p0(projection(0, 0), projection(0, 1), projection(0, 2));
  vector3 p1(projection(1, 0), projection(1, 1), projection(1, 2));
  vector3 p2(projection(2, 0), projection(2, 1), projection(2, 2));
  vector3 c = projection.get_column3(3);
  // A projection matrix has a free scale; dividing by this length makes the last row the
  // rotation's unit third axis.
  const double m = math::length(p2);
  if (m > 0.0) {
    p0 = p0 / m;
    p1 = p1 / m;
    p2 = p2 / m;
    c = c / m;
  }
  const double a = math::length(math::cross(p2, p1));
  if (!(a > 0.0)) return;
  const double cy = math::dot(p1, p2);
  const double cx = math::dot(p0, p2);
  const vector3 r1 = (p1 - cy * p2) / a;
  const double f = std::fabs(math::dot(p0, math::cross(r1, p2)));
  if (!(f > 0.0)) return;

  aspect_ratio_ = a / f;
  focal_ = f;
  skew_ = math::dot(p0, r1);
  // project adds the half pixel back: cx = 320.5 is held as 320.
  principal_offset_ = vector2(cx - 0.5, cy - 0.5);
  const vector3 r0 = (p0 - cx * p2 - skew_ * r1) / f;
  rotation_ = matrix3(r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], p2[0], p2[1], p2[2]);
  const double tz = c[2];
  const double ty = (c[1] - cy * tz) / a;
  const double tx = (c[0] - cx * tz - skew_ * ty) / f;
  translation_ = vector3(tx, ty, tz);
}

vector2 projection_model::project(const vector3& point) const {
  const projection_terms t = terms_of(point);
  return vector2(focal_ * t.xd + skew_ * t.yd + principal_offset_[0] + 0.5,
                 focal_ * aspect_ratio_ * t.yd + principal_offset_[1] + 0.5);
}

vector2 projection_model::project_with_jacobian(const vector3& point, math::matrix<2, 3, double>& point_jacobian,
                                                dense_matrix& model_jacobian, bool distortion) const {
  model_jacobian.resize(2, parameter_count);
  return project_with_jacobian(point, point_jacobian, model_jacobian.data(), distortion);
}

vector3 projection_model::unproject(const vector2& position, double depth) const {
  const double dx = position[0] - 0.5 - principal_offset_[0];
  const double dy = position[1] - 0.5 - principal_offset_[1];
  const double f = clamp_depth(focal_);
  // Skew shifts the horizontal position by yd, so yd must be known before xd.
  const double yd = dy / (f * aspect_ratio_);
  const double xd = (dx - yd * skew_) / f;
  double xn = xd, yn = yd;
  const double rd = std::sqrt(xd * xd + yd * yd);
  if ((k1_ != 0.0 || k2_ != 0.0) && rd > min_depth) {
    // r (1 + k1 r^2 + k2 r^4) = rd by Newton's method from r = rd.
    double r = rd;
    // With k1 = 0.1, k2 = 0 and rd = 1.1 the first step gives 1.3662 / 1.363 = 1.0023, near the
    // exact 1. A near-zero derivative leaves r unchanged for the remaining steps too.
    for (int step = 0; step < 5; ++step) {
      const double r2 = r * r;
      const double derivative = 1.0 + 3.0 * k1_ * r2 + 5.0 * k2_ * r2 * r2;
      if (std::fabs(derivative) <= min_depth) continue;
      r = (rd + 2.0 * k1_ * r2 * r + 4.0 * k2_ * r2 * r2 * r) / derivative;
    }
    xn = xd * r / rd;
    yn = yd * r / rd;
  }
  const vector3 device(xn * depth, yn * depth, depth);
  return rotation_.transpose_transform(device - translation_);
}

// The point is written even when the result is false, which tells that it does not lie in front of
// both devices.
bool projection_model::triangulate(const projection_model& other, const vector2& position,
                                   const vector2& other_position, vector3& point) const {
  const vector3 origin = get_center();
  const vector3 other_origin = other.get_center();
  const ray mine{origin, unproject(position, 1.0) - origin};
  const ray theirs{other_origin, other.unproject(other_position, 1.0) - other_origin};
  ray_midpoint(mine, theirs, point);
  const double depth = (rotation_.transform(point) + translation_)[2];
  const double other_depth = (other.rotation_.transform(point) + other.translation_)[2];
  return depth > 0.0 && other_depth > 0.0;
}

matrix3 projection_model::get_intrinsic_matrix() const {
  return matrix3(focal_, skew_, principal_offset_[0] + 0.5, 0.0, focal_ * aspect_ratio_, principal_offset_[1] + 0.5,
                 0.0, 0.0, 1.0);
}

projection_model::matrix34 projection_model::get_projection_matrix() const {
  return get_intrinsic_matrix() * matrix34(rotation_, translation_);
}

vector3 projection_model::get_center() const { return -rotation_.transpose_transform(translation_); }

double projection_model::mean_reprojection_error(std::span<const correspondence> correspondences) const {
  if (correspondences.empty()) return 0.0;
  double sum = 0.0;
  for (const correspondence& c : correspondences) sum += math::distance(project(c.point), c.pixel);
  return sum / static_cast<double>(correspondences.size());
}

// The determinant term tells a reflection from a rotation: both have orthonormal columns, but a
// determinant of -1 makes det_error -2 and costs 2.
double projection_model::rotation_penalty(dense_vector& gradient) const {
  const matrix3& r = rotation_;
  const matrix3 e = r.transpose() * r - matrix3();
  const matrix3 d = 2.0 * (r * e);
  matrix3 cofactor;
  const double det_error = r.cofactors(cofactor) - 1.0;
  gradient.resize(parameter_count);
  for (int i = 0; i < parameter_count; ++i) gradient(i) = 0.0;
  double squares = 0.0;
  for (int k = 0; k < 9; ++k) {
    // The determinant's derivative is the cofactor matrix, that of half the squares of e is 2 r e.
    // Entries 7 to 15 are the rotation's; the others stay zero.
    gradient(7 + k) += cofactor.data()[k] * det_error + d.data()[k];
    squares += e.data()[k] * e.data()[k];
  }
  return 0.5 * det_error * det_error + 0.5 * squares;
}

}  // namespace oxel::calibration
