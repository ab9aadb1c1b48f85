// The ray test of a primitive's mesh, which the node graph's ray module uses.
#include <cmath>
#include <vector>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/primitive.h"

namespace oxel::sg {

namespace {

// The distance along `direction` at which the ray meets triangle a-b-c from
// either side; negative when it misses or runs along the triangle's plane.
double ray_triangle(const vector3& origin, const vector3& direction, const vector3& a, const vector3& b,
                    const vector3& c) {
  const vector3 ab = b - a, ac = c - a;
  const vector3 p = math::cross(direction, ac);
  const double det = math::dot(ab, p);
  if (std::abs(det) < 1e-12) return -1.0;
  const double inverse = 1.0 / det;
  const vector3 s = origin - a;
  const double u = math::dot(s, p) * inverse;
  if (u < 0.0 || u > 1.0) return -1.0;
  const vector3 q = math::cross(s, ab);
  const double v = math::dot(direction, q) * inverse;
  if (v < 0.0 || u + v > 1.0) return -1.0;
  return math::dot(ac, q) * inverse;
}

}  // namespace

bool primitive::intersect_ray(const vector3& origin, const vector3& direction, vector3& hit,
                              double min_distance) const {
  const mesh_model* model = get_model();
  if (model == nullptr) return false;
  std::vector<vector3> world = model->get_vertex_positions();
  const matrix4 to_world = get_world_matrix(false);
  for (vector3& v : world) v = to_world.transform_point(v);
  double nearest = -1.0;
  for (std::int32_t f = 0; f < model->get_facet_count(); ++f) {
    const std::vector<std::int32_t> corners = model->get_facet_vertices(f);
    // Facets are fanned into triangles from their first corner.
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
      const auto at = [&](std::int32_t i) { return world.at(static_cast<std::size_t>(i)); };
      const double d = ray_triangle(origin, direction, at(corners[0]), at(corners[k]), at(corners[k + 1]));
      if (d > min_distance && (nearest < 0.0 || d < nearest)) nearest = d;
    }
  }
  if (nearest < 0.0) return false;
  hit = origin + direction * nearest;
  return true;
}

}  // namespace oxel::sg
