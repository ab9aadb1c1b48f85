#pragma once

#include <string>
#include <vector>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector of the PJLink class 1 protocol: "%1" commands closed by a
// carriage return, and replies "%1" command "=" value. A projector with its
// security on greets with "PJLINK 1" and a random text; the first command of
// that connection then carries the MD5 digest of that text and the password.
class pjlink_projector_device : public projector_device {
 public:
  pjlink_projector_device(int id, io_device_info info) : projector_device(id, std::move(info)) {}

  void update(bool& changed) override;
  void request_status(int kind) override;
  void send_command(int kind) override;
  // Kind 18 sets the password, kept in memory only.
  void send_text_command(int kind, const std::string& text) override;
  bool is_command_supported(int kind) const override;
  void set_login(const std::string& user_name, const std::string& password) override;
  // Also reads a device saved in the Panasonic wrapper.
  void read_xml(std::istream& in) override;
  void write_xml(std::ostream& out) const override;

  // Applies one received chunk to the current status.
  void parse_chunk(const std::string& chunk);

 private:
  // Sends a command, behind the digest when it is the first after a secured greeting;
  // before the greeting commands wait for it.
  void send(const std::string& text);
  void reset_link();

  bool greeted_ = false;
  std::string digest_;
  std::vector<std::string> held_;
};

}  // namespace oxel::io::projector
