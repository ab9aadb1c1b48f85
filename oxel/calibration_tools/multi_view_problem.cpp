// The problem of a multi-view job: what the caller brings, the observations
// carried over from the last job, the beacons the cameras see now, the
// ground plane's known points, and each device's priors and role.
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/calibration_tools/slac_scene_link.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_stream.h"
#include "oxel/math/rotation.h"

namespace oxel::calibration {

namespace {

constexpr double pi = 3.14159265358979323846;

// Cameras and projectors are the devices that can be views. Other scene devices get no view
// calibration from view_calibration_of() and no default intrinsic prior.
bool is_view_device(const slac_scene_device& d) {
  return d.type == slac_scene_device::camera_type || d.type == slac_scene_device::projector_type;
}

// What the device reports of the beacons it follows: the light tracker's
// records while it tracks lights, otherwise the device's own answer.
std::vector<vision::light_tracker> tracked_lights_of(input_device::input_device& device) {
  if (device.is_light_tracking()) return device.get_lights();
  return device.get_tracked_objects(false);
}

// The highest point id any device observes. The inner maps are ordered by id, so their last key is
// enough: devices seeing {3, 9} and {12} give 12. Without observations the result is 0. Point
// priors are not looked at, so build_problem() compares them itself.
std::uint64_t largest_point_id(const bundle_adjustment_problem& problem) {
  std::uint64_t largest = 0;
  for (const auto& [device, seen] : problem.observations)
    if (!seen.empty()) largest = std::max(largest, seen.rbegin()->first);
  return largest;
}

}  // namespace

// With a null link the steps that read the scene return early, and a job runs on the base problem
// and the carried observations alone.
void multi_view_runner::set_scene_link(slac_scene_link* link) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  link_ = link;
}

// Replaces the wait for the infrared to go dark in collect_observations(). An empty function
// brings back the ordinary thread sleep.
void multi_view_runner::set_sleep(std::function<void(std::int32_t)> sleep) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  sleep_ = std::move(sleep);
}

// Takes no lock itself: callers hold data_mutex_, also while they use the returned pointer. An id
// above INT32_MAX is refused before the cast, which could otherwise turn it into the id of another
// device.
calibration_3d_interface* multi_view_runner::view_calibration_of(std::uint64_t device) const {
  if (link_ == nullptr || device > static_cast<std::uint64_t>(INT32_MAX)) return nullptr;
  const auto id = static_cast<std::int32_t>(device);
  if (!is_view_device(link_->get_device(id))) return nullptr;
  return link_->get_view_calibration(id);
}

std::int32_t multi_view_runner::get_view_role(std::uint64_t device) const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  const calibration_3d_interface* c = view_calibration_of(device);
  // -1 is no role; it marks an id that has no view calibration.
  return c != nullptr ? c->priors_role : -1;
}

void multi_view_runner::start_calibration(const multi_view_calibration::settings& settings,
                                          const bundle_adjustment_problem& base, std::int32_t scene_state_id) {
  // A job still running reads the problem: it ends first.
  finish_worker();
  // Runs on the calling thread. With a scene link set, the caller is therefore blocked at least
  // for the infrared wait.
  build_problem(base, scene_state_id);
  start_job(settings);
}

// The order matters. Priors and roles are set for the devices found in the observations, so these
// must be complete first. Later steps overwrite earlier ones: defaults, then the view's own
// priors, then the fixed values of a core device. Excluded devices go before the labels are made,
// so they get none. Each step locks on its own, which lets collect_observations() wait without
// holding the mutex.
void multi_view_runner::build_problem(const bundle_adjustment_problem& base, std::int32_t scene_state_id) {
  reset_problem(base);
  collect_observations(scene_state_id);
  collect_point_priors();
  {
    // The carried-over observations join with ids above every point id the
    // problem holds now: the base problem's, the beacons seen now and the
    // ground plane's. A scanless job (no base observations) would otherwise
    // shift them by one only, onto the ids of beacons seen now.
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    // With a largest id of 12, carried point 0 becomes 13 and carried point 5 becomes 18. The
    // shift is the same for all devices, so a carried point seen by two of them is still one
    // shared point.
    std::uint64_t largest = largest_point_id(problem_);
    if (!problem_.point_priors.empty()) largest = std::max(largest, problem_.point_priors.rbegin()->first);
    for (const auto& [device, seen] : carried_observations_)
      for (const auto& [point, o] : seen) problem_.observations[device][point + largest + 1] = o;
    carried_observations_.clear();
  }
  add_default_intrinsic_priors();
  apply_view_priors();
  apply_roles();
  remove_excluded_devices();
  update_device_labels();
}

// Sets the base problem and puts the last job's observations aside. They can't be merged yet,
// because their new ids depend on the points that the following steps collect.
void multi_view_runner::reset_problem(const bundle_adjustment_problem& base) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  problem_ = base;
  carried_observations_.clear();
  // Devices solved from scratch start without what the last job saw of them.
  for (const auto& [device, seen] : second_problem_.observations) {
    const calibration_3d_interface* c = view_calibration_of(device);
    // Role 0 is the one solved from scratch. A device without a view calibration keeps its old
    // observations.
    if (c != nullptr && c->priors_role == 0) continue;
    carried_observations_[device] = seen;
  }
}

// Reads the beacons in two phases: it first turns off the infrared of the tracking cameras and
// waits, then takes the lock again and reads the lights. The powers are still zero on return;
// saved_ir_powers_ holds the earlier values.
void multi_view_runner::collect_observations(std::int32_t scene_state_id) {
  std::vector<slac_scene_device> primitives;
  std::function<void(std::int32_t)> sleep;
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    saved_ir_powers_.clear();
    if (link_ == nullptr) return;
    // -1 selects the current preset; other values name a preset by its scene state id.
    primitives = scene_state_id == -1 ? link_->get_current_preset_primitives()
                                      : link_->get_preset_primitives(scene_state_id);
    sleep = sleep_;
  }
  // The tracking cameras' own infrared would show as lights: off while the beacons are read.
  std::vector<slac_scene_device> cameras;
  for (const slac_scene_device& primitive : primitives) {
    if (primitive.type != slac_scene_device::camera_type) continue;
    if (!input_device::get_input_device(primitive.input_device)) continue;
    cameras.push_back(primitive);
    if (auto tracking = input_device::get_optitrack_input_device(primitive.input_device)) {
      device::optitrack_settings settings = tracking->get_camera_settings();
      {
        // Locked just for the map entry, not during the calls to the device. The power must be
        // saved before the next lines set it to zero, or the old value would be lost.
        const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
        saved_ir_powers_[static_cast<std::uint64_t>(primitive.id)] = static_cast<std::int32_t>(settings.ir_power);
      }
      settings.ir_power = 0.0f;
      tracking->set_camera_settings(settings);
    }
  }
  // data_mutex_ is not held here, so status and problem getters on other threads don't stall
  // during the wait.
  if (sleep) {
    sleep(infrared_settle_ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(infrared_settle_ms));
  }

  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  std::set<std::uint64_t> duplicates;
  for (const slac_scene_device& camera : cameras) {
    if (link_->get_view_calibration(camera.id) == nullptr) continue;
    // Looked up again after the wait, since the device may have gone in the meantime.
    const std::shared_ptr<input_device::input_device> device = input_device::get_input_device(camera.input_device);
    if (!device) continue;
    const std::vector<vision::light_tracker> lights = tracked_lights_of(*device);
    // This creates the camera's entry even if it sees no beacon, so the later steps still give it
    // priors and a label. If the base problem already has observations of this camera, the beacons
    // are added to them.
    auto& seen = problem_.observations[static_cast<std::uint64_t>(camera.id)];
    const double size = static_cast<double>(device->get_width() + device->get_height());
    // The standard deviation is 5 divided by width plus height. For 1920 x 1080 that is 5 / 3000,
    // about 0.0017, and the variance is about 0.0000028.
    const double variance = (5.0 / size) * (5.0 / size);
    std::map<std::int32_t, int> counts;
    // Counted in a pass of its own, so that the first light of a repeated id is rejected too and
    // not just the later ones.
    for (const vision::light_tracker& light : lights) ++counts[light.id];
    for (const vision::light_tracker& light : lights) {
      // A light the tracker could not identify is no beacon (and -1 would
      // land on the id reserved for a cloud's centroid).
      if (light.id < 0) continue;
      const auto id = static_cast<std::uint64_t>(light.id);
      if (counts[light.id] > 1) {
        duplicates.insert(id);
        continue;
      }
      // The vertical axis is flipped: a light at 0.25 is stored as 0.75. An observation already
      // stored under this id is replaced.
      seen[id] = observation{light.pos[0], 1.0 - light.pos[1], variance};
    }
  }
  if (duplicates.empty()) return;
  std::ostringstream text;
  text << "Scanless - removed duplicate IDs : ";
  for (const std::uint64_t id : duplicates) {
    text << id << ", ";
    // An id that is ambiguous in one camera is dropped for every device: if one camera sees beacon
    // 4 twice and another sees it once, both lose it. The carried observations still have their
    // old ids here, as build_problem() shifts them later.
    for (auto& [device, seen] : problem_.observations) seen.erase(id);
    for (auto& [device, seen] : carried_observations_) seen.erase(id);
  }
  log_warning.begin_message("SLAC") << text.str() << log_end;
}

// Gives the solver known positions for points of the ground plane and the devices below it. Priors
// are stored under the same beacon ids as the lights in collect_observations(), and that shared id
// is what ties an observed light to its known position.
void multi_view_runner::collect_point_priors() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  if (link_ == nullptr) return;
  const slac_scene_device ground = link_->get_device(ground_plane_id_);
  // A negative type means the scene has no such device, so there is no ground plane to take points
  // from.
  if (ground.type < 0) return;
  std::vector<slac_scene_device> walk = link_->get_descendants(ground_plane_id_);
  walk.push_back(ground);
  const math::vector<3, double> unit_variance{1.0, 1.0, 1.0};
  for (const slac_scene_device& p : walk) {
    if (p.type == 7) {
      std::int32_t beacon = -1;
      math::vector<3, double> position;
      // Negative ids are refused because the cast to an unsigned key would turn them into huge
      // ids, and build_problem() would then number the carried points from there.
      if (link_->get_beacon(p.id, beacon, position) && beacon >= 0)
        problem_.point_priors[static_cast<std::uint64_t>(beacon)] = point_prior{position, unit_variance};
      continue;
    }
    for (const slac_reference_object::rigid_point& point : link_->get_rigid_points(ground_plane_id_, true, false))
      if (point.id >= 0)
        problem_.point_priors[static_cast<std::uint64_t>(point.id)] = point_prior{point.position, unit_variance};
  }
}

// Fills in intrinsic priors for views that have none; those brought by the base problem stay
// untouched. A variance of 0 holds a value fixed, so skew and distortion are not solved for unless
// a later step loosens them.
void multi_view_runner::add_default_intrinsic_priors() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  if (link_ == nullptr) return;
  for (const auto& [id, seen] : problem_.observations) {
    if (id > static_cast<std::uint64_t>(INT32_MAX) || problem_.intrinsic_priors.count(id) != 0) continue;
    const slac_scene_device d = link_->get_device(static_cast<std::int32_t>(id));
    if (!is_view_device(d)) continue;
    intrinsic_prior& prior = problem_.intrinsic_priors[id];
    if (const auto device = input_device::get_input_device(d.input_device)) {
      const int width = device->get_width();
      const int height = device->get_height();
      // Guards the division for a device that reports no height. For 1920 x 1080 the ratio is
      // about 1.78 and is held fixed. A view without an input device keeps the prior's initial
      // aspect ratio.
      if (height != 0) {
        prior.aspect_ratio = static_cast<double>(width) / static_cast<double>(height);
        prior.aspect_ratio_variance = 0.0;
      }
    }
    // The principal point may move with a standard deviation of 0.1, in units where 0.5 is the
    // centre of the image.
    prior.principal_point_variance = {0.1 * 0.1, 0.1 * 0.1};
    prior.skew_variance = 0.0;
    prior.k1_variance = 0.0;
    prior.k2_variance = 0.0;
  }
}

// Lays the settings of each view over the defaults. A setting that is switched off leaves the
// existing prior as it is.
void multi_view_runner::apply_view_priors() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  for (const auto& [id, seen] : problem_.observations) {
    const calibration_3d_interface* c = view_calibration_of(id);
    if (c == nullptr) continue;
    intrinsic_prior& prior = problem_.intrinsic_priors[id];
    if (c->priors_focal_mode != 0) {
      prior.focal = c->priors_focal_length;
      // The focal deviation is a fraction of the focal length, not an absolute value: a length of
      // 1.5 with 0.1 gives 0.15, and so a variance of 0.0225.
      const double deviation = c->priors_focal_length * c->priors_focal_length_deviation;
      prior.focal_variance = deviation * deviation;
    }
    if (c->priors_use_lens_shift) {
      // Lens shift is measured from the image centre, the principal point from the edge: a shift
      // of 0.1 becomes 0.6.
      prior.principal_point = {0.5 + c->priors_lens_shift[0], 0.5 + c->priors_lens_shift[1]};
      prior.principal_point_variance = {c->priors_lens_shift_deviation[0] * c->priors_lens_shift_deviation[0],
                                        c->priors_lens_shift_deviation[1] * c->priors_lens_shift_deviation[1]};
    }
    if (c->lens_distortion) {
      prior.k1 = c->priors_lens_distortion[0];
      prior.k2 = c->priors_lens_distortion[1];
      prior.k1_variance = c->priors_lens_distortion_deviation[0];
      prior.k2_variance = c->priors_lens_distortion_deviation[1];
    }
    // Without a position reference the view gets no pose prior. This skips the rest of the loop
    // body, so settings that don't depend on the reference belong above it.
    if (c->priors_position_reference_id == -1) continue;
    pose_prior& pose = problem_.pose_priors[id];
    // The selection is a set of bits: 1 for the position, 2 for the orientation, 3 for both. A
    // part that is not selected keeps the prior's existing values.
    if ((c->priors_transformation_selection & 1) != 0) {
      pose.position = c->priors_position;
      pose.position_variance = c->priors_position_deviation * c->priors_position_deviation;
    }
    if ((c->priors_transformation_selection & 2) != 0) {
      // The view looks down its -z; the device model down its +z.
      pose.rotation = math::rotation_x(pi) * c->priors_orientation.transpose();
      pose.rotation_variance = c->priors_orientation_deviation * c->priors_orientation_deviation;
    }
  }
}

// Roles 1 and 2 hand the view's present calibration to the job as a given device. Role 1 leaves
// the priors alone, while role 2 also pins them to that calibration with zero variances.
void multi_view_runner::apply_roles() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  given_devices_.clear();
  for (const auto& [id, seen] : problem_.observations) {
    const calibration_3d_interface* c = view_calibration_of(id);
    // A missing view calibration counts as role 3, so the check below also guarantees that c is
    // not null in the rest of the loop.
    const std::int32_t role = c != nullptr ? c->priors_role : 3;
    if (role != 1 && role != 2) continue;
    projection_model model;
    // Negating a projection matrix doesn't change where points land in the image, since the common
    // factor cancels in the division.
    model.from_projection_matrix(-c->affine_matrix.get_block3x4(0, 0));
    model.set_distortion({c->lens_K1, c->lens_K2});
    given_devices_[id] = model;
    if (role != 2) continue;
    // A core device is held exactly where it is.
    intrinsic_prior& prior = problem_.intrinsic_priors[id];
    prior.aspect_ratio = model.get_aspect_ratio();
    prior.focal = model.get_focal();
    prior.skew = model.get_skew();
    // The model gives the offset from the centre, the prior counts from the edge: 0.02 becomes
    // 0.52.
    prior.principal_point = {model.get_principal_offset()[0] + 0.5, model.get_principal_offset()[1] + 0.5};
    prior.k1 = model.get_distortion()[0];
    prior.k2 = model.get_distortion()[1];
    prior.aspect_ratio_variance = prior.focal_variance = prior.skew_variance = 0.0;
    prior.principal_point_variance = {0.0, 0.0};
    prior.k1_variance = prior.k2_variance = 0.0;
    pose_prior& pose = problem_.pose_priors[id];
    pose.rotation = model.get_rotation();
    pose.rotation_variance = 0.0;
    pose.translation = model.get_translation();
    pose.translation_variance = 0.0;
  }
}

// Takes views with role 3 out of the job. The ids are gathered first because erasing from the map
// inside the loop over it would invalidate the iterator. given_devices_ needs no cleaning, as
// apply_roles() doesn't add this role.
void multi_view_runner::remove_excluded_devices() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  std::vector<std::uint64_t> unused;
  for (const auto& [id, seen] : problem_.observations) {
    const calibration_3d_interface* c = view_calibration_of(id);
    if (c != nullptr && c->priors_role == 3) unused.push_back(id);
  }
  for (const std::uint64_t id : unused) {
    problem_.observations.erase(id);
    problem_.intrinsic_priors.erase(id);
    problem_.pose_priors.erase(id);
  }
}

// Copies the names out of the scene, so get_device_labels() can answer without the link. Ids too
// large for a scene device, or unknown to the scene, get no label.
void multi_view_runner::update_device_labels() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  device_labels_.clear();
  if (link_ == nullptr) return;
  for (const auto& [id, seen] : problem_.observations) {
    if (id > static_cast<std::uint64_t>(INT32_MAX)) continue;
    const slac_scene_device d = link_->get_device(static_cast<std::int32_t>(id));
    if (d.type >= 0) device_labels_[id] = d.name;
  }
}

// Returns a copy made under the lock, so the caller can read it while another thread changes the
// problem.
bundle_adjustment_problem multi_view_runner::get_problem() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return problem_;
}

// The observations set here are the ones that reset_problem() carries into the next job.
void multi_view_runner::set_second_problem(const bundle_adjustment_problem& problem) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  second_problem_ = problem;
}

multi_view_calibration::device_map multi_view_runner::get_given_devices() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return given_devices_;
}

std::map<std::uint64_t, std::string> multi_view_runner::get_device_labels() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return device_labels_;
}

// Keyed by the camera's scene id. It has entries just for the tracking cameras whose infrared the
// last collect_observations() turned off.
std::map<std::uint64_t, std::int32_t> multi_view_runner::get_saved_ir_powers() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return saved_ir_powers_;
}

}  // namespace oxel::calibration
