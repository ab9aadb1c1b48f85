#pragma once

#include <cstdint>
#include <string>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector driven by JSON-RPC 2.0 requests sent as plain text, with no
// terminator. Queries carry id 0 (power) and 1 (shutter); commands id 111,
// whose replies are not read.
class barco_json_projector_device : public projector_device {
 public:
  // How long after a test pattern's selection the request that shows it leaves.
  static constexpr std::int64_t show_pattern_delay_ms = 500;

  barco_json_projector_device(int id, io_device_info info) : projector_device(id, std::move(info)) {}

  static std::string make_command(int kind, double value);
  static std::string make_query(int kind);

  void update(bool& changed) override;
  void request_status(int kind) override;
  // Kind 8 selects the pattern at once and shows it (or hides it, for 0) from
  // the first update 500 ms later.
  void set_value(int kind, double value) override;
  void send_command(int kind) override;
  bool is_command_supported(int kind) const override;
  void read_xml(std::istream& in) override;
  void write_xml(std::ostream& out) const override;

  void parse_chunk(const std::string& chunk);

 private:
  bool show_pending_ = false;
  double show_value_ = 0;
  std::int64_t show_due_ms_ = 0;
};

}  // namespace oxel::io::projector
