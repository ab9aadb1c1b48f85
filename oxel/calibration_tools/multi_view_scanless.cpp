// The end of a multi-view job: the solved cameras and projectors take their
// new calibration into the scene, without any pattern shown.
#include <cmath>
#include <memory>
#include <mutex>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/calibration_tools/slac_scene_link.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_stream.h"

namespace oxel::calibration {

namespace {

using vector3 = calibration_3d_interface::vector3;
using matrix4 = calibration_3d_interface::matrix4;

// The mean image distance between the points through the record's
// projection alone (no pose correction) and their pixels; 0 for no points.
double projection_error(const calibration_3d_interface& c, const std::vector<vector3>& points,
                        const std::vector<vector3>& pixels) {
  // Without this, an empty list would divide zero by zero at the end and give NaN.
  if (points.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const vector3& p = points[i];
    double q[3];
    for (int r = 0; r < 3; ++r)
      q[r] = c.affine_matrix(r, 0) * p[0] + c.affine_matrix(r, 1) * p[1] + c.affine_matrix(r, 2) * p[2] +
             c.affine_matrix(r, 3);
    // Dividing by q[2] cancels a sign shared by the whole row set: (-2, -1, -4) and (2, 1, 4) both
    // land on (0.5, 0.25), so the negated projection measures the same.
    sum += std::hypot(q[0] / q[2] - pixels[i][0], q[1] / q[2] - pixels[i][1]);
  }
  return sum / static_cast<double>(points.size());
}

}  // namespace

void multi_view_runner::run_scanless_calibration() {
  multi_view_calibration::device_map devices;
  multi_view_calibration::point_map points;
  std::map<std::uint64_t, std::map<std::uint64_t, observation>> observations;
  {
    // The three maps are copied under one lock so that they belong to the same solution; the scene
    // is then updated without holding it.
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    devices = calibration_.get_devices();
    points = calibration_.get_points();
    observations = calibration_.get_problem().observations;
  }
  apply_solved_devices(devices, points, observations);
}

void multi_view_runner::apply_solved_devices(const multi_view_calibration::device_map& devices,
                                             const multi_view_calibration::point_map& points,
                                             std::map<std::uint64_t, std::map<std::uint64_t, observation>> observations) {
  slac_scene_link* link = nullptr;
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    link = link_;
  }
  if (link == nullptr) return;
  for (const auto& [id, model] : devices) {
    // Ids are 64-bit here but the link takes 32 bits: 4294967301 would narrow to 5 and could
    // update another device.
    if (id > static_cast<std::uint64_t>(INT32_MAX)) continue;
    const slac_scene_device d = link->get_device(static_cast<std::int32_t>(id));
    if (d.type != slac_scene_device::camera_type && d.type != slac_scene_device::projector_type) continue;
    calibration_3d_interface* c = link->get_view_calibration(d.id);
    if (c == nullptr) continue;

    // The record's projection has the device's depth negative in front.
    matrix4 projection = matrix4::identity();
    const auto p = model.get_projection_matrix();
    // Only the top three rows are filled; the last keeps 0 0 0 1 from the identity.
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) projection(r, k) = -p(r, k);
    c->set_affine_matrix(projection);
    // With the pose correction at identity, the projection alone carries points to pixels, which
    // is what projection_error measures below.
    c->set_pose_transform(matrix4::identity());
    c->p_err = 0.0;
    c->is_3D = true;

    std::vector<vector3> point_list;
    std::vector<vector3> pixel_list;
    std::vector<bool> active;
    // The map is this call's own copy, so a device without observations just gains an empty entry,
    // giving empty lists and an error of 0.
    for (const auto& [point, o] : observations[id]) {
      const auto found = points.find(point);
      // An observation whose point has no solved position is left out of all three lists, which
      // keeps them matched index by index.
      if (found == points.end()) continue;
      point_list.push_back(found->second);
      pixel_list.push_back({o.x, o.y, 0.0});
      active.push_back(true);
    }
    c->lens_K1 = model.get_distortion()[0];
    c->lens_K2 = model.get_distortion()[1];
    c->set_correspondences(point_list, pixel_list, active, true, false, false);
    c->c_err = projection_error(*c, point_list, pixel_list);
    // The stored error stays in image units; only the log scales it, so 0.002 prints as 2.048.
    log_info.begin_message("SLAC") << "Scanless calibration for:  " << d.name << " - error : " << c->c_err * 1024.0
                                   << log_end;
    log_info.begin_message("SLAC") << "Num points : " << point_list.size() << " / " << pixel_list.size() << log_end;

    // The link gets only the id, so the record has to be complete before this call.
    link->update_from_calibration(d.id);
    if (const auto tracking = input_device::get_optitrack_input_device(d.input_device)) {
      std::int32_t power = 0;
      {
        // Held just for the map access, not while the camera's settings are read and written.
        const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
        power = saved_ir_powers_[id];
      }
      // Starts from the camera's current settings so that only the infrared power changes.
      device::optitrack_settings settings = tracking->get_camera_settings();
      settings.ir_power = static_cast<float>(power);
      tracking->set_camera_settings(settings);
    }
  }
}

}  // namespace oxel::calibration
