#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <string>

#include "oxel/io/projector/panasonic_types_file.h"
#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector of the NTCONTROL protocol. It keeps no connection open: for each
// queued command the device connects, the projector greets ("NTCONTROL 0", or
// "NTCONTROL 1" and a random text when it asks for a login), the device sends
// one command behind the login digest, reads one reply and closes. It polls
// its projector itself, and counts as connected for 6 s after each greeting
// whatever its client's state.
class panasonic_projector_device : public projector_device {
 public:
  static constexpr const char* greeting = "NTCONTROL";
  static constexpr std::int64_t greeting_lasts_ms = 6000;
  static constexpr std::int64_t poll_interval_ms = 5000;
  static constexpr std::int64_t follow_up_delay_ms = 500;
  static constexpr std::int64_t step_interval_ms = 100;

  // One command: `immediate` leaves when the item is reached, `follow_up` once
  // 500 ms passed since `queued_at`. Texts end with a carriage return.
  struct queued_command {
    std::string immediate;
    std::string follow_up;
    std::int64_t queued_at = 0;
  };

  panasonic_projector_device(int id, io_device_info info);

  void update(bool& changed) override;
  bool is_connected() const override;
  // The device polls by itself.
  void request_status(int) override {}
  void send_command(int kind) override;
  // Kind 9 selects an input by its name; 17 and 18 set the login and poll again.
  void send_text_command(int kind, const std::string& text) override;
  void set_value(int kind, double value) override;
  bool is_command_supported(int kind) const override;
  // Stores the login, loads the model's patterns and inputs from the types
  // file and queues a status poll in place of anything waiting.
  void set_login(const std::string& user_name, const std::string& password) override;
  void read_xml(std::istream& in) override;
  void write_xml(std::ostream& out) const override;

  void parse_chunk(const std::string& chunk);
  // The types file: the assets folder's "xml/panasonic_projector_types.xml".
  static std::string get_types_file_path();
  // Takes the test patterns and inputs of this device's specific type from a
  // types file's text, in place of those it had.
  void read_types(std::istream& in);
  // The same from the file already read.
  void take_types(const panasonic_types_file& file);

  std::deque<queued_command> command_queue;
  std::int64_t last_greeting_time = 0;
  std::int64_t last_zoom_out_time = 0, last_zoom_in_time = 0;
  std::int64_t last_focus_near_time = 0, last_focus_far_time = 0;

 private:
  void queue_command(const std::string& immediate, const std::string& follow_up, bool stamped);
  void queue_status_poll();
  // The next text to send; empty (and the connection closed) when none is
  // left, `not_ready` when only follow-ups not yet due wait.
  std::string take_next_command(bool& not_ready);
  // Sends the next command of this exchange, or keeps waiting for a due follow-up.
  void send_next();
  void close_exchange();
  bool client_connected() const;

  // An exchange whose greeting came but whose command is not due yet.
  bool awaiting_command_ = false;
  std::string digest_;
};

}  // namespace oxel::io::projector
