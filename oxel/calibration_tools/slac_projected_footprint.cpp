/*
 * Measures how much of a projector's picture one camera pixel covers, by casting camera rays onto
 * the reference object and projecting the hits into the projector's picture. The measurement runs
 * on a pair of calibrations; a second entry point tries the solved projector first and the one
 * posed by the scene after it. A bare projection can be wrapped as a calibration to serve as that
 * second projector. Nothing here keeps state between calls, and failure shows only in the result's
 * flag.
 */
#include "oxel/calibration_tools/slac_projected_footprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace oxel::calibration {

namespace {

using footprint_vector2 = calibration_3d_interface::vector2;
using footprint_vector3 = calibration_3d_interface::vector3;

// The camera pixels looked through, along each side.
constexpr int footprint_grid = 16;

}  // namespace

code_footprint footprint_through_calibrations(const calibration_3d_interface& camera,
                                              const calibration_3d_interface& projector,
                                              const slac_reference_object& object, int width, int height,
                                              double min_d) {
  code_footprint footprint;
  if (!camera.has_computed_calibration() || !projector.has_computed_calibration() || width < 2 || height < 2)
    return footprint;
  const footprint_vector3 centre = camera.get_position(false);
  // Where the projector shows what the camera sees at pixel (x, y).
  const auto shown_at = [&](double x, double y, footprint_vector3& seen) {
    const footprint_vector2 at{x / width, y / height};
    footprint_vector3 point;
    // The direction is the unprojected point minus the centre, so min_d counts in lengths of that
    // difference.
    if (!object.intersect_ray(centre, camera.unproject_pixel(at, 1.0, false, false) - centre, point, min_d))
      return false;
    seen = projector.project_point(point, false, false);
    // (Depth is negative in front: a point behind the projector is not in its picture.)
    return std::isfinite(seen[0]) && std::isfinite(seen[1]) && seen[0] >= 0.0 && seen[0] <= 1.0 && seen[1] >= 0.0 &&
           seen[1] <= 1.0 && seen[2] <= 0.0;
  };
  std::array<std::vector<double>, 2> spans;
  for (int j = 0; j < footprint_grid; ++j) {
    for (int i = 0; i < footprint_grid; ++i) {
      // Samples sit mid-cell: at width 1920 the first x is 0.5 * 1919 / 16, about 59.97.
      const double x = (i + 0.5) * (width - 1) / footprint_grid;
      const double y = (j + 0.5) * (height - 1) / footprint_grid;
      footprint_vector3 here, right, below;
      // A sample counts only if the pixel and both its neighbours land in the projector's picture,
      // since the differences need all three.
      if (!shown_at(x + 0.5, y + 0.5, here) || !shown_at(x + 1.5, y + 0.5, right) || !shown_at(x + 0.5, y + 1.5, below))
        continue;
      // Adding both steps keeps the span meaningful for a turned camera: steps of 0.001 right and
      // 0.0002 down give 0.0012.
      for (std::size_t axis = 0; axis < 2; ++axis)
        spans[axis].push_back(std::abs(right[axis] - here[axis]) + std::abs(below[axis] - here[axis]));
    }
  }
  if (spans[0].empty()) return footprint;
  for (std::size_t axis = 0; axis < 2; ++axis) {
    // With an even count this takes the upper middle value, the third smallest of four.
    auto middle = spans[axis].begin() + static_cast<std::ptrdiff_t>(spans[axis].size() / 2);
    std::nth_element(spans[axis].begin(), middle, spans[axis].end());
    footprint.span[axis] = *middle;
  }
  footprint.measured = true;
  return footprint;
}

footprint_without_decode footprint_through_devices(const calibration_3d_interface& camera,
                                                   const calibration_3d_interface& projector,
                                                   const calibration_3d_interface* projector_in_scene,
                                                   const slac_reference_object& object, int width, int height,
                                                   double min_d) {
  footprint_without_decode result;
  result.footprint = footprint_through_calibrations(camera, projector, object, width, height, min_d);
  if (!result.footprint.measured && projector_in_scene != nullptr) {
    result.footprint = footprint_through_calibrations(camera, *projector_in_scene, object, width, height, min_d);
    // Stays false when the scene's pose measures nothing either.
    result.from_scene = result.footprint.measured;
  }
  return result;
}

calibration_3d_interface calibration_of_projection(const calibration_3d_interface::matrix34& projection) {
  calibration_3d_interface device;
  device.set_affine_matrix(projection.to_matrix4());
  device.is_3D = true;
  return device;
}

}  // namespace oxel::calibration
