// The throw figures of a projector's current view: the image at its pyramid
// length, the pixel size, the light on it, the angles and the lens.
#include <array>
#include <cmath>
#include <utility>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {
constexpr double pi = 3.14159265358979323846;
}

std::array<double, projector::statistics_count> projector::compute_statistics(virtual_camera& device) {
  std::array<double, statistics_count> out{};
  view_control& view = device.get_current_view_control();
  const calibration::calibration_3d_interface& calib = view.get_calib_interface();
  if (calib.has_enough_active_points() && !calib.has_computed_calibration()) return out;
  if (view.projection_mode != 0 || !(view.view_fovy > 0.0)) return out;
  const double length = view.pyramid_length;
  const double t = std::tan(view.view_fovy * pi / 180.0 * 0.5);
  // The image rectangle where the plane at the pyramid length cuts the
  // corner rays; a shifted lens moves it without changing its size.
  double width = 2.0 * length * t * view.view_aspect_ratio;
  double height = 2.0 * length * t;
  if (view.portrait_mode) std::swap(width, height);
  const auto [resolution_x, resolution_y] = device.get_projector_resolution();
  const double pixel_along_x = view.portrait_mode ? height : width;
  const double pixel_along_y = view.portrait_mode ? width : height;
  const double area = width * height;
  const view_control::vector3 d = view.get_view_direction();
  const double norm = std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
  const view_control::vector3 u = norm > 0.0 ? d * (1.0 / norm) : d;
  out[stat_distance] = length;
  out[stat_area] = area;
  out[stat_base_width] = width;
  out[stat_base_height] = height;
  out[stat_base_diagonal] = std::sqrt(width * width + height * height);
  out[stat_pixel_width] = resolution_x != 0 ? pixel_along_x / resolution_x * 1000.0 : 0.0;
  out[stat_pixel_height] = resolution_y != 0 ? pixel_along_y / resolution_y * 1000.0 : 0.0;
  out[stat_power] = area > 0.0 ? device.projector_power * 1000.0 / area : 0.0;
  out[stat_fov_x] = 2.0 * std::atan(t * view.view_aspect_ratio) * 180.0 / pi;
  out[stat_fov_y] = view.view_fovy;
  out[stat_lens] = (0.5 / view.view_aspect_ratio) / t;
  out[stat_altitude] = std::atan2(u.y(), std::sqrt(u.x() * u.x() + u.z() * u.z())) * 180.0 / pi;
  out[stat_azimut] = std::atan2(u.x(), -u.z()) * 180.0 / pi;
  out[stat_lens_shift_x] = view.c_offset.x();
  out[stat_lens_shift_y] = view.c_offset.y();
  return out;
}

}  // namespace oxel::sg
