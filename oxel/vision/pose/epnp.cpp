#include "oxel/vision/pose/epnp.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "oxel/math/rigid_transform.h"
#include "oxel/math/svd.h"
#include "oxel/math/svd3x3.h"

namespace oxel::vision {

namespace {

using vec3 = epnp::vec3;
using vec4 = epnp::vec4;
using distance_matrix = math::matrix<6, 10, double>;
using distance_vector = math::vector<6, double>;

constexpr double solve_threshold = 1e-8;
constexpr int restarts = 25;
constexpr int max_refinements = 6;
constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
constexpr int flat_pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
// Points are flat when their smallest spread is at most this fraction of the
// largest. The fourth control point's share of M^T M goes with the square of
// that ratio and drowns in rounding near the root of the machine epsilon
// (1.5e-8); from a few times that down, three control points, which ignore
// the spread, give the truer pose.
constexpr double flatness = 5e-8;

vec3 block(const math::matrix<4, 12, double>& k, int a, int j) {
  return vec3(k(a, 3 * j), k(a, 3 * j + 1), k(a, 3 * j + 2));
}

// L's columns `columns` as an M x C system solved against rho.
template <int C>
math::vector<C, double> solve_columns(const distance_matrix& l, const distance_vector& rho, const int (&columns)[C]) {
  math::matrix<6, C, double> part;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < C; ++c) part(r, c) = l(r, columns[c]);
  math::svd<6, C> svd(part);
  svd.decompose();
  svd.sort();
  return svd.solve(rho, solve_threshold);
}

// beta0^2, beta0 beta1, beta0 beta2, beta0 beta3 (columns 0, 1, 3, 6).
vec4 estimate_betas_n4(const distance_matrix& l, const distance_vector& rho) {
  const math::vector<4, double> b = solve_columns(l, rho, {0, 1, 3, 6});
  const double beta0 = std::sqrt(std::fabs(b[0]));
  const double sign = b[0] < 0.0 ? -1.0 : 1.0;
  return vec4(beta0, sign * b[1] / beta0, sign * b[2] / beta0, sign * b[3] / beta0);
}

// beta0 and beta1 from beta0^2 (b0), beta0 beta1 (b1) and beta1^2 (b2).
void first_two_betas(double b0, double b1, double b2, double& beta0, double& beta1) {
  if (b0 >= 0.0) {
    beta0 = std::sqrt(b0);
    beta1 = b2 > 0.0 ? std::sqrt(b2) : 0.0;
  } else {
    beta0 = std::sqrt(-b0);
    beta1 = b2 < 0.0 ? std::sqrt(-b2) : 0.0;
  }
  if (!(b1 >= 0.0)) beta0 = -beta0;
}

// beta0^2, beta0 beta1, beta1^2 (columns 0 to 2).
vec4 estimate_betas_n2(const distance_matrix& l, const distance_vector& rho) {
  const math::vector<3, double> b = solve_columns(l, rho, {0, 1, 2});
  vec4 betas;
  first_two_betas(b[0], b[1], b[2], betas[0], betas[1]);
  return betas;
}

// beta0^2, beta0 beta1, beta1^2, beta0 beta2, beta1 beta2 (columns 0 to 4).
vec4 estimate_betas_n3(const distance_matrix& l, const distance_vector& rho) {
  const math::vector<5, double> b = solve_columns(l, rho, {0, 1, 2, 3, 4});
  vec4 betas;
  first_two_betas(b[0], b[1], b[2], betas[0], betas[1]);
  betas[2] = b[3] / betas[0];
  return betas;
}

// The Jacobian and residual of L beta^ = rho at the current betas.
void gauss_newton_system(const distance_matrix& l, const distance_vector& rho, const vec4& b,
                         math::matrix<6, 4, double>& a, distance_vector& residual) {
  for (int r = 0; r < 6; ++r) {
    const double* row = l.data() + r * 10;
    a(r, 0) = 2 * row[0] * b[0] + row[1] * b[1] + row[3] * b[2] + row[6] * b[3];
    a(r, 1) = row[1] * b[0] + 2 * row[2] * b[1] + row[4] * b[2] + row[7] * b[3];
    a(r, 2) = row[3] * b[0] + row[4] * b[1] + 2 * row[5] * b[2] + row[8] * b[3];
    a(r, 3) = row[6] * b[0] + row[7] * b[1] + row[8] * b[2] + 2 * row[9] * b[3];
    const double products[10] = {b[0] * b[0], b[0] * b[1], b[1] * b[1], b[0] * b[2], b[1] * b[2],
                                 b[2] * b[2], b[0] * b[3], b[1] * b[3], b[2] * b[3], b[3] * b[3]};
    double fitted = 0.0;
    for (int i = 0; i < 10; ++i) fitted += row[i] * products[i];
    residual[r] = rho[r] - fitted;
  }
}

// The solution of the symmetric system n x = b by Cholesky when every
// eigenvalue of n lies safely above the truncation threshold, so that the
// truncated pseudo-inverse is the inverse: false, x untouched, otherwise.
// The smallest eigenvalue is at least 1 / |L^-1|_F^2 for n = L L^T.
bool solve_well_conditioned(const math::matrix<4, 4, double>& n, const vec4& b, vec4& x) {
  double lower[4][4] = {};
  double trace = 0.0;
  for (int i = 0; i < 4; ++i) trace += n(i, i);
  for (int j = 0; j < 4; ++j) {
    double d = n(j, j);
    for (int k = 0; k < j; ++k) d -= lower[j][k] * lower[j][k];
    if (!(d > 0.0)) return false;
    lower[j][j] = std::sqrt(d);
    for (int i = j + 1; i < 4; ++i) {
      double v = n(i, j);
      for (int k = 0; k < j; ++k) v -= lower[i][k] * lower[j][k];
      lower[i][j] = v / lower[j][j];
    }
  }
  // The inverse of the lower factor, column by column.
  double inverse[4][4] = {};
  double frobenius = 0.0;
  for (int j = 0; j < 4; ++j) {
    inverse[j][j] = 1.0 / lower[j][j];
    for (int i = j + 1; i < 4; ++i) {
      double v = 0.0;
      for (int k = j; k < i; ++k) v -= lower[i][k] * inverse[k][j];
      inverse[i][j] = v / lower[i][i];
    }
    for (int i = j; i < 4; ++i) frobenius += inverse[i][j] * inverse[i][j];
  }
  // The smallest eigenvalue must exceed twice the threshold and 1e-12 of the
  // trace, far beyond the rounding (about 1e-16 of the trace) with which the
  // decomposition would weigh it against the threshold.
  const double margin = 2.0 * solve_threshold + 1e-12 * trace;
  if (!(frobenius * margin < 1.0)) return false;
  double y[4];
  for (int i = 0; i < 4; ++i) {
    double v = 0.0;
    for (int k = 0; k <= i; ++k) v += inverse[i][k] * b[k];
    y[i] = v;
  }
  for (int i = 0; i < 4; ++i) {
    double v = 0.0;
    for (int k = i; k < 4; ++k) v += inverse[k][i] * y[k];
    x[i] = v;
  }
  return true;
}

// Gauss-Newton on L beta^ = rho through the 4 x 4 normal equations.
void refine_betas(const distance_matrix& l, const distance_vector& rho, vec4& betas) {
  for (int iteration = 0; iteration < max_refinements; ++iteration) {
    math::matrix<6, 4, double> a;
    distance_vector residual;
    gauss_newton_system(l, rho, betas, a, residual);
    const vec4 delta = epnp::normal_equation_step(a.transpose() * a, a.transpose_transform(residual));
    if (dot(delta, delta) < 1e-12) break;
    betas += delta;
  }
}

vec3 unit(const vec3& v) { return math::normalized(v); }

// The system for flat points over three control points: the pairs (0, 1),
// (0, 2), (1, 2) and the products beta0^2, beta0 beta1, beta1^2, beta0 beta2,
// beta1 beta2, beta2^2 (the first six columns of the full system).
using flat_distance_matrix = math::matrix<3, 6, double>;
using flat_distance_vector = math::vector<3, double>;

// The Jacobian over beta0 ... beta(K - 1) and the residual of the flat
// system at the current betas.
template <int K>
void gauss_newton_flat_system(const flat_distance_matrix& l, const flat_distance_vector& rho, const vec4& b,
                              math::matrix<3, K, double>& a, flat_distance_vector& residual) {
  for (int r = 0; r < 3; ++r) {
    const double* row = l.data() + r * 6;
    const double jacobian[3] = {2 * row[0] * b[0] + row[1] * b[1] + row[3] * b[2],
                                row[1] * b[0] + 2 * row[2] * b[1] + row[4] * b[2],
                                row[3] * b[0] + row[4] * b[1] + 2 * row[5] * b[2]};
    for (int c = 0; c < K; ++c) a(r, c) = jacobian[c];
    const double products[6] = {b[0] * b[0], b[0] * b[1], b[1] * b[1], b[0] * b[2], b[1] * b[2], b[2] * b[2]};
    double fitted = 0.0;
    for (int i = 0; i < 6; ++i) fitted += row[i] * products[i];
    residual[r] = rho[r] - fitted;
  }
}

// Gauss-Newton on the flat system over beta0 ... beta(K - 1), the others
// kept; the last, small step is applied too.
template <int K>
void refine_flat_betas(const flat_distance_matrix& l, const flat_distance_vector& rho, vec4& betas) {
  for (int iteration = 0; iteration < max_refinements; ++iteration) {
    math::matrix<3, K, double> a;
    flat_distance_vector residual;
    gauss_newton_flat_system<K>(l, rho, betas, a, residual);
    math::svd<K, K> svd(a.transpose() * a);
    svd.decompose();
    svd.sort();
    const math::vector<K, double> delta = svd.solve(a.transpose_transform(residual), solve_threshold);
    for (int i = 0; i < K; ++i) betas[i] += delta[i];
    if (dot(delta, delta) < 1e-12) break;
  }
}

// beta0 alone: the least-squares beta0^2 of column 0.
vec4 estimate_flat_betas_n1(const flat_distance_matrix& l, const flat_distance_vector& rho) {
  double lr = 0.0, ll = 0.0;
  for (int r = 0; r < 3; ++r) {
    lr += l(r, 0) * rho[r];
    ll += l(r, 0) * l(r, 0);
  }
  vec4 betas;
  if (ll > 0.0) betas[0] = std::sqrt(std::fabs(lr / ll));
  return betas;
}

// beta0 and beta1 from beta0^2, beta0 beta1, beta1^2 (columns 0 to 2).
vec4 estimate_flat_betas_n2(const flat_distance_matrix& l, const flat_distance_vector& rho) {
  math::matrix<3, 3, double> part;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) part(r, c) = l(r, c);
  math::svd<3, 3> svd(part);
  svd.decompose();
  svd.sort();
  const math::vector<3, double> b = svd.solve(rho, solve_threshold);
  vec4 betas;
  first_two_betas(b[0], b[1], b[2], betas[0], betas[1]);
  return betas;
}

// M^T M over the first `C` control points: each correspondence adds the two
// rows of d x p = 0 that hold the largest component of d.
template <int C>
math::matrix<3 * C, 3 * C, double> constraint_normal_matrix(const std::vector<epnp::correspondence>& correspondences,
                                                            const std::vector<vec4>& weights) {
  constexpr int n = 3 * C;
  math::matrix<n, n, double> mtm = math::matrix<n, n, double>::zero();
  for (std::size_t i = 0; i < correspondences.size(); ++i) {
    const vec3& d = correspondences[i].direction;
    const vec4& alpha = weights[i];
    double row1[n] = {}, row2[n] = {};
    for (int j = 0; j < C; ++j) {
      double* r1 = row1 + 3 * j;
      double* r2 = row2 + 3 * j;
      const double a = alpha[j];
      if (std::fabs(d[0]) > std::fabs(d[1]) && std::fabs(d[0]) > std::fabs(d[2])) {
        r1[0] = -d[1] * a, r1[1] = d[0] * a;
        r2[0] = -d[2] * a, r2[2] = d[0] * a;
      } else if (std::fabs(d[1]) > std::fabs(d[2])) {
        r1[0] = d[1] * a, r1[1] = -d[0] * a;
        r2[1] = -d[2] * a, r2[2] = d[1] * a;
      } else if (d[2] != 0.0) {
        r1[0] = d[2] * a, r1[2] = -d[0] * a;
        r2[1] = d[2] * a, r2[2] = -d[1] * a;
      }
    }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) mtm(r, c) += row1[r] * row1[c] + row2[r] * row2[c];
  }
  return mtm;
}

}  // namespace

vec4 epnp::normal_equation_step(const math::matrix<4, 4, double>& normal, const vec4& gradient) {
  vec4 step;
  if (solve_well_conditioned(normal, gradient, step)) return step;
  math::svd<4, 4> svd(normal);
  svd.decompose();
  svd.sort();
  return svd.solve(gradient, solve_threshold);
}

double epnp::random_beta() { return static_cast<double>(std::rand() & 0x7fff) / 32767.0 - 0.5; }

int epnp::choose_candidate(const double (&errors)[3]) {
  const auto comparable = [&](int i) {
    return std::isfinite(errors[i]) ? errors[i] : std::numeric_limits<double>::infinity();
  };
  int chosen = 0;
  if (comparable(0) > comparable(1)) chosen = 1;
  if (comparable(2) < comparable(chosen)) chosen = 2;
  return chosen;
}

bool epnp::compute_pose(const std::vector<correspondence>& correspondences, pose_matrix& pose, double& error) {
  return compute_pose(correspondences, pose, error, &epnp::random_beta);
}

bool epnp::compute_pose(const std::vector<correspondence>& correspondences, pose_matrix& pose, double& error,
                        const beta_draw& draw) {
  if (correspondences.size() < 4) return false;
  if (select_control_points(correspondences)) {
    compute_flat_pose(correspondences, pose, error);
    return true;
  }
  compute_barycentric_weights();
  const null_space k = solve_null_space(correspondences);
  distance_matrix l;
  distance_vector rho;
  build_distance_system(k, l, rho);

  if (correspondences.size() == 4) {
    error = std::numeric_limits<double>::max();
    for (int restart = 0; restart < restarts; ++restart) {
      vec4 betas;
      for (int i = 0; i < 4; ++i) betas[i] = draw();
      refine_betas(l, rho, betas);
      pose_matrix candidate;
      double candidate_error = 0.0;
      pose_from_betas(betas, k, correspondences, candidate, candidate_error);
      if (candidate_error < error) {
        error = candidate_error;
        pose = candidate;
      }
    }
    return true;
  }

  vec4 betas[3] = {estimate_betas_n4(l, rho), estimate_betas_n2(l, rho), estimate_betas_n3(l, rho)};
  pose_matrix poses[3];
  double errors[3];
  for (int c = 0; c < 3; ++c) {
    refine_betas(l, rho, betas[c]);
    pose_from_betas(betas[c], k, correspondences, poses[c], errors[c]);
  }
  const int chosen = choose_candidate(errors);
  pose = poses[chosen];
  error = errors[chosen];
  return true;
}

// The centroid and the centroid moved along the principal directions of the
// points, by the root mean square spread along each.
bool epnp::select_control_points(const std::vector<correspondence>& correspondences) {
  const double n = static_cast<double>(correspondences.size());
  vec3 centroid;
  for (const correspondence& c : correspondences) centroid += c.point;
  centroid = centroid / n;
  math::matrix<3, 3, double> covariance = math::matrix<3, 3, double>::zero();
  for (const correspondence& c : correspondences) covariance += math::outer_product(c.point - centroid, c.point - centroid);
  math::svd3x3 svd(covariance);
  svd.decompose();
  svd.sort();
  const bool flat = std::sqrt(svd.w[2]) <= flatness * std::sqrt(svd.w[0]);
  world_control_points.assign(1, centroid);
  for (int i = 0; i < 3; ++i) world_control_points.push_back(centroid + std::sqrt(svd.w[i] / n) * svd.u.get_column(i));
  if (flat) world_control_points[3] = centroid;
  for (const correspondence& c : correspondences) world_points.push_back(c.point);
  return flat;
}

void epnp::compute_barycentric_weights() {
  const vec3& c0 = world_control_points[0];
  math::matrix<3, 3, double> offsets;
  for (int j = 0; j < 3; ++j)
    for (int r = 0; r < 3; ++r) offsets(r, j) = world_control_points[j + 1][r] - c0[r];
  math::svd3x3 svd(offsets);
  svd.decompose();
  svd.sort();
  const math::matrix<3, 3, double> inverse = svd.pseudo_inverse(solve_threshold);
  weights.resize(world_points.size());
  for (std::size_t i = 0; i < world_points.size(); ++i) {
    const vec3 a = inverse.transform(world_points[i] - c0);
    weights[i] = vec4(1.0 - a[0] - a[1] - a[2], a[0], a[1], a[2]);
  }
}

// The four right singular vectors of M^T M of the smallest values span the
// device control points that put every point on its ray.
epnp::null_space epnp::solve_null_space(const std::vector<correspondence>& correspondences) const {
  const math::matrix<12, 12, double> mtm = constraint_normal_matrix<4>(correspondences, weights);
  math::svd<12, 12> svd(mtm);
  svd.decompose();
  svd.sort();
  null_space k;
  for (int a = 0; a < 4; ++a)
    for (int i = 0; i < 12; ++i) k(a, i) = svd.u(i, 11 - a);
  return k;
}

// Row r of L states that the device control points of pair r keep their
// world distance rho[r] for the betas' products.
void epnp::build_distance_system(const null_space& k, distance_matrix& l, distance_vector& rho) const {
  for (int r = 0; r < 6; ++r) {
    const int i = pairs[r][0], j = pairs[r][1];
    const vec3 offset = world_control_points[i] - world_control_points[j];
    rho[r] = dot(offset, offset);
    vec3 d[4];
    for (int a = 0; a < 4; ++a) d[a] = block(k, a, i) - block(k, a, j);
    const double row[10] = {dot(d[0], d[0]),     2 * dot(d[0], d[1]), dot(d[1], d[1]),     2 * dot(d[0], d[2]),
                            2 * dot(d[1], d[2]), dot(d[2], d[2]),     2 * dot(d[0], d[3]), 2 * dot(d[1], d[3]),
                            2 * dot(d[2], d[3]), dot(d[3], d[3])};
    for (int c = 0; c < 10; ++c) l(r, c) = row[c];
  }
}

void epnp::fix_sign(const std::vector<correspondence>& correspondences) {
  std::size_t behind = 0;
  for (std::size_t i = 0; i < device_points.size(); ++i)
    if (!(dot(device_points[i], correspondences[i].direction) >= 0.0)) ++behind;
  if (behind < device_points.size() / 2) return;
  for (vec3& c : device_control_points) c = -c;
  for (vec3& p : device_points) p = -p;
}

void epnp::pose_from_betas(const vec4& betas, const null_space& k, const std::vector<correspondence>& correspondences,
                           pose_matrix& pose, double& error) {
  device_control_points.assign(4, vec3());
  for (int j = 0; j < 4; ++j)
    for (int a = 0; a < 4; ++a) device_control_points[j] += betas[a] * block(k, a, j);
  device_points.resize(world_points.size());
  for (std::size_t i = 0; i < world_points.size(); ++i) {
    vec3 p;
    for (int j = 0; j < 4; ++j) p += weights[i][j] * device_control_points[j];
    device_points[i] = p;
  }
  fix_sign(correspondences);

  math::matrix<3, 3, double> rotation;
  vec3 translation;
  math::find_rigid_transform(rotation, translation, world_points, device_points);
  pose = pose_matrix(rotation, translation);

  double sum = 0.0;
  for (std::size_t i = 0; i < world_points.size(); ++i)
    sum += math::distance(unit(rotation.transform(world_points[i]) + translation), unit(correspondences[i].direction));
  error = sum / static_cast<double>(world_points.size());
}

// The two in-plane offsets c1 - c0 and c2 - c0 pseudo-inverted; the weight
// of the fourth control point is zero.
void epnp::compute_flat_barycentric_weights() {
  const vec3& c0 = world_control_points[0];
  math::matrix<3, 2, double> offsets;
  for (int j = 0; j < 2; ++j)
    for (int r = 0; r < 3; ++r) offsets(r, j) = world_control_points[j + 1][r] - c0[r];
  math::svd<3, 2> svd(offsets);
  svd.decompose();
  svd.sort();
  const math::matrix<2, 3, double> inverse = svd.pseudo_inverse(solve_threshold);
  weights.resize(world_points.size());
  for (std::size_t i = 0; i < world_points.size(); ++i) {
    const math::vector<2, double> a = inverse.transform(world_points[i] - c0);
    weights[i] = vec4(1.0 - a[0] - a[1], a[0], a[1], 0.0);
  }
}

// The three right singular vectors of the 9 x 9 M^T M of the smallest values,
// each given the centroid's block as the fourth control point's; k3 is zero.
epnp::null_space epnp::solve_flat_null_space(const std::vector<correspondence>& correspondences) const {
  math::svd<9, 9> svd(constraint_normal_matrix<3>(correspondences, weights));
  svd.decompose();
  svd.sort();
  null_space k = null_space::zero();
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 9; ++i) {
      k(a, i) = svd.u(i, 8 - a);
      if (i < 3) k(a, 9 + i) = svd.u(i, 8 - a);
    }
  return k;
}

// Three candidates: beta0 alone; beta0 and beta1 refined; the same refined
// over beta0 ... beta2 too, which meets the three distances exactly but
// also fits the noise. The lower error wins, the first on ties.
void epnp::compute_flat_pose(const std::vector<correspondence>& correspondences, pose_matrix& pose, double& error) {
  compute_flat_barycentric_weights();
  const null_space k = solve_flat_null_space(correspondences);
  flat_distance_matrix l;
  flat_distance_vector rho;
  for (int r = 0; r < 3; ++r) {
    const int i = flat_pairs[r][0], j = flat_pairs[r][1];
    const vec3 offset = world_control_points[i] - world_control_points[j];
    rho[r] = dot(offset, offset);
    vec3 d[3];
    for (int a = 0; a < 3; ++a) d[a] = block(k, a, i) - block(k, a, j);
    const double row[6] = {dot(d[0], d[0]),     2 * dot(d[0], d[1]), dot(d[1], d[1]),
                           2 * dot(d[0], d[2]), 2 * dot(d[1], d[2]), dot(d[2], d[2])};
    for (int c = 0; c < 6; ++c) l(r, c) = row[c];
  }
  vec4 betas[3] = {estimate_flat_betas_n1(l, rho), estimate_flat_betas_n2(l, rho), vec4()};
  refine_flat_betas<2>(l, rho, betas[1]);
  betas[2] = betas[1];
  refine_flat_betas<3>(l, rho, betas[2]);
  pose_matrix poses[3];
  double errors[3];
  for (int c = 0; c < 3; ++c) pose_from_betas(betas[c], k, correspondences, poses[c], errors[c]);
  const int chosen = choose_candidate(errors);
  pose = poses[chosen];
  error = errors[chosen];
}

}  // namespace oxel::vision
