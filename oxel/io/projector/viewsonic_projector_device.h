#pragma once

#include <cstdint>
#include <string>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector speaking its maker's byte commands over TCP, sent raw: the last
// byte of every message is the sum of the bytes after the first, modulo 256.
class viewsonic_projector_device : public projector_device {
 public:
  viewsonic_projector_device(int id, io_device_info info);

  void update(bool& changed) override;
  // Queries the power state (kind 0) or the lamp hours (kind 2); a query
  // leaves only while connected, more than 200 ms after the last one, and
  // when its kind differs from the last one's.
  void request_status(int kind) override;
  void send_command(int kind) override;
  void set_value(int kind, double value) override;
  bool is_command_supported(int kind) const override;
  void read_xml(std::istream& in) override;
  void write_xml(std::ostream& out) const override;

  void parse_chunk(const std::string& chunk);

  std::int64_t last_query_time = 0;
  int last_query_kind = 9;
};

}  // namespace oxel::io::projector
