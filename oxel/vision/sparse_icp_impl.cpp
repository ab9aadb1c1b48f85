/*
 * Aligns a source point set to target points by alternating a nearest-target search with a smooth
 * fit of the pose. align stores the targets, builds the tree and centres the source, then repeats
 * find_correspondences and fit until the pose settles or the iterations run out. fit unpacks the
 * pose into 16 numbers, lets L-BFGS lower objective over them and packs the result back. These
 * stages share the centred source, the targets and the correspondences as members, so objective
 * relies on an earlier align.
 */
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "oxel/assert.h"
#include "oxel/calibration/lbfgs.h"
#include "oxel/math/nearest_rotation.h"
#include "oxel/vision/sparse_icp.h"

namespace oxel::vision {

namespace {

using point = sparse_icp::point;
using pose = sparse_icp::pose;
using matrix3 = math::matrix<3, 3, double>;

constexpr std::size_t parallel_above = 1000;
constexpr int unknowns = 16;

// A product of two poses, divided by its bottom-right element when that is not 0.
pose product(const pose& a, const pose& b) {
  pose p = a * b;
  const double w = p(3, 3);
  if (w != 0.0) p = p / w;
  return p;
}

// The point through the pose, divided by the resulting w.
point apply(const pose& p, const point& x) {
  double h[4];
  for (int r = 0; r < 4; ++r) h[r] = p(r, 0) * x[0] + p(r, 1) * x[1] + p(r, 2) * x[2] + p(r, 3);
  return point(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

pose translation(const point& t) { return pose::translation(t[0], t[1], t[2]); }

matrix3 matrix_of(const std::vector<double>& x) {
  return matrix3(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8]);
}

// Rows (s M row i, t_i) and (p, 1).
pose pose_of(const matrix3& m, const point& t, const point& p, double s) {
  pose result;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) result(r, c) = s * m(r, c);
    result(r, 3) = t[r];
    result(3, r) = p[r];
  }
  result(3, 3) = 1.0;
  return result;
}

pose pose_of(const std::vector<double>& x) {
  return pose_of(matrix_of(x), point(x[9], x[10], x[11]), point(x[12], x[13], x[14]), x[15]);
}

// Each entry is the derivative of the determinant by the same entry of m, as objective's
// determinant term needs. For diag(2, 3, 4) the diagonal is 12, 8, 6.
matrix3 cofactors(const matrix3& m) {
  return matrix3(m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1), m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2),
                 m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0), m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2),
                 m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0), m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1),
                 m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1), m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2),
                 m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0));
}

}  // namespace

sparse_icp::sparse_icp(const parameters& p) : parameters_(p) {
  if (parameters_.axis_scales) parameters_.optimize_scale = false;
}

sparse_icp::pose sparse_icp::align(const pose& initial, const std::vector<point>& source,
                                   const std::vector<point>& target_points, const std::vector<point>& target_normals) {
  if (!report_assertion(target_normals.empty() || target_normals.size() == target_points.size(),
                        "target_normals.empty() || target_normals.size() == target_points.size()",
                        "oxel/vision/sparse_icp_impl", __LINE__, nullptr))
    return initial;
  target_points_ = target_points;
  target_normals_ = target_normals;
  tree_.build(target_points);

  // Centre on the box of the source points that reach a target from the initial pose.
  constexpr double far = std::numeric_limits<double>::max();
  point low(far, far, far), high(-far, -far, -far);
  bool boxed = false;
  for (const point& x : source) {
    if (tree_.nearest(apply(initial, x), parameters_.max_distance) < 0) continue;
    boxed = true;
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], x[i]);
      high[i] = std::max(high[i], x[i]);
    }
  }
  const point centre = boxed ? (low + high) * 0.5 : point();
  centring_ = translation(-centre);
  source_.clear();
  source_.reserve(source.size());
  for (const point& x : source) source_.push_back(x - centre);

  // Centred points need the centre put back before the initial pose: with centre 4, a point at 6
  // is stored as 2, and this pose takes 2 where initial takes 6. The final product with centring_
  // returns to uncentred input.
  pose current = product(initial, translation(centre));
  for (std::int64_t iteration = 0; iteration < parameters_.max_iterations; ++iteration) {
    const pose previous = current;
    find_correspondences(current);
    fit(current);
    // The sum is compared without a square root: at the default threshold one entry moving by 1e-3
    // gives 1e-6 and goes on, while 5e-5 gives 2.5e-9 and stops.
    double change = 0.0;
    for (int i = 0; i < 16; ++i) change += (current.data()[i] - previous.data()[i]) * (current.data()[i] - previous.data()[i]);
    if (change < parameters_.stop_threshold) break;
  }
  return product(current, centring_);
}

void sparse_icp::find_correspondences(const pose& p) {
  const std::size_t none = target_points_.size();
  const auto count = static_cast<std::int64_t>(source_.size());
  // The target count stands for no partner, and objective skips it. Each pass of the loop writes
  // only its own entry, so the order of passes does not matter.
  correspondences_.assign(source_.size(), none);
#pragma omp parallel for schedule(static) if (source_.size() > parallel_above)
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t nearest = tree_.nearest(apply(p, source_[i]), parameters_.max_distance);
    correspondences_[i] = nearest < 0 ? none : static_cast<std::size_t>(nearest);
  }
}

void sparse_icp::fit(pose& p) {
  LBFGS::Parameters settings;
  settings.max_iterations = static_cast<std::uint32_t>(parameters_.lbfgs_max_iterations);
  settings.verbose = parameters_.verbose;

  std::vector<double> x(unknowns, 0.0);
  matrix3 a;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a(r, c) = p(r, c);
  // Scaling a 3 x 3 matrix by s multiplies its determinant by s cubed, so a determinant of 8 gives
  // scale 2 and leaves m with determinant 1.
  const double s = std::pow(a.determinant(), 1.0 / 3.0);
  const matrix3 m = s > 0.0 ? a / s : a;
  for (int i = 0; i < 9; ++i) x[i] = m.data()[i];
  for (int i = 0; i < 3; ++i) {
    x[9 + i] = p(i, 3);
    x[12 + i] = p(3, i);
  }
  x[15] = s;

  const bool verbose = parameters_.verbose;
  LBFGS(settings).minimize(
      x, [this](const std::vector<double>& at, std::vector<double>& g) { return objective(at, g); },
      [verbose](const LBFGS::IterationInfo& info) {
        if (verbose) std::cout << info.iteration << " " << info.value << " " << info.gradient_norm << "\n";
        return true;
      });

  // The penalties in objective only pull the matrix towards a rotation, so remaining stretch and
  // shear are removed here. With axis_scales the matrix stays as fitted, since its column lengths
  // are the scales.
  matrix3 fitted = matrix_of(x);
  if (!parameters_.axis_scales) {
    if (parameters_.free_affine) {
      const double root = std::pow(fitted.determinant(), 1.0 / 3.0);
      if (root > 0.0) fitted = fitted / root;
    } else {
      fitted = math::nearest_rotation(fitted);
    }
  }
  p = pose_of(fitted, point(x[9], x[10], x[11]), point(x[12], x[13], x[14]), std::max(x[15], 1e-6));
}

double sparse_icp::objective(const std::vector<double>& x, std::vector<double>& gradient) {
  gradient.assign(unknowns, 0.0);
  // Without normals the partners follow every trial x, so correspondences_ changes during the
  // minimisation; with normals those found by align hold for the whole fit.
  if (target_normals_.empty()) find_correspondences(pose_of(x));
  const matrix3 m = matrix_of(x);
  const point t(x[9], x[10], x[11]);
  const point proj(x[12], x[13], x[14]);
  const double s = x[15];
  matrix3 g_m = matrix3::zero();
  double energy = 0.0;

  if (!parameters_.free_affine) {
    matrix3 d = m.transpose() * m - matrix3();
    if (parameters_.axis_scales)
      for (int i = 0; i < 3; ++i) d(i, i) = 0.0;
    for (int i = 0; i < 9; ++i) energy += 0.5 * d.data()[i] * d.data()[i];
    g_m += 2.0 * (m * d);
  }
  if (!parameters_.axis_scales) {
    // A mirror image passes the orthogonality term at no cost, but its determinant of -1 costs 0.5
    // * 4 = 2 here.
    const double det = m.determinant();
    energy += 0.5 * (det - 1.0) * (det - 1.0);
    g_m += (det - 1.0) * cofactors(m);
  }

  const double sigma2 = parameters_.sigma * parameters_.sigma;
  const double k = sigma2 > 0.0 ? 0.5 / sigma2 : 1.0;
  const double n = static_cast<double>(source_.size());
  const double plane = parameters_.plane_weight;
  for (std::size_t i = 0; i < source_.size(); ++i) {
    const std::size_t target = correspondences_[i];
    if (target >= target_points_.size()) continue;
    const point& w = source_[i];
    const point& q = target_points_[target];
    const point mw = m.transform(w);
    // Multiplying the target by the projective denominator, instead of dividing the moved point by
    // it, keeps the residual linear in the translation and the projective row.
    const point r = s * mw + t - (1.0 + dot(proj, w)) * q;
    // A target with a zero normal keeps the identity and is matched point to point. For r = (3, 0,
    // 4) and normal (0, 0, 1), a plane weight of 1 gives e = (0, 0, 4) and 0.5 gives (1.5, 0, 4).
    matrix3 weighting;
    if (!target_normals_.empty()) {
      const point& normal = target_normals_[target];
      if (dot(normal, normal) > 0.0) weighting = (1.0 - plane) * matrix3() + plane * math::outer_product(normal, normal);
    }
    const point e = weighting.transform(r);
    // f is 1 for a perfect match, about 0.61 at a residual of sigma and 0.01 at three sigma. g
    // carries the same factor, so distant pairs hardly pull on the pose.
    const double f = std::exp(-k * dot(e, e));
    const double g = k * f / n;
    energy += 0.5 * (1.0 - f) / n;
    // The weighting is symmetric, so applying it again carries the derivative from e back to r;
    // the lines below combine u with how r changes with each unknown.
    const point u = weighting.transform(e);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) g_m(row, col) += g * s * u[row] * w[col];
    for (int j = 0; j < 3; ++j) gradient[9 + j] += g * u[j];
    // Unknowns that are not fitted keep a zero gradient, which gives the minimiser no slope to
    // move them along.
    if (parameters_.projective)
      for (int j = 0; j < 3; ++j) gradient[12 + j] -= g * dot(u, q) * w[j];
    if (parameters_.optimize_scale) gradient[15] += g * dot(mw, u);
  }
  for (int i = 0; i < 9; ++i) gradient[i] = g_m.data()[i];
  return energy;
}

}  // namespace oxel::vision
