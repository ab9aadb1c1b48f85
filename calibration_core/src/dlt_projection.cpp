/*
 * Estimates a 4 x 4 projection from points and pixels by a linear solve, measures its error, and
 * splits it into intrinsics or OpenGL matrices. The solver tries the candidate solutions of the
 * decomposition against the error function, then fixes scale and sign. Pixels are expected in the
 * unit square, since projections outside 0 to 1 are left out of the error. Visible points have
 * negative depth here, and the sign step, the nearest-pixel mode and the OpenGL depth mapping rely
 * on that.
 */
#include "oxel/calibration/dlt_projection.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "oxel/assert.h"
#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/calibration/svd.h"

namespace oxel::calibration {

namespace {

using vector3 = math::vector<3, double>;
using matrix4 = math::matrix<4, 4, double>;

// Must stay below the starting best error in build_dlt_system, so that column 11 is accepted first
// even when few points land inside.
constexpr double too_few_inside_error = 1000.0;
constexpr std::size_t min_points_inside = 6;

// Rows 0 to 2 of the projection from the 12 values of column `column` of v.
void write_solution(const dense_matrix& v, std::uint64_t column, matrix4& projection) {
  // Value 7 goes to (1, 3). Row 3 is not written, so it keeps what the caller supplied.
  for (int i = 0; i < 12; ++i) projection(i / 4, i % 4) = v(i, column);
}

// Every entry times `factor`, then (3, 3) back to 1.
void scale_keeping_last(matrix4& projection, double factor) {
  projection *= factor;
  projection(3, 3) = 1.0;
}

double row2_length(const matrix4& m) { return std::sqrt(m(2, 0) * m(2, 0) + m(2, 1) * m(2, 1) + m(2, 2) * m(2, 2)); }

}  // namespace

// Row 3 of the projection is input and should be 0 0 0 1 on entry. If the sizes differ, the
// projection is left untouched.
void build_dlt_system(std::span<const vector3> points, std::span<const vector3> pixels, matrix4& projection) {
  if (!OXEL_ASSERT(points.size() == pixels.size(), "build_dlt_system : as many pixels as points")) return;
  const std::size_t n = points.size();
  dense_matrix a(2 * n, 12);
  for (std::size_t i = 0; i < n; ++i) {
    const vector3& x = points[i];
    const double u = pixels[i][0], v = pixels[i][1];
    const double row_u[12] = {x[0], x[1], x[2], 1, 0, 0, 0, 0, -u * x[0], -u * x[1], -u * x[2], -u};
    const double row_v[12] = {0, 0, 0, 0, x[0], x[1], x[2], 1, -v * x[0], -v * x[1], -v * x[2], -v};
    for (int c = 0; c < 12; ++c) {
      a(2 * i, c) = row_u[c];
      a(2 * i + 1, c) = row_v[c];
    }
  }
  const svd decomposition(a);

  // Column 11 (the smallest value) unless another column projects strictly better.
  double best_error = 1000000.0;
  std::uint64_t best_column = 11;
  // Runs from 11 down to 0 with an unsigned counter. As the comparison is strict, ties stay with
  // the column of the smaller singular value.
  for (std::uint64_t column = 12; column-- > 0;) {
    write_solution(decomposition.v, column, projection);
    const double error = compute_projection_error(points, pixels, projection, false);
    if (error < best_error) {
      best_error = error;
      best_column = column;
    }
  }
  write_solution(decomposition.v, best_column, projection);

  // A unit-length row 2 makes the third projected coordinate a true depth in the units of the
  // points.
  const double scale = row2_length(projection);
  if (scale > 0.0) scale_keeping_last(projection, 1.0 / scale);

  std::size_t behind = 0;
  for (const vector3& x : points) behind += projection.transform_point(x)[2] > 0.0;
  // The overall sign of a null vector is arbitrary. With 8 points, 5 at positive depth trigger the
  // flip, 4 do not.
  if (behind > n / 2) scale_keeping_last(projection, -1.0);
}

double compute_projection_error(std::span<const vector3> points, std::span<const vector3> pixels,
                                const matrix4& projection, bool nearest) {
  // Lists of different length cannot be matched by index, so they use the nearest pixel even when
  // that was not requested.
  const bool paired = points.size() == pixels.size() && !nearest;
  // Without pixels there is no nearest one to compare with.
  if (!paired && pixels.empty()) return 0.0;
  std::size_t count = 0;
  double sum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const vector3 q = projection.transform_point(points[i]);
    if (!paired && !(q[2] < 0.0)) continue;
    const double u = q[0] / q[2], v = q[1] / q[2];
    // Written as a negated range test so that NaN from a zero depth is skipped as well.
    if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) continue;
    double distance = 0.0;
    if (paired) {
      distance = std::hypot(u - pixels[i][0], v - pixels[i][1]);
    } else {
      distance = std::numeric_limits<double>::infinity();
      for (const vector3& pixel : pixels) {
        const double d = std::hypot(u - pixel[0], v - pixel[1]);
        if (d < distance) distance = d;
      }
    }
    ++count;
    sum += distance;
  }
  // A low mean over a handful of points must not win. With 4 pixels and 4 points inside the mean
  // still counts, while 4 inside out of 10 gives the penalty.
  if (count < min_points_inside && count < pixels.size()) return too_few_inside_error;
  return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

double extract_intrinsics(const matrix4& projection, double& cx, double& cy, double& fx, double& fy) {
  // A row 2 of zero length gives the zero matrix and zero intrinsics.
  const matrix4 scaled = projection / row2_length(projection);
  const vector3 r0(scaled(0, 0), scaled(0, 1), scaled(0, 2));
  const vector3 r1(scaled(1, 0), scaled(1, 1), scaled(1, 2));
  const vector3 r2(scaled(2, 0), scaled(2, 1), scaled(2, 2));
  // With row 2 at unit length, the part of row 0 along it is the principal point and the part
  // across it is the focal length. For r0 = (2, 0, 0.5) and r2 = (0, 0, 1), cx is 0.5 and fx is 2.
  // Skew, if present, is contained in fx.
  cx = math::dot(r2, r0);
  cy = math::dot(r2, r1);
  fx = math::length(math::cross(r0, r2));
  fy = math::length(math::cross(r1, r2));
  return fy;
}

void projection_to_gl_matrices(const matrix4& projection, matrix4& gl_projection, matrix4& modelview) {
  projection_model model;
  model.from_projection_matrix(projection);
  modelview = matrix4(model.get_rotation(), model.get_translation());

  // (far + near) / (far - near) and 2 far near / (far - near) for near 0.1, far 100.
  constexpr double depth_scale = 1.002002002002002;
  constexpr double depth_offset = 0.20020020020020018;
  const double f = model.get_focal(), a = model.get_aspect_ratio();
  const matrix4 k(f, model.get_skew(), model.get_principal_offset()[0], 0.0,  //
                  0.0, f * a, model.get_principal_offset()[1], 0.0,          //
                  0.0, 0.0, depth_scale, depth_offset,                      //
                  0.0, 0.0, -1.0, 0.0);
  // The factors 2 stretch offsets of -0.5 to 0.5 onto clip space, and the signs keep x while
  // flipping y. Depth -0.1 gives z / w = -0.1 / 0.1 = -1, and depth -100 gives 100 / 100 = 1.
  gl_projection = matrix4::diagonal(-2.0, 2.0, -1.0, 1.0) * k;
}

}  // namespace oxel::calibration
