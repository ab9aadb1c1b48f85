#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/sg/automation_axis.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/threading/timer.h"
#include "oxel/timing/rate_counter.h"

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

  // The target value for the axis position in `value`: clamped into the
  // source range when asked, normalised over the source range (0 when its
  // ends are equal), passed through the curve when enabled, then mapped onto
  // the target range (beyond it when not clamped).
  double get_value() const;
};



// The receiver's protocol decoders; the values are what projects save.
enum automation_mode : std::int32_t {
  automation_mode_none = 0,
  automation_mode_cod = 1,
  automation_mode_qpos = 2,
  automation_mode_tavix_xml = 5,
  automation_mode_mj_one = 6,
  automation_mode_exmac_mironov = 8,
  automation_mode_spikemark = 9,
  automation_mode_exmac_aiguilles = 10,
  automation_mode_ct = 11,
  automation_mode_echameleon = 12,
  automation_mode_plugin = 13,
  automation_mode_kinesys_net = 14,
  automation_mode_calbrin = 15,
};

// The port a protocol's desks send to; 55510 for the others.
std::int32_t get_automation_default_port(std::int32_t mode);

struct automation_protocol {
  std::int32_t mode = automation_mode_none;
  std::string protocol_name;  // in plug-in mode the plug-in to decode with
};

// The stage-automation receiver: its settings, saved as the <automation>
// block of the scene, and the axis table its timer thread fills from the
// datagrams of the chosen protocol. A new receiver (mode 0) has no socket;
// the setters bind one outside mode 15. A source of mapping events named
// "Automation": mappings follow an axis (by its name) or bytes of the data
// block of a datagram.
class automation : public mappable_object {
 public:
  automation();
  ~automation() override;
  automation(const automation&) = delete;
  automation& operator=(const automation&) = delete;

  static constexpr const char* source_name = "Automation";
  std::string get_name() const override { return source_name; }
  // describe_external_events and update_parameter_visibility.
  mapping::external_event_data get_default_external_event() const override;
  bool update_parameter_states(mapping::external_event_data& event) override;
  // The event of a new mapping: value 0 in 0..1, rescaled over 0..1, mode 0,
  // with the parameters 0 "Observables" (Axis 0, Data 1; Axis), 1 "Axis
  // Name" (text, empty), 2 "Axis Property" (Position 0, Speed 1,
  // Acceleration 2; Position), 3 "Data Offset (bytes)" (0..100, 0) and 4
  // "Data Size" (8, 16, 32 or 64 bits as 1, 2, 4, 8 bytes; 8 bits).
  static mapping::external_event_data describe_external_events();
  // With parameter 0 at 0 (Axis) parameters 1 and 2 show and 3 and 4 hide,
  // the reverse otherwise. True when parameter 0 is not 0; false (nothing
  // changed) when one of the five is missing or of another kind.
  static bool update_parameter_visibility(mapping::external_event_data& event);
  // A mapping's event follows the axis when it observes an axis of exactly
  // this name: its value becomes the axis's position (unextrapolated),
  // speed or acceleration by the chosen property (0 for another choice).
  static bool evaluate_axis(mapping::external_event_data& event, const automation_axis& axis);
  // A mapping's event follows the data block when it observes data and its
  // `size` bytes from the offset lie inside the block (offset + size less
  // than the length): their big-endian integer, unsigned for 1 and 2 bytes,
  // signed for 4 and 8, becomes its value.
  static bool evaluate_data(mapping::external_event_data& event, const std::uint8_t* block, std::size_t length);
  std::string get_multicast_addr() const;
  std::int32_t get_extrapolation() const;
  std::int32_t get_latency() const;  // ms
  void set_latency(std::int32_t ms);
  bool is_active() const;
  void set_active(bool on);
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
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    return axes;
  }
  void set_axis(std::int32_t axis_id, const automation_axis& state) {
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    axes[axis_id] = state;
  }
  void remove_axis(std::int32_t axis_id) {
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    axes.erase(axis_id);
  }

  // Outside mode 15 binds the socket to the port on every interface,
  // leaving and joining the multicast group around the bind when multicast
  // is on (a failed join is logged); then stores the port. A port outside
  // 0..65535 is refused with a warning, and false.
  static constexpr std::int32_t max_port = 65535;
  static bool is_valid_port(long long p) { return p >= 0 && p <= max_port; }
  bool set_port(std::int32_t new_port);
  std::int32_t get_port() const;
  bool get_multicast_enabled() const;
  // Only a change acts: on binds the port and joins the group, off leaves
  // it (neither in mode 15); then stores the flag.
  void set_multicast_enabled(bool on);
  // With multicast on, outside mode 15, a different group is moved to:
  // leave the old, bind, join the new. Then stores the address.
  void set_multicast_addr(const std::string& address);
  automation_protocol get_protocol() const;
  // Stores mode and name, then binds the mode's default port.
  void set_protocol(const automation_protocol& protocol);
  void set_extrapolation(std::int32_t new_mode);
  // 0 pos_filter, 1 pos_treshold, 2 update_rate, 3 update_rate_treshold,
  // 4 qpos_polling, 5 output_debug, 6 adaptive_filtering (0 or 1),
  // 7 speed_threshold, 8 sigma; any other index -1.
  double get_filter_parameter(int index) const;
  // Datagrams per second that the protocol accepted, over the last second.
  double get_packet_rate();
  // The receiving socket, null until a port was bound.
  socket::SOCKET_UDP_V3* get_socket() { return socket_.get(); }

  // The <automation> block (the scene writes it inside a pair of its own).
  void write(std::ostream& out) const;
  // Reads the block through its closing tag, or, when the stream does not
  // open one (the previous build's form), the fields up to "</automation>",
  // which is left for the caller; then applies the network id, the group,
  // the multicast flag and the port read. Mode 0 receives nothing, so a
  // project in mode 0 binds nothing (two copies of the program on one
  // machine must not compete for the default port); mode 15 never binds.
  void read(std::istream& in);

  // One receive cycle of the timer thread: at most one datagram of the
  // current mode's protocol is received and decoded.
  void receive();
  // Decodes one datagram by the current mode as if it had just arrived.
  void decode(const std::string& datagram);

  mutable std::recursive_mutex mutex;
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
  // Where the poll request of the QPOS protocol goes.
  std::string qpos_poll_address = "192.168.1.255";
  std::int32_t qpos_poll_port = 14001;
  // Not saved: the receiver's live data.
  std::map<std::int32_t, automation_axis> axes;

 private:
  // All of these run with the mutex held.
  void select_interface();
  void bind_port(std::int32_t new_port);
  void join_group();
  void leave_group();
  // Finds or creates the axis, feeds it with the settings' filter
  // arguments, names it and notifies the mappings.
  automation_axis& update_axis(std::int32_t id, double position, const std::string& name);
  void decode_cod(const std::string& d);
  void decode_qpos(const std::string& d);
  void decode_tavix_xml(const std::string& d);
  void decode_mj_one(const std::string& d);
  void decode_exmac(const std::string& d, bool aiguilles);
  void decode_spikemark(const std::string& d);
  void decode_ct(const std::string& d);
  void decode_echameleon(const std::string& d);
  void decode_kinesys_net(const std::string& d);
  void send_qpos_poll();
  // Takes the plug-in registry's lock, then the receiver's: called unlocked.
  void decode_plugin(const std::string& d, const std::string& name);
  // Hand the axis or the data block to the mappings of this source (the
  // mapping manager's lock is taken inside the receiver's).
  void notify_axis(const automation_axis& axis) const;
  void notify_data(const std::uint8_t* block, std::size_t length) const;

  std::string interface_address_;
  std::unique_ptr<socket::SOCKET_UDP_V3> socket_;
  bool joined_group_ = false;
  timing::rate_counter packet_rate_{"", 1.0, false};
  std::uint32_t last_cod_counter_ = 0;
  bool cod_counter_seen_ = false;
  std::int32_t last_tavix_sequence_ = 0;
  std::int64_t last_qpos_poll_ms_ = 0;
  // The receive period while the mode has a decoder, and while it has none:
  // then a call only finds nothing to do, so the timer need not wake every
  // millisecond; choosing a protocol puts it back on the short period.
  static constexpr int receive_period_ms = 1;
  static constexpr int idle_period_ms = 20;
  // Last: stopped first, before the state its callback uses goes away.
  std::unique_ptr<timer> timer_;
};

}  // namespace oxel::sg
