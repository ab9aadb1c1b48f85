#pragma once

#include <memory>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/socket/socket_udp.h"

namespace oxel::graph {

// The base of the network modules (type 1103): the module base under its
// own element.
class graph_network_module : public graph_module {
 public:
  static constexpr int family_type = 1103;
  using graph_module::graph_module;
  int get_type() const override { return family_type; }
  bool is_type(int type_id) const override { return type_id == family_type || type_id == 0; }
  void read(std::istream& in) override { read_base(in, "graph_network_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_network_module"); }
};

// "Network Streamer" (1105): sends the value on input 0 to a multicast
// group ("Send"), one datagram per frame, or takes the newest datagram of
// the group ("Receive"); either way the value reaches output 100 (numbers
// and arrays of them), 101 (blobs) or 102 (texts). A datagram is the value's
// data type id in decimal, a blank and the value's tagged text.
class graph_network_streamer_module : public graph_network_module {
 public:
  static constexpr int type = 1105;
  static constexpr int max_datagrams_per_frame = 100;
  explicit graph_network_streamer_module(const std::string& name);
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || graph_network_module::is_type(type_id); }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  // The value a datagram carries; null for an unknown data type.
  static std::shared_ptr<graph_data> decode(const std::string& datagram);
  static std::string encode(const graph_data& value);
  // The output a value goes to (by the first element of an array); -1 for none.
  static std::int32_t route(const graph_data& value);

  // The interface the group is joined and sent on (empty: the system's
  // default one).
  void set_interface_address(std::string address) { interface_address_ = std::move(address); }
  // How many times the socket was set up for a new address or port.
  int get_setup_count() const { return setup_count_; }
  int get_bound_port() const { return socket_.get_bound_port(); }

 private:
  void set_up_socket();

  socket::SOCKET_UDP_V3 socket_{1};
  std::string multicast_address_;
  int port_ = 0;
  std::string interface_address_;
  int setup_count_ = 0;
};

// "UDP Client" (1107): its slots and parameters; a parameter change asks
// for the socket to be set up again.
class graph_udp_client_module : public graph_network_module {
 public:
  static constexpr int type = 1107;
  explicit graph_udp_client_module(const std::string& name);
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || graph_network_module::is_type(type_id); }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  bool is_configured() const { return configured_; }
  int get_port_in_use() const { return port_; }
  int get_protocol_in_use() const { return protocol_; }

 private:
  socket::SOCKET_UDP_V3 socket_{0};
  std::string adapter_address_;
  std::string multicast_address_;
  int protocol_ = 0;
  int port_ = 0;
  bool configured_ = false;
};

void register_network_module_types();

}  // namespace oxel::graph
