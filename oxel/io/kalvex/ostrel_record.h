#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::io::kalvex {

using byte_string = std::basic_string<std::uint8_t>;

// One id a beacon blinks, with its brightness. The code is
// code_high * 65536 + code_low.
struct ostrel_id_entry {
  std::uint8_t pwm_cycle = 0;
  std::uint8_t code_high = 0;
  std::uint16_t code_low = 0;

  int code() const { return code_high * 65536 + code_low; }
  bool operator==(const ostrel_id_entry&) const = default;
};

// One beacon as its identity and register answers describe it.
struct ostrel_record {
  std::string serial;        // 16-digit text of the serial bytes
  byte_string serial_bytes;  // 8 bytes; every request to the beacon starts with them
  std::string name;          // up to 16 characters
  std::string port;          // the port the beacon answered on
  bool registers_valid = false;
  bool selected = false;
  std::uint16_t frequency_period = 0;  // register 1: 2000000 / Hz
  std::uint8_t duty_cycle = 0;         // register 2
  std::uint8_t id_code_size = 0;       // register 4: code length - 10
  std::uint8_t flags = 0;              // register 5
  std::uint16_t battery_cutoff = 0;    // register 8: 1048 / volts
  std::vector<ostrel_id_entry> ids;    // 0, 1 or 2

  // The factory settings "Load" starts from: 183 Hz, duty 254, 14-bit codes,
  // both rings on with the IR battery disabled, cut-off 2.501 V.
  static ostrel_record factory_template() {
    ostrel_record r;
    r.frequency_period = 10928;
    r.duty_cycle = 254;
    r.id_code_size = 4;
    r.flags = 19;
    r.battery_cutoff = 419;
    return r;
  }
};

// Bits of the flags register.
enum ostrel_flag_bit : int {
  inner_ring_on = 0,
  outer_ring_on = 1,
  ir_charging_disabled = 2,
  charging_light_disabled = 3,
  ir_battery_disabled = 4,
};

}  // namespace oxel::io::kalvex
