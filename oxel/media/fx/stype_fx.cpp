/*
 * Once a frame this takes one set of camera-tracking values and writes it into a view of the
 * scene. render decides by the port field's text: digits lead to receive_packet, other text to
 * read_file, and both fill the same stype_packet. A packet with the expected header goes on to
 * apply, which picks the active view or a virtual camera and lets apply_to_view convert the
 * values. When no usable packet turns up, the view is not touched and keeps what it had.
 */
#include "oxel/media/fx/stype_fx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <numbers>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/math/rotation.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::media::fx {

namespace {

// Radians in one degree: multiplying by it turns degrees into radians, dividing turns radians back
// into degrees.
constexpr double degrees = std::numbers::pi / 180.0;
constexpr int highest_port = 65535;

// Decides whether the port field is a port or a file name. Empty text is not digits, so it goes to
// read_file, which returns false for it without a log line; "-1" or "63 01" is taken as a file
// name too.
bool is_all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name that stays inside "content/": no separators, no "..".
bool is_plain_file_name(const std::string& name) {
  // The ".." test looks at the whole name, so "a..b" is refused as well as "../a".
  return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

stype_fx::stype_fx() : light_fx(get_display_name(), "stype_fx", 0), socket_(0) {
  socket_.set_socket_mode(1);
  using T = fx_parameter;
  add_parameter(T("virtual camera", virtual_camera_parameter, fx_parameter_type::combo, -1, -1, 100, -1, ""));
  add_parameter(T("6301", port_parameter, fx_parameter_type::text, 0, 0, 1, 0, ""));
  add_parameter(T("Pan invert", pan_invert_parameter, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
  add_parameter(T("Tilt invert", tilt_invert_parameter, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Roll invert", roll_invert_parameter, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
  add_parameter(T("Pos X offset", offset_x_parameter, fx_parameter_type::slider, 0, -100, 100, 0, ""));
  add_parameter(T("Pos Y offset", offset_y_parameter, fx_parameter_type::slider, 0, -100, 100, 0, ""));
  add_parameter(T("Pos Z offset", offset_z_parameter, fx_parameter_type::slider, 0, -100, 100, 0, ""));
}

void stype_fx::render(int /*width*/, int /*height*/) {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  // The choice -1 becomes 0xFFFFFFFF in the unsigned member, the value apply tests for the active
  // view.
  virtual_camera_ = static_cast<std::uint32_t>(detail::to_int(get_parameter(virtual_camera_parameter).value));
  const std::string text = get_parameter(port_parameter).s_value;
  stype_packet packet;
  bool received = false;
  if (is_all_digits(text)) {
    // The length is tested first because std::stol throws on a number too large for a long. Six or
    // more characters become 65536 without being parsed, while "70000" is parsed; both fail the
    // comparison below.
    const long port = text.size() > 5 ? highest_port + 1 : std::stol(text);
    if (port > highest_port) {
      report_name(text, "is not a port number (0 to 65535)");
      return;
    }
    received = receive_packet(static_cast<int>(port), packet);
  } else {
    received = read_file(text, packet);
  }
  if (!received) return;
  // Only a datagram can fail here, since read_stype_values fills in the expected header itself.
  if (!report_assertion(packet.header == stype_packet::expected_header, "stype_packet.header == 0x0F",
                        OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr)) {
    std::cout << "Unknown Stype header, should be 0x0F : " << static_cast<char>(packet.header) << std::endl;
    return;
  }
  apply(packet, *scene);
}

// Empties the socket's queue up to the frame's limit, each usable datagram overwriting the one
// before. An unusable one leaves `out` alone: with good, good, short in the queue, the second is
// returned and received_count_ grows by three.
bool stype_fx::receive_packet(int port, stype_packet& out) {
  bool found = false;
  std::string datagram;
  for (int i = 0; i < max_datagrams_per_frame; ++i) {
    if (socket_.receive(datagram, port, "", socket::SOCKET_UDP_V3::max_datagram_size, "") <= 0) break;
    ++received_count_;
    // Short datagrams and those with values that are not numbers are not used.
    if (read_stype_packet(datagram, out) == stype_read_result::ok) found = true;
  }
  return found;
}

// Opens and parses the file on every call, so an edit to it shows in the next rendered frame. The
// name is checked before it is joined to the folder.
bool stype_fx::read_file(const std::string& name, stype_packet& out) {
  if (name.empty()) return false;
  if (!is_plain_file_name(name)) {
    report_name(name, "is refused: it names a file outside \"content/\"");
    return false;
  }
  std::ifstream in("content/" + name);
  if (!in) {
    report_name(name, "cannot be read from \"content/\"");
    return false;
  }
  if (!read_stype_values(in, out)) {
    report_name(name, "holds no tagged values or a value that is not a finite number");
    return false;
  }
  return true;
}

void stype_fx::report_name(const std::string& name, const std::string& why) {
  // render comes here every frame while the field stays wrong, so a repeat of the last reported
  // name is dropped. Only that one name is remembered: going from one bad name to another and back
  // logs again.
  if (name == reported_name_) return;
  reported_name_ = name;
  log_warning.begin_message("fx") << "stype : the port field \"" << name << "\" " << why << log_end;
}

void stype_fx::apply_to_view(const stype_packet& packet, sg::view_control& view) const {
  // A toggle above 0.5 flips the sign: with "Pan invert" on, a pan of 90 becomes -90 degrees
  // before the conversion to radians.
  const auto sign = [this](int id) { return get_parameter(id).value > 0.5 ? -1.0 : 1.0; };
  // The offsets are added along the same axes as the packet's position; the camera's rotation does
  // not turn them.
  view.set_position({packet.x_value + get_parameter(offset_x_parameter).value,
                     packet.y_value + get_parameter(offset_y_parameter).value,
                     packet.z_value + get_parameter(offset_z_parameter).value});
  // Pan about the vertical axis, then tilt about the panned horizontal one,
  // then roll about the line of sight; all of it goes into the frame.
  const double pan = sign(pan_invert_parameter) * packet.pan * degrees;
  const double tilt = sign(tilt_invert_parameter) * packet.tilt * degrees;
  const double roll = sign(roll_invert_parameter) * packet.roll * degrees;
  view.set_frame_rotation(math::rotation_y(pan) * math::rotation_x(tilt) * math::rotation_z(roll));
  // The lens: aspect always, the vertical field of view from the horizontal
  // one only for a positive aspect.
  view.view_aspect_ratio = packet.aspect_ratio;
  if (packet.aspect_ratio > 0.0f) {
    // Half the width angle gives the half height through the aspect ratio. For fov_x 90 and an
    // aspect of 16/9, tan(45) is 1, atan(1 / 1.778) is about 29.4 degrees, and the vertical field
    // is about 58.7.
    const double half = static_cast<double>(packet.fov_x) * degrees / 2.0;
    view.set_view_fovy(2.0 * std::atan(std::tan(half) / packet.aspect_ratio) / degrees);
  }
  calibration::calibration_3d_interface& lens = view.get_calib_interface();
  lens.set_k1(packet.k1);
  lens.set_k2(packet.k2);
  // The frame rotation already holds the whole orientation, so the view's separate pan and tilt
  // are set to zero rather than left to add to it.
  view.set_pan_tilt(0.0, 0.0);
  lens.set_shift_x(packet.center_x);
  lens.set_shift_y(packet.center_y);
  lens.set_focal_length(packet.pa_width);
}

// Counts a packet only when a view received it; an id that finds no virtual camera leaves
// applied_count_ as it was.
void stype_fx::apply(const stype_packet& packet, sg::scene_graph& scene) {
  if (virtual_camera_ == 0xFFFFFFFFu) {
    apply_to_view(packet, scene.sg_ui_.get_active_view_control());
    ++applied_count_;
    return;
  }
  sg::primitive* p = scene.get_primitive(static_cast<std::int32_t>(virtual_camera_));
  auto* camera = p != nullptr && p->is_type_of(sg::virtual_camera_type) ? dynamic_cast<sg::virtual_camera*>(p) : nullptr;
  if (camera == nullptr) return;
  apply_to_view(packet, camera->get_current_view_control());
  // Must follow apply_to_view, so that the transform is taken from the new values and not from the
  // previous frame's.
  camera->apply_current_view_to_transform();
  ++applied_count_;
}

void stype_fx::refresh_parameter_choices() {
  fx_parameter* choice = nullptr;
  for (fx_parameter& p : *get_parameters())
    if (p.id == virtual_camera_parameter) choice = &p;
  sg::scene_graph* scene = detail::factory_scene();
  if (choice == nullptr || scene == nullptr) return;
  // Cleared so that repeated refreshes do not pile up entries. The return above comes first, so
  // without a scene the old list stays.
  choice->combo_items.clear();
  choice->add_item("sg camera", -1);
  const std::vector<int> ids = scene->get_virtual_camera_ids();
  const std::vector<std::string> labels = scene->get_virtual_camera_labels();
  // Ids and labels are paired by index; if the lists differ in length, the surplus of the longer
  // one is left out.
  for (std::size_t i = 0; i < ids.size() && i < labels.size(); ++i) choice->add_item(labels[i], ids[i]);
}

}  // namespace oxel::media::fx
