#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "oxel/math/matrix.h"
#include "oxel/math/rotation.h"
#include "oxel/math/vector_io.h"

namespace oxel::math::math_test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Largest absolute element difference; NaN when either side holds a NaN.
template <typename A>
double max_difference(const A& a, const A& b, int count) {
  double worst = 0.0;
  for (int i = 0; i < count; ++i) {
    const double d = std::fabs(static_cast<double>(a.data()[i]) - static_cast<double>(b.data()[i]));
    if (!(d <= worst)) worst = d;
  }
  return worst;
}

template <int R, int C, typename T>
std::string to_text(const matrix<R, C, T>& m) {
  std::ostringstream out;
  out.precision(17);
  for (int r = 0; r < R; ++r) {
    out << (r ? "; " : "[");
    for (int c = 0; c < C; ++c) out << (c ? " " : "") << m(r, c);
  }
  out << "]";
  return out.str();
}

template <int N, typename T>
std::string to_text(const vector<N, T>& v) {
  std::ostringstream out;
  out.precision(17);
  out << "(";
  for (int i = 0; i < N; ++i) out << (i ? ", " : "") << v[i];
  out << ")";
  return out.str();
}

// Every element within `tolerance` of the expected matrix.
MATCHER_P2(is_near_matrix, expected, tolerance, "is within " + ::testing::PrintToString(tolerance) + " of " + to_text(expected)) {
  const double d = max_difference(arg, expected, std::decay_t<decltype(expected)>::rows * std::decay_t<decltype(expected)>::columns);
  *result_listener << to_text(arg) << ", largest difference " << d;
  return d <= tolerance;
}

// Every component within `tolerance` of the expected vector.
MATCHER_P2(is_near_vector, expected, tolerance, "is within " + ::testing::PrintToString(tolerance) + " of " + to_text(expected)) {
  const double d = max_difference(arg, expected, std::decay_t<decltype(expected)>::size);
  *result_listener << to_text(arg) << ", largest difference " << d;
  return d <= tolerance;
}

// R^T R = I and det R = +1.
MATCHER_P(is_rotation, tolerance, "is a proper rotation") {
  const double orthogonality = max_difference(arg.transpose() * arg, matrix<3, 3, double>(), 9);
  const double det = arg.determinant();
  *result_listener << to_text(arg) << ", |R^T R - I| " << orthogonality << ", det " << det;
  return orthogonality <= tolerance && std::fabs(det - 1.0) <= tolerance;
}

// A fixed-seed generator whose seed is shown with every failure in its scope.
class seeded_random {
 public:
  explicit seeded_random(std::uint64_t seed) : seed_(seed), engine_(seed), trace_(__FILE__, __LINE__, "random seed " + std::to_string(seed)) {}

  double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }

  vector<3, double> point(double extent) {
    return vector<3, double>(uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent));
  }

  // A uniformly spread rotation from a random unit axis and angle.
  matrix<3, 3, double> rotation() {
    vector<3, double> axis;
    do axis = point(1.0);
    while (length(axis) < 0.1 || length(axis) > 1.0);
    normalize(axis);
    return rotation_axis_angle(uniform(-M_PI, M_PI), axis);
  }

  // U diag(s) V^T with singular values in [low, high].
  matrix<3, 3, double> conditioned_matrix(double low, double high) {
    return rotation() * matrix<3, 3, double>::diagonal(uniform(low, high), uniform(low, high), uniform(low, high)) *
           rotation().transpose();
  }

  std::uint64_t seed() const { return seed_; }

 private:
  std::uint64_t seed_;
  std::mt19937_64 engine_;
  ::testing::ScopedTrace trace_;
};

}  // namespace oxel::math::math_test
