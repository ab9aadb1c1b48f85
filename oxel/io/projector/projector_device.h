#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/io/defs.h"
#include "oxel/socket/tcp_client.h"

namespace oxel::io::projector {

struct projector_test_pattern {
  int id = 0;
  std::string name;
  friend bool operator==(const projector_test_pattern&, const projector_test_pattern&) = default;
};

struct projector_input {
  std::string name;  // shown in the panels
  std::string code;  // what the protocol sends
  friend bool operator==(const projector_input&, const projector_input&) = default;
};

// What one projector reports, gathered from its replies. Two records are equal
// when everything but the light output value and the input name is: those two
// alone never make a change worth publishing.
struct projector_status {
  bool connected = false;
  int power = 0;  // 0 off, 1 on, 2 cooling down, 3 warming up
  bool shutter_closed = true;
  int lamp1_hours = -1;  // -1: no reading
  int lamp2_hours = -1;
  int input = 0;
  double lens_shift_h_min = 0, lens_shift_h_max = 0, lens_shift_h = 0;
  double lens_shift_v_min = 0, lens_shift_v_max = 0, lens_shift_v = 0;
  double focus_min = 0, focus_max = 0, focus = 0;
  double zoom_min = 0, zoom_max = 0, zoom = 0;
  double light_output_min = 0, light_output_max = 0, light_output = 0;
  std::vector<projector_test_pattern> test_patterns;
  projector_test_pattern test_pattern{0, "Off"};
  std::vector<std::string> macros;
  bool authentication_required = false;
  bool login_accepted = true;
  std::string user_name;
  std::string password;  // in memory only: never written nor logged
  std::vector<projector_input> inputs;
  std::string input_name;
  // The projector's last error reply to a command ("POWR ERR4 (projector
  // failure)"); empty when it reports none.
  std::string error;
  // False once an awaited reply did not come in time, until the next reply.
  bool answering = true;

  friend bool operator==(const projector_status& a, const projector_status& b);
};

// Shown as "Off", "On", "Cool", "Warm".
const char* power_text(int power);

// The base of every networked projector: its identity and address, the one TCP
// client its protocol talks through, the status being gathered and the one last
// published, its macros and its saved record. The protocols derive from it.
//
// Command kinds (one vocabulary for panels and protocols): 0 power on, 1 off,
// 2 open shutter, 3 close shutter, 4/5 lens shift H/V to a value, 6 focus, 7
// zoom, 8 test pattern, 9 input by name, 10 input by number, 11 lens shift step
// (0 up, 1 down, 2 left, 3 right), 12 focus step (0 near, 1 far), 13 zoom step
// (0 in, 1 out), 14 load macro, 15 save macro, 16 show the test pattern, 17
// user name, 18 password, 19 has a specific type, 20 light output, 21/22 lens
// shift step normal/fine (0 down, 1 up, 2 left, 3 right), 23 lens home.
class projector_device : public io_device {
 public:
  projector_device(int id, io_device_info info);
  projector_device(const projector_device&) = delete;
  projector_device& operator=(const projector_device&) = delete;
  // Hands the client to the collector: never waits for its thread.
  ~projector_device() override;

  // Once per application step: refreshes the status from the replies and sets
  // `changed` when the published status was replaced. The base does nothing.
  virtual void update(bool& changed);
  // The client exists, is not connecting and is connected.
  virtual bool is_connected() const;
  // Asks for one part of the status; kind 9 asks for each kind 0 ... 8 in turn.
  virtual void request_status(int kind);
  virtual void send_text_command(int kind, const std::string& text);
  virtual void set_value(int kind, double value);
  virtual void send_command(int kind);
  virtual bool is_command_supported(int kind) const;
  virtual void set_login(const std::string& user_name, const std::string& password);
  // The "<projector_device>" record; a stream at another token is left untouched.
  virtual void read_xml(std::istream& in);
  virtual void write_xml(std::ostream& out) const;

  // Only while `active`: makes the client (empty host, port 80, no line
  // terminator) when there is none, then points it at the address (forced).
  void connect();
  // Hands the client to the collector, which lets its queued bytes leave.
  void disconnect();

  // Stored at once; reaches the client now only when connected, else at the next connect.
  void set_tcp_address(const std::string& address);
  void set_tcp_port(int port);
  void set_tcp_address_and_port(const std::string& address, int port);
  // An empty name gives the model name back.
  void set_name(const std::string& name);
  void set_specific_type(const std::string& type) { specific_type = type; }

  void add_macro(const std::string& name);
  std::string get_macro(int index) const;
  void remove_macro(const std::string& name);

  int get_id() const { return id; }
  const std::string& get_name() const { return name; }
  const std::string& get_tcp_address() const { return tcp_address; }
  int get_tcp_port() const { return tcp_port; }
  const std::string& get_specific_type() const { return specific_type; }
  const projector_status& get_current_status() const { return current_status; }
  const projector_status& get_published_status() const { return published_status; }
  int get_type_id() const { return get_device_info().type; }
  socket::tcp_client* get_client() const { return client.get(); }

  // How long an awaited reply may take before the link counts as dead and is opened again.
  void set_reply_timeout_ms(std::int64_t ms) { reply_timeout_ms_ = ms; }

  // The manager's permission to be connected.
  bool active = false;

  static constexpr std::int64_t default_reply_timeout_ms = 5000;

 protected:
  // The common end of every update: when the gathered status differs from the
  // published one, asks for everything if the link has just come up, then publishes.
  void publish(bool& changed, bool request_on_connect = true);
  // Queues bytes on the client when there is one.
  void queue(const std::string& bytes);
  // The messages that the bytes of this connection complete, `chunk` being
  // the latest: each runs from `open` through the first `close` after it,
  // however the reads cut them; bytes outside any message are skipped, and
  // an unfinished message waits for the next chunk.
  std::vector<std::string> take_messages(const std::string& chunk, const std::string& open, const std::string& close);
  // The link ended: an unfinished message of it is dropped.
  void forget_received_bytes() { received_bytes_.clear(); }
  // The longest unfinished message kept.
  static constexpr std::size_t unfinished_message_limit = 65536;
  void log_feedback(const std::string& message) const;
  // A request went out whose reply is due; each reply settles one.
  void await_reply();
  // `to_a_request` false: a greeting, which settles the awaited reply but
  // does not end a logged silence.
  void reply_received(bool to_a_request = true);
  // Forgets every awaited reply (the link was closed).
  void forget_awaited_replies();
  // When the oldest awaited reply is overdue: the device counts as not
  // answering, and its link is closed and opened again. True when that happened.
  bool reconnect_when_overdue();
  // The protocol's wrapper around the base record.
  void write_wrapped(std::ostream& out, const std::string& tag) const;
  // Reads a wrapper opened by one of `tags` and closed by any of them; false
  // (nothing consumed) when the stream holds another token.
  bool read_wrapped(std::istream& in, const std::vector<std::string>& tags);

  int id;
  std::string name;
  std::unique_ptr<socket::tcp_client> client;
  std::string tcp_address = "127.0.0.1";
  int tcp_port = 65535;
  std::string specific_type;
  projector_status published_status;
  projector_status current_status;
  // Set by a protocol that must read what a link brought before its client
  // connects again (a refusal that the projector hangs up after).
  bool reads_before_reconnecting = false;

 private:
  std::int64_t reply_timeout_ms_ = default_reply_timeout_ms;
  int awaited_replies_ = 0;
  std::int64_t awaited_since_ms_ = 0;  // when the oldest awaited reply became due
  std::string received_bytes_;         // of the current link, after its last complete message
  bool silence_reported_ = false;      // "no reply" was logged and no reply came since
};

// What the page says of the link: "Connected", "Not Connected", and why a
// projector is not working (no reply, a refused password, an error reply).
std::string link_text(const projector_device& device);

}  // namespace oxel::io::projector
