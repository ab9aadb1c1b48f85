#pragma once

#include <cmath>

#include "oxel/math/vector.h"

namespace oxel::math {

// The ray parameter t at which origin + t * direction meets triangle a-b-c
// (either side, either direction), or 0 for no hit: a ray within 0.00001
// of the triangle's plane (by the determinant) or a hit closer than 0.00001
// to the origin. The determinant, the barycentric u and v and t are kept in
// single precision, as the picking and the extension have always compared
// them; the products are taken in double precision.
inline double intersect_ray_triangle(const vector<3, double>& origin, const vector<3, double>& direction,
                                     const vector<3, double>& a, const vector<3, double>& b,
                                     const vector<3, double>& c) {
  constexpr double epsilon = 0.00001;
  const vector<3, double> e1 = b - a;
  const vector<3, double> e2 = c - a;
  const vector<3, double> p = cross(direction, e2);
  const auto det = static_cast<float>(dot(e1, p));
  if (det > -epsilon && det < epsilon) return 0.0;
  const double inverse = 1.0 / det;
  const vector<3, double> s = origin - a;
  const auto u = static_cast<float>(inverse * dot(s, p));
  if (u < 0.0f || u > 1.0f) return 0.0;
  const vector<3, double> q = cross(s, e1);
  const auto v = static_cast<float>(inverse * dot(direction, q));
  if (v < 0.0f || u + v > 1.0f) return 0.0;
  const auto t = static_cast<float>(inverse * dot(e2, q));
  return std::abs(t) > epsilon ? static_cast<double>(t) : 0.0;
}

}  // namespace oxel::math
