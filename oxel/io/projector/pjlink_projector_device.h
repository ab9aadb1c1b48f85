#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector of the PJLink class 1 protocol: "%1" commands closed by a
// carriage return, and replies "%1" command "=" value. A projector with its
// security on greets with "PJLINK 1" and a random text; the first command of
// that connection then carries the MD5 digest of that text and the password.
//
// Replies are read by their carriage return from the bytes of the connection,
// however the reads cut them. "=OK" acknowledges a command and changes no
// state; "=ERR1" to "=ERR4" become the device's error; a value the protocol
// does not give for the command changes nothing and is logged once per
// connection. A projector that gives
// no greeting or reply in time is connected to again; one that refuses the
// password ("PJLINK ERRA") is left alone for a pause that grows with each
// refusal before it is tried again.
class pjlink_projector_device : public projector_device {
 public:
  // A projector that refuses the password hangs up: its client reads the
  // refusal before it connects again, and is given up then.
  pjlink_projector_device(int id, io_device_info info) : projector_device(id, std::move(info)) {
    reads_before_reconnecting = true;
  }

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

  // Applies bytes received on the current connection: every reply they
  // complete changes the status, an unfinished one waits for the next bytes.
  void parse_chunk(const std::string& chunk);

  // The pause after the first refused password; it doubles with each refusal
  // in a row, up to 16 times this.
  void set_first_login_pause_ms(std::int64_t ms) { first_login_pause_ms_ = ms; }
  // When the client connects again after a refusal; 0 when it is not waiting.
  std::int64_t get_login_retry_time_ms() const { return login_retry_ms_; }

  // The longest reply kept while its carriage return has not come.
  static constexpr std::size_t reply_limit = 1024;
  static constexpr std::int64_t default_first_login_pause_ms = 2000;

 private:
  // Sends a command, behind the digest when it is the first after a secured greeting;
  // before the greeting commands wait for it.
  void send(const std::string& text);
  // One reply without its carriage return; false when the rest of the bytes
  // belong to no connection any more (the password was refused).
  bool parse_line(const std::string& line);
  // A reply's value; `message` is the whole reply, for the log.
  void parse_value(const std::string& command, const std::string& value, const std::string& message);
  void refuse_login();
  void reset_link();

  bool greeted_ = false;
  bool greeting_awaited_ = false;
  std::string digest_;
  std::vector<std::string> held_;
  std::string pending_;  // bytes of the connection after its last carriage return
  std::string error_command_;  // the command whose error reply is shown
  bool unknown_reply_reported_ = false;  // on this connection
  int refusals_ = 0;     // refused passwords in a row
  std::int64_t first_login_pause_ms_ = default_first_login_pause_ms;
  std::int64_t login_retry_ms_ = 0;
};

}  // namespace oxel::io::projector
