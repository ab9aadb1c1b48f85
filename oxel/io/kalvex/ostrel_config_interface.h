#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/kalvex/ostrel_record.h"
#include "oxel/threading/timer.h"
#include "oxel/vision/lt_id_manager.h"

namespace oxel::oglui {
class container;
struct event;
}  // namespace oxel::oglui

namespace oxel::io::kalvex {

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
// frames, one request/response exchange at a time on a timer thread, the
// replies routed on the main thread into the beacon records, and the
// register setters.
class ostrel_config_interface {
 public:
  // Starts the worker timer unless `start_worker` is false (tests drive
  // process_next_request themselves).
  explicit ostrel_config_interface(bool start_worker = true);
  ~ostrel_config_interface();
  ostrel_config_interface(const ostrel_config_interface&) = delete;
  ostrel_config_interface& operator=(const ostrel_config_interface&) = delete;

  // The ttys under `sysfs_root`/class/tty whose USB device is a CP210x
  // bridge, as `device_dir` + name, in ascending order.
  static std::set<std::string> find_cp210x_ports(const std::string& sysfs_root = "/sys",
                                                 const std::string& device_dir = "/dev/");
  // Where refresh_ostrel_list looks for the bridges (a test tree of its own).
  void set_port_roots(std::string sysfs_root, std::string device_dir);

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
  // The queued requests (port, wire frame), oldest first.
  std::vector<std::pair<std::string, byte_string>> queued_frames();
  // Replaces the 10 ms pauses of an exchange (tests).
  void set_sleep(std::function<void(int ms)> sleep);

  // Beacon records (main thread).
  // Drops every record and probes every bridge port.
  void refresh_ostrel_list();
  void on_identify_ostrel_reply(const std::string& port, const byte_string& payload);
  void on_refresh_ostrel_reply(const std::string& port, const byte_string& payload);
  // Makes the record the edited one; a newly selected beacon blinks its charging light.
  void select_ostrel(const std::string& key);
  // The fraction of time the beacon is lit; -1 when it cannot be told.
  float compute_total_cycle(const ostrel_record& record);
  // The display id of an entry's code at a code length of size_index + 10; -1 for code 0.
  int get_display_id(const ostrel_id_entry& entry, int size_index);
  // A read-registers request to the beacon.
  void poll_registers(const ostrel_record& record);

  // Setters: each checks its value and queues the register write to the
  // record's beacon; the record itself changes with the next register answer.
  void set_frequency(ostrel_record record, int hz);
  void set_duty_cycle(ostrel_record record, double percent);
  void set_pwm_cycle(ostrel_record record, int reg, double percent);
  void set_id_code_size(ostrel_record record, int size_index);
  void set_flags(ostrel_record record, int flags);
  void set_battery_cutoff(ostrel_record record, double volts);
  void set_id_code(ostrel_record record, int high_reg, int low_reg, const std::string& display_id);
  void set_name(ostrel_record record, const std::string& name);
  // Writes the template's settings (not codes or name) to the beacon.
  void load_template(const ostrel_record& record);

  // The configuration panel, built in `parent` (whose id becomes base_id).
  void create_panel(oglui::container* parent);
  // Refreshes the panel's items from the records; items not built are skipped.
  void update_panel(bool force);
  // The panel's events (main thread); events from the network are ignored.
  void on_event(const oglui::event& event);

  int base_id = -1;
  std::string selected_key;
  std::map<std::string, ostrel_record> records;  // key: port + "_" + serial
  ostrel_record template_record = ostrel_record::factory_template();
  vision::lt_id_manager id_manager;

 private:
  void pause(int ms);
  void send_register(const ostrel_record& record, const byte_string& four_bytes);
  void warn_and_refresh(const std::string& text);

  std::deque<std::pair<std::string, byte_string>> requests_;
  std::vector<std::pair<std::string, byte_string>> replies_;
  ostrel_serial_settings serial_settings_;
  std::recursive_mutex comm_mutex_;
  std::function<void(int)> sleep_;
  std::string sysfs_root_ = "/sys";
  std::string device_dir_ = "/dev/";
  timer worker_timer_{25};
};

}  // namespace oxel::io::kalvex
