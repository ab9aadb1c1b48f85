#include "oxel/media/fx/light_point_tracker_fx.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"

namespace oxel::media::fx {

namespace {

// What every instance shares: the address setting, the address broadcasts go
// to and the two sockets, made on first use and kept until the program ends.
// Until an address is named the points stay on this machine.
struct light_point_network {
  std::string listen_address = "127.0.0.1";
  std::string broadcast_address;  // empty until first needed
  std::unique_ptr<socket::SOCKET_UDP_V3> listening;
  std::unique_ptr<socket::SOCKET_UDP_V3> sending;

  void start() {
    if (broadcast_address.empty()) broadcast_address = listen_address;
    if (!listening) listening = std::make_unique<socket::SOCKET_UDP_V3>(socket::SOCKET::non_blocking_mode);
    if (!sending) sending = std::make_unique<socket::SOCKET_UDP_V3>(socket::SOCKET::non_blocking_mode);
  }
};

light_point_network& network() {
  // Never destroyed: the sockets outlive every effect and the log they report to.
  static light_point_network* shared = new light_point_network;
  return *shared;
}

}  // namespace

light_point_tracker_fx::light_point_tracker_fx() : light_fx(get_display_name(), "light_point_tracker_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("threshold", threshold_id, fx_parameter_type::slider, 0.8, 0, 1, 0.8, ""));
  add_parameter(T("analyze", analyze_id, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
  add_parameter(T("Track Mouse", track_mouse_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("UDP Broadcast", udp_broadcast_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("UDP Listen", udp_listen_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
}

void light_point_tracker_fx::set_listen_address(const std::string& address) {
  network().listen_address = address;
  network().broadcast_address = address;
}

std::string light_point_tracker_fx::get_listen_address() { return network().listen_address; }

std::string light_point_tracker_fx::get_broadcast_address() { return network().broadcast_address; }

std::vector<parameter_pair> light_point_tracker_fx::parameter_pairs() {
  return {{threshold_id, threshold},
          {analyze_id, analyze},
          {track_mouse_id, track_mouse},
          {udp_broadcast_id, udp_broadcast},
          {udp_listen_id, udp_listen}};
}

// blend_value has no parameter: it is saved and read back only.
std::vector<settings_field> light_point_tracker_fx::settings_fields() const {
  return {{"blend_value", blend_value},     {"threshold", threshold},         {"analyze", analyze},
          {"track_mouse", track_mouse},     {"udp_broadcast", udp_broadcast}, {"udp_listen", udp_listen}};
}

void light_point_tracker_fx::apply_parameters() { apply_parameter_pairs(*this, parameter_pairs()); }

void light_point_tracker_fx::store_parameters() { store_parameter_pairs(*this, parameter_pairs()); }

void light_point_tracker_fx::read_message(const std::string& message, point& p) {
  std::istringstream in(message);
  double x = 0.0;
  if (!(in >> x)) {
    p.x = 0.0;
    return;
  }
  p.x = x;
  double y = 0.0;
  in >> y;
  p.y = in ? y : 0.0;
}

std::string light_point_tracker_fx::write_message(const point& p) {
  std::ostringstream out;
  out << fx_utils::savable(p.x) << ' ' << fx_utils::savable(p.y);
  return out.str();
}

void light_point_tracker_fx::analyse(int width, int height) {
  glClear(GL_DEPTH_BUFFER_BIT);
  gl::texture_rectangle input = get_inputs().front();
  detail::draw_full(input);
  gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, analysis_, GL_BGR);
  if (analysis_.empty()) return;
  // A threshold outside 0..1 (a saved show, a mapping) would pass every pixel or none anyway.
  const int t = static_cast<int>(std::clamp(threshold, 0.0, 1.0) * 255.0);
  std::int64_t sum_x = 0;
  std::int64_t sum_y = 0;
  std::int64_t count = 0;
  const std::uint8_t* pixel = analysis_.data();
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column, pixel += 3)
      if (pixel[0] > t) {
        sum_x += column;
        sum_y += row;
        ++count;
      }
  const double mean_x = count > 0 ? static_cast<double>(sum_x) / static_cast<double>(count) : -1.0;
  const double mean_y = count > 0 ? static_cast<double>(sum_y) / static_cast<double>(count) : -1.0;
  point_ = {mean_x / width, mean_y / height};
}

void light_point_tracker_fx::exchange_over_udp() {
  light_point_network& shared = network();
  shared.start();
  if (udp_listen) {
    shared.broadcast_address = shared.listen_address;
    std::string message;
    const int received = shared.listening->receive(message, udp_port, "", 0, shared.listen_address);
    if (received > 0 && !message.empty()) {
      std::cout << "UDP listen : " << message << std::endl;
      read_message(message, point_);
    }
    return;
  }
  const std::string message = write_message(point_);
  std::cout << "sending \"" << message << "\" on ip : " << shared.broadcast_address << ":" << udp_port << std::endl;
  if (!message.empty()) shared.sending->send_string(message, udp_port, shared.broadcast_address);
}

void light_point_tracker_fx::render(int width, int height) {
  if (detail::valid_input(get_inputs(), 0) == nullptr || width <= 0 || height <= 0) return;
  glColor4f(1, 1, 1, 1);
  if (analyze && !udp_listen) analyse(width, height);
  if (track_mouse && singleton<oglui::oglui_interface>::exists()) {
    const oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
    const oglui::vector2i pointer = ui.get_mouse_position();
    const oglui::vector2i surface = ui.get_screen_size();
    // A surface of no size yet reads the pointer as it stands.
    const double sw = std::max(1, surface.x());
    const double sh = std::max(1, surface.y());
    point_ = {pointer.x() / sw, 1.0 - pointer.y() / sh};
  }
  if (udp_broadcast || udp_listen) exchange_over_udp();

  glClear(GL_DEPTH_BUFFER_BIT);
  GLfloat point_size = 1.0f;
  glGetFloatv(GL_POINT_SIZE, &point_size);
  glPointSize(5.0f);
  glColor4f(1, 0, 0, 1);
  {
    // The point's own coordinates: the whole output is the unit square,
    // whatever view the host left.
    const gl::unit_view view;
    glBegin(GL_POINTS);
    glVertex2d(point_.x, point_.y);
    glEnd();
  }
  glColor4f(1, 1, 1, 1);
  glPointSize(point_size);
}

void light_point_tracker_fx::write(std::ostream& out) const {
  write_settings_line(out, get_class_name(), settings_fields());
}

void light_point_tracker_fx::read(std::istream& in) {
  if (read_settings_line(in, get_class_name(), settings_fields(), "oxel/media/fx/light_point_tracker_fx")) store_parameters();
}

}  // namespace oxel::media::fx
