#pragma once

#include <string>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector of the parenthesised ASCII command set ("(PWR1)", replies
// "(PWR!001)"), each text followed by a line feed. One class serves the M, J,
// S and H series, told apart by the type id.
class christie_projector_device : public projector_device {
 public:
  static constexpr int m_series = 501;
  static constexpr int j_series = 502;
  static constexpr int s_series = 505;
  static constexpr int h_series = 508;

  christie_projector_device(int id, io_device_info info);

  void update(bool& changed) override;
  void request_status(int kind) override;
  void set_value(int kind, double value) override;
  void send_command(int kind) override;
  bool is_command_supported(int kind) const override;
  void read_xml(std::istream& in) override;
  void write_xml(std::ostream& out) const override;

  void parse_chunk(const std::string& chunk);

 private:
  void interpret(const std::string& message);
};

}  // namespace oxel::io::projector
