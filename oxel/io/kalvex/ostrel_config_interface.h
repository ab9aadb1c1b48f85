#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/threading/timer.h"

namespace oxel::io::kalvex {

using byte_string = std::basic_string<std::uint8_t>;

// Line settings of every exchange, in the values of the Win32 serial
// settings the beacons' configuration files use.
struct ostrel_serial_settings {
  std::int32_t byte_size = 8;      // 4 to 8
  std::int32_t stop_bits = 2;      // 0 one, 1 one and a half, 2 two
  std::int32_t parity = 0;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::int32_t baud_rate = 115200;
  std::int32_t rx_timeout_ms = 100;
  std::int32_t tx_timeout_ms = 100;
};

// The infrared beacons' configuration over their CP210x USB bridges: the
// frames, one request/response exchange at a time on a timer thread, and
// the replies routed on the main thread.
class ostrel_config_interface {
 public:
  // Starts the worker timer unless `start_worker` is false (tests drive
  // process_next_request themselves).
  explicit ostrel_config_interface(bool start_worker = true);
  ~ostrel_config_interface();
  ostrel_config_interface(const ostrel_config_interface&) = delete;
  ostrel_config_interface& operator=(const ostrel_config_interface&) = delete;

  // The ttys under `sysfs_root`/class/tty whose USB device is a CP210x
  // bridge, as "/dev/" + name, in ascending order.
  static std::set<std::string> find_cp210x_ports(const std::string& sysfs_root = "/sys");

  // Builds the message (0xC1, the control bits, the block) and queues it.
  void send_command(const std::string& port, const byte_string& payload, bool request, bool bit1, bool write,
                    bool bit7, bool identity_block);
  void send_frame_data(const std::string& port, const byte_string& message);
  // The wire frame (start byte, length, data, checksum; escaped) joins the requests.
  void queue_serial_frame(const std::string& port, const byte_string& frame_data);

  // The timer's callback: at most one exchange.
  void process_next_request();
  // Main thread: routes the replies received since the last call.
  void update();

  static byte_string wire_frame(const byte_string& frame_data);
  static byte_string escape_frame(const byte_string& bytes);
  static std::uint8_t unescape_byte(std::uint8_t byte);
  static byte_string unescape_frame(const byte_string& bytes);
  // The 16-digit text of the first 8 serial bytes; fewer are logged and give "".
  static std::string serial_to_string(const byte_string& bytes);

  // One reply as received: unescaped, checked (frame data from 0x01, at
  // least 6 bytes) and its message routed.
  void route_reply(const std::string& port, const byte_string& bytes);
  // Routing of one reply's message (from byte 5 of its frame data).
  void on_ostrel_message(const std::string& port, const byte_string& message);

  ostrel_serial_settings get_serial_settings();
  void set_serial_settings(const ostrel_serial_settings& settings);
  std::size_t queued_requests();
  // Replaces the 10 ms pauses of an exchange (tests).
  void set_sleep(std::function<void(int ms)> sleep);

  // Where routed answers go until the beacon records take them.
  std::function<void(const std::string& port, const byte_string& payload)> on_identify_ostrel_reply;
  std::function<void(const std::string& port, const byte_string& payload)> on_refresh_ostrel_reply;

 private:
  void pause(int ms);

  std::deque<std::pair<std::string, byte_string>> requests_;
  std::vector<std::pair<std::string, byte_string>> replies_;
  ostrel_serial_settings serial_settings_;
  std::recursive_mutex comm_mutex_;
  std::function<void(int)> sleep_;
  timer worker_timer_{25};
};

}  // namespace oxel::io::kalvex
