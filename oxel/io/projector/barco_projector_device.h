#pragma once

#include <string>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector of the framed byte protocol: FE, address 00, payload, checksum
// (address plus payload, modulo 256), FF; nothing is escaped.
class barco_projector_device : public projector_device {
 public:
  barco_projector_device(int id, io_device_info info) : projector_device(id, std::move(info)) {}

  // The frame of a payload, as it goes on the wire.
  static std::string make_frame(const std::string& payload);

  void update(bool& changed) override;
  void request_status(int kind) override;
  // Kinds 14 and 15 load and save the macro named.
  void send_text_command(int kind, const std::string& text) override;
  void set_value(int kind, double value) override;
  void send_command(int kind) override;
  bool is_command_supported(int kind) const override;
  void read_xml(std::istream& in) override;
  void write_xml(std::ostream& out) const override;

  void parse_chunk(const std::string& chunk);

 private:
  void send_frame(const std::string& payload);
};

}  // namespace oxel::io::projector
