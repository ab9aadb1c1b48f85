#include "platform/camera_library/lit_surfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::camera_library {

namespace {

// Plain members rather than std::array: the maps are made at the start of
// every program that simulates a camera, and the sanitizer builds do not
// inline an array's accessors.
struct vec3 {
  double x, y, z;
};

vec3 sub(const double a[3], const double b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A surface's plane and edges, worked out once: a map asks every surface
// twice for each of the camera's pixels.
struct surface_plane {
  vec3 normal;
  double corners[4][3];
  vec3 edges[4];
};

surface_plane plane_of(const lit_surface& s) {
  surface_plane p{};
  p.normal = cross(sub(s.corners[1], s.corners[0]), sub(s.corners[2], s.corners[0]));
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) p.corners[i][k] = s.corners[i][k];
    p.edges[i] = sub(s.corners[(i + 1) % 4], s.corners[i]);
  }
  return p;
}

// The ray's parameter where it meets the quadrilateral (inside its edges),
// or infinity.
double hit_parameter(const double origin[3], const vec3& direction, const surface_plane& s) {
  constexpr double none = std::numeric_limits<double>::infinity();
  const double facing = dot(s.normal, direction);
  if (std::abs(facing) < 1e-15) return none;
  const double t = dot(s.normal, sub(s.corners[0], origin)) / facing;
  if (!(t > 0.0)) return none;
  const double at[3] = {origin[0] + direction.x * t, origin[1] + direction.y * t, origin[2] + direction.z * t};
  // Inside a convex quadrilateral: on the same side of each edge as the normal.
  for (int i = 0; i < 4; ++i)
    if (dot(cross(s.edges[i], sub(at, s.corners[i])), s.normal) < 0.0) return none;
  return t;
}

}  // namespace

void pose_rotation(const device_pose& pose, double r[3][3]) {
  constexpr double degrees = 3.14159265358979323846 / 180.0;
  const double a = pose.rotation[0] * degrees, b = pose.rotation[1] * degrees, c = pose.rotation[2] * degrees;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
               sc = std::sin(c);
  const double m[3][3] = {{cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa},
                          {sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
                          {-sb, cb * sa, cb * ca}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}

std::vector<float> lit_output_map(const std::vector<pixel_ray>& rays, const lit_projector& projector,
                                  const std::vector<lit_surface>& surfaces) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> map(rays.size() * 2, none);
  double r[3][3];
  pose_rotation(projector.pose, r);
  const double focal = projector.focal > 0.0 ? projector.focal : projector.width;
  const double cx = projector.centre_x >= 0.0 ? projector.centre_x : projector.width * 0.5;
  const double cy = projector.centre_y >= 0.0 ? projector.centre_y : projector.height * 0.5;
  const double* from = projector.pose.position;
  std::vector<surface_plane> planes;
  planes.reserve(surfaces.size());
  for (const lit_surface& s : surfaces) planes.push_back(plane_of(s));
  for (std::size_t i = 0; i < rays.size(); ++i) {
    const pixel_ray& ray = rays[i];
    const vec3 direction{ray.direction[0], ray.direction[1], ray.direction[2]};
    double nearest = std::numeric_limits<double>::infinity();
    for (const surface_plane& s : planes) nearest = std::min(nearest, hit_parameter(ray.origin, direction, s));
    if (!std::isfinite(nearest)) continue;
    const double seen[3] = {ray.origin[0] + direction.x * nearest, ray.origin[1] + direction.y * nearest,
                            ray.origin[2] + direction.z * nearest};
    // In the projector's shadow when another surface lies between them.
    const vec3 towards = sub(seen, from);
    bool shadowed = false;
    for (const surface_plane& s : planes) shadowed = shadowed || hit_parameter(from, towards, s) < 1.0 - 1e-9;
    if (shadowed) continue;
    // The projector's coordinates of the point: R^T (p - position).
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = r[0][k] * towards.x + r[1][k] * towards.y + r[2][k] * towards.z;
    if (q[2] <= 1e-9) continue;
    const double x = cx + focal * q[0] / q[2];
    const double y = cy + focal * q[1] / q[2];
    if (x < 0.0 || y < 0.0 || x >= projector.width || y >= projector.height) continue;
    map[2 * i] = static_cast<float>(x);
    map[2 * i + 1] = static_cast<float>(y);
  }
  return map;
}

}  // namespace platform::camera_library
