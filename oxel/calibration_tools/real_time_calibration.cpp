/*
 * Keeps tracked cameras' poses current on two threads. On the timer thread each tick corrects the
 * known cameras while this server is enabled, sends their poses out, then collects incoming
 * packets. On the main thread, update rebuilds the camera entries from the scene through the link
 * and hands it the packets collected since. The two threads meet in cameras_ and received_, which
 * one recursive mutex guards, so public methods may call one another while holding it. A camera is
 * corrected only after prepare has run with a scene link set, and nothing is received before
 * listen.
 */
#include "oxel/calibration_tools/real_time_calibration.h"

#include <algorithm>
#include <utility>

#include "oxel/config_singleton.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_manager.h"
#include "oxel/math/rigid_transform.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::calibration {

namespace {

using matrix4 = math::matrix<4, 4, double>;
using matrix34 = math::matrix<3, 4, double>;

// The global option that refines a tracked camera's pose from its beacons
// before the filters ("Compute optimal Pose").
constexpr int optimal_pose_option = 25;
constexpr int refine_trials = 10;
// Longest gap between accepted corrections before a camera's filters are thrown away and
// restarted.
constexpr std::int64_t filter_restart_ms = 1000;
// Spaces out the refused pose messages as well as the duplicate ones.
constexpr std::int64_t duplicate_report_period_ms = 1000;
constexpr int beacon_history_capacity = 5;

// Applies rotation and translation only, with no division by a fourth coordinate, so the matrix
// must be affine.
math::vector<3, double> apply(const matrix34& m, const math::vector<3, double>& p) {
  return math::vector<3, double>(m(0, 0) * p[0] + m(0, 1) * p[1] + m(0, 2) * p[2] + m(0, 3),
                                 m(1, 0) * p[0] + m(1, 1) * p[1] + m(1, 2) * p[2] + m(1, 3),
                                 m(2, 0) * p[0] + m(2, 1) * p[1] + m(2, 2) * p[2] + m(2, 3));
}

// Only the upper three rows are written: the last row (0, 0, 0, 1) comes from the matrix's
// identity default, and inverse_affine relies on it.
matrix4 completed(const matrix34& m) {
  matrix4 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out(r, c) = m(r, c);
  return out;
}

}  // namespace

// ---- The pose update ----

void real_time_calibration::camera_entry::update_predicted_pose(std::int64_t now_ms) {
  // N: the device frame (negated), T: world points to where the current
  // pose puts them in it.
  matrix34 n = interface.gl_modelview_matrix.get_block3x4(0, 0) * -1.0;
  const matrix34 t = n * interface.pose_transform;

  // The time moves on only with an accepted correction, so this fires when the beacons were out of
  // sight, or every pose was rejected, for over a second. With the last acceptance at 5000, a call
  // at 6000 keeps the filters and one at 6001 clears them. The new filters then start from the
  // current pose instead of extrapolating from old motion.
  if (now_ms - last_update_ms > filter_restart_ms) {
    filters.clear();
    last_update_ms = now_ms;
  }
  for (const slac_reference_object::rigid_point& beacon : beacons) {
    // Ids below 0 are passive points, which cannot be told apart, so they get no filter.
    if (beacon.id < 0) continue;
    const vector3 x = apply(t, beacon.position);
    auto found = filters.find(beacon.id);
    if (found == filters.end()) {
      found = filters.emplace(beacon.id, point_filter{}).first;
      found->second.filter.reset(measurement_noise, process_noise, prediction_time, x);
      found->second.previous_position = x;
    }
    found->second.position = x;
    found->second.time_stamp = now_ms;
  }
  // Every beacon still listed was stamped with now_ms just above, so this removes exactly the
  // filters whose beacon left the reference object.
  std::erase_if(filters, [&](const auto& f) { return f.second.time_stamp != now_ms; });

  for (auto& [id, f] : filters) {
    // The entry's settings are pushed into the filters at each update, so a change made through
    // edit_camera reaches running filters without a reset.
    math::kalman_filter::settings s = f.filter.get_settings();
    s.look_ahead = prediction_time;
    s.measurement_noise = measurement_noise;
    s.process_noise = process_noise;
    s.history_capacity = beacon_history_capacity;
    f.filter.set_parameters(s);
    f.filter.predict(now_ms);
  }

  // p_err is scaled to a 1024-pixel picture: 0.002 becomes 2.048 pixels, refused with a limit of 2
  // and accepted with 3. The comparison is strict and a NaN error fails it. A refused measurement
  // leaves the filters uncorrected, but the fit below still runs, so the pose then follows their
  // prediction and not the refused measurement.
  if (!reject_high_error || interface.p_err * 1024.0 < max_error_px) {
    last_update_ms = now_ms;
    for (auto& [id, f] : filters) {
      f.previous_position = f.position;
      // Once per time stamp: the raw measurement, the history and, when the
      // filter is enabled, the correction.
      f.filter.correct(f.position, now_ms);
    }
  }

  // The predicted positions go back through N before the fit: the pose is
  // the rigid motion of the world points onto them. (N mirrors, so a rigid
  // fit in its frame could not take the pose back out of it.)
  const matrix4 n_inverse = completed(n).inverse_affine();
  // The two lists are paired by index, so a beacon is added to both or to neither.
  std::vector<vector3> local, predicted;
  for (const slac_reference_object::rigid_point& beacon : beacons) {
    const auto found = filters.find(beacon.id);
    if (beacon.id < 0 || found == filters.end()) continue;
    local.push_back(beacon.position);
    predicted.push_back(n_inverse.transform_point(found->second.filter.predict_position(prediction_time)));
  }
  // No filtered beacon: nothing to fit, the pose stays as it is.
  math::matrix<3, 3, double> rotation;
  vector3 translation;
  if (!math::find_rigid_transform(rotation, translation, local, predicted)) return;
  interface.set_pose_transform(matrix4(rotation, translation));
}

// ---- The object ----

real_time_calibration::real_time_calibration() : packet_socket_(0), exchange_timer_(10) {
  // The timer is started last, since its ticks run on another thread and use the socket and the
  // callback set here.
  packet_socket_.set_socket_mode(1);
  exchange_timer_.set_callback([this] { tick(); });
  exchange_timer_.start_timer();
}

// The timer goes first: no tick runs on a half-destroyed object.
real_time_calibration::~real_time_calibration() { exchange_timer_.stop_timer(); }

// The flag is copied and the lock released before the work, and compute and receive take the lock
// themselves. Receiving does not depend on the flag: a server that owns no cameras still takes in
// poses.
void real_time_calibration::tick() {
  bool enabled = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    enabled = compute_locally_;
  }
  if (enabled) compute();
  receive();
}

void real_time_calibration::set_enabled(bool enabled) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  compute_locally_ = enabled;
}

bool real_time_calibration::is_enabled() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return compute_locally_;
}

void real_time_calibration::set_scene_graph(sg::scene_graph* scene) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  scene_ = scene;
}

sg::scene_graph* real_time_calibration::get_scene_graph() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return scene_;
}

void real_time_calibration::set_scene_link(real_time_scene_link* link) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The link is not owned. It must stay alive until it is replaced or set to null here.
  link_ = link;
}

// ---- Compute and send ----

std::vector<vision::light_tracker> real_time_calibration::read_lights(std::int32_t input_device) const {
  if (light_reader_) return light_reader_(input_device);
  std::vector<vision::light_tracker> lights;
  // A missing device gives an empty list, which compute treats as a camera that sees nothing: its
  // pose stays and no packet goes out.
  const std::shared_ptr<input_device::input_device> device = input_device::get_input_device(input_device);
  if (!device) return lights;
  if (input_device::optitrack_input_device* camera = input_device::as_optitrack_input_device(device.get()))
    camera->get_lights(&lights, false);
  else
    lights = device->get_lights();
  return lights;
}

// The caller must pass at least one id, since the text names the first. The count runs over all
// cameras, while the text names only the camera that triggers the message. With two lights dropped
// at each 10 ms tick, the message after a full second of silence says x200.
void real_time_calibration::report_duplicates(const camera_entry& entry, const std::vector<std::int32_t>& ids) {
  duplicates_since_report_ += static_cast<int>(ids.size());
  const std::int64_t now = now_ms();
  // A last report time of 0 means none was made yet, so the first one goes out at once.
  if (last_duplicate_report_ms_ != 0 && now - last_duplicate_report_ms_ < duplicate_report_period_ms) return;
  last_duplicate_report_ms_ = now;
  std::string text = "RT-calib camera \"" + entry.label + "\" - Duplicate Ostrel ID : " + std::to_string(ids.front());
  if (duplicates_since_report_ > 1)
    text += " (multiple message x" + std::to_string(duplicates_since_report_) + ")";
  duplicates_since_report_ = 0;
  singleton<log_manager>::get_instance()->add_message(text, INFO, "SLAC");
}

// A pose that is no rigid motion would turn the camera's view and every
// projector below it into nonsense: it is dropped, and said at most once a
// second however many arrive.
void real_time_calibration::report_refused_pose(const pt_packet& packet) {
  // Changes the counters without locking: the caller holds the mutex.
  ++refusals_since_report_;
  const std::int64_t now = now_ms();
  if (last_refusal_report_ms_ != 0 && now - last_refusal_report_ms_ < duplicate_report_period_ms) return;
  last_refusal_report_ms_ = now;
  std::string text = "RT-calib - pose refused for camera " + std::to_string(packet.sg_id) +
                     ": not a finite rotation and translation";
  if (refusals_since_report_ > 1) text += " (multiple message x" + std::to_string(refusals_since_report_) + ")";
  refusals_since_report_ = 0;
  singleton<log_manager>::get_instance()->add_message(text, WARNING, "SLAC");
}

void real_time_calibration::compute() {
  // Held for the whole step, sending included, so prepare and edit_camera on another thread wait
  // until every camera is done and never see a half-updated entry.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++compute_count_;
  // Without a tracked camera there is nothing to time on this thread.
  if (cameras_.empty()) return;
  const monitoring::profiler_scope section("RT-calib compute - thread");
  const bool refine = config_singleton::get_static_menu_state(optimal_pose_option);
  for (auto& [camera_id, entry] : cameras_) {
    std::vector<vision::light_tracker> lights = read_lights(entry.camera_data_id);
    // A beacon id seen twice says nothing of where that beacon is: every
    // light of that id goes.
    std::vector<std::int32_t> duplicated;
    for (std::size_t i = 0; i < lights.size(); ++i) {
      const std::int32_t id = lights[i].id;
      if (id < 0) continue;
      const auto later = std::remove_if(lights.begin() + static_cast<std::ptrdiff_t>(i) + 1, lights.end(),
                                        [id](const vision::light_tracker& l) { return l.id == id; });
      if (later == lights.end()) continue;
      // Counts the removed lights plus the first one. For ids 7, 3, 7 at i = 0, one light lies
      // past later, so 7 is recorded twice and only 3 remains.
      duplicated.insert(duplicated.end(), static_cast<std::size_t>(lights.end() - later) + 1, id);
      lights.erase(later, lights.end());
      lights.erase(lights.begin() + static_cast<std::ptrdiff_t>(i));
      // The next light has moved into this slot, so the index must stay. At i = 0 the unsigned
      // value wraps around and the loop's increment brings it back to 0.
      --i;
    }
    if (!duplicated.empty()) report_duplicates(entry, duplicated);

    std::vector<vector3> points, pixels;
    for (const vision::light_tracker& light : lights) {
      if (light.id < 0) continue;  // a light without a beacon id
      const auto beacon =
          std::find_if(entry.beacons.begin(), entry.beacons.end(),
                       [&](const slac_reference_object::rigid_point& p) { return p.id == light.id; });
      if (beacon == entry.beacons.end()) continue;
      points.push_back(beacon->position);
      // Turns the vertical coordinate over, as the light's runs the opposite way to the
      // calibration's: 0.25 becomes 0.75.
      pixels.push_back(vector3(light.pos[0], 1.0 - light.pos[1], light.pos[2]));
    }
    // With no known beacon in sight the filters are not touched either, so their restart delay
    // keeps running.
    if (points.empty()) continue;
    if (refine) entry.interface.refine_pose_robust(points, pixels, refine_trials);
    // Must follow the refinement, whose pose is the measurement the filters take in, and precede
    // the packet, which carries the filtered pose.
    entry.update_predicted_pose(now_ms());
    pt_packet packet;
    packet.sg_id = camera_id;
    packet.pak_id = entry.pak_id;
    packet.vc_ref_id = entry.vc_ref_id;
    packet.pt_m = entry.interface.pose_transform;
    packet.pe = entry.interface.p_err;
    packet_socket_.send_string(write_pt_packet(packet), port_, destination_address_);
  }
}

// ---- Receive ----

void real_time_calibration::receive() {
  int port = 0;
  std::string local_address;
  {
    // Port and address are copied so that the socket is read and the text parsed without the lock,
    // leaving the main thread free meanwhile.
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++receive_count_;
    if (!listen_address_) return;
    port = port_;
    local_address = *listen_address_;
  }
  const monitoring::profiler_scope section("RT-calib socket_receive");
  std::map<std::int32_t, pt_packet> packets;
  std::string datagram;
  // Datagrams that fail to parse or are refused count towards the limit too, so a flood of bad
  // ones cannot hold up the tick.
  for (int i = 0; i < datagrams_per_tick; ++i) {
    int received = 0;
    {
      const monitoring::profiler_scope udp("RT-calib socket_receive - udp");
      received = packet_socket_.receive(datagram, port, std::string(), packet_socket_.get_max_msg_size(),
                                        local_address);
    }
    if (received < 1 || datagram.empty()) break;
    const monitoring::profiler_scope parse("RT-calib socket_receive - parse");
    pt_packet packet;
    if (!parse_pt_packet(datagram, packet)) continue;
    if (!is_applicable_pose(packet)) {
      const std::lock_guard<std::recursive_mutex> lock(mutex_);
      report_refused_pose(packet);
      continue;
    }
    // A later datagram for the same camera overwrites the earlier one, so a batch keeps one pose
    // per camera.
    packets[packet.sg_id] = packet;
  }
  // An empty batch leaves received_ alone, so poses the main thread has not fetched yet survive
  // quiet ticks.
  if (packets.empty()) return;
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  received_ = std::move(packets);
}

// ---- The frame ----

void real_time_calibration::update() {
  if (is_enabled()) prepare();
  apply_received_poses();
}

void real_time_calibration::prepare() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (link_ == nullptr) return;
  std::vector<real_time_camera> found;
  // Without a current scene state the entries stay as they are. An empty list with a true result,
  // in contrast, drops them all.
  if (!link_->get_real_time_cameras(found)) return;
  // Timed only when there are tracked cameras to prepare or to let go.
  if (found.empty() && cameras_.empty()) return;
  const monitoring::profiler_scope section("RT-calib prepare");
  std::map<std::int32_t, camera_entry> kept;
  for (real_time_camera& camera : found) {
    if (std::shared_ptr<input_device::optitrack_input_device> tracker =
            input_device::get_optitrack_input_device(camera.input_device)) {
      // The present settings are read first so that only the tracking flag changes. This runs at
      // each prepare, so tracking switched off elsewhere comes back on.
      device::optitrack_settings settings = tracker->get_camera_settings();
      settings.analyze = true;  // "Track Ostrels"
      tracker->set_camera_settings(settings);
    }
    const auto old = cameras_.find(camera.id);
    // Moving the old entry keeps its filters, last update time and noise, prediction and rejection
    // settings. Cameras not found this time are dropped with theirs.
    camera_entry entry = old != cameras_.end() ? std::move(old->second) : camera_entry{};
    if (old != cameras_.end()) {
      // The pose is the entry's own; the rest follows the view.
      camera.calibration.pose_transform = entry.interface.pose_transform;
      camera.calibration.pose_inv = entry.interface.pose_inv;
      camera.calibration.p_err = entry.interface.p_err;
    }
    entry.camera_data_id = camera.input_device;
    entry.label = std::move(camera.label);
    entry.pak_id = camera.key_id;
    entry.vc_ref_id = camera.view_reference;
    entry.beacons = std::move(camera.beacons);
    // Comes after the pose, its inverse and its error were copied out of the old interface, which
    // this overwrites.
    entry.interface = std::move(camera.calibration);
    kept.emplace(camera.id, std::move(entry));
  }
  cameras_ = std::move(kept);
}

int real_time_calibration::apply_received_poses() {
  std::map<std::int32_t, pt_packet> packets;
  real_time_scene_link* link = nullptr;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (link_ == nullptr || received_.empty()) return 0;
    link = link_;
    // Swapping empties received_, so each packet is applied once, and the scene work below runs
    // without the lock and does not stall the timer thread. A packet the link turns down is not
    // kept for another try.
    packets.swap(received_);
  }
  const monitoring::profiler_scope section("RT-calib pose apply");
  int applied = 0;
  for (const auto& [sg_id, packet] : packets)
    if (link->apply_pose(packet)) ++applied;
  return applied;
}

// ---- Settings and seams ----

void real_time_calibration::set_destination_address(const std::string& address) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  destination_address_ = address;
}

std::string real_time_calibration::get_destination_address() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return destination_address_;
}

void real_time_calibration::set_port(int port) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  port_ = port;
}

int real_time_calibration::get_port() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return port_;
}

void real_time_calibration::listen(const std::string& local_address) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Servers sharing a machine share the port.
  packet_socket_.set_socket_shared(true);
  // Having a value is what switches receiving on, so an empty string counts as an address.
  listen_address_ = local_address;
}

void real_time_calibration::set_clock(std::function<std::int64_t()> clock) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  clock_ = std::move(clock);
}

std::int64_t real_time_calibration::now_ms() const {
  // The installed clock is called with the mutex held, so it should return quickly.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return clock_ ? clock_() : timing::get_system_time_ms_64();
}

void real_time_calibration::set_light_reader(light_reader reader) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  light_reader_ = std::move(reader);
}

std::map<std::int32_t, real_time_calibration::camera_entry> real_time_calibration::get_cameras() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Returns a full copy, filters included; changes to it do not reach the running entries, for
  // which edit_camera is meant.
  return cameras_;
}

bool real_time_calibration::edit_camera(std::int32_t camera_id, const std::function<void(camera_entry&)>& edit) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = cameras_.find(camera_id);
  if (found == cameras_.end()) return false;
  // Runs under the lock, so it may call this object's getters, but it must not call prepare: that
  // replaces cameras_ and would leave the entry's reference dangling.
  edit(found->second);
  return true;
}

std::map<std::int32_t, pt_packet> real_time_calibration::get_received() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return received_;
}

int real_time_calibration::get_compute_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return compute_count_;
}

int real_time_calibration::get_receive_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return receive_count_;
}

}  // namespace oxel::calibration
