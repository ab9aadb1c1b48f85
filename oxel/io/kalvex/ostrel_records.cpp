// The beacon records: discovery, the register answers, the register
// setters with their checks, selection and the derived total cycle.
#include <bitset>
#include <cmath>

#include "oxel/bit_field.h"
#include "oxel/io/kalvex/ostrel_config_interface.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::io::kalvex {

namespace {

constexpr const char* records_channel = "io.kalvex.ostrel";

void log_message(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, records_channel);
}

// A register value travels as two bytes, high then low: 10928 splits into 42 and 176, since 42 *
// 256 + 176 = 10928.
std::uint8_t low_byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t high_byte(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

}  // namespace

void ostrel_config_interface::set_port_roots(std::string sysfs_root, std::string device_dir) {
  sysfs_root_ = std::move(sysfs_root);
  device_dir_ = std::move(device_dir);
}

void ostrel_config_interface::refresh_ostrel_list() {
  records.clear();
  selected_key.clear();
  update_panel(true);
  const std::set<std::string> ports = find_cp210x_ports(sysfs_root_, device_dir_);
  std::string names;
  for (const std::string& port : ports) {
    // No serial is known yet, so eight zero bytes fill the place where a request to a known beacon
    // carries its serial.
    send_command(port, byte_string(8, 0), true, false, false, false, true);
    names += (names.empty() ? "" : ", ") + port;
  }
  // An empty list has been reported by the port search.
  if (!ports.empty()) log_message("COM ports found : " + names, INFO);
}

// Files the beacon under its port and serial, then asks for its registers. Until
// on_refresh_ostrel_reply fills them in, registers_valid is false.
void ostrel_config_interface::on_identify_ostrel_reply(const std::string& port, const byte_string& payload) {
  if (payload.size() < 8) return;
  ostrel_record record;
  record.serial_bytes = payload.substr(0, 8);
  record.serial = serial_to_string(record.serial_bytes);
  const byte_string name = payload.substr(8, 16);
  record.name.assign(name.begin(), name.end());
  record.port = port;
  records[port + "_" + record.serial] = record;
  poll_registers(record);
  update_panel(true);
}

// Register n sits at bytes 2n - 2 and 2n - 1 after the serial, high byte first, so register 8 is
// d[14] and d[15]. One-byte registers use the low byte alone. An answer from a beacon not on the
// list changes no record.
void ostrel_config_interface::on_refresh_ostrel_reply(const std::string& port, const byte_string& payload) {
  if (payload.size() < 8) return;
  const auto found = records.find(port + "_" + serial_to_string(payload.substr(0, 8)));
  if (found != records.end()) {
    const byte_string d = payload.substr(8);
    // Sixteen bytes cover registers 1 to 8. On a shorter answer the record keeps its earlier
    // values, as nothing is cleared before this check.
    if (d.size() < 16) {
      log_message(
          "ostrel_config_interface::on_refresh_ostrel_reply : invalid ostrel reply.\nMsg : Received message too short",
          WARNING);
    } else {
      ostrel_record& r = found->second;
      r.ids.clear();
      r.frequency_period = static_cast<std::uint16_t>(d[0] * 256 + d[1]);
      r.duty_cycle = d[3];
      r.id_code_size = d[7];
      r.flags = d[9];
      r.battery_cutoff = static_cast<std::uint16_t>(d[14] * 256 + d[15]);
      r.ids.push_back({d[5], d[11], static_cast<std::uint16_t>(d[12] * 256 + d[13])});
      r.registers_valid = true;
      // Registers 9 to 11 hold the second id, so they need 22 bytes.
      if (d.size() >= 22) r.ids.push_back({d[21], d[17], static_cast<std::uint16_t>(d[18] * 256 + d[19])});
    }
  }
  update_panel(true);
}

// Selecting the current key again sends nothing. A key not on the list still becomes selected_key
// and leaves every record unselected.
void ostrel_config_interface::select_ostrel(const std::string& key) {
  if (key == selected_key) return;
  selected_key = key;
  for (auto& entry : records) entry.second.selected = false;
  const auto found = records.find(key);
  if (found == records.end()) return;
  // The beacon shows which one it is by blinking its charging light.
  bit_field<std::uint8_t> flags(found->second.flags);
  // Steps 0 and 8 send the flags as stored; between them odd steps clear the disabling bit and
  // even ones set it. The light is enabled at 1, 3, 5 and 7, and the last write puts the stored
  // setting back.
  for (int step = 0; step < 9; ++step) {
    bit_field<std::uint8_t> blink = flags;
    if (step > 0 && step < 8) blink.set_bit_value(charging_light_disabled, step % 2 == 0);
    set_flags(found->second, blink.get_bits());
  }
  found->second.selected = true;
}

// Gives the largest value over the ids, or -1 for no ids or a bad code size. Brightness and duty
// cycle are bytes, hence 65025 = 255 * 255. Brightness 102, duty 254 and 7 lit bits of 14 give
// about 0.199.
float ostrel_config_interface::compute_total_cycle(const ostrel_record& record) {
  if (record.id_code_size > 12) {
    log_message("Could not compute total cycle : invalid id code size.", WARNING);
    return -1.0f;
  }
  const int n = record.id_code_size + 10;
  double best = -1.0;
  for (const ostrel_id_entry& entry : record.ids) {
    // Each id's own lit bits: the ids are blinked one at a time.
    const int ones = static_cast<int>(std::bitset<32>(static_cast<unsigned>(entry.code()) & ((1u << n) - 1u)).count());
    const double value = entry.pwm_cycle / 65025.0 * record.duty_cycle * ones / n;
    best = std::max(best, value);
  }
  return static_cast<float>(best);
}

// id_manager also serves set_id_code and converts for one code length at a time, so the length
// must match before code_to_id runs.
int ostrel_config_interface::get_display_id(const ostrel_id_entry& entry, int size_index) {
  if (id_manager.get_code_length() != size_index + 10) id_manager.set_code_length(size_index + 10);
  if (entry.code() == 0) return -1;
  return id_manager.code_to_id(entry.code());
}

void ostrel_config_interface::poll_registers(const ostrel_record& record) {
  send_command(record.port, record.serial_bytes, true, false, false, false, false);
}

// A write is the serial, the register number, the value's high and low bytes and a 0. The setters
// work on a copy of the record, so the stored values stay as they were until
// on_refresh_ostrel_reply updates them.
void ostrel_config_interface::send_register(const ostrel_record& record, const byte_string& four_bytes) {
  send_command(record.port, record.serial_bytes + four_bytes, true, false, true, false, false);
}

void ostrel_config_interface::set_frequency(ostrel_record record, int hz) {
  // No frequency (the lists' -1, or 0) writes period 0 rather than dividing by it.
  const int period = hz > 0 ? static_cast<int>(2000000.0f / static_cast<float>(hz)) : 0;
  send_register(record, {1, high_byte(period), low_byte(period), 0});
}

void ostrel_config_interface::set_duty_cycle(ostrel_record record, double percent) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(percent >= 0.0 && percent <= 100.0)) {
    log_message("Invalid Duty Cycle value", WARNING);
    return;
  }
  // The cast truncates: 50 percent gives 127, and 100 percent gives 254 because 2.55f is slightly
  // below 2.55.
  const int value = static_cast<int>(percent * static_cast<double>(2.55f));
  send_register(record, {2, 0, low_byte(value), 0});
}

void ostrel_config_interface::set_pwm_cycle(ostrel_record record, int reg, double percent) {
  if (!(percent >= 0.0 && percent <= 100.0)) {
    log_message("Invalid Pulse-Width Modulation Cycle value", WARNING);
    return;
  }
  const int value = static_cast<int>(percent * 2.55);
  send_register(record, {low_byte(reg), 0, low_byte(value), 0});
}

void ostrel_config_interface::set_id_code_size(ostrel_record record, int size_index) {
  send_register(record, {4, 0, low_byte(size_index), 0});
}

void ostrel_config_interface::set_flags(ostrel_record record, int flags) {
  send_register(record, {5, 0, low_byte(flags), 0});
}

void ostrel_config_interface::set_battery_cutoff(ostrel_record record, double volts) {
  if (!(volts >= 0.1 && volts <= 5.0)) {
    log_message("Invalid Battery Cutoff value", WARNING);
    return;
  }
  // A higher voltage gives a smaller value: 2.5 V gives 419, sent as 1 and 163, and 5 V gives 209.
  const int value = static_cast<int>(1048.0 / volts);
  send_register(record, {8, high_byte(value), low_byte(value), 0});
}

void ostrel_config_interface::set_id_code(ostrel_record record, int high_reg, int low_reg,
                                          const std::string& display_id) {
  const int id = string_utils::from_string<int>(display_id);
  const int n = record.id_code_size + 10;
  if (id_manager.get_code_length() != n) id_manager.set_code_length(n);
  const int code = id_manager.id_to_code(id);
  // With 14 bits the code must lie between 1 and 16383. The n >= 31 test comes before the shift
  // because id_code_size is a byte from the beacon, and 1 << n could overflow an int.
  if (code <= 0 || n >= 31 || code >= (1 << n)) {
    log_message("Invalid ID Code value", WARNING);
    return;
  }
  log_message("New ID for Ostrel.\nSerial :" + record.serial + "\nPort : " + record.port + "\nDisplay ID : " +
                  display_id + "\nLight Tracker ID : " + std::to_string(code),
              INFO);
  // A code spans two registers, with the bits above 16 in the first. Code 70000 is 1 * 65536 +
  // 4464, so it sends 1, then 17 and 112.
  send_register(record, {low_byte(high_reg), 0, low_byte(code >> 16), 0});
  send_register(record, {low_byte(low_reg), low_byte(code >> 8), low_byte(code), 0});
}

void ostrel_config_interface::set_name(ostrel_record record, const std::string& name) {
  if (name.empty() || name.size() > 16 || name == record.name) {
    log_message("Invalid Name value : must be between 1 and 16 characters", WARNING);
    // The field shows the beacon's name again.
    update_panel(true);
    return;
  }
  byte_string payload = record.serial_bytes;
  payload.append(name.begin(), name.end());
  // The name takes 18 bytes whatever its length: text, spaces up to 17, then a 0. The 16-character
  // limit above keeps 17 - size from wrapping round.
  payload.append(17 - name.size(), ' ');
  payload.push_back(0);
  send_command(record.port, payload, true, false, true, false, true);
}

// Id codes and the name are not written. Stored register values are first turned back into the Hz,
// percent and volts the setters take: period 10928 becomes 183 Hz, which gives 10928 again.
void ostrel_config_interface::load_template(const ostrel_record& record) {
  const ostrel_record& t = template_record;
  // A template taken from a beacon that reported a period or cut-off of 0
  // has no frequency or voltage to write: those writes are left out.
  if (t.frequency_period != 0) set_frequency(record, static_cast<int>(2000000.0f / t.frequency_period));
  set_flags(record, t.flags);
  set_duty_cycle(record, t.duty_cycle * 100.0 / 255.0);
  // Without ids in the template both brightnesses are 40 percent; with one id the second takes the
  // first's value.
  const double first = t.ids.empty() ? 40.0 : t.ids[0].pwm_cycle * 100.0 / 255.0;
  set_pwm_cycle(record, 3, first);
  set_pwm_cycle(record, 11, t.ids.size() >= 2 ? t.ids[1].pwm_cycle * 100.0 / 255.0 : first);
  set_id_code_size(record, t.id_code_size);
  if (t.battery_cutoff != 0) set_battery_cutoff(record, 1048.0 / t.battery_cutoff);
}

}  // namespace oxel::io::kalvex
