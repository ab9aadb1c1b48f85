/*
 * Estimates the fundamental matrix F between two devices, with pairs satisfying a^T F b = 0, and
 * derives further geometry from it. Matched pixels are collected into two parallel lists, a linear
 * solve in normalised coordinates gives a first matrix, an optional L-BFGS step improves it, and
 * rank two is enforced before returning to pixel units. The stored matrix then serves the error
 * measures and the recovery of relative pose, so estimation has to come before them. A separate
 * function takes fundamental matrices of many device pairs and searches for intrinsics that turn
 * them into valid essential matrices.
 */
#include "oxel/calibration/fundamental_matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/lbfgs.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/calibration/svd.h"
#include "oxel/math/svd3x3.h"
#include "calibration_core/src/lbfgs_settings_internal.h"

namespace oxel::calibration {

namespace {

using vector2 = fundamental_matrix::vector2;
using vector3 = math::vector<3, double>;
using matrix3 = fundamental_matrix::matrix3;
using matrix34 = fundamental_matrix::matrix34;

// Marks a prior as not given. It is compared for exact equality, so it must be assigned unchanged
// and not computed.
constexpr double unset_variance = 0x1p1022;

double frobenius(const matrix3& m) {
  double sum = 0.0;
  for (int k = 0; k < 9; ++k) sum += m.data()[k] * m.data()[k];
  return std::sqrt(sum);
}

matrix3 unit_frobenius(const matrix3& m) {
  const double n = frobenius(m);
  // A zero matrix has no direction and is returned as zero instead of being divided by its norm.
  return n != 0.0 ? m * (1.0 / n) : matrix3::zero();
}

// U diag(s1, s2, 0) V^T of the decomposition, values sorted decreasing.
matrix3 with_rank_two(const matrix3& m) {
  math::svd3x3 d(m);
  d.decompose();
  // The values must be in decreasing order before the third is dropped, or a large one could be
  // lost. Rank two is what makes the epipolar lines of an image meet in one point.
  d.sort();
  const matrix3 sigma = matrix3::diagonal(d.w[0], d.w[1], 0.0);
  return d.u * sigma * d.v.transpose();
}

// The flag is captured by value, so the returned callback stays valid after this call ends.
LBFGS::Progress printing_progress(bool verbose) {
  return [verbose](const LBFGS::IterationInfo& info) {
    if (verbose) std::cout << info.iteration << " " << info.value << " " << info.gradient_norm << std::endl;
    return true;
  };
}

// The translation a pose prior gives, and the variance of the prior used.
vector3 prior_translation(const pose_prior& prior, double& variance) {
  // A translation prior wins over a position prior when both are set.
  if (prior.translation_variance != unset_variance) {
    variance = prior.translation_variance;
    return prior.translation;
  }
  if (prior.position_variance != unset_variance) {
    variance = prior.position_variance;
    // A device at position c with rotation R has translation -R c; with the identity rotation,
    // position (1, 2, 3) gives (-1, -2, -3).
    return -(prior.rotation.transform(prior.position));
  }
  // With neither prior set, the zero variance adds nothing to the averaged variance in refined.
  variance = 0.0;
  return {0.0, 0.0, 0.0};
}

}  // namespace

matrix3 intrinsic_matrix_of(const intrinsic_prior& k) {
  return matrix3(k.focal, k.skew, k.principal_point[0], 0.0, k.focal * k.aspect_ratio, k.principal_point[1], 0.0, 0.0,
                 1.0);
}

// Matches pixels by id and appends them, so index i in both lists refers to the same point. Eight
// pairs are the least that fix the nine entries of F up to scale by linear equations.
bool fundamental_matrix::collect_pairs() {
  for (const auto& [id, pixel] : pixels_a) {
    const auto other = pixels_b.find(id);
    if (other == pixels_b.end()) continue;
    pairs_a.push_back(pixel);
    pairs_b.push_back(other->second);
  }
  return pairs_a.size() >= 8;
}

void fundamental_matrix::estimate() {
  const matrix3 ka_inverse = intrinsic_matrix_of(intrinsic_prior[0]).inverse();
  const matrix3 kb_inverse = intrinsic_matrix_of(intrinsic_prior[1]).inverse();
  const auto normalise = [](const matrix3& k_inverse, const vector2& p) {
    const vector3 h = k_inverse.transform(vector3{p[0], p[1], 1.0});
    return vector2{h[0] / h[2], h[1] / h[2]};
  };
  const std::size_t n = std::min(pairs_a.size(), pairs_b.size());
  std::vector<vector2> a, b;
  for (std::size_t i = 0; i < n; ++i) {
    a.push_back(normalise(ka_inverse, pairs_a[i]));
    b.push_back(normalise(kb_inverse, pairs_b[i]));
  }
  // At least nine rows are allocated. With 8 pairs the ninth row stays zero, which adds no
  // constraint but keeps the system from having fewer rows than columns.
  dense_matrix design(std::max<std::uint64_t>(n, 9), 9);
  for (std::size_t i = 0; i < n; ++i) {
    // Coefficients of the nine entries of F, row by row, in a^T F b = 0.
    const double row[9] = {a[i][0] * b[i][0], a[i][0] * b[i][1], a[i][0], a[i][1] * b[i][0], a[i][1] * b[i][1],
                           a[i][1],           b[i][0],           b[i][1], 1.0};
    for (std::uint64_t c = 0; c < 9; ++c) design(i, c) = row[c];
  }
  const svd decomposition(design);
  matrix3 f;
  for (int k = 0; k < 9; ++k) f.data()[k] = decomposition.v(static_cast<std::uint64_t>(k), 8);
  if (refine) f = refined(f, a, b);
  // Refinement only penalises a non-zero determinant, so rank two is forced after it and not
  // before.
  f = with_rank_two(f);
  // F was solved for normalised points K^-1 p; wrapping it in the inverse intrinsics makes it
  // apply to pixels directly.
  f = ka_inverse.transpose() * f * kb_inverse;
  double largest = 0.0;
  for (int k = 0; k < 9; ++k) largest = std::max(largest, std::fabs(f.data()[k]));
  // The scale of F is free, so the entry of largest magnitude becomes 1 or -1. An all-zero result
  // stays zero.
  matrix = largest != 0.0 ? f * (1.0 / largest) : matrix3::zero();
}

matrix3 fundamental_matrix::refined(const matrix3& linear, const std::vector<vector2>& a,
                                    const std::vector<vector2>& b) const {
  double variance_a = 0.0, variance_b = 0.0;
  const vector3 ta = prior_translation(pose_prior[0], variance_a);
  const vector3 tb = prior_translation(pose_prior[1], variance_b);
  const matrix3 r = pose_prior[0].rotation * pose_prior[1].rotation.transpose();
  // With device coordinates Xa = Ra X + ta and Xb = Rb X + tb, this gives Xa = r (Xb - t), so r
  // times the cross-product matrix of t is the essential matrix the priors predict.
  const vector3 t = tb - r.transpose().transform(ta);
  // This is the cross-product matrix of t with its sign reversed, which is harmless because the
  // prior term below accepts both signs.
  const matrix3 s(0.0, t[2], -t[1], -t[2], 0.0, t[0], t[1], -t[0], 0.0);
  const matrix3 expected = unit_frobenius(r * s);
  // Mean of the four prior variances; the smaller it is, the harder the result is pulled towards
  // the prediction. Zero switches the prior term off.
  const double u =
      0.25 * (pose_prior[0].rotation_variance + pose_prior[1].rotation_variance + variance_a + variance_b);
  const bool distort_a = intrinsic_prior[0].k1_variance != 0.0 || intrinsic_prior[0].k2_variance != 0.0;
  const bool distort_b = intrinsic_prior[1].k1_variance != 0.0 || intrinsic_prior[1].k2_variance != 0.0;
  const double w = robust_scale;

  const auto value_at = [&](const std::vector<double>& x) {
    matrix3 f;
    for (int k = 0; k < 9; ++k) f.data()[k] = x[static_cast<std::size_t>(k)];
    // One radial coefficient per image, free when either distortion variance is non-zero. It
    // changes the third homogeneous coordinate to 1 + l r^2, which divides the point by that
    // amount.
    const double la = distort_a ? x[9] : 0.0;
    const double lb = distort_b ? x[10] : 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const vector3 xa{a[i][0], a[i][1], 1.0 + la * (a[i][0] * a[i][0] + a[i][1] * a[i][1])};
      const vector3 xb{b[i][0], b[i][1], 1.0 + lb * (b[i][0] * b[i][0] + b[i][1] * b[i][1])};
      const vector3 fb = f.transform(xb);
      const vector3 af = f.transpose_transform(xa);
      const double e = math::dot(xa, fb);
      // Squared Sampson error, a first-order estimate of the squared distance by which the pair
      // misses the epipolar constraint.
      const double s2 = e * e / (fb[0] * fb[0] + fb[1] * fb[1] + af[0] * af[0] + af[1] * af[1]);
      // Grows like a square for small s2 and almost linearly for large ones, which limits
      // outliers. With w = 1, s2 = 0 costs 0 and s2 = 100 costs about 99.
      sum += std::sqrt(s2 * s2 + w) - std::sqrt(w);
    }
    const double norm = frobenius(f);
    const double det = f.determinant();
    // Keeps the distortion small, the norm near 1 and the determinant near 0. Without the norm
    // term the minimiser could shrink f freely, since the Sampson error does not depend on its
    // scale.
    double q = lb * lb + la * la + (norm - 1.0) * (norm - 1.0) + det * det;
    if (u > 0.0) {
      // F and -F describe the same geometry, so the nearer sign of the prediction is the one
      // compared.
      const double minus = frobenius(f - expected), plus = frobenius(f + expected);
      q += std::min(minus * minus, plus * plus) / u;
    }
    return sum + 0.001 * q;
  };

  // Nine matrix entries followed by the two distortion values. A distortion slot not in use is
  // ignored by value_at, so its difference quotient is exactly zero.
  std::vector<double> x(11, 0.0);
  const matrix3 start = unit_frobenius(linear);
  for (int k = 0; k < 9; ++k) x[static_cast<std::size_t>(k)] = start.data()[k];
  LBFGS minimiser(detail::minimiser_parameters(11, 1000, verbose));
  minimiser.minimize(
      x,
      [&](const std::vector<double>& at, std::vector<double>& gradient) {
        constexpr double h = 1e-8;
        std::vector<double> probe = at;
        for (std::size_t i = 0; i < at.size(); ++i) {
          // Central differences cost two evaluations for each of the 11 values. The probe is
          // restored from the original value, not by adding h back, so rounding does not build up.
          probe[i] = at[i] + h;
          const double up = value_at(probe);
          probe[i] = at[i] - h;
          const double down = value_at(probe);
          probe[i] = at[i];
          gradient[i] = (up - down) / (2.0 * h);
        }
        return value_at(at);
      },
      printing_progress(verbose));
  matrix3 f;
  for (int k = 0; k < 9; ++k) f.data()[k] = x[static_cast<std::size_t>(k)];
  return f;
}

// Mean of the distances from each pixel to the epipolar line of the other. With d^2 = 36, nb = 9
// and na = 4 the distances are 2 and 3, so the result is 2.5.
double fundamental_matrix::pair_error(const vector2& pixel_a, const vector2& pixel_b) const {
  const vector3 xa{pixel_a[0], pixel_a[1], 1.0};
  const vector3 xb{pixel_b[0], pixel_b[1], 1.0};
  const vector3 lb = matrix.transform(xb);
  const vector3 la = matrix.transpose_transform(xa);
  const double d = math::dot(xa, lb);
  const double e = d * d;
  const double nb = lb[0] * lb[0] + lb[1] * lb[1];
  const double na = la[0] * la[0] + la[1] * la[1];
  // Without a direction there is no epipolar line to measure to. The negated tests catch NaN too.
  if (!(na > 0.0) || !(nb > 0.0)) return DBL_MAX;
  return 0.5 * (std::sqrt(e / nb) + std::sqrt(e / na));
}

double fundamental_matrix::mean_error() const {
  const std::size_t n = std::min(pairs_a.size(), pairs_b.size());
  if (n == 0) return DBL_MAX;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += pair_error(pairs_a[i], pairs_b[i]);
  return sum / static_cast<double>(n);
}

// Finds R and a unit t with Xb = R Xa + t, taking device a as the origin. The essential matrix
// allows two rotations and two signs of t, and triangulation decides among the four. On failure,
// pose is left unchanged.
bool fundamental_matrix::relative_pose(const matrix3& ka, const matrix3& kb, matrix34& pose) const {
  const matrix3 e = ka.transpose() * matrix * kb;
  math::svd3x3 d(e);
  d.decompose();
  d.sort();
  const matrix3 w(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  // An essential matrix has two equal singular values; averaging absorbs the difference that noise
  // brings in.
  const double c = (d.w[0] + d.w[1]) / 2.0;
  // A determinant of -1 is a reflection; negating a 3 x 3 matrix flips the sign of its determinant
  // and yields a proper rotation.
  const auto proper = [](matrix3 r) { return r.determinant() < 0.0 ? r * -1.0 : r; };
  const matrix3 rotations[2] = {proper(d.v * w * d.u.transpose()), proper(d.v * w.transpose() * d.u.transpose())};
  const matrix3 skew = d.v * w * matrix3::diagonal(c, c, 0.0) * d.v.transpose();
  vector3 t{skew(2, 1), skew(0, 2), skew(1, 0)};
  const double length = math::length(t);
  // The essential matrix does not carry the distance between devices, so t is returned with length
  // 1.
  t = length > 0.0 ? t / length : vector3{0.0, 0.0, 0.0};

  projection_model device_a;
  device_a.from_projection_matrix(ka * matrix34(matrix3::identity(), vector3{0.0, 0.0, 0.0}));
  const std::size_t n = std::min(pairs_a.size(), pairs_b.size());
  bool found = false;
  matrix34 answer;
  for (const matrix3& r : rotations)
    for (const vector3& translation : {t, t * -1.0}) {
      projection_model device_b;
      device_b.from_projection_matrix(kb * matrix34(r, translation));
      std::size_t in_front = 0;
      for (std::size_t i = 0; i < n; ++i) {
        vector3 point;
        in_front += device_a.triangulate(device_b, pairs_a[i], pairs_b[i], point) ? 1 : 0;
      }
      if (in_front == 0) continue;
      // The answer must be unique: a single pair that triangulates under a second candidate
      // already makes the call fail.
      if (found) return false;
      found = true;
      answer = matrix34(r, translation);
    }
  if (!found) return false;
  pose = answer;
  return true;
}

// Searches for intrinsics K such that Ka^T F Kb has two equal singular values for the given pairs,
// with priors holding the values near known ones. Devices without a prior start from fixed
// defaults and are restrained by the pairs alone.
std::map<std::uint64_t, matrix3> estimate_intrinsics_from_fundamentals(
    std::uint32_t iterations, bool verbose, const std::map<std::pair<std::uint64_t, std::uint64_t>, matrix3>& fundamentals,
    const std::map<std::uint64_t, intrinsic_prior>& priors) {
  // Devices in order of first appearance, a before b.
  std::map<std::uint64_t, std::size_t> index;
  std::vector<std::uint64_t> ids;
  for (const auto& [pair, f] : fundamentals)
    for (const std::uint64_t id : {pair.first, pair.second})
      if (index.emplace(id, ids.size()).second) ids.push_back(id);

  // Five values per device: aspect ratio, focal, skew, principal x and y.
  std::vector<double> x(5 * ids.size());
  for (std::size_t j = 0; j < ids.size(); ++j) {
    const double start[5] = {1.0, 1.0, 0.0, 0.5, 0.5};
    std::copy(start, start + 5, x.begin() + static_cast<std::ptrdiff_t>(5 * j));
    const auto prior = priors.find(ids[j]);
    if (prior == priors.end()) continue;
    const intrinsic_prior& p = prior->second;
    const double values[5] = {p.aspect_ratio, p.focal, p.skew, p.principal_point[0], p.principal_point[1]};
    std::copy(values, values + 5, x.begin() + static_cast<std::ptrdiff_t>(5 * j));
  }
  const auto k_of = [](const std::vector<double>& v, std::size_t j) {
    const double* p = v.data() + 5 * j;
    return matrix3(p[1], p[2], p[3], 0.0, p[1] * p[0], p[4], 0.0, 0.0, 1.0);
  };

  const auto evaluate = [&](const std::vector<double>& at, std::vector<double>& gradient) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    double value = 0.0;
    const auto add_gradient = [&](std::size_t j, const matrix3& d) {
      const double alpha = at[5 * j], focal = at[5 * j + 1];
      double* g = gradient.data() + 5 * j;
      // Chain rule for entry (1, 1), which is focal times aspect ratio and so feeds both
      // derivatives. Contributions are added because a device can occur in several pairs.
      g[0] += focal * d(1, 1);
      g[1] += d(0, 0) + alpha * d(1, 1);
      g[2] += d(0, 1);
      g[3] += d(0, 2);
      g[4] += d(1, 2);
    };
    for (const auto& [pair, f] : fundamentals) {
      const std::size_t ja = index.at(pair.first), jb = index.at(pair.second);
      const matrix3 ka = k_of(at, ja), kb = k_of(at, jb);
      const matrix3 e = ka.transpose() * f * kb;
      const double norm = frobenius(e);
      const double rho = norm > 0.0 ? 1.0 / norm : 1.0;
      const matrix3 unit = e * rho;
      const matrix3 m = unit * unit.transpose();
      // For a unit-norm matrix of rank two, c is the sum of the fourth powers of its singular
      // values and is least, 0.5, when they are equal. Squared values 0.5 and 0.5 cost 0, while
      // 0.8 and 0.2 cost 0.64 + 0.04 - 0.5 = 0.18.
      const double c = frobenius(m) * frobenius(m);
      value += c - 0.5;
      // Derivative of c with respect to e; subtracting unit * c accounts for the normalisation, as
      // scaling e leaves the cost unchanged.
      const matrix3 g = (m * unit - unit * c) * (4.0 * rho);
      add_gradient(ja, f * kb * g.transpose());
      add_gradient(jb, f.transpose() * ka * g);
    }
    // Keeps the weight of the data against the priors independent of the number of pairs: 4 pairs
    // give a factor of 250. It must be applied before the prior terms are added.
    const double scale = fundamentals.empty() ? 1.0 : 1000.0 / static_cast<double>(fundamentals.size());
    value *= scale;
    for (double& g : gradient) g *= scale;
    for (std::size_t j = 0; j < ids.size(); ++j) {
      const auto prior = priors.find(ids[j]);
      if (prior == priors.end()) continue;
      const intrinsic_prior& p = prior->second;
      const double values[5] = {p.aspect_ratio, p.focal, p.skew, p.principal_point[0], p.principal_point[1]};
      const double variances[5] = {p.aspect_ratio_variance, p.focal_variance, p.skew_variance,
                                   p.principal_point_variance[0], p.principal_point_variance[1]};
      for (std::size_t k = 0; k < 5; ++k) {
        const std::size_t i = 5 * j + k;
        // A variance of zero or less pins the value at its prior. The gradient is overwritten, so
        // the pair terms summed above cannot move it.
        if (variances[k] <= 0.0) {
          gradient[i] = 0.0;
          continue;
        }
        const double d = at[i] - values[k];
        value += 0.5 * d * d / variances[k];
        gradient[i] += d / variances[k];
      }
    }
    return value;
  };
  LBFGS minimiser(detail::minimiser_parameters(iterations, iterations, verbose));
  minimiser.minimize(x, evaluate, printing_progress(verbose));

  std::map<std::uint64_t, matrix3> out;
  for (std::size_t j = 0; j < ids.size(); ++j) {
    const double* p = x.data() + 5 * j;
    // The search does not restrict the sign of the focal length, so -1.2 is reported as 1.2, and
    // the vertical focal entry is built from the same positive value.
    const double focal = std::fabs(p[1]);
    out[ids[j]] = matrix3(focal, p[2], p[3], 0.0, focal * p[0], p[4], 0.0, 0.0, 1.0);
  }
  return out;
}

}  // namespace oxel::calibration
