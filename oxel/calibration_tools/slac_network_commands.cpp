// The network slave: a server without the cameras follows the camera
// server's run through short text datagrams on the peer port. The camera
// server sends its position (view, output, pattern frame) while busy; the
// slave adopts it, so that its own pattern display shows the same frame, and
// ends its run on the stop command.
#include <iostream>
#include <utility>

#include "oxel/assert.h"
#include "oxel/calibration_tools/slac_command.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/monitoring/profiler_scope.h"

namespace oxel::calibration {

namespace {

constexpr std::int32_t reconstruction_mode = 4;
constexpr std::uint32_t repeat_ms = 100;
// Where the reports of a malformed command say they come from.
constexpr const char* command_source = "oxel/calibration_tools/structured_light_auto_calibration_impl";

}  // namespace

void structured_light_auto_calibration::network_slave_start(std::vector<slac_preset_data> views) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_ == nullptr && scene_link_ == nullptr) return;
  begin_run(true, std::move(views), "network_slave_start");
}

void structured_light_auto_calibration::exchange_commands() {
  bool slave = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    slave = network_slave_;
  }
  std::string datagram;
  {
    const std::lock_guard<std::recursive_mutex> lock(sender_mutex_);
    ++network_polls_;
    // Only a slave reads the commands, so only a slave binds the peer port.
    // A socket a stop was sent through is bound to a port of the system's
    // choosing: it starts afresh before it binds.
    if (slave && sender_socket_.get_bound_port() < 0) sender_socket_.reset();
    if (slave || sender_socket_.get_bound_port() >= 0) {
      if (sender_socket_.receive(datagram, static_cast<int>(peer_port_), std::string(),
                                 socket::SOCKET_UDP_V3::max_datagram_size, std::string()) <= 0)
        datagram.clear();
    }
  }
  if (!slave) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!is_busy()) return;
    const std::int32_t now = now_ms();
    const bool due = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(last_sent_ms_) > repeat_ms;
    const bool moved = !position_sent_ || current_output_index_ != last_sent_output_ ||
                       frame_index_ != last_sent_frame_ || current_camera_index_ != last_sent_view_;
    if (!due && !moved) return;
    position_sent_ = true;
    last_sent_ms_ = now;
    last_sent_output_ = current_output_index_;
    last_sent_frame_ = frame_index_;
    last_sent_view_ = current_camera_index_;
    const std::string command = format_slac_position(current_camera_index_, current_output_index_, frame_index_);
    // Timed only when a position goes out: a section opened at every poll of
    // this timer thread showed in the main thread's profile of every frame.
    const monitoring::profiler_scope section("SLAC socket_send");
    const std::lock_guard<std::recursive_mutex> sender_lock(sender_mutex_);
    command_socket_.send_string(command, static_cast<int>(peer_port_), peer_address_);
    return;
  }
  if (datagram.empty()) return;
  const std::optional<slac_command> command = parse_slac_command(datagram);
  if (!command) return;
  apply_slac_command(*command);
}

void structured_light_auto_calibration::apply_slac_command(const slac_command& command) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const bool async = is_async_mode();
  if (command.spd) current_camera_index_ = *command.spd;
  if (command.out) {
    const std::int32_t output = *command.out;
    if (!async) {
      current_output_index_ = output;
    } else if (output != current_output_index_) {
      std::cout << "Flucking async slac slave start" << std::endl;
      current_output_index_ = output;
      if (output < get_output_count()) {
        frame_index_ = 0;
        exposure_count_ = 0;
        start_phase();
        async_frames_.clear();
      }
    }
  }
  // In asynchronous mode the slave counts its own frames.
  if (command.iter && !async) frame_index_ = *command.iter;
  for (const std::string& tag : command.missing_tags) {
    const std::string expression = "token == \"" + tag + "\"";
    report_assertion(false, expression.c_str(), command_source, __LINE__, nullptr);
  }
  if (command.stop) stop();
}

int structured_light_auto_calibration::get_network_poll_count() const {
  const std::lock_guard<std::recursive_mutex> lock(sender_mutex_);
  return network_polls_;
}

bool structured_light_auto_calibration::is_network_slave() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return network_slave_;
}

void structured_light_auto_calibration::set_frame_index(std::int32_t frame) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  frame_index_ = frame;
}

}  // namespace oxel::calibration
