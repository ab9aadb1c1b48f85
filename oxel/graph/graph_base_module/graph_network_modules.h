#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph_module.h"
#include "oxel/socket/socket_udp.h"

namespace oxel::graph {

// The base of the network modules (type 1103). Their elements hold the
// module base two levels down: <type> <base> <graph_network_module> <base>.
class graph_network_module : public graph_module {
 public:
  static constexpr int family_type = 1103;
  using graph_module::graph_module;
  int get_type() const override { return family_type; }
  bool is_type(int type_id) const override { return type_id == family_type || type_id == 0; }
  void read(std::istream& in) override { read_base(in, "graph_network_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_network_module"); }

 protected:
  // The element `tag` around this base's own element; a stream that does not
  // open `tag` is left as it was.
  void read_network_element(std::istream& in, const std::string& tag);
  void write_network_element(std::ostream& out, const std::string& tag) const;
};

// "Network Host Info" (1104): the computer's host name on output 0, taken once.
class graph_network_host_info_module : public graph_network_module {
 public:
  static constexpr int type = 1104;
  using graph_network_module::graph_network_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || graph_network_module::is_type(type_id); }
  void create_slots() override;
  void process(float dt) override;
  void read(std::istream& in) override { read_network_element(in, "graph_network_host_info_module"); }
  void write(std::ostream& out) const override { write_network_element(out, "graph_network_host_info_module"); }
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
  void read(std::istream& in) override { read_network_element(in, "graph_network_streamer_module"); }
  void write(std::ostream& out) const override { write_network_element(out, "graph_network_streamer_module"); }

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
  // Leaves the old group and binds and joins again when "Multicast Address"
  // or "Port" changed.
  void update_socket();

  socket::SOCKET_UDP_V3 socket_{1};
  std::string multicast_address_;
  int port_ = 0;
  std::string interface_address_;
  int setup_count_ = 0;
  bool reported_oversized_ = false;
};

// "UDP Client" (1107): the newest text datagram received on "Port", by
// unicast on a chosen adapter or from a multicast group, on output 0, and
// whether one came in this frame on output 1. A parameter change opens the
// socket again at the next step.
class graph_udp_client_module : public graph_network_module {
 public:
  static constexpr int type = 1107;
  static constexpr int max_datagrams_per_frame = 100;
  explicit graph_udp_client_module(const std::string& name);
  ~graph_udp_client_module() override;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || graph_network_module::is_type(type_id); }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void process(float dt) override;
  void release() override;
  // Saved under the host information module's element, as older files have
  // it. The saved choices are those of the machine that saved them: reading
  // offers this machine's adapters again and keeps the saved value.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override { write_network_element(out, "graph_network_host_info_module"); }

  // "Any Network Adapter" and one choice per adapter (its subnet number,
  // "description - address"); the selected value stays.
  void refresh_adapter_choices();
  // "Multicast Address" is shown only for "Multicast".
  void update_address_visibility();
  void open();
  void close();
  // A frame's datagrams, as received: the newest that is not empty goes to
  // output 0 as its text, and output 1 says whether there was one.
  void publish(const std::vector<std::string>& datagrams);

  bool is_open() const { return open_; }
  int get_port_in_use() const { return port_; }
  int get_protocol_in_use() const { return protocol_; }
  const std::string& get_adapter_address_in_use() const { return adapter_address_; }
  const std::string& get_multicast_address_in_use() const { return multicast_address_; }
  int get_bound_port() const { return socket_.get_bound_port(); }

 private:
  std::string adapter_address_;
  int protocol_ = 0;
  std::string multicast_address_;
  int port_ = 0;
  bool open_ = false;
  socket::SOCKET_UDP_V3 socket_{0};
};

void register_network_module_types();

}  // namespace oxel::graph
