#include "oxel/graph/graph_base_module/graph_network_modules.h"

#include <sstream>

#include "oxel/graph/graph_manager.h"

namespace oxel::graph {

namespace {

constexpr std::int32_t numeric_output = 100;
constexpr std::int32_t blobs_output = 101;
constexpr std::int32_t string_output = 102;

}  // namespace

graph_network_streamer_module::graph_network_streamer_module(const std::string& name) : graph_network_module(name) {
  socket_.set_socket_shared(true);
}

void graph_network_streamer_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::any, "", false));
  output_slots.push_back(graph_slot::of_type(numeric_output, graph_data_type::numeric, "", true));
  output_slots.push_back(graph_slot::of_type(blobs_output, graph_data_type::blobs, "", true));
  output_slots.push_back(graph_slot::of_type(string_output, graph_data_type::string, "", true));
}

void graph_network_streamer_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Mode", 0, std::vector<auto_parameter_selection::item>{{1, "Send"}, {0, "Receive"}}, 0));
  add_auto_parameter(std::make_unique<auto_parameter_text>("Multicast Address", 1, "236.0.0.22"));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Port", 2, 55580, 55580, 0, 65535));
}

std::shared_ptr<graph_data> graph_network_streamer_module::decode(const std::string& datagram) {
  std::istringstream in(datagram);
  std::int32_t type_id = 0;
  if (!(in >> type_id)) return nullptr;
  std::shared_ptr<graph_data> value = create_graph_data(type_id);
  if (value) value->read(in);
  return value;
}

std::string graph_network_streamer_module::encode(const graph_data& value) {
  std::string text;
  value.to_string(text);
  return std::to_string(value.get_type()) + " " + text;
}

std::int32_t graph_network_streamer_module::route(const graph_data& value) {
  const graph_data* v = &value;
  // Arrays go by their first element, through nested arrays.
  while (v->get_type() == graph_data_type::array) {
    const auto& elements = static_cast<const graph_array_data&>(*v).elements;
    if (elements.empty() || !elements.front()) return -1;
    v = elements.front().get();
  }
  switch (v->get_type()) {
    case graph_data_type::numeric: return numeric_output;
    case graph_data_type::blobs: return blobs_output;
    case graph_data_type::string: return string_output;
    default: return -1;
  }
}

void graph_network_streamer_module::set_up_socket() {
  const auto* address = get_auto_parameter_text(1);
  const auto* port = get_auto_parameter_int(2);
  const std::string wanted_address = address != nullptr ? address->text : std::string();
  const int wanted_port = port != nullptr ? port->value : 0;
  if (wanted_address == multicast_address_ && wanted_port == port_) return;
  // Failures are the socket's to log; the step goes on.
  if (!multicast_address_.empty()) socket_.leave_multicast_group(multicast_address_, interface_address_);
  multicast_address_ = wanted_address;
  port_ = wanted_port;
  socket_.set_multicast_interface(interface_address_);
  socket_.bind(port_, "");
  socket_.join_multicast_group(multicast_address_, interface_address_);
  ++setup_count_;
}

void graph_network_streamer_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  if (in == nullptr) return;
  set_up_socket();
  const auto* mode = get_auto_parameter_selection(0);
  const int chosen = mode != nullptr ? mode->value : -1;
  std::shared_ptr<graph_data> value;
  if (chosen == 0) {
    // Only the newest datagram of the frame counts; at most 100 are drained.
    std::string newest;
    std::string datagram;
    for (int i = 0; i < max_datagrams_per_frame; ++i) {
      if (socket_.receive(datagram, port_, "", 0, "") <= 0) break;
      if (!datagram.empty()) newest = datagram;
    }
    if (!newest.empty()) value = decode(newest);
  } else if (chosen == 1 && in->value) {
    socket_.send_string(encode(*in->value), port_, multicast_address_);
    value = in->value;
  }
  if (!value) return;
  const std::int32_t output = route(*value);
  if (output < 0) return;
  if (graph_slot* out = find_slot(output)) out->value = value;
}

graph_udp_client_module::graph_udp_client_module(const std::string& name) : graph_network_module(name) {}

void graph_udp_client_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::string, "(Packet)", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "(Is Receiving)", true));
}

void graph_udp_client_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Network Adapter", 0, std::vector<auto_parameter_selection::item>{}, -1));
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Protocol", 1, std::vector<auto_parameter_selection::item>{{0, "Unicast"}, {1, "Multicast"}}, 1));
  add_auto_parameter(std::make_unique<auto_parameter_text>("Multicast Address", 2, "236.0.0.23"));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Port", 3, 10000, 10000, 0, 65535));
}

void graph_udp_client_module::on_editable_parameter_change(int /*parameter_id*/) { configured_ = false; }

void register_network_module_types() {
  graph_manager::register_module_creator(graph_network_streamer_module::type, [](const std::string& name) {
    return std::make_unique<graph_network_streamer_module>(name);
  });
  graph_manager::register_module_creator(graph_udp_client_module::type, [](const std::string& name) {
    return std::make_unique<graph_udp_client_module>(name);
  });
}

}  // namespace oxel::graph
