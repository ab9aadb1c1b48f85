// The camera solves from tracked beacons: each camera's current view is
// solved from the beacons its capture device reports, matched by id to the
// rigid points of the view's reference object; in "Ostrels + Retro-NIR" the
// retro-reflectors its LED ring lights refine it.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/best_subset_calibration.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

using vector3 = calibration_3d_interface::vector3;
using rigid_point = slac_reference_object::rigid_point;

// The first two values are compared with a state's apply_calib_mode and the third with its
// input_calib_mode, so the three numbers do not form one scale.
constexpr std::int32_t compute_calibration_mode = 1;
constexpr std::int32_t compute_pose_mode = 2;
constexpr std::int32_t retro_nir_mode = 3;
constexpr int discard_parent_points_option = 27;
// Solves give their error in normalised units, while max_error and the reported error are this
// many times larger. A solve error of 0.002 is reported as 2.048, and a max_error of 2 is handed
// to the solver as about 0.00195.
constexpr double error_scale = 1024.0;
// Two projections closer than this (normalised) cannot be told apart.
constexpr double separation = 0.02;
constexpr float ring_ir_power = 15.0f;
constexpr std::int32_t settle_ms = 800;
constexpr std::int32_t ring_settle_ms = 200;

// What the device tracks now: a tracking camera's beacon list (or its
// markers), another device's light tracker's lights while it tracks them,
// else its detected blobs.
std::vector<vision::light_tracker> tracked_lights(input_device::input_device& device) {
  std::vector<vision::light_tracker> lights;
  if (input_device::optitrack_input_device* tracker = input_device::as_optitrack_input_device(&device))
    tracker->get_lights(&lights, true);
  else
    device.get_blobs(lights, true);
  return lights;
}

// The third component is left out, so a projected point can be compared with a marker, whose third
// component is simply set to 0.
double flat_distance(const vector3& a, const vector3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The three lists run in parallel: entry i of each describes the same point. count is the number
// of active entries, which can be smaller than the list length, because the reflector pass also
// lists the points it could not match.
struct correspondences {
  std::vector<vector3> points;
  std::vector<vector3> pixels;
  std::vector<bool> active;
  int count = 0;
};

// The solve of a copy of the view's calibration from the lists; its error
// in normalised units.
double solve_copy(calibration_3d_interface& copy, const correspondences& c, std::int32_t apply_mode, bool world,
                  double max_error, bool refine) {
  // Only mode 1 loads the lists into the copy itself. Any other value goes to the search below,
  // whose last argument tells it whether the mode is the pose one. The caller decides from the
  // returned error whether the copy is kept.
  if (apply_mode == compute_calibration_mode) {
    copy.set_correspondences(c.points, c.pixels, c.active, world, true, false);
    if (refine) {
      // More than 10 active points leave room to drop two and still solve: with 12 points the
      // subsets hold 10. With 10 or fewer the copy is solved once more, and only in point mode.
      if (c.count > 10)
        refine_calibration_by_subsets(copy, c.count - 2, 100);
      else if (copy.is_point_mode())
        copy.compute_calibration();
    }
    return copy.compute_error();
  }
  return find_best_calibration(copy, c.points, c.pixels, c.active, 100, max_error / error_scale, 0.2,
                               apply_mode == compute_pose_mode);
}

}  // namespace

// Works in two passes: settings go to every selected camera first, then one shared wait, then the
// solves, so the wait is paid once and not per camera. The lock is held throughout, the wait
// included, and must be recursive because calibrate_camera takes it again.
void structured_light_auto_calibration::calibrate_cameras(const std::vector<std::int32_t>& camera_ids) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The request is recorded before the checks, so it is kept even when the method returns without
  // solving anything.
  camera_requests_.push_back(camera_ids);
  const slac_preset* state = current_state();
  if (scene_link_ == nullptr || state == nullptr) return;
  const std::int32_t scene_preset = scene_link_->get_current_scene_preset_id();
  if (scene_preset < 0) return;
  const std::int32_t mode = state->input_calib_mode;

  std::vector<slac_scene_device> cameras;
  for (const slac_scene_entry& entry : scene_link_->get_scene_preset_entries(scene_preset)) {
    // An empty id list selects every camera of the scene state.
    if (!camera_ids.empty() && std::find(camera_ids.begin(), camera_ids.end(), entry.device.id) == camera_ids.end())
      continue;
    if (entry.device.type != slac_scene_device::camera_type) continue;
    cameras.push_back(entry.device);
    apply_view_settings_to_device(1, entry.record, entry.device.input_device);
    if (entry.record != nullptr && entry.record->auto_calibrate_input) {
      if (const auto tracker = input_device::get_optitrack_input_device(entry.device.input_device)) {
        // The settings are read, changed in one field and written back, so the camera's other
        // settings keep their values.
        device::optitrack_settings settings = tracker->get_camera_settings();
        settings.analyze = true;
        tracker->set_camera_settings(settings);
      }
    }
  }
  // The devices take their new settings before they are read.
  sleep_ms(settle_ms);

  for (const slac_scene_device& camera : cameras) {
    // calibrate_camera leaves this untouched when it returns before a solve, so a reported error
    // of -1 can mean that no solve was reached.
    double error = -1.0;
    const bool ok = calibrate_camera(camera.id, mode, error);
    std::ostringstream message;
    message << "Camera \"" << camera.name << "\" ";
    if (error >= 0.0 && ok) {
      message << " successfully auto-calibrated. Projection Error : " << error;
      singleton<log_manager>::get_instance()->add_message(message.str(), INFO, "SLAC");
    } else {
      message << " was unable to auto-calibrate. Projection Error : " << error;
      log_warning.begin_message("SLAC") << message.str() << log_end;
    }
  }
}

// Solves the camera's current view on a copy and writes it back only when it passes the limits.
// error is set from the last solve that ran, accepted or not. In the retro mode the reflector pass
// has the last word on both error and the return value, while an accepted beacon solve stays in
// the view.
bool structured_light_auto_calibration::calibrate_camera(std::int32_t camera_id, std::int32_t mode, double& error) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_link_ == nullptr) return false;
  slac_scene_link& scene = *scene_link_;
  const slac_preset* state = current_state();
  // Without a state the limit is 0, which the acceptance tests below read as no upper limit, and
  // the apply mode is the one a default slac_preset holds.
  const double max_error = state != nullptr ? state->max_error : 0.0;
  const std::int32_t apply_mode = state != nullptr ? state->apply_calib_mode : slac_preset().apply_calib_mode;

  std::int32_t key_id = -1;
  int view_index = -1;
  if (!scene.get_current_key_view(camera_id, key_id, view_index)) return false;
  const slac_scene_device camera = scene.get_device(camera_id);
  const std::shared_ptr<input_device::input_device> device = input_device::get_input_device(camera.input_device);
  const std::shared_ptr<input_device::optitrack_input_device> tracker =
      input_device::get_optitrack_input_device(camera.input_device);

  std::vector<slac_scene_link::key_view> views;
  if (!scene.get_key_views(camera_id, key_id, false, views) || view_index < 0 ||
      static_cast<std::size_t>(view_index) >= views.size())
    return false;
  // Looks the view up again at each call instead of keeping a pointer from an earlier list, so
  // reads and writes go to the calibration the scene gives at that moment. It yields null when the
  // view can no longer be found.
  const auto view = [&]() -> calibration_3d_interface* {
    std::vector<slac_scene_link::key_view> now;
    if (!scene.get_key_views(camera_id, key_id, false, now) || static_cast<std::size_t>(view_index) >= now.size())
      return nullptr;
    return now[static_cast<std::size_t>(view_index)].calibration;
  };
  const std::int32_t reference = views[static_cast<std::size_t>(view_index)].reference_id;
  const slac_reference_object* object = scene.get_reference_object(reference, false);
  if (view() == nullptr || object == nullptr) return false;
  // Without a device the list is empty, so the beacon solve cannot reach the number of points it
  // needs to be accepted.
  const std::vector<vision::light_tracker> lights =
      device ? tracked_lights(*device) : std::vector<vision::light_tracker>{};

  // Beacons: the tracked ids matched to the object's rigid points.
  bool result = false;
  const std::vector<rigid_point> rigid = scene.get_rigid_points(
      reference, apply_mode == compute_pose_mode, config_singleton::get_static_menu_state(discard_parent_points_option));
  std::vector<vision::light_tracker> kept;
  // Keeps the lights whose id occurs once and drops every light of a repeated id. With ids 7, 3, 7
  // the first 7 finds a later copy and is reported, 3 is kept, and the last 7 is skipped as
  // already handled.
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const std::int32_t id = lights[i].id;
    bool seen_before = false;
    for (std::size_t j = 0; j < i && !seen_before; ++j) seen_before = lights[j].id == id;
    if (seen_before) continue;
    int copies = 0;
    for (std::size_t j = i + 1; j < lights.size(); ++j) copies += lights[j].id == id ? 1 : 0;
    if (copies == 0) {
      kept.push_back(lights[i]);
      continue;
    }
    // Neither light of a shared id can be trusted.
    if (!duplicate_counter_) duplicate_counter_ = std::make_unique<timing::rate_counter>("", 1.0, false);
    // copies counts only the later lights, so one is added for the light at hand: two lights with
    // the same id add 2.
    duplicate_counter_->add(copies + 1);
    const std::int32_t now = now_ms();
    // At most one message a second is written. The time is a member, so the limit is shared by all
    // ids and cameras, while the counter goes on counting between messages. The flag lets the
    // first message through whatever the stored time is.
    if (!duplicate_reported_ || now - last_duplicate_report_ms_ >= 1000) {
      duplicate_reported_ = true;
      last_duplicate_report_ms_ = now;
      std::ostringstream text;
      text << "RT-calib camera \"" << camera.name << "\" - Duplicate Ostrel ID : " << id;
      const int rate = static_cast<int>(duplicate_counter_->get_rate());
      if (rate > 1) text << " (multiple message x" << rate << ")";
      singleton<log_manager>::get_instance()->add_message(text.str(), INFO, "SLAC");
    }
  }
  correspondences beacons;
  for (const vision::light_tracker& light : kept) {
    // A light whose id belongs to no rigid point is left out, since there is no position to pair
    // it with.
    const auto match = std::find_if(rigid.begin(), rigid.end(), [&](const rigid_point& p) { return p.id == light.id; });
    if (match == rigid.end()) continue;
    beacons.points.push_back(match->position);
    // The device's vertical axis is turned over for the solver: a height of 0.25 becomes 0.75. The
    // markers of the reflector pass are turned the same way, and both must stay in step.
    beacons.pixels.push_back(vector3{light.pos[0], 1.0 - light.pos[1], light.pos[2]});
    beacons.active.push_back(true);
    ++beacons.count;
    std::cout << "id = " << light.id << std::endl;
  }
  {
    // The solve runs on a copy, so a rejected result leaves the view as it was.
    calibration_3d_interface copy = *view();
    const double e = solve_copy(copy, beacons, apply_mode, false, max_error, false);
    error = e * error_scale;
    // At least four beacons are needed, and a negative error counts as failure. With max_error 2,
    // a solve error of 0.0015 gives 1.536 and is accepted, while 0.002 gives 2.048 and is not. A
    // max_error of 0 or less removes the upper limit.
    if (beacons.count > 3 && error >= 0.0 && (max_error <= 0.0 || error < max_error)) {
      *view() = copy;
      scene.refresh_view(camera_id, key_id, view_index);
      result = true;
    }
  }

  // Retro-reflectors: the object's passive points found among the markers
  // the device sees while its ring is lit.
  if (mode == retro_nir_mode && tracker) {
    // The settings are saved whole and put back as soon as the markers are read, so the raised
    // ring power lasts only for this reading.
    const device::optitrack_settings saved = tracker->get_camera_settings();
    device::optitrack_settings lit = saved;
    lit.ir_power = ring_ir_power;
    tracker->set_camera_settings(lit);
    // The markers are read only after this wait, so that the new ring power has time to show in
    // what the camera reports.
    sleep_ms(ring_settle_ms);
    std::vector<vector3> markers;
    for (const auto& m : tracker->get_marker_positions()) markers.push_back(vector3{m[0], 1.0 - m[1], 0.0});
    tracker->set_camera_settings(saved);

    // This is the view after the beacon pass, so when the beacons were accepted, the reflectors
    // are projected with the calibration they have just given.
    const calibration_3d_interface& current = *view();
    const std::vector<rigid_point> own = object->get_world_rigid_points();
    std::vector<vector3> seen;
    for (const rigid_point& p : own) seen.push_back(current.project_point(p.position, false, false));
    correspondences passive;
    // Every point of the object gets an entry, matched or not. It starts as an inactive one with a
    // placeholder in the image centre, and is switched on at the end of the loop body if exactly
    // one marker can be assigned to it.
    for (std::size_t i = 0; i < own.size(); ++i) {
      passive.points.push_back(own[i].position);
      passive.pixels.push_back(vector3{0.5, 0.5, 0.0});
      passive.active.push_back(false);
      const vector3& p = seen[i];
      // Points with an id of 1 or more are not taken as reflectors. The range test is written as a
      // negated whole so that a projection holding NaN is skipped too, as every comparison with
      // NaN is false.
      if (own[i].id >= 1 || !(p[0] >= 0.0 && p[0] < 1.0 && p[1] >= 0.0 && p[1] < 1.0 && p[2] <= 0.0)) continue;
      bool isolated = true;
      // The point is compared with all of the object's points, those with beacon ids included. Two
      // projections at the same height and at x 0.500 and 0.515 are 0.015 apart, so neither is
      // used.
      for (std::size_t j = 0; j < own.size() && isolated; ++j)
        isolated = j == i || flat_distance(seen[j], p) >= separation;
      const vector3* candidate = nullptr;
      bool twice = false;
      // The first marker near the projection becomes the candidate, and later markers are measured
      // against that candidate, not against the projection. For a projection at x 0.40 and markers
      // at 0.41 and 0.42 on the same height, the second lies 0.01 from the candidate, so the point
      // is given up as ambiguous.
      for (const vector3& m : markers) {
        if (candidate == nullptr) {
          if (flat_distance(m, p) < separation) candidate = &m;
        } else if (flat_distance(m, *candidate) < separation) {
          twice = true;
          break;
        }
      }
      if (!isolated || candidate == nullptr || twice) continue;
      passive.active.back() = true;
      passive.pixels.back() = *candidate;
      ++passive.count;
    }
    // Refinement starts from the current calibration and again works on a copy, so the beacons'
    // solve survives a rejection here.
    calibration_3d_interface copy = current;
    const double e = solve_copy(copy, passive, apply_mode, true, max_error, true);
    error = e * error_scale;
    // Too few reflectors or a failed solve never replace the beacons' solve.
    result = passive.count > 3 && error >= 0.0 && (max_error <= 0.0 || error < max_error);
    if (result) {
      *view() = copy;
      scene.refresh_view(camera_id, key_id, view_index);
    }
  }
  return result;
}

}  // namespace oxel::calibration
