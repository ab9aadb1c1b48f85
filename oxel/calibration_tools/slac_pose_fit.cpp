#include "oxel/calibration_tools/slac_pose_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/svd.h"
#include "oxel/math/svd.h"

namespace oxel::calibration {

namespace {

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;
using matrix3 = calibration_3d_interface::matrix3;
using matrix4 = calibration_3d_interface::matrix4;

constexpr double uncertainty_degrees_per_radian = 57.29577951308232;
// Directions of the scaled normal matrix weaker than this against its
// strongest are not constrained by the pairs at all (rounding alone).
constexpr double least_pose_condition = 1e-12;
// The largest parameter count: five of the lens, three of the turn, three
// of the position.
constexpr int most_pose_parameters = 11;

// The projection split into what the pose's deviations move: an upper
// triangular lens K, a turn R0 and a centre C, P = K R0 [I | -C].
struct pose_split {
  matrix3 lens;
  matrix3 turn;
  vector3 centre;
};

// K R0 = M by Gram-Schmidt from the last row (the lens upper triangular);
// false where M is singular.
bool split_pose_of(const matrix3& m, const vector3& centre, pose_split& out) {
  out.centre = centre;
  vector3 rows[3];
  for (int r = 0; r < 3; ++r) rows[r] = vector3{m(r, 0), m(r, 1), m(r, 2)};
  out.lens = matrix3::zero();
  vector3 axes[3];
  for (int r = 2; r >= 0; --r) {
    vector3 rest = rows[r];
    for (int k = r + 1; k < 3; ++k) {
      out.lens(r, k) = math::dot(rows[r], axes[k]);
      rest = rest - axes[k] * out.lens(r, k);
    }
    const double length = math::length(rest);
    if (!(length > 0.0)) return false;
    out.lens(r, r) = length;
    axes[r] = rest / length;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.turn(r, c) = axes[r][c];
  return true;
}

// The split of rows 0 to 2 of a projection, its centre C = -M^-1 p4.
bool split_pose(const matrix4& projection, pose_split& out) {
  matrix3 m;
  vector3 last_column;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m(r, c) = projection(r, c);
    last_column[r] = projection(r, 3);
  }
  bool regular = false;
  const matrix3 inverse = m.inverse(regular);
  if (!regular) return false;
  return split_pose_of(m, -inverse.transform(last_column), out);
}

// The projection moved by `delta`: with the lens free its five entries
// first (K(2, 2) fixes the scale), then a turn w (R0 (I + [w]x), first
// order, which is all the derivative sees) and the centre's move.
struct moved_pose {
  matrix3 m;
  vector3 centre;
};

moved_pose moved_by(const pose_split& at, const std::array<double, most_pose_parameters>& delta, bool lens_free) {
  matrix3 lens = at.lens;
  int i = 0;
  if (lens_free) {
    lens(0, 0) += delta[0];
    lens(0, 1) += delta[1];
    lens(0, 2) += delta[2];
    lens(1, 1) += delta[3];
    lens(1, 2) += delta[4];
    i = 5;
  }
  const double wx = delta[static_cast<std::size_t>(i)];
  const double wy = delta[static_cast<std::size_t>(i + 1)];
  const double wz = delta[static_cast<std::size_t>(i + 2)];
  const matrix3 small_turn(1.0, -wz, wy, wz, 1.0, -wx, -wy, wx, 1.0);
  moved_pose moved;
  moved.m = lens * (at.turn * small_turn);
  moved.centre = at.centre + vector3{delta[static_cast<std::size_t>(i + 3)], delta[static_cast<std::size_t>(i + 4)],
                                     delta[static_cast<std::size_t>(i + 5)]};
  return moved;
}

// The reprojection residuals (u, v of each pair in turn); false where a
// point falls on the projector's own plane.
bool pose_residuals(const moved_pose& p, const std::vector<vector3>& points, const std::vector<vector2>& pixels,
               std::vector<double>& out) {
  out.resize(points.size() * 2);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const vector3 q = p.m.transform(points[k] - p.centre);
    if (!(std::abs(q[2]) > 0.0)) return false;
    out[2 * k] = q[0] / q[2] - pixels[k][0];
    out[2 * k + 1] = q[1] / q[2] - pixels[k][1];
  }
  return true;
}

// The Jacobian of the pairs' residuals at `at` (a column a parameter) and
// the residuals; false where a point falls on the projector's plane.
// Steps of a millionth of each parameter's own scale: the lens's focal,
// a microradian, a millionth of the distance to the pairs.
bool pose_jacobian(const pose_split& at, const std::vector<vector3>& points, const std::vector<vector2>& pixels,
                   bool lens_free, std::vector<std::vector<double>>& columns, std::vector<double>& r0) {
  const int count = lens_free ? most_pose_parameters : 6;
  std::array<double, most_pose_parameters> zero{};
  if (!pose_residuals(moved_by(at, zero, lens_free), points, pixels, r0)) return false;
  vector3 middle{0.0, 0.0, 0.0};
  for (const vector3& p : points) middle = middle + p;
  middle = middle / static_cast<double>(std::max<std::size_t>(points.size(), 1));
  const double distance = std::max(math::length(middle - at.centre), 1e-9);
  const double focal = std::max(std::abs(at.lens(0, 0)), 1e-9);
  const int lens_count = lens_free ? 5 : 0;
  columns.assign(static_cast<std::size_t>(count), {});
  for (int j = 0; j < count; ++j) {
    const double h = j < lens_count ? 1e-6 * focal : (j < lens_count + 3 ? 1e-6 : 1e-6 * distance);
    std::array<double, most_pose_parameters> plus{}, minus{};
    plus[static_cast<std::size_t>(j)] = h;
    minus[static_cast<std::size_t>(j)] = -h;
    std::vector<double> rp, rm;
    if (!pose_residuals(moved_by(at, plus, lens_free), points, pixels, rp) ||
        !pose_residuals(moved_by(at, minus, lens_free), points, pixels, rm))
      return false;
    std::vector<double>& column = columns[static_cast<std::size_t>(j)];
    column.resize(rp.size());
    for (std::size_t k = 0; k < rp.size(); ++k) column[k] = (rp[k] - rm[k]) / (2.0 * h);
  }
  return true;
}

// J^T J scaled to a unit diagonal (so that the parameters' units do not
// decide which direction counts as weak), its decomposition and the scale;
// false where a direction is not constrained at all.
struct scaled_normal {
  std::vector<double> scale;
  dense_matrix v;
  std::vector<double> w;
};

bool decompose_normal(const std::vector<std::vector<double>>& columns, scaled_normal& out) {
  const auto p = static_cast<std::uint64_t>(columns.size());
  dense_matrix normal(p, p);
  for (std::uint64_t a = 0; a < p; ++a)
    for (std::uint64_t b = a; b < p; ++b) {
      double sum = 0.0;
      const std::vector<double>& ca = columns[a];
      const std::vector<double>& cb = columns[b];
      for (std::size_t k = 0; k < ca.size(); ++k) sum += ca[k] * cb[k];
      normal(a, b) = normal(b, a) = sum;
    }
  out.scale.assign(p, 0.0);
  for (std::uint64_t a = 0; a < p; ++a) {
    if (!(normal(a, a) > 0.0)) return false;  // a parameter the pairs do not see
    out.scale[a] = 1.0 / std::sqrt(normal(a, a));
  }
  for (std::uint64_t a = 0; a < p; ++a)
    for (std::uint64_t b = 0; b < p; ++b) normal(a, b) *= out.scale[a] * out.scale[b];
  const svd d(normal);  // decomposed and sorted as it is made
  if (!d.is_decomposed || !(d.w(p - 1) > least_pose_condition * d.w(0))) return false;
  out.v = d.v;
  out.w.assign(p, 0.0);
  for (std::uint64_t k = 0; k < p; ++k) out.w[k] = d.w(k);
  return true;
}

// (J^T J)^-1 (a, b) from the decomposition.
double inverse_normal(const scaled_normal& n, std::uint64_t a, std::uint64_t b) {
  double sum = 0.0;
  for (std::uint64_t k = 0; k < n.w.size(); ++k) sum += n.v(a, k) * n.v(b, k) / n.w[k];
  return sum * n.scale[a] * n.scale[b];
}

double sum_of_squares(const std::vector<double>& r) {
  double sum = 0.0;
  for (const double v : r) sum += v * v;
  return sum;
}

// Gauss-Newton steps of the pose fit, at most.
constexpr int refinement_steps = 10;

}  // namespace

void refine_projection(calibration_3d_interface& solved) {
  if (!solved.has_computed_calibration()) return;
  std::vector<vector3> points;
  std::vector<vector2> pixels;
  const std::vector<vector3> world = solved.get_points_3d(true);
  for (std::size_t i = 0; i < world.size() && i < solved.pixels.size() && i < solved.is_active.size(); ++i) {
    if (!solved.is_active[i]) continue;
    points.push_back(world[i]);
    pixels.push_back(solved.undistort_pixel({solved.pixels[i][0], solved.pixels[i][1]}));
  }
  if (2 * points.size() <= static_cast<std::size_t>(most_pose_parameters)) return;
  pose_split at;
  if (!split_pose(solved.affine_matrix, at)) return;
  const matrix4 start = solved.affine_matrix;
  bool moved = false;
  for (int step = 0; step < refinement_steps; ++step) {
    std::vector<std::vector<double>> columns;
    std::vector<double> r;
    scaled_normal normal;
    if (!pose_jacobian(at, points, pixels, true, columns, r) || !decompose_normal(columns, normal)) break;
    const double before = sum_of_squares(r);
    std::array<double, most_pose_parameters> delta{};
    for (std::uint64_t a = 0; a < columns.size(); ++a) {
      double sum = 0.0;
      for (std::uint64_t b = 0; b < columns.size(); ++b) {
        double g = 0.0;
        for (std::size_t k = 0; k < r.size(); ++k) g += columns[b][k] * r[k];
        sum -= inverse_normal(normal, a, b) * g;
      }
      delta[a] = sum;
    }
    const moved_pose next = moved_by(at, delta, true);
    std::vector<double> after;
    if (!pose_residuals(next, points, pixels, after) || !(sum_of_squares(after) < before)) break;
    pose_split taken;
    if (!split_pose_of(next.m, next.centre, taken)) break;
    const bool small = sum_of_squares(after) > before * (1.0 - 1e-10);
    at = taken;
    moved = true;
    if (small) break;
  }
  if (!moved) return;
  // P = K R0 [I | -C], rows 0 to 2 of the projection, its depth row kept.
  const matrix3 m = at.lens * at.turn;
  matrix4 p = start;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) p(r, c) = m(r, c);
    p(r, 3) = -math::dot(vector3{m(r, 0), m(r, 1), m(r, 2)}, at.centre);
  }
  // The linear solve's scale and sign: row 2 of unit length.
  const double row2 = std::sqrt(p(2, 0) * p(2, 0) + p(2, 1) * p(2, 1) + p(2, 2) * p(2, 2));
  if (!(row2 > 0.0)) return;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) p(r, c) /= row2;
  solved.set_affine_matrix(p);
  solved.c_err = solved.compute_error();
}

pose_uncertainty estimate_pose_uncertainty(const matrix4& projection, const std::vector<vector3>& points,
                                           const std::vector<vector2>& pixels, bool lens_free) {
  pose_uncertainty result;
  const int count = lens_free ? most_pose_parameters : 6;
  const std::size_t n = std::min(points.size(), pixels.size());
  if (2 * n <= static_cast<std::size_t>(count)) return result;
  const std::vector<vector3> used(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<vector2> seen(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(n));
  pose_split at;
  if (!split_pose(projection, at)) return result;
  std::vector<std::vector<double>> columns;
  std::vector<double> r0;
  scaled_normal normal;
  if (!pose_jacobian(at, used, seen, lens_free, columns, r0) || !decompose_normal(columns, normal)) return result;
  const double sigma2 = sum_of_squares(r0) / static_cast<double>(2 * n - static_cast<std::size_t>(count));
  const int lens_count = lens_free ? 5 : 0;
  const auto largest = [&](int first) {
    matrix3 block;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        block(r, k) = sigma2 * inverse_normal(normal, static_cast<std::uint64_t>(first + r),
                                              static_cast<std::uint64_t>(first + k));
    math::svd<3, 3> d(block);
    d.decompose();
    d.sort();
    return std::max(d.w[0], 0.0);
  };
  result.determined = true;
  result.residual = std::sqrt(sigma2);
  result.degrees = std::sqrt(largest(lens_count)) * uncertainty_degrees_per_radian;
  result.position = std::sqrt(largest(lens_count + 3));
  return result;
}

}  // namespace oxel::calibration
