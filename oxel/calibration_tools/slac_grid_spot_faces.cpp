#include "oxel/calibration_tools/slac_grid_spot_faces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace oxel::calibration {

namespace {

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;

// How far the point halfway between the hits of two opposite rays may lie
// from the centre's hit, against the two hits' distance. On one plane the
// camera's perspective alone bends the line by the rays' angle times the
// plane's slant: some 0.04 for rays 4 pixels apart at a focal length of
// 460 pixels on a face slanted 65 degrees. Across a square fold a spot
// whose core (some 0.3 of the spots' spacing around its centre) reaches
// the other face bends it by 0.3 or more.
constexpr double straight_share = 0.15;

// The spots' code positions along one axis: the least, and the step
// between them (the least difference of two that differ).
struct code_axis {
  double first = 0.0;
  double step = 0.0;
};

code_axis code_axis_of(std::vector<double> positions) {
  std::sort(positions.begin(), positions.end());
  code_axis axis;
  if (!positions.empty()) axis.first = positions.front();
  for (std::size_t i = 1; i < positions.size(); ++i) {
    const double d = positions[i] - positions[i - 1];
    if (d > 1e-9 && (axis.step == 0.0 || d < axis.step)) axis.step = d;
  }
  return axis;
}

class spot_rays {
 public:
  spot_rays(const calibration_3d_interface& camera, const slac_reference_object& object, double min_d)
      : camera_(camera), object_(object), min_d_(min_d), centre_(camera.get_position(false)) {}

  std::optional<vector3> hit(const vector2& at) const {
    const vector3 direction = camera_.unproject_pixel(at, 1.0, false, false) - centre_;
    vector3 point;
    if (!object_.intersect_ray(centre_, direction, point, min_d_)) return std::nullopt;
    return point;
  }

 private:
  const calibration_3d_interface& camera_;
  const slac_reference_object& object_;
  double min_d_;
  vector3 centre_;
};

}  // namespace

std::vector<bool> spots_on_one_face(const calibration_3d_interface& camera, const slac_reference_object& object,
                                    const std::vector<grid_correspondence>& grid, double min_d) {
  std::vector<bool> flat(grid.size(), true);
  if (!camera.has_computed_calibration() || grid.empty()) return flat;
  std::vector<double> xs;
  std::vector<double> ys;
  for (const grid_correspondence& g : grid) {
    xs.push_back(g.projector_x);
    ys.push_back(g.projector_y);
  }
  const code_axis along_x = code_axis_of(std::move(xs));
  const code_axis along_y = code_axis_of(std::move(ys));
  if (!(along_x.step > 0.0) || !(along_y.step > 0.0)) return flat;
  // Counted from the least position: the positions are the cells' centres,
  // half a step off a multiple of it, where rounding their quotient by the
  // step would be a toss.
  std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> by_cell;
  const auto cell_of = [&](const grid_correspondence& g) {
    return std::pair<std::int64_t, std::int64_t>{std::llround((g.projector_x - along_x.first) / along_x.step),
                                                 std::llround((g.projector_y - along_y.first) / along_y.step)};
  };
  for (std::size_t i = 0; i < grid.size(); ++i) by_cell.emplace(cell_of(grid[i]), i);

  const spot_rays rays(camera, object, min_d);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const vector2 at{grid[i].camera_x, grid[i].camera_y};
    const std::optional<vector3> centre = rays.hit(at);
    if (!centre) {
      flat[i] = false;
      continue;
    }
    const auto [cx, cy] = cell_of(grid[i]);
    const std::pair<std::int64_t, std::int64_t> axes[2] = {{1, 0}, {0, 1}};
    for (const auto& [ax, ay] : axes) {
      // Halfway to the neighbour on one side, the other side's mirrored
      // where that neighbour is missing.
      std::optional<vector2> half;
      for (const std::int64_t side : {1, -1}) {
        const auto found = by_cell.find({cx + side * ax, cy + side * ay});
        if (found == by_cell.end()) continue;
        const grid_correspondence& n = grid[found->second];
        half = vector2{side * 0.5 * (n.camera_x - at[0]), side * 0.5 * (n.camera_y - at[1])};
        break;
      }
      if (!half) continue;
      const std::optional<vector3> ahead = rays.hit(at + *half);
      const std::optional<vector3> behind = rays.hit(at - *half);
      if (!ahead || !behind) {
        flat[i] = false;
        break;
      }
      const double across = math::length(*ahead - *behind);
      const vector3 middle = (*ahead + *behind) * 0.5;
      if (!(math::length(middle - *centre) <= straight_share * across)) {
        flat[i] = false;
        break;
      }
    }
  }
  return flat;
}

}  // namespace oxel::calibration
