#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "oxel/sg/automation_axis.h"
#include "oxel/socket/socket_udp.h"

namespace oxel::sg {

// The process-wide counter from which automation records take their ids;
// saved with the scene.
std::uint32_t& next_ad_id();

// One stage-automation axis record of a primitive.
struct automation_data {
  automation_data();  // takes the next ad_id
  std::int32_t id = -1;  // the bound axis, -1 none
  std::int32_t axis = 0;
  double src_v1 = 0.0, src_v2 = 1.0, axis_v1 = 0.0, axis_v2 = 1.0;
  bool active = true;
  std::int32_t ad_id = 0;
  bool clamp_enable = false;
  bool curve_interpolation_enable = false;
};

// The record's target value for the source value v: clamped into the
// source range when asked, mapped linearly (beyond the target range when
// not clamped); equal source ends give axis_v1.
double map_automation_value(const automation_data& record, double v);

// The stage-automation receiver: its settings, saved as the <automation>
// block of the scene. It opens no socket yet (mode 15).
class automation {
 public:
  automation() = default;
  automation(const automation&) = delete;
  automation& operator=(const automation&) = delete;

  std::string get_object_name() const { return "Automation"; }
  std::string get_multicast_address() const;
  std::int32_t get_extrapolation() const;
  double get_latency() const;
  bool is_active() const;
  std::string get_network_id() const;

  // A copy of the axis table (axis id to state), taken under the mutex: the
  // receiver updates the table from its own thread.
  std::map<std::int32_t, automation_axis_state> get_axes() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return axes;
  }
  void set_axis(std::int32_t axis_id, const automation_axis_state& state) {
    const std::lock_guard<std::mutex> lock(mutex);
    axes[axis_id] = state;
  }
  void remove_axis(std::int32_t axis_id) {
    const std::lock_guard<std::mutex> lock(mutex);
    axes.erase(axis_id);
  }

  // Stores the port; outside mode 15 (no socket) the UDP socket is bound
  // to it on every interface, leaving and joining the multicast group
  // around the bind when multicast is on (a failed join is logged).
  void set_port(std::int32_t new_port);
  std::int32_t get_port() const;
  bool is_multicast_enabled() const;
  void set_extrapolation(std::int32_t new_mode);
  // 0 pos_filter, 1 pos_treshold, 2 update_rate, 3 update_rate_treshold,
  // 4 and 5 the unsaved filter values, 6 adaptive_filtering (0 or 1),
  // 7 speed_threshold, 8 sigma; any other index -1.
  double get_filter_parameter(int index) const;
  // The receiving socket, null until a port was bound.
  socket::SOCKET_UDP_V3* get_socket() { return socket_.get(); }

  // The block's content (the scene writes the surrounding tags).
  void write(std::ostream& out) const;
  // Reads the fields up to "</automation>", which is left for the caller.
  void read(std::istream& in);

  mutable std::mutex mutex;
  std::int32_t port = 9000;
  bool multicast_enabled = false;
  std::string multicast_addr = "239.195.0.1";
  std::string network_id;  // empty: "Auto Select"
  std::int32_t mode = 15;
  std::string protocol_name;
  std::int32_t extrapolation = 0;
  double latency = 0.0;
  bool active = false;
  double pos_filter = 0.0;
  double pos_treshold = 0.0;
  double update_rate = 0.0;
  double update_rate_treshold = 0.0;
  bool adaptive_filtering = false;
  double speed_threshold = 0.0;
  double sigma = 0.0;
  double unsaved_filter_a = 0.0;  // not saved
  double unsaved_filter_b = 0.0;  // not saved
  // Not saved: the receiver's live data.
  std::map<std::int32_t, automation_axis_state> axes;

 private:
  std::unique_ptr<socket::SOCKET_UDP_V3> socket_;
  bool joined_group_ = false;
};

}  // namespace oxel::sg
