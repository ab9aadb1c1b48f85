#pragma once

#include <cstdint>
#include <string>

#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/stype_packet.h"
#include "oxel/socket/socket_udp.h"

namespace oxel::sg {
class scene_graph;
class view_control;
}  // namespace oxel::sg

namespace oxel::media::fx {

// The "stype" effect: drives a camera of the scene (or the 3D editor's
// active view) from camera-tracking packets received over UDP, or from the
// values of a file in "content/" when the port field holds a name. It draws
// nothing and takes no input.
class stype_fx : public light_fx {
 public:
  static constexpr int virtual_camera_parameter = 2;
  static constexpr int port_parameter = 3;
  static constexpr int pan_invert_parameter = 4;
  static constexpr int tilt_invert_parameter = 5;
  static constexpr int roll_invert_parameter = 6;
  static constexpr int offset_x_parameter = 7;
  static constexpr int offset_y_parameter = 8;
  static constexpr int offset_z_parameter = 9;
  // Most datagrams taken from the socket in one frame, so that a flood of
  // packets cannot hold the frame; the rest wait for the next frame.
  static constexpr int max_datagrams_per_frame = 256;

  stype_fx();
  static std::string get_display_name() { return "stype"; }

  void init_gl() override {}
  void free_gl() override {}
  // Takes the newest usable packet (or the file's values) and applies it to
  // the chosen camera of the factory's scene; nothing without a scene.
  void render(int width, int height) override;
  // "virtual camera": "sg camera" (-1), then every virtual camera of the scene.
  void refresh_parameter_choices() override;

  // Applies the values to a view as this effect's toggles and offsets say.
  void apply_to_view(const stype_packet& packet, sg::view_control& view) const;

  // The port the socket listens on; -1 before the first receive.
  int get_bound_port() const { return socket_.get_bound_port(); }
  std::uint32_t get_virtual_camera() const { return virtual_camera_; }
  // Packets applied so far (file reads included).
  int get_applied_count() const { return applied_count_; }
  // Datagrams taken from the socket so far, used or not.
  int get_received_count() const { return received_count_; }

 private:
  // The newest datagram of at least the packet size with finite values.
  bool receive_packet(int port, stype_packet& out);
  bool read_file(const std::string& name, stype_packet& out);
  void apply(const stype_packet& packet, sg::scene_graph& scene);
  // One log line per name that cannot be read.
  void report_name(const std::string& name, const std::string& why);

  std::uint32_t virtual_camera_ = 0xFFFFFFFFu;
  socket::SOCKET_UDP_V3 socket_;
  std::string reported_name_;
  int applied_count_ = 0;
  int received_count_ = 0;
};

}  // namespace oxel::media::fx
