#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/io/defs.h"
#include "oxel/picture/picture.h"
#include "oxel/socket/tcp_client.h"

namespace oxel::io::matrix_switcher {

// The tags under which a video router saves its common settings.
inline const std::string base_tag = "matrix_switcher_device";
inline const std::string ip_address_tag = "ip_address";
inline const std::string port_tag = "port";
inline const std::string matrix_size_tag = "matrix_size";
inline const std::string matrix_state_tag = "matrix_state";
inline const std::string internal_preset_tag = "current_internal_preset";
inline const std::string custom_input_labels_tag = "custom_input_labels";
inline const std::string custom_output_labels_tag = "custom_output_labels";

// Inputs by outputs.
struct matrix_dimensions {
  int inputs = 0;
  int outputs = 0;
};

// The base of the video routers (matrix switchers): the address and port, the
// one TCP link, the routing grid as the router last reported it, the names of
// inputs and outputs, the chosen router preset and the saved record. The
// router kinds speak their protocols through the virtual operations; the base
// itself (an empty slot, "No Device") never sends anything.
//
// Grid cells: 0 not routed, 1 routed, 2 routed with the output muted, 3 routed
// and locked, 4 routed, locked and muted.
class matrix_switcher_device : public io_device {
 public:
  // The most inputs and outputs a router may have; a size beyond them is
  // refused, and so is a label index beyond them.
  static constexpr int max_inputs = 1024;
  static constexpr int max_outputs = 1024;

  explicit matrix_switcher_device(io_device_info info = io_device_info{0, "", "No Device", ""});
  matrix_switcher_device(const matrix_switcher_device&) = delete;
  matrix_switcher_device& operator=(const matrix_switcher_device&) = delete;
  // The client goes to the collector, whose thread lets it finish.
  ~matrix_switcher_device() override;

  // Once per manager update: parses what the router sent; true when something
  // arrived (the grid is then repainted). The base does nothing.
  virtual bool update();
  // Sends the grid to the router: for each output the lowest input routed to
  // it (outputs without one are left out), then a refresh.
  virtual void apply_matrix_state();
  // Asks the router for its whole routing.
  virtual void refresh();
  // Asks the router to feed `output` from `input` (both from 0); the grid
  // changes only once the router reports it.
  virtual void set_route(int input, int output);
  virtual int get_internal_preset_count();
  virtual void load_internal_preset(int index);
  virtual void save_internal_preset(int index);
  // The "<matrix_switcher_device>" record; a stream at another token is left
  // untouched. The router kinds wrap it in their own element.
  virtual std::istream& read_xml(std::istream& in);
  virtual std::ostream& write_xml(std::ostream& out);

  // While `active` and the address is a dotted IPv4 address: makes the client
  // when there is none (line and socket modes applied then only) and points it
  // at the address and port (forced). Any other address targets nothing.
  void connect();
  // Hands the client to the collector, which lets its queued bytes leave.
  void disconnect();
  // The client exists, is not connecting and is connected.
  bool is_connected() const;
  // Stored; reaches the client now only when connected and the host differs.
  void set_ip_address(const std::string& address);
  void set_port(int value);
  // Names input or output `index`, growing the list; true when the name changed.
  bool set_custom_label(int index, const std::string& text, bool output);
  picture<1> get_matrix_state() const { return matrix_state; }
  socket::tcp_client* get_client() const { return client.get(); }
  int get_type() const { return get_device_info().type; }

  // The record alone, without any wrapper; true when the stream held it.
  void write_base(std::ostream& out) const;
  bool read_base(std::istream& in);

  // The size and an all-zero grid of that size. Sizes that are not positive or
  // beyond the caps are refused (false) with one log line; nothing changes.
  bool set_matrix_size(int inputs, int outputs);
  int get_input_count() const { return matrix_size.inputs; }
  int get_output_count() const { return matrix_size.outputs; }
  // The cell of (input, output); 0 outside the grid.
  std::uint8_t get_cell(int input, int output) const;
  void set_cell(int input, int output, std::uint8_t value);
  // Every cell of the output's row becomes 0.
  void clear_row(int output);

  bool active = false;
  std::string ip_address;
  std::int32_t port = 9990;
  // Set once refresh was sent on the current connection.
  bool connection_seen = false;
  std::int32_t current_internal_preset = 0;
  picture<1> matrix_state;
  matrix_dimensions matrix_size;
  std::vector<std::string> custom_input_labels;
  std::vector<std::string> custom_output_labels;
  bool line_mode = false;
  bool socket_mode = true;

 protected:
  // Queues a text when connected; dropped otherwise.
  void send(const std::string& text);
  // The entries the client received since the last call.
  std::vector<std::string> take_received();
  // The replies that this link's bytes complete, however the reads cut
  // them: each runs through the next `close` (kept), line ends before it
  // taken off and empty ones dropped; what follows the last `close` waits
  // for the next reads, up to `unfinished_reply_limit` bytes.
  std::vector<std::string> take_replies(const std::string& close);
  static constexpr std::size_t unfinished_reply_limit = 65536;
  // The common head of every kind's update: false when not connected (the
  // connection is then forgotten); on the first call of a connection, refresh.
  bool connection_ready();
  // The kind's wrapper around the base record.
  void write_wrapped(std::ostream& out, const std::string& tag) const;
  // Reads a wrapper of `tag`; a stream at another token is left untouched.
  void read_wrapped(std::istream& in, const std::string& tag);

  std::unique_ptr<socket::tcp_client> client;

 private:
  std::string received_bytes_;  // of the current link, after its last complete reply
};

}  // namespace oxel::io::matrix_switcher
