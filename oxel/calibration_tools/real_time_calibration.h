#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/pt_packet.h"
#include "oxel/calibration_tools/real_time_scene_link.h"
#include "oxel/calibration_tools/slac_reference_object.h"
#include "oxel/math/kalman_filter.h"
#include "oxel/math/vector.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/threading/timer.h"
#include "oxel/vision/light_tracker.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::calibration {

// Keeps the poses of tracked cameras up to date from the beacons they see.
// The server that owns the cameras (enabled) corrects, every 10 ms tick,
// each tracked camera's pose from its beacons through one Kalman filter per
// beacon and sends it as a <pt_packet> datagram; every listening server
// takes in these packets on each tick, and the main thread's update applies
// them to the scene. The socket is non-blocking and listens only once
// `listen` gave it an address; nothing is sent while the destination is
// empty.
class real_time_calibration {
 public:
  static constexpr int default_port = 25254;
  // The most datagrams one tick reads; the rest wait for the next tick.
  static constexpr int datagrams_per_tick = 100;

  using vector3 = math::vector<3, double>;

  // One beacon's filter: the latest measured position, the measurement kept
  // at its creation and at each accepted correction, and when its beacon was
  // last seen.
  struct point_filter {
    math::kalman_filter filter;
    vector3 position;           // measured
    vector3 previous_position;  // accepted
    std::int64_t time_stamp = 0;  // last seen, ms
  };

  // One tracked camera: its view's calibration, the beacons of the view's
  // reference object and the filters of the pose update.
  struct camera_entry {
    std::int32_t camera_data_id = -1;
    std::string label;
    std::int32_t pak_id = -1;
    std::int32_t vc_ref_id = -1;
    std::vector<slac_reference_object::rigid_point> beacons;
    calibration_3d_interface interface;
    double measurement_noise = 0.0;
    double process_noise = 0.0001;
    double prediction_time = 0.0;  // seconds
    bool reject_high_error = false;
    double max_error_px = 0.0;  // of a 1024-pixel picture
    std::map<std::int32_t, point_filter> filters;
    std::int64_t last_update_ms = 0;

    // Replaces the interface's pose by the one that carries the beacons
    // onto their filtered positions, predicted `prediction_time` ahead.
    // Without a filtered beacon the pose stays.
    void update_predicted_pose(std::int64_t now_ms);
  };

  real_time_calibration();
  ~real_time_calibration();
  real_time_calibration(const real_time_calibration&) = delete;
  real_time_calibration& operator=(const real_time_calibration&) = delete;

  // This server owns the cameras: it prepares them, computes and sends.
  void set_enabled(bool enabled);
  bool is_enabled() const;
  void set_scene_graph(sg::scene_graph* scene);
  sg::scene_graph* get_scene_graph() const;
  // The scene installs its side with itself, null when it goes.
  void set_scene_link(real_time_scene_link* link);

  // ---- The tick (timer thread) ----
  // One correction step: each camera seeing its beacons gets its pose
  // updated and sent (counted).
  void compute();
  // Takes in the waiting datagrams; the newest packet per camera replaces
  // what was pending (counted; nothing while not listening).
  void receive();
  int get_compute_count() const;
  int get_receive_count() const;

  // ---- The frame (main thread) ----
  // While enabled `prepare`, then the received poses go to the scene.
  void update();
  // The real-time cameras of the current scene state become the entries
  // (new ones take their view's calibration; the others keep their pose and
  // filters); a tracking camera gets its beacon tracking switched on.
  void prepare();
  // Takes the received packets and applies each through the scene link;
  // the number applied.
  int apply_received_poses();

  // ---- Network ----
  // Where the packets go (a dotted address or a host name; empty: nowhere)
  // and the port they go to and are received on.
  void set_destination_address(const std::string& address);
  std::string get_destination_address() const;
  void set_port(int port);
  int get_port() const;
  // Receives from now on at that local address ("": every interface).
  void listen(const std::string& local_address);
  socket::SOCKET_UDP_V3& get_socket() { return packet_socket_; }
  // The 10 ms exchange timer (tests stop it to run the tick by hand).
  timer& get_exchange_timer() { return exchange_timer_; }

  // ---- Seams ----
  // The millisecond clock; an empty function restores the system's.
  void set_clock(std::function<std::int64_t()> clock);
  std::int64_t now_ms() const;
  // The lights a capture device tracks; an empty function restores the
  // input devices' own.
  using light_reader = std::function<std::vector<vision::light_tracker>(std::int32_t input_device)>;
  void set_light_reader(light_reader reader);

  // ---- State ----
  std::map<std::int32_t, camera_entry> get_cameras() const;
  // Changes one entry in place (false without that camera).
  bool edit_camera(std::int32_t camera_id, const std::function<void(camera_entry&)>& edit);
  std::map<std::int32_t, pt_packet> get_received() const;

 private:
  void tick();
  std::vector<vision::light_tracker> read_lights(std::int32_t input_device) const;
  void report_duplicates(const camera_entry& entry, const std::vector<std::int32_t>& ids);
  void report_refused_pose(const pt_packet& packet);

  mutable std::recursive_mutex mutex_;
  bool compute_locally_ = false;
  sg::scene_graph* scene_ = nullptr;
  real_time_scene_link* link_ = nullptr;
  std::map<std::int32_t, camera_entry> cameras_;
  std::map<std::int32_t, pt_packet> received_;
  int compute_count_ = 0;
  int receive_count_ = 0;
  std::function<std::int64_t()> clock_;
  light_reader light_reader_;
  std::int64_t last_duplicate_report_ms_ = 0;
  int duplicates_since_report_ = 0;
  std::int64_t last_refusal_report_ms_ = 0;
  int refusals_since_report_ = 0;
  std::string destination_address_;
  int port_ = default_port;
  std::optional<std::string> listen_address_;
  socket::SOCKET_UDP_V3 packet_socket_;
  // Last: it stops first, so no tick runs on a half-destroyed object.
  timer exchange_timer_;
};

}  // namespace oxel::calibration
