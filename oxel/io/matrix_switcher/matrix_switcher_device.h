#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/io/defs.h"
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

// The base of the video routers (matrix switchers): the settings every router
// has, with their saved form. Concrete routers wrap the block in their own
// element and a "<base>" element.
class matrix_switcher_device : public io_device {
 public:
  // The most inputs and outputs a router may have; a stored size beyond them
  // is refused, and so is a label index beyond them.
  static constexpr int max_inputs = 1024;
  static constexpr int max_outputs = 1024;

  // An empty slot's router ("No Device") unless a router kind describes itself.
  explicit matrix_switcher_device(io_device_info info = io_device_info{0, "", "No Device", ""});
  // The client goes to the collector, whose thread lets it finish.
  ~matrix_switcher_device() override;

  // Keeps a connection to the router: the client is made at the first
  // connection with the record's address, port, line mode and socket mode.
  void open_connection();
  void close_connection();
  socket::tcp_client* get_client() const { return client_.get(); }

  // Writes the "<matrix_switcher_device>" block.
  void write_base(std::ostream& out) const;
  // Reads the block when the next token opens it; otherwise puts the stream
  // back and reads nothing. True when the block was there.
  bool read_base(std::istream& in);

  // Re-creates the crosspoint table with that size, every crosspoint off.
  // Sizes that are not positive or beyond the caps are refused (false) with
  // one log line, and the table stays as it was.
  bool set_matrix_size(int inputs, int outputs);
  int get_input_count() const { return inputs_; }
  int get_output_count() const { return outputs_; }
  // 1 when output `output` is routed from input `input`, else 0 (also outside).
  std::uint8_t get_crosspoint(int input, int output) const;
  void set_crosspoint(int input, int output, bool routed);

  // Sends the crosspoint table to the router: for each output the first
  // input routed to it (outputs without one are left out), then the take.
  // The take's result.
  bool apply_matrix_state();
  // The router's own routing of one input to one output, and its take
  // (switching what was routed); the base sends nothing.
  virtual void route(int input, int output);
  virtual bool take();

  bool connect = false;
  std::string ip_address;
  std::int32_t port = 9990;
  bool line_mode = false;
  bool socket_mode = true;
  std::int32_t current_internal_preset = 0;
  std::vector<std::string> custom_input_labels;
  std::vector<std::string> custom_output_labels;

 protected:
  std::unique_ptr<socket::tcp_client> client_;

 private:
  // The crosspoint table: one byte per (input, output), input i of output o at i + o * inputs.
  std::vector<std::uint8_t> matrix_state_;
  int inputs_ = 0;
  int outputs_ = 0;
};

}  // namespace oxel::io::matrix_switcher
