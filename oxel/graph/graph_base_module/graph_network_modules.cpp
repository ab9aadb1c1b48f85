/*
 * Brings the host name, multicast values and UDP texts into a graph. The streamer first brings its
 * socket in line with its parameters, then either decodes the newest datagram or encodes and sends
 * its input, and puts the value on the output for its data type. The UDP client opens its socket
 * in process whenever open_ is false, drains what has arrived and lets publish set the outputs.
 * Receiving is done within the step, so each drain is limited. The modules share the nested
 * element that read_network_element and write_network_element handle.
 */
#include "oxel/graph/graph_base_module/graph_network_modules.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "oxel/graph/graph_manager.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/xml_utils.h"

namespace oxel::graph {

namespace {

// Used both as slot ids in create_slots and as the results of route, so process can pass a result
// straight to find_slot.
constexpr std::int32_t numeric_output = 100;
constexpr std::int32_t blobs_output = 101;
constexpr std::int32_t string_output = 102;

std::string local_host_name() {
  // The buffer starts as zeros and its last byte is never offered to gethostname, so the text is
  // terminated even if a long name is cut.
  char name[260] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace

// The tags must keep the order in which read_network_element expects them.
void graph_network_module::write_network_element(std::ostream& out, const std::string& tag) const {
  out << xml_utils::get_open_tag_line(tag) << "<base>\n";
  write_base(out, "graph_network_module");
  out << "</base>\n" << xml_utils::get_close_tag_line(tag);
}

void graph_network_module::read_network_element(std::istream& in, const std::string& tag) {
  const auto at = in.tellg();
  std::string token;
  if (!(in >> token) || token != xml_utils::get_open_tag(tag)) {
    // A failed read leaves the stream in a failed state in which seekg does nothing, so the state
    // is cleared before going back to the remembered position.
    in.clear();
    in.seekg(at);
    return;
  }
  expect_record_token(in, "<base>", *this);
  read_base(in, "graph_network_module");
  expect_record_token(in, "</base>", *this);
  expect_record_token(in, xml_utils::get_close_tag(tag), *this);
}

void graph_network_host_info_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::string, "(Hostname)", true));
}

void graph_network_host_info_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  // A value already in the slot ends the step, so the host name is asked for only while the output
  // is empty.
  if (out == nullptr || out->value) return;
  out->value = std::make_shared<graph_string_data>(local_host_name());
}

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
  // process compares these numbers directly: 0 receives and 1 sends. A new module starts by
  // receiving.
  auto mode = std::make_unique<auto_parameter_selection>(
      "Mode", 0, std::vector<auto_parameter_selection::item>{{1, "Send"}, {0, "Receive"}}, 0);
  mode->is_expandable = true;
  add_auto_parameter(std::move(mode));
  auto group = std::make_unique<auto_parameter_text>("Multicast Address", 1, "236.0.0.22");
  group->is_expandable = true;
  add_auto_parameter(std::move(group));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Port", 2, 55580, 55580, 0, 65535));
}

// The type id picks the class of the value, which then reads the rest of the same stream. A text
// that does not start with a number gives null.
std::shared_ptr<graph_data> graph_network_streamer_module::decode(const std::string& datagram) {
  std::istringstream in(datagram);
  std::int32_t type_id = 0;
  if (!(in >> type_id)) return nullptr;
  std::shared_ptr<graph_data> value = create_graph_data(type_id);
  if (value) value->read(in);
  return value;
}

// The counterpart of decode: the blank ends the number, so the id and the value's text do not run
// together.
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
    // An empty array, or one whose first element is null, has no type to go by and gets no output.
    // A numeric first element sends the whole array to 100, whatever follows it.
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

void graph_network_streamer_module::update_socket() {
  const auto* address = get_auto_parameter_text(1);
  const auto* port = get_auto_parameter_int(2);
  const std::string wanted_address = address != nullptr ? address->text : std::string();
  const int wanted_port = port != nullptr ? port->value : 0;
  // This runs in each step with an input slot, so unchanged settings must end here; otherwise the
  // socket would be bound and the group joined again every frame.
  if (wanted_address == multicast_address_ && wanted_port == port_) return;
  // Failures are the socket's to log; the step goes on.
  if (!multicast_address_.empty()) socket_.leave_multicast_group(multicast_address_, interface_address_);
  // The fields are overwritten only after the old group was left, because leaving needs the old
  // address.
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
  update_socket();
  const auto* mode = get_auto_parameter_selection(0);
  // A missing parameter gives -1, which neither sends nor receives.
  const int chosen = mode != nullptr ? mode->value : -1;
  std::shared_ptr<graph_data> value;
  if (chosen == 0) {
    // Only the newest datagram of the frame counts; at most 100 are drained.
    std::string newest;
    std::string datagram;
    for (int i = 0; i < max_datagrams_per_frame; ++i) {
      if (socket_.receive(datagram, port_, "", 0, "") <= 0) break;
      // An empty datagram does not displace an earlier one: "a" followed by an empty one still
      // decodes "a".
      if (!datagram.empty()) newest = datagram;
    }
    if (!newest.empty()) value = decode(newest);
  } else if (chosen == 1 && in->value) {
    const std::string datagram = encode(*in->value);
    // A text beyond one datagram would be cut or refused by the system: it
    // is not sent, and the module says so once.
    if (static_cast<int>(datagram.size()) <= socket_.get_max_msg_size()) {
      socket_.send_string(datagram, port_, multicast_address_);
    } else if (!reported_oversized_) {
      reported_oversized_ = true;
      singleton<log_manager>::get_instance()->add_message(
          "graph_network_streamer_module : the value of " + get_module_name() + " takes " +
              std::to_string(datagram.size()) + " bytes, more than one datagram; it is not sent",
          WARNING, "graph");
    }
    // The input also goes to the output in "Send" mode, even when it was too long to send. Both
    // slots then share one data object.
    value = in->value;
  }
  // With no value the outputs keep what they had.
  if (!value) return;
  const std::int32_t output = route(*value);
  if (output < 0) return;
  if (graph_slot* out = find_slot(output)) out->value = value;
}

graph_udp_client_module::graph_udp_client_module(const std::string& name) : graph_network_module(name) {}

// The group is left while the socket member still exists, since members are destroyed after this
// body.
graph_udp_client_module::~graph_udp_client_module() { close(); }

void graph_udp_client_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::string, "(Packet)", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "(Is Receiving)", true));
}

void graph_udp_client_module::create_auto_parameters() {
  auto adapter = std::make_unique<auto_parameter_selection>(
      "Network Adapter", 0, std::vector<auto_parameter_selection::item>{{-1, "Any Network Adapter"}}, -1);
  adapter->is_expandable = true;
  add_auto_parameter(std::move(adapter));
  auto protocol = std::make_unique<auto_parameter_selection>(
      "Protocol", 1, std::vector<auto_parameter_selection::item>{{1, "Unicast"}, {2, "Multicast"}}, 1);
  protocol->is_expandable = true;
  add_auto_parameter(std::move(protocol));
  auto group = std::make_unique<auto_parameter_text>("Multicast Address", 2, "236.0.0.23");
  group->is_expandable = true;
  add_auto_parameter(std::move(group));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Port", 3, 10000, 10000, 0, 65535));
  // Both calls look their parameters up by id, so they come after the parameters were added.
  refresh_adapter_choices();
  update_address_visibility();
}

void graph_udp_client_module::read(std::istream& in) {
  read_network_element(in, "graph_network_host_info_module");
  refresh_adapter_choices();
}

void graph_udp_client_module::refresh_adapter_choices() {
  auto* adapter = get_auto_parameter_selection(0);
  if (adapter == nullptr) return;
  adapter->items = {{-1, "Any Network Adapter"}};
  // The subnet number is stored as a signed choice value: 3232235776 becomes -1062731520, and open
  // casts it back before the lookup.
  for (const socket::Socket::Adapter& a : singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
    adapter->items.push_back({static_cast<std::int32_t>(a.subnet), a.name + " - " + a.address});
  // A selected value without a matching adapter keeps its number but has an empty name.
  adapter->selected_name.clear();
  for (const auto& item : adapter->items)
    if (item.value == adapter->value) adapter->selected_name = item.name;
}

void graph_udp_client_module::update_address_visibility() {
  const auto* protocol = get_auto_parameter_selection(1);
  auto* group = get_auto_parameter_text(2);
  if (protocol == nullptr || group == nullptr) return;
  group->is_visible = protocol->value == 2;
  group->refresh_state = auto_parameter::refresh_value;
}

void graph_udp_client_module::on_editable_parameter_change(int parameter_id) {
  // Only the flag is cleared here. The fields still describe the socket in use, and the next open
  // passes them to close before taking the new values.
  open_ = false;
  if (parameter_id == 1) update_address_visibility();
}

void graph_udp_client_module::open() {
  const auto* adapter = get_auto_parameter_selection(0);
  const auto* protocol = get_auto_parameter_selection(1);
  const auto* group = get_auto_parameter_text(2);
  const auto* port = get_auto_parameter_int(3);
  // Returning before close leaves everything as it was, and open_ stays false, so the next step
  // tries again.
  if (adapter == nullptr || protocol == nullptr || group == nullptr || port == nullptr) return;
  // An adapter that is gone (and "Any Network Adapter") means any address.
  socket::Socket::Adapter found;
  const bool known = singleton<socket::network_adapter_manager>::get_instance()->find_adapter_by_subnet(
      static_cast<std::uint32_t>(adapter->value), found);
  // This must come before the assignments below: close leaves the old group with the stored
  // addresses, and it also clears the fields and open_.
  close();
  adapter_address_ = known ? found.address : std::string();
  protocol_ = protocol->value;
  multicast_address_ = group->text;
  port_ = port->value;
  // Set whatever the binding below gives, so the socket is not set up anew in every step; a
  // parameter change or a release leads to the next attempt.
  open_ = true;
  socket_.reset();
  socket_.set_socket_mode(1);
  socket_.set_socket_shared(true);
  // Failures are the socket's to report; an unbound socket just receives nothing.
  if (protocol_ == 2) {
    // For multicast the adapter's address selects the interface to join on, and the socket is
    // bound to the port without an address. Unicast binds to the adapter's address itself.
    socket_.set_multicast_interface(adapter_address_);
    socket_.bind(port_, "");
    socket_.join_multicast_group(multicast_address_, adapter_address_);
  } else {
    socket_.bind(port_, adapter_address_);
  }
}

void graph_udp_client_module::close() {
  // The group is left before the socket closes. Since protocol_ becomes 0 below, a repeated call
  // skips this step.
  if (protocol_ == 2) socket_.leave_multicast_group(multicast_address_, adapter_address_);
  socket_.close();
  adapter_address_.clear();
  multicast_address_.clear();
  protocol_ = 0;
  port_ = 0;
  open_ = false;
}

void graph_udp_client_module::release() {
  // open_ is false after this, so a later process call opens the socket again.
  close();
  graph_network_module::release();
}

void graph_udp_client_module::process(float /*dt*/) {
  if (!open_) open();
  std::vector<std::string> datagrams;
  std::string datagram;
  // Datagrams beyond the limit are not read in this step. The port and adapter address passed on
  // are those stored by open, not the current parameters.
  for (int i = 0; i < max_datagrams_per_frame; ++i) {
    if (socket_.receive(datagram, port_, "", 0, adapter_address_) <= 0) break;
    datagrams.push_back(datagram);
  }
  publish(datagrams);
}

void graph_udp_client_module::publish(const std::vector<std::string>& datagrams) {
  // The search runs from the back: "a", "b" and an empty datagram publish "b".
  const auto newest = std::find_if(datagrams.rbegin(), datagrams.rend(), [](const std::string& d) { return !d.empty(); });
  const bool received = newest != datagrams.rend();
  if (received)
    if (graph_slot* out = find_slot(0)) out->value = std::make_shared<graph_string_data>(*newest);
  // Set in each call, so it returns to 0 in a frame without text, while output 0 keeps the last
  // one. A frame of only empty datagrams counts as none.
  if (graph_slot* out = find_slot(1)) out->value = std::make_shared<graph_numeric_data>(received ? 1.0f : 0.0f);
}

// The family base, type 1103, gets no creator here; only the three concrete modules do.
void register_network_module_types() {
  graph_manager::register_module_creator(graph_network_host_info_module::type, [](const std::string& name) {
    return std::make_unique<graph_network_host_info_module>(name);
  });
  graph_manager::register_module_creator(graph_network_streamer_module::type, [](const std::string& name) {
    return std::make_unique<graph_network_streamer_module>(name);
  });
  graph_manager::register_module_creator(graph_udp_client_module::type, [](const std::string& name) {
    return std::make_unique<graph_udp_client_module>(name);
  });
}

}  // namespace oxel::graph
