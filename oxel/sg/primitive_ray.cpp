// The ray test of a primitive's mesh, shared by the projector extension,
// the node graph's ray module and the structured-light calibration.
#include <cmath>
#include <vector>

#include "oxel/math/ray_triangle.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/primitive.h"

namespace oxel::sg {

bool primitive::intersect_ray(const vector3& origin, const vector3& direction, vector3& hit,
                              double min_distance) const {
  const mesh_model* model = get_model();
  if (model == nullptr) return false;
  std::vector<vector3> world = model->get_vertex_positions();
  const matrix4 to_world = get_world_matrix(false);
  for (vector3& v : world) v = to_world.transform_point(v);
  const double a = min_distance;
  bool found = false;
  double best = 0.0;
  for (std::int32_t f = 0; f < model->get_facet_count(); ++f) {
    const std::vector<std::int32_t> corners = model->get_facet_vertices(f);
    // Facets are fanned into triangles from their first corner.
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
      const auto at = [&](std::int32_t i) { return world.at(static_cast<std::size_t>(i)); };
      const double t = math::intersect_ray_triangle(origin, direction, at(corners[0]), at(corners[k]),
                                                    at(corners[k + 1]));
      // A negative minimum takes hits on both sides of the origin; once one
      // behind it is the best, any later hit replaces it.
      const bool in_front = t > 0.0 || (a < 0.0 && t != 0.0);
      const bool beyond = std::abs(t) > a || a < 0.0;
      const bool nearer = !found || std::abs(t) < best || best < 0.0;
      if (in_front && beyond && nearer) {
        found = true;
        best = t;
        hit = origin + direction * t;
      }
    }
  }
  return found;
}

}  // namespace oxel::sg
