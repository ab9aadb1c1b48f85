#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/fx/light_point_tracker_fx.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/socket/loopback.h"

// The light point tracker: the centre of the bright pixels, the pointer in
// its place, the red dot, and the point shared over UDP on loopback (the
// fixed port 8989, which this suite's CTest entry holds a lock on).
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;
using point = light_point_tracker_fx::point;

constexpr int side = 16;

// Blue bytes above and at the threshold of 0.8 (204).
constexpr float bright = 205.0f / 255.0f;
constexpr float at_threshold = 204.0f / 255.0f;

class light_point_tracker_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    light_point_tracker_fx::set_listen_address("127.0.0.1");
  }
  // Two bright pixels at (3, 5) and (9, 11), one at the threshold at (12, 2)
  // and a bright red one (blue 0) at (14, 1): the centre is (6, 8).
  static image two_lights() {
    image picture(side, side);
    picture.at(3, 5) = {0, 0, bright, 1};
    picture.at(9, 11) = {0, 0, 1, 1};
    picture.at(12, 2) = {1, 1, at_threshold, 1};
    picture.at(14, 1) = {1, 0, 0, 1};
    return picture;
  }
  void set_up(light_point_tracker_fx& fx, const image& input, std::vector<std::pair<int, double>> settings) {
    fx.init();
    give(fx, input, 0);
    for (const auto& [id, value] : settings) fx.set_parameter_value(id, value, true);
  }
  // One frame into a fresh target whose view is in pixels: the dot is placed
  // in unit coordinates whatever view the host left.
  static std::vector<rgba_f> unit_frame(light_point_tracker_fx& fx) { return frame(fx, side, side); }
  static const rgba_f& pixel(const std::vector<rgba_f>& out, int x, int y) {
    return out[static_cast<std::size_t>(y * side + x)];
  }
  static void send(const std::string& text) {
    socket::SOCKET_UDP_V3 sender(socket::SOCKET::non_blocking_mode);
    ASSERT_EQ(sender.send_string(text, light_point_tracker_fx::udp_port, "127.0.0.1"), static_cast<int>(text.size()));
  }
  // Renders until the point is `want` (loopback delivery is quick but not
  // promised to be instant).
  static bool render_until(light_point_tracker_fx& fx, point want) {
    return oxel::test::wait_until([&] {
      unit_frame(fx);
      return fx.get_point().x == want.x && fx.get_point().y == want.y;
    });
  }
};

TEST_F(light_point_tracker_fx_test, the_point_is_the_centre_of_the_pixels_whose_blue_passes_the_threshold) {
  struct row {
    const char* what;
    double threshold;
    image input;
    point want;
  };
  const row rows[] = {
      {"two lights at 0.8", 0.8, two_lights(), {6.0 / side, 8.0 / side}},
      {"at 0.79 the pixel at 204 counts", 0.79, two_lights(), {8.0 / side, 6.0 / side}},
      {"threshold 1 lets none pass", 1.0, image(side, side, {1, 1, 1, 1}), {-1.0 / side, -1.0 / side}},
      {"a black picture has no point", 0.8, image(side, side), {-1.0 / side, -1.0 / side}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    light_point_tracker_fx fx;
    set_up(fx, r.input, {{light_point_tracker_fx::threshold_id, r.threshold}});
    const std::vector<rgba_f> out = unit_frame(fx);
    EXPECT_NEAR(fx.get_point().x, r.want.x, 1e-12);
    EXPECT_NEAR(fx.get_point().y, r.want.y, 1e-12);
    EXPECT_EQ(fx.get_analysis_picture().width(), side);
    // The input is drawn under the dot.
    EXPECT_EQ(pixel(out, 14, 1), test::bytes_of(r.input.get(14, 1)));
    if (r.want.x > 0) {
      // The dot: red, five pixels across, at the point.
      const int x = static_cast<int>(std::lround(r.want.x * side));
      const int y = static_cast<int>(std::lround(r.want.y * side));
      EXPECT_EQ(pixel(out, x, y), (rgba_f{255, 0, 0, 255}));
      EXPECT_EQ(pixel(out, x - 2, y + 1), (rgba_f{255, 0, 0, 255}));
      EXPECT_EQ(pixel(out, x + 4, y), (rgba_f{0, 0, 0, 255}));
    }
    fx.release_gl_resources();
  }
}

TEST_F(light_point_tracker_fx_test, the_pointer_overrides_the_analysis_and_analyze_off_draws_only_the_dot) {
  singleton<oglui::oglui_interface>::destroy_instance();
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  ui.set_surface_size(200, 100);
  ui.on_mouse_move(50, 25);
  light_point_tracker_fx fx;
  set_up(fx, two_lights(), {{light_point_tracker_fx::track_mouse_id, 1}});
  std::vector<rgba_f> out = unit_frame(fx);
  // y grows upwards: a quarter down the surface is three quarters up.
  EXPECT_EQ(fx.get_point().x, 0.25);
  EXPECT_EQ(fx.get_point().y, 0.75);
  EXPECT_EQ(pixel(out, 4, 12), (rgba_f{255, 0, 0, 255}));
  EXPECT_EQ(pixel(out, 9, 11), (rgba_f{0, 0, 255, 255})) << "the input is still drawn";

  // Neither analysis nor pointer: the point stays and the input is not drawn.
  fx.set_parameter_value(light_point_tracker_fx::track_mouse_id, 0, true);
  fx.set_parameter_value(light_point_tracker_fx::analyze_id, 0, true);
  out = unit_frame(fx);
  EXPECT_EQ(fx.get_point().x, 0.25);
  EXPECT_EQ(fx.get_point().y, 0.75);
  EXPECT_EQ(pixel(out, 4, 12), (rgba_f{255, 0, 0, 255}));
  EXPECT_EQ(pixel(out, 14, 1), (rgba_f{0, 0, 0, 0}));
  EXPECT_EQ(pixel(out, 9, 11), (rgba_f{0, 0, 0, 0}));
  fx.release_gl_resources();
  singleton<oglui::oglui_interface>::destroy_instance();
}

TEST_F(light_point_tracker_fx_test, messages_read_two_numbers_and_write_them_as_the_stream_does) {
  struct row {
    const char* message;
    point want;  // from (0.5, 0.5)
  };
  const row rows[] = {
      {"0.25 0.75", {0.25, 0.75}}, {"abc 0.1", {0.0, 0.5}}, {"0.3", {0.3, 0.0}},
      {"0.3 x", {0.3, 0.0}},       {"", {0.0, 0.5}},        {" 1e-3\n2", {0.001, 2.0}},
  };
  for (const row& r : rows) {
    point p{0.5, 0.5};
    light_point_tracker_fx::read_message(r.message, p);
    EXPECT_EQ(p.x, r.want.x) << '"' << r.message << '"';
    EXPECT_EQ(p.y, r.want.y) << '"' << r.message << '"';
  }
  EXPECT_EQ(light_point_tracker_fx::write_message({0.123456789, -1.0 / 16}), "0.123457 -0.0625");
  EXPECT_EQ(light_point_tracker_fx::write_message({std::numeric_limits<double>::quiet_NaN(), 0.5}), "0 0.5");
}

TEST_F(light_point_tracker_fx_test, a_listening_instance_takes_received_points_and_a_broadcast_reaches_it) {
  light_point_tracker_fx listener;
  set_up(listener, two_lights(), {{light_point_tracker_fx::udp_listen_id, 1}});
  unit_frame(listener);  // binds the listening socket
  EXPECT_EQ(listener.get_point().x, -1.0) << "listening, the input is not analysed";
  EXPECT_EQ(light_point_tracker_fx::get_broadcast_address(), "127.0.0.1");

  testing::internal::CaptureStdout();
  send("0.25 0.75");
  EXPECT_TRUE(render_until(listener, {0.25, 0.75}));
  const std::vector<rgba_f> out = unit_frame(listener);
  EXPECT_EQ(pixel(out, 4, 12), (rgba_f{255, 0, 0, 255}));
  EXPECT_EQ(pixel(out, 9, 11), (rgba_f{0, 0, 0, 0})) << "the input is not drawn";
  send("none 0.1");
  EXPECT_TRUE(render_until(listener, {0.0, 0.75}));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("UDP listen : 0.25 0.75"), std::string::npos);

  // A broadcasting instance analyses its input and sends its point.
  light_point_tracker_fx sender;
  set_up(sender, two_lights(), {{light_point_tracker_fx::udp_broadcast_id, 1}});
  testing::internal::CaptureStdout();
  unit_frame(sender);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("sending \"0.375 0.5\" on ip : 127.0.0.1:8989"),
            std::string::npos);
  EXPECT_TRUE(render_until(listener, {0.375, 0.5}));
  sender.release_gl_resources();
  listener.release_gl_resources();
}

TEST_F(light_point_tracker_fx_test, its_block_holds_the_members_and_reads_back_into_the_parameters) {
  light_point_tracker_fx fx;
  fx.set_parameter_value(light_point_tracker_fx::threshold_id, 0.5, true);
  fx.set_parameter_value(light_point_tracker_fx::track_mouse_id, 1, true);
  fx.set_parameter_value(light_point_tracker_fx::udp_listen_id, 1, true);
  std::ostringstream out;
  fx.write(out);
  EXPECT_EQ(out.str(),
            "<light_point_tracker_fx>\n<blend_value> 0.9 </blend_value> <threshold> 0.5 </threshold> "
            "<analyze> 1 </analyze> <track_mouse> 1 </track_mouse> <udp_broadcast> 0 </udp_broadcast> "
            "<udp_listen> 1 </udp_listen> \n</light_point_tracker_fx>\n");

  light_point_tracker_fx loaded;
  std::istringstream in("<light_point_tracker_fx> <udp_listen> 0 </udp_listen> <unknown> <threshold> 0.25 "
                        "</threshold> <analyze> 0 </analyze> <blend_value> 0.5 </blend_value> "
                        "<udp_broadcast> 1 </udp_broadcast> </light_point_tracker_fx> next");
  loaded.read(in);
  EXPECT_EQ(loaded.threshold, 0.25);
  EXPECT_EQ(loaded.blend_value, 0.5);
  EXPECT_FALSE(loaded.analyze);
  EXPECT_TRUE(loaded.udp_broadcast);
  EXPECT_EQ(loaded.get_parameter(light_point_tracker_fx::threshold_id).value, 0.25);
  EXPECT_EQ(loaded.get_parameter(light_point_tracker_fx::analyze_id).value, 0);
  EXPECT_EQ(loaded.get_parameter(light_point_tracker_fx::udp_broadcast_id).value, 1);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");

  // Another block is left where it is and changes nothing.
  std::istringstream other("<movement_analyzer_fx> <threshold> 0.1 </threshold>");
  loaded.read(other);
  EXPECT_EQ(loaded.threshold, 0.25);
  other >> rest;
  EXPECT_EQ(rest, "<movement_analyzer_fx>");
}

}  // namespace
}  // namespace oxel::media::fx
