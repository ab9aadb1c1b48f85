#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/sg/automation_axis.h"
#include "oxel/socket/socket_udp.h"

namespace oxel::mapping {
struct external_event_data;
}

namespace oxel::sg {

// The process-wide counter from which automation records take their ids;
// saved with the scene.
std::uint32_t& next_ad_id();

// One stage-automation axis record of a primitive.
struct automation_data {
  automation_data();  // takes the next ad_id; the curve is the diagonal
  std::int32_t id = -1;  // the bound axis, -1 none
  std::int32_t axis = 0;
  double src_v1 = 0.0, src_v2 = 1.0, axis_v1 = 0.0, axis_v2 = 1.0;
  double value = 0.0;  // the axis position the scene gave it this frame; not saved
  bool active = true;
  std::int32_t ad_id = 0;
  bool clamp_enable = false;
  bool curve_interpolation_enable = false;
  // The response curve over [0, 1] that the normalised value passes
  // through when curve_interpolation_enable is set.
  gl::splines::curve_interface curve;
};

// The record's target value for the source value v: clamped into the
// source range when asked, normalised over the source range (0 when its
// ends are equal), passed through the curve when enabled, then mapped onto
// the target range (beyond it when not clamped).
double map_automation_value(const automation_data& record, double v);

// The stage-automation receiver: its settings, saved as the <automation>
// block of the scene, and the axis table its receiving side fills. A new
// receiver (mode 0) has no socket; the setters bind one outside mode 15.
class automation {
 public:
  automation() = default;
  automation(const automation&) = delete;
  automation& operator=(const automation&) = delete;

  std::string get_object_name() const { return "Automation"; }
  // The callback on the parameter set of the events the receiver offers
  // (0 a selection, 1 a text, 2 a selection, 3 an integer, 4 a selection):
  // with parameter 0 at 0 parameters 1 and 2 show and 3 and 4 hide, the
  // reverse otherwise. True when parameter 0 is not 0; false (nothing
  // changed) when one of the five is missing or of another kind.
  static bool update_event_parameters(mapping::external_event_data& event);
  std::string get_multicast_address() const;
  std::int32_t get_extrapolation() const;
  std::int32_t get_latency() const;  // ms
  bool is_active() const;
  std::uint32_t get_network_id() const;
  // The IPv4 address text of the interface the network id selects; empty
  // for any interface.
  std::string get_interface_address() const;
  // Stores the id (address AND mask of an adapter; 0 any interface), takes
  // the matching adapter's address as interface address (none found: any),
  // logs it, then sets the port again.
  void set_network_id(std::uint32_t id);

  // A copy of the axis table (axis id to state), taken under the mutex: the
  // receiver updates the table from its own thread.
  std::map<std::int32_t, automation_axis> get_axes() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return axes;
  }
  void set_axis(std::int32_t axis_id, const automation_axis& state) {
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
  // 4 qpos_polling, 5 output_debug, 6 adaptive_filtering (0 or 1),
  // 7 speed_threshold, 8 sigma; any other index -1.
  double get_filter_parameter(int index) const;
  // The receiving socket, null until a port was bound.
  socket::SOCKET_UDP_V3* get_socket() { return socket_.get(); }

  // The <automation> block (the scene writes it inside a pair of its own).
  void write(std::ostream& out) const;
  // Reads the block through its closing tag, or, when the stream does not
  // open one (the previous build's form), the fields up to "</automation>",
  // which is left for the caller; then selects the interface of the network
  // id read. It binds nothing: the receiving side comes later.
  void read(std::istream& in);

  mutable std::mutex mutex;
  std::int32_t port = 55510;
  bool multicast_enabled = false;
  std::string multicast_addr = "239.195.0.1";
  std::uint32_t network_id = 0;  // 0: any interface ("Auto Select")
  std::int32_t mode = 0;         // 0 receives nothing; 15 never opens a socket
  std::string protocol_name;
  std::int32_t extrapolation = 0;
  std::int32_t latency = 0;  // ms
  bool active = true;
  double pos_filter = 0.0;
  double pos_treshold = 0.0;
  double update_rate = 10.0;
  double update_rate_treshold = 0.0;
  bool adaptive_filtering = false;
  double speed_threshold = 0.3;
  double sigma = 1.05;
  double qpos_polling = 0.0;  // not saved
  double output_debug = 0.0;  // not saved
  // Not saved: the receiver's live data.
  std::map<std::int32_t, automation_axis> axes;

 private:
  // Both run with the mutex held.
  void select_interface();
  void bind_port(std::int32_t new_port);

  std::string interface_address_;
  std::unique_ptr<socket::SOCKET_UDP_V3> socket_;
  bool joined_group_ = false;
};

}  // namespace oxel::sg
