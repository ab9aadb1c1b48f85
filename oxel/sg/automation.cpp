/*
 * Keeps the settings of a network receiver for stage axis positions, manages its UDP socket, saves
 * and reloads the settings as tagged text, and turns axis values or raw bytes into event values. A
 * timer calls receive() periodically, and the setters and getters take one recursive mutex.
 * Changes of port, protocol and interface meet in bind_port, which binds the socket and rejoins
 * the multicast group; select_interface has to run before it, because the join uses the address
 * found there. automation_data stands apart and maps a source value onto an axis range.
 */
#include "oxel/sg/automation.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

// Handed out by reference, so that other code can move the counter too. The first automation_data
// takes 1 and leaves 2.
std::uint32_t& next_ad_id() {
  static std::uint32_t counter = 1;
  return counter;
}

automation_data::automation_data() : ad_id(static_cast<std::int32_t>(next_ad_id()++)) {
  // The diagonal: handles on the line, so that every value maps to itself.
  gl::splines::control_point low;
  low.position = low.ease_in = low.draw_ease_in = gl::splines::vector2d(0.0, 0.0);
  low.ease_out = low.draw_ease_out = gl::splines::vector2d(1.0 / 3.0, 1.0 / 3.0);
  gl::splines::control_point high;
  high.position = high.ease_out = high.draw_ease_out = gl::splines::vector2d(1.0, 1.0);
  high.ease_in = high.draw_ease_in = gl::splines::vector2d(2.0 / 3.0, 2.0 / 3.0);
  curve.add_control_point(low);
  curve.add_control_point(high);
  curve.current_point = -1;
}

// Maps value from src_v1..src_v2 to 0..1, bends it by the curve if enabled, then spreads it over
// axis_v1..axis_v2. Without a curve, 2.5 in 0..10 gives t = 0.25 and, on an axis of 100..200, 125.
// With the source reversed to 10..0, t is 0.75 and the result 175. Unclamped values run on past
// the axis ends: 15 in 0..10 gives 250.
double automation_data::get_value() const {
  double v = value;
  // std::clamp needs its bounds in order, and a reversed source range has src_v1 above src_v2.
  if (clamp_enable) v = std::clamp(v, std::min(src_v1, src_v2), std::max(src_v1, src_v2));
  const double span = src_v2 - src_v1;
  // A source range of no width gives axis_v1 instead of a division by zero.
  double t = span == 0.0 ? 0.0 : (v - src_v1) / span;
  const std::vector<gl::splines::control_point>& points = curve.control_points;
  if (curve_interpolation_enable && points.size() >= 2) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      // The first segment that holds t is used, so a t on a shared point belongs to the earlier
      // one. A t outside all the points, or one that is not a number, goes on unbent.
      if (!(points[i].position.x() <= t && t <= points[i + 1].position.x())) continue;
      // The curve may swing beyond its end points; the clamp keeps the result within the axis
      // range.
      t = std::clamp(gl::splines::evaluate_segment(t, points[i], points[i + 1]).y(), 0.0, 1.0);
      break;
    }
  }
  return axis_v1 + (axis_v2 - axis_v1) * t;
}

namespace {

struct protocol_port {
  std::int32_t mode;
  std::int32_t port;
};
// The search takes the first row of a mode, so each mode should have one row. A mode without a
// row, such as automation_mode_none, gets the general port returned at the end of the function.
constexpr protocol_port default_ports[] = {
    {automation_mode_cod, 25100},       {automation_mode_qpos, 14002}, {automation_mode_mj_one, 10001},
    {automation_mode_spikemark, 3080},  {automation_mode_ct, 30501},   {automation_mode_echameleon, 27100},
    {automation_mode_calbrin, 56565},
};

}  // namespace

std::int32_t get_automation_default_port(std::int32_t mode) {
  for (const protocol_port& p : default_ports)
    if (p.mode == mode) return p.port;
  return 55510;
}

// The callback holds this, so the object must stay where it is while the timer exists. socket_ is
// created by whichever call first needs it.
automation::automation() : timer_(std::make_unique<timer>(receive_period_ms)) {
  timer_->set_callback([this] { receive(); });
  timer_->start_timer();
}

automation::~automation() {
  // The timer goes first: members are destroyed after this body, and a late callback would
  // otherwise run receive() on them.
  timer_->stop_timer();
  timer_.reset();
}

// Needs socket_ made and bound, and the caller holding the mutex. A failed join is logged and
// remembered in joined_group_, while multicast_enabled keeps the user's choice.
void automation::join_group() {
  joined_group_ = socket_->join_multicast_group(multicast_addr, interface_address_) >= 0;
  if (!joined_group_)
    log_warning.begin_message("automation")
        << "stage automation: the multicast group " << multicast_addr << " could not be joined" << log_end;
}

// Leaves the group named by multicast_addr, so call it before that address changes. Without a
// socket it just clears the flag.
void automation::leave_group() {
  // Only a group joined before is left: leaving another is an error of the socket.
  if (socket_ && joined_group_) socket_->leave_multicast_group(multicast_addr, "");
  joined_group_ = false;
}

// A port out of range is refused before anything is touched. True means that the number was
// accepted; the outcome of the bind is not part of it.
bool automation::set_port(std::int32_t new_port) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  if (!is_valid_port(new_port)) {
    log_warning.begin_message("automation") << "stage automation: the port " << new_port << " is outside 0.."
                                            << max_port << "; the port stays " << port << log_end;
    return false;
  }
  bind_port(new_port);
  return true;
}

// Callers hold the mutex and have checked the range. The group is left before the socket is bound
// again and joined afterwards, so membership goes with the new binding and the interface selected
// last. In automation_mode_calbrin the port is just recorded.
void automation::bind_port(std::int32_t new_port) {
  if (mode != automation_mode_calbrin) {
    if (!socket_) socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
    if (multicast_enabled) leave_group();
    socket_->bind(new_port, "");
    if (multicast_enabled) join_group();
  }
  port = new_port;
}

void automation::set_multicast_enabled(bool on) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  // Stops a repeated call from joining a second time.
  if (on == multicast_enabled) return;
  if (mode != automation_mode_calbrin) {
    if (on) {
      if (!socket_) socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
      // Not done through bind_port, which goes by multicast_enabled, and that still holds the old
      // value here. The socket may be new, so it is bound before the join.
      socket_->bind(port, "");
      join_group();
    } else {
      leave_group();
    }
  }
  multicast_enabled = on;
}

void automation::set_multicast_addr(const std::string& address) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  if (multicast_enabled && address != multicast_addr && mode != automation_mode_calbrin) {
    // The order matters: leave_group reads the old address from multicast_addr, join_group the new
    // one. With multicast off the address is just stored, and set_multicast_enabled joins it
    // later.
    leave_group();
    multicast_addr = address;
    if (!socket_) socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
    socket_->bind(port, "");
    join_group();
  }
  multicast_addr = address;
}

automation_protocol automation::get_protocol() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  // Both parts are copied under one lock, so they belong to the same protocol.
  return {mode, protocol_name};
}

void automation::set_protocol(const automation_protocol& protocol) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  // Set before bind_port, which decides by the mode. The mode's default port replaces any port
  // chosen earlier, so a port of the user's own has to be set after the protocol.
  mode = protocol.mode;
  protocol_name = protocol.protocol_name;
  bind_port(get_automation_default_port(mode));
  timer_->set_period(receive_period_ms);
}

void automation::select_interface() {
  // Cleared first, so that id 0 or an id no adapter matches leaves an empty address. The socket is
  // not touched here; the caller binds it again.
  interface_address_.clear();
  socket::Socket::Adapter adapter;
  if (network_id != 0 &&
      singleton<socket::network_adapter_manager>::get_instance()->find_adapter_by_subnet(network_id, adapter))
    interface_address_ = adapter.address;
  log_info.begin_message("automation") << "Selected Automation IP : " << interface_address_ << log_end;
}

void automation::set_network_id(std::uint32_t id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  network_id = id;
  select_interface();
  // The same port again: the aim is to leave and rejoin the group, now through the new interface.
  bind_port(port);
}

double automation::get_packet_rate() {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return packet_rate_.get_rate();
}

void automation::set_latency(std::int32_t ms) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  latency = ms;
}

void automation::set_active(bool on) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  active = on;
}

std::string automation::get_interface_address() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return interface_address_;
}

std::int32_t automation::get_port() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return port;
}

bool automation::get_multicast_enabled() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return multicast_enabled;
}

void automation::set_extrapolation(std::int32_t new_mode) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  extrapolation = new_mode;
}

double automation::get_filter_parameter(int index) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  // Callers depend on these numbers, so a new parameter takes a new one. An unknown index gives
  // -1.
  switch (index) {
    case 0: return pos_filter;
    case 1: return pos_treshold;
    case 2: return update_rate;
    case 3: return update_rate_treshold;
    case 4: return qpos_polling;
    case 5: return output_debug;
    case 6: return adaptive_filtering ? 1.0 : 0.0;
    case 7: return speed_threshold;
    case 8: return sigma;
    default: return -1.0;
  }
}

std::string automation::get_multicast_addr() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return multicast_addr;
}
std::int32_t automation::get_extrapolation() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return extrapolation;
}
std::int32_t automation::get_latency() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return latency;
}
bool automation::is_active() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return active;
}
std::uint32_t automation::get_network_id() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  return network_id;
}

namespace {

// Names are written on a line of their own; an empty one reads as none.
void write_line(std::ostream& out, const char* tag, const std::string& value) {
  // read takes a single line back, so the value may hold blanks but no line break.
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

}  // namespace

void automation::write(std::ostream& out) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  out << "<automation>\n";
  // read splits the text at blanks, so those around each number are part of the format: "<port>5"
  // would come back as one unknown token. It finds fields by tag, which leaves the order free, but
  // a tag changed here must change there too.
  out << "<port> " << port << " </port>\n";
  out << "<multicast_enabled> " << multicast_enabled << " </multicast_enabled>\n";
  write_line(out, "multicast_addr", multicast_addr);
  out << "<network_id> " << network_id << " </network_id>\n";
  out << "<mode> " << mode << " </mode>\n";
  write_line(out, "protocol_name", protocol_name);
  out << "<extrapolation> " << extrapolation << " </extrapolation>\n";
  out << "<latency> " << latency << " </latency>\n";
  out << "<active> " << active << " </active>\n";
  out << "<pos_filter> " << pos_filter << " </pos_filter>\n";
  out << "<pos_treshold> " << pos_treshold << " </pos_treshold>\n";
  out << "<update_rate> " << update_rate << " </update_rate>\n";
  out << "<update_rate_treshold> " << update_rate_treshold << " </update_rate_treshold>\n";
  out << "<adaptive_filtering> " << adaptive_filtering << " </adaptive_filtering>\n";
  out << "<speed_threshold> " << speed_threshold << " </speed_threshold>\n";
  out << "<sigma> " << sigma << " </sigma>\n";
  out << "</automation>\n";
}

void automation::read(std::istream& in) {
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  // The block's own opening tag; the previous build wrote the fields
  // directly inside the scene's tag, and its closing tag is then left.
  bool own_tags = false;
  {
    const std::streampos at = in.tellg();
    std::string first;
    own_tags = in >> first && first == "<automation>";
    if (!own_tags) {
      // A failed read at the end of the stream would make seekg do nothing, so the state is
      // cleared first.
      in.clear();
      in.seekg(at);
    }
  }
  // A closing tag out of place is bad input: one warning names the block,
  // and reading goes on with the next field.
  const xml_utils::record_scope record([] { return std::string("stage automation"); }, "automation");
  // Maps each opening tag to the code that reads its value. The entries refer to locals and
  // members, so they serve within this call alone.
  std::map<std::string, std::function<void()>> fields;
  auto value = [&](const char* tag, auto& field) { fields[std::string("<") + tag + ">"] = [&in, &field] { in >> field; }; };
  auto line = [&](const char* tag, std::string& field) {
    fields[std::string("<") + tag + ">"] = [&in, &field] {
      in >> std::ws;
      std::getline(in, field);
      if (field.rfind("</", 0) == 0) {  // an empty name: the closing tag came
        // Goes back over the line and its line end, so that the check after the field finds the
        // closing tag: 17 characters for "</protocol_name>".
        in.seekg(-static_cast<std::streamoff>(field.size() + 1), std::ios::cur);
        field.clear();
      }
    };
  };
  value("port", port);
  value("multicast_enabled", multicast_enabled);
  line("multicast_addr", multicast_addr);
  // An unsigned number; the previous build wrote an empty line (any interface).
  fields["<network_id>"] = [&in, this] {
    const std::streampos at = in.tellg();
    std::string text;
    in >> text;
    if (text == "</network_id>") {
      network_id = 0;
      in.seekg(at);
      return;
    }
    std::uint32_t value = 0;
    // The whole text must be a number: "7" gives 7, while "7x", "-1" and a value too large for 32
    // bits give 0, which selects no interface. Reading with >> would have wrapped -1 to a large
    // id.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    network_id = error == std::errc() && end == text.data() + text.size() ? value : 0;
  };
  value("mode", mode);
  line("protocol_name", protocol_name);
  value("extrapolation", extrapolation);
  value("latency", latency);
  value("active", active);
  value("pos_filter", pos_filter);
  value("pos_treshold", pos_treshold);
  value("update_rate", update_rate);
  value("update_rate_treshold", update_rate_treshold);
  value("adaptive_filtering", adaptive_filtering);
  value("speed_threshold", speed_threshold);
  value("sigma", sigma);
  std::string token;
  while (in) {
    const std::streampos at = in.tellg();
    if (!(in >> token)) break;
    if (token == "</automation>") {
      // In the older form this tag belongs to the scene's reader, so it is put back.
      if (!own_tags) in.seekg(at);
      break;
    }
    const auto found = fields.find(token);
    // A tag that is not known is passed over token by token, its value and closing tag included.
    if (found == fields.end()) continue;
    found->second();
    xml_utils::expect_record_close(in, "</" + token.substr(1));
  }
  // The older form's fields stand inside the scene's block, whose reader
  // checks its end.
  if (own_tags) xml_utils::record_closes(xml_utils::token_met(in, token), "</automation>");
  // The values read are stored already: the network id selects its
  // interface, and the group and flag need no change of their own. Mode 0
  // receives nothing and binds nothing.
  if (!is_valid_port(port)) {
    // Checked after the loop because write puts the mode after the port, and the fallback depends
    // on the mode.
    const std::int32_t fallback = get_automation_default_port(mode);
    log_warning.begin_message("automation") << "stage automation: the saved port " << port << " is outside 0.."
                                            << max_port << "; port " << fallback << " is used" << log_end;
    port = fallback;
  }
  // Comes before bind_port, whose join uses the address selected here.
  select_interface();
  if (mode != automation_mode_none) bind_port(port);
}

mapping::external_event_data automation::describe_external_events() {
  mapping::external_event_data event;
  event.value = 0.0;
  event.min_value = 0.0;
  event.max_value = 1.0;
  event.rescale_min = 0.0;
  event.rescale_max = 1.0;
  event.mapping_mode = 0;
  // The ids 0 to 4 given to these parameters are the keys by which evaluate_axis, evaluate_data
  // and update_parameter_visibility find them, so they must change together.
  event.add_parameter(std::make_shared<auto_parameter_selection>(
      "Observables", 0, std::vector<auto_parameter_selection::item>{{0, "Axis"}, {1, "Data"}}, 0));
  event.add_parameter(std::make_shared<auto_parameter_text>("Axis Name", 1, ""));
  event.add_parameter(std::make_shared<auto_parameter_selection>(
      "Axis Property", 2,
      std::vector<auto_parameter_selection::item>{{0, "Position"}, {1, "Speed"}, {2, "Acceleration"}}, 0));
  event.add_parameter(std::make_shared<auto_parameter_int>("Data Offset (bytes)", 3, 0, 0, 0, 100));
  // The keys are byte counts, which evaluate_data uses directly.
  event.add_parameter(std::make_shared<auto_parameter_selection>(
      "Data Size", 4, std::vector<auto_parameter_selection::item>{{1, "8 bits"}, {2, "16 bits"}, {4, "32 bits"}, {8, "64 bits"}},
      1));
  update_parameter_visibility(event);
  return event;
}

namespace {

template <class Kind>
Kind* event_parameter(mapping::external_event_data& event, std::int32_t id) {
  // Null both for a missing id and for a parameter of another kind, so callers need a single test.
  const auto found = event.parameters.find(id);
  return found != event.parameters.end() ? dynamic_cast<Kind*>(found->second.get()) : nullptr;
}

}  // namespace

bool automation::evaluate_axis(mapping::external_event_data& event, const automation_axis& axis) {
  const auto* observed = event_parameter<auto_parameter_selection>(event, 0);
  const auto* name = event_parameter<auto_parameter_text>(event, 1);
  // False, with the event untouched, unless the event observes an axis of exactly this name.
  if (observed == nullptr || observed->value != 0 || name == nullptr || name->text != axis.name) return false;
  const auto* property = event_parameter<auto_parameter_selection>(event, 2);
  // An event without the property parameter is given the position.
  switch (property != nullptr ? property->value : 0) {
    case 0: {
      automation_axis copy = axis;  // reading never changes the receiver's own axis
      event.value = copy.get_extrapolated_position(0, 0.0);
      break;
    }
    case 1: event.value = axis.speed; break;
    case 2: event.value = axis.acceleration; break;
    default: event.value = 0.0; break;
  }
  return true;
}

// Reads an integer of 1, 2, 4 or 8 bytes at the chosen offset. False leaves the event as it was:
// it observes an axis, lacks a parameter, or the block is too short.
bool automation::evaluate_data(mapping::external_event_data& event, const std::uint8_t* block, std::size_t length) {
  const auto* observed = event_parameter<auto_parameter_selection>(event, 0);
  const auto* offset = event_parameter<auto_parameter_int>(event, 3);
  const auto* size = event_parameter<auto_parameter_selection>(event, 4);
  if (observed == nullptr || observed->value != 1 || offset == nullptr || size == nullptr || block == nullptr)
    return false;
  const std::int32_t bytes = size->value;
  if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8) return false;
  // The sign is tested before the cast, which would turn a negative offset into a huge one. Offset
  // 6 with 2 bytes needs a block of at least 8.
  if (offset->value < 0 || static_cast<std::size_t>(offset->value) + static_cast<std::size_t>(bytes) > length)
    return false;
  std::uint64_t raw = 0;
  // The first byte is the highest: 01 02 gives 258.
  for (std::int32_t i = 0; i < bytes; ++i) raw = raw << 8 | block[static_cast<std::size_t>(offset->value + i)];
  switch (bytes) {
    // Four and eight bytes are signed, one and two are not: FF FF FF FF gives -1, but FF FF gives
    // 65535. The cast to 32 bits makes the top bit the sign.
    case 4: event.value = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw))); break;
    case 8: event.value = static_cast<double>(static_cast<std::int64_t>(raw)); break;
    default: event.value = static_cast<double>(raw); break;
  }
  return true;
}

mapping::external_event_data automation::get_default_external_event() const { return describe_external_events(); }

bool automation::update_parameter_states(mapping::external_event_data& event) {
  return update_parameter_visibility(event);
}

void automation::notify_axis(const automation_axis& axis) const {
  // The function passed on refers to axis, and the one in notify_data to block, so both are good
  // just while the call lasts.
  send_external_event([&axis](mapping::external_event_data& event) { return evaluate_axis(event, axis); });
}

void automation::notify_data(const std::uint8_t* block, std::size_t length) const {
  send_external_event(
      [block, length](mapping::external_event_data& event) { return evaluate_data(event, block, length); });
}

bool automation::update_parameter_visibility(mapping::external_event_data& event) {
  const auto find = [&event](std::int32_t id) -> auto_parameter* {
    const auto found = event.parameters.find(id);
    return found != event.parameters.end() ? found->second.get() : nullptr;
  };
  auto* mode = dynamic_cast<auto_parameter_selection*>(find(0));
  auto* text = dynamic_cast<auto_parameter_text*>(find(1));
  auto* first_choice = dynamic_cast<auto_parameter_selection*>(find(2));
  auto* number = dynamic_cast<auto_parameter_int*>(find(3));
  auto* second_choice = dynamic_cast<auto_parameter_selection*>(find(4));
  // Either all five parameters are present and of the right kind, or no visibility changes.
  if (mode == nullptr || text == nullptr || first_choice == nullptr || number == nullptr || second_choice == nullptr)
    return false;
  const bool first = mode->value == 0;
  text->is_visible = first;
  first_choice->is_visible = first;
  number->is_visible = !first;
  second_choice->is_visible = !first;
  // True when raw data is observed. False stands for an axis as well as for an incomplete event,
  // so it does not tell whether anything changed.
  return !first;
}

}  // namespace oxel::sg
