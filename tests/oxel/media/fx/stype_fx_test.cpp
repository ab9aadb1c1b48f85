/*
 * Checks the reading of camera tracking packets and the effect that moves a view with them.
 * Packets are built byte by byte, given straight to the reader or sent over UDP on the loopback,
 * and the effect takes them in while it renders. The tests therefore render until its received or
 * applied count has risen and look at the view afterwards. The scene reaches the effect through
 * the factory singleton, which the fixture sets and clears around each of its tests.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/math/rotation.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stype_fx.h"
#include "oxel/media/fx/stype_packet.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

// Multiplying by this turns degrees into radians; dividing by it turns radians back into degrees.
constexpr double degrees = 3.14159265358979323846 / 180.0;

// The fifteen values of a packet, in packet order.
struct tracked {
  // No two of the fifteen values are equal, so a field read from the wrong offset shows up as a
  // wrong number.
  float x = 1.5f, y = -2.0f, z = 4.0f;        // position
  float pan = 30.0f, tilt = 10.0f, roll = 5.0f;  // degrees
  float fov_x = 90.0f, aspect = 2.0f;
  float focus = 0.25f, zoom = 0.5f;
  float k1 = 0.125f, k2 = -0.0625f;
  float center_x = 0.01f, center_y = -0.02f, pa_width = 9.6f;
};

// Shifting the bits out lowest byte first gives little-endian order whatever the host uses: 1.5 is
// 0x3FC00000 and goes out as 00 00 C0 3F.
void put_float(std::string& bytes, float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// A tracking datagram: header, command, 4 unused bytes, fifteen little-endian
// floats from byte 6, one unused byte (67 bytes in all).
std::string packet_bytes(const tracked& t, std::uint8_t header = 0x0F) {
  std::string bytes;
  bytes.push_back(static_cast<char>(header));  // 0: header
  bytes.push_back('\x01');                     // 1: command byte
  bytes.append(4, '\0');                       // 2-5: not used
  // The order of this list fixes the offsets, 6 plus 4 per value: x at 6, pan at 18, fov_x at 30
  // and pa_width at 62.
  for (float v : {t.x, t.y, t.z, t.pan, t.tilt, t.roll, t.fov_x, t.aspect, t.focus, t.zoom, t.k1, t.k2, t.center_x,
                  t.center_y, t.pa_width})
    put_float(bytes, v);                       // 6-65: the values
  bytes.push_back('\0');                       // 66: not used
  return bytes;
}

TEST(stype_packet_reading, reads_the_fifteen_values_of_a_67_byte_packet) {
  stype_packet p;
  const std::string bytes = packet_bytes(tracked{});
  ASSERT_EQ(bytes.size(), 67u);
  ASSERT_EQ(read_stype_packet(bytes, p), stype_read_result::ok);
  EXPECT_EQ(p.header, 0x0F);
  EXPECT_EQ(p.command, 1);
  EXPECT_EQ(p.x_value, 1.5f);
  EXPECT_EQ(p.z_value, 4.0f);
  EXPECT_EQ(p.roll, 5.0f);
  EXPECT_EQ(p.fov_x, 90.0f);
  EXPECT_EQ(p.k2, -0.0625f);
  EXPECT_EQ(p.pa_width, 9.6f);
  EXPECT_EQ(read_stype_packet(bytes + "extra", p), stype_read_result::ok) << "longer datagrams are fine";
}

// A refused packet must leave the target untouched as a whole. The infinite last value is the
// telling row: a reader that stored values as it went would have replaced x before it got there.
TEST(stype_packet_reading, refuses_short_and_non_finite_packets_and_keeps_the_values) {
  struct row {
    const char* what;
    std::string bytes;
    stype_read_result result;
  };
  tracked nan_pan;
  nan_pan.pan = std::numeric_limits<float>::quiet_NaN();
  tracked infinite_x;
  infinite_x.x = std::numeric_limits<float>::infinity();
  tracked infinite_width;
  infinite_width.pa_width = -std::numeric_limits<float>::infinity();
  const std::vector<row> rows = {
      {"66 bytes", packet_bytes(tracked{}).substr(0, 66), stype_read_result::too_short},
      {"empty", "", stype_read_result::too_short},
      {"NaN pan", packet_bytes(nan_pan), stype_read_result::not_finite},
      {"infinite x", packet_bytes(infinite_x), stype_read_result::not_finite},
      {"infinite last value", packet_bytes(infinite_width), stype_read_result::not_finite},
  };
  for (const row& r : rows) {
    stype_packet p;
    // 7 appears in none of the packets, so it can still be there only if nothing was written. The
    // header likewise keeps its initial 0.
    p.x_value = 7.0f;
    EXPECT_EQ(read_stype_packet(r.bytes, p), r.result) << r.what;
    EXPECT_EQ(p.x_value, 7.0f) << r.what;
    EXPECT_EQ(p.header, 0) << r.what;
  }
}

TEST(stype_packet_reading, reads_the_values_by_tag_from_a_file_text) {
  std::istringstream in(
      "<stype>\n<X_Value>\n3\n</X_Value>\n<Pan>\n-12.5\n</Pan>\n<FovX>\n60\n</FovX>\n"
      "<Aspect_Ratio>\n1.5\n</Aspect_Ratio>\n<Center-Y>\n0.25\n</Center-Y>\n</stype>\n");
  stype_packet p;
  ASSERT_TRUE(read_stype_values(in, p));
  // The text carries no header. The reader fills in the expected one, so values from a file look
  // like a packet with a valid header.
  EXPECT_EQ(p.header, stype_packet::expected_header);
  EXPECT_EQ(p.x_value, 3.0f);
  EXPECT_EQ(p.pan, -12.5f);
  EXPECT_EQ(p.fov_x, 60.0f);
  EXPECT_EQ(p.aspect_ratio, 1.5f);
  EXPECT_EQ(p.center_y, 0.25f);
  EXPECT_EQ(p.y_value, 0.0f) << "a missing tag reads 0";
  // 1e300 fits a double but not a float, whose largest value is about 3.4e38. The zero header
  // below shows that nothing was stored.
  std::istringstream huge("<stype>\n<Tilt>\n1e300\n</Tilt>\n</stype>\n");
  stype_packet kept;
  EXPECT_FALSE(read_stype_values(huge, kept)) << "a value beyond a float is not finite";
  EXPECT_EQ(kept.header, 0);
}

// The factory's scene with one virtual camera for the life of the fixture.
class stype_fx_test : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_id = scene.add_primitive("Virtual Camera", nullptr)->get_id();
    singleton<light_fx_factory>::get_instance()->scene = &scene;
  }
  // The singleton outlives the fixture and holds a bare pointer to its scene, so it has to be
  // cleared before the scene is destroyed. Removing the file is harmless for the tests that never
  // wrote it: a path that does not exist is no error.
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    std::filesystem::remove("content/stype_test_values.xml");
  }

  // Binds the effect to a port the system chooses and returns it.
  int listen(stype_fx& fx) {
    fx.set_parameter_string(stype_fx::port_parameter, "0", false);
    fx.process(4, 4);
    return fx.get_bound_port();
  }
  void send(int port, const std::string& bytes) {
    oxel::test::raw_fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    const sockaddr_in to = oxel::test::loopback_address(port);
    // A failed ASSERT leaves this helper, not the test that called it. The test goes on and fails
    // later, when its packet does not arrive.
    ASSERT_EQ(::sendto(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
  }
  // Renders until `count` packets were applied (loopback delivery is quick
  // but not promised to be instant).
  bool render_until_applied(stype_fx& fx, int count) {
    return oxel::test::wait_until([&] {
      fx.process(4, 4);
      return fx.get_applied_count() >= count;
    });
  }

  sg::scene_graph scene;
  std::int32_t camera_id = -1;
};

void expect_near_matrix(const math::matrix<3, 3, double>& a, const math::matrix<3, 3, double>& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-5) << r << "," << c;
}

TEST_F(stype_fx_test, a_new_effect_shows_port_6301_and_drives_the_active_view) {
  stype_fx fx;
  EXPECT_EQ(fx.get_input_count(), 0);
  EXPECT_EQ(fx.get_parameter(stype_fx::port_parameter).s_value, "6301");
  EXPECT_EQ(fx.get_parameter(stype_fx::virtual_camera_parameter).value, -1);
  EXPECT_EQ(fx.get_parameter(stype_fx::pan_invert_parameter).value, 1);
  EXPECT_EQ(fx.get_parameter(stype_fx::tilt_invert_parameter).value, 0);
  EXPECT_EQ(fx.get_parameter(stype_fx::roll_invert_parameter).value, 1);
  // The -1 of the parameter, which stands for the active view, seen as an unsigned 32-bit id.
  EXPECT_EQ(fx.get_virtual_camera(), 0xFFFFFFFFu);
  EXPECT_EQ(fx.get_bound_port(), -1) << "the port is bound at the first render";
}

TEST_F(stype_fx_test, a_67_byte_packet_on_loopback_moves_the_active_view) {
  stype_fx fx;
  fx.set_parameter_value(stype_fx::offset_z_parameter, 10, false);
  const int port = listen(fx);
  ASSERT_GT(port, 0);
  send(port, packet_bytes(tracked{}));
  ASSERT_TRUE(render_until_applied(fx, 1));
  const sg::view_control& view = scene.sg_ui_.get_active_view_control();
  EXPECT_NEAR(view.get_position()[0], 1.5, 1e-6);
  EXPECT_NEAR(view.get_position()[1], -2.0, 1e-6);
  EXPECT_NEAR(view.get_position()[2], 14.0, 1e-6) << "z offset added";
  // Pan and roll inverted by default, tilt not.
  sg::view_control::matrix34 m = view.get_view_matrix();
  math::matrix<3, 3, double> rotation;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation(r, c) = m(r, c);
  expect_near_matrix(rotation, math::rotation_y(-30 * degrees) * math::rotation_x(10 * degrees) *
                                   math::rotation_z(-5 * degrees));
  // 90 degrees across at aspect 2: 2 atan(1 / 2) up.
  EXPECT_NEAR(view.get_view_fovy(), 2 * std::atan(0.5) / degrees, 1e-4);
  EXPECT_NEAR(view.view_aspect_ratio, 2.0, 1e-6);
  EXPECT_NEAR(view.get_calib_interface().lens_K1, 0.125, 1e-6);
  EXPECT_NEAR(view.get_calib_interface().lens_shift[1], -0.02, 1e-6);
  EXPECT_NEAR(view.get_calib_interface().get_focal_length(), 9.6, 1e-5) << "PA_width";
  // The turn is held in the matrix; the view's own pan and tilt stay 0.
  EXPECT_EQ(view.get_pan(), 0.0);
  EXPECT_EQ(view.get_tilt(), 0.0);
}

TEST_F(stype_fx_test, only_the_last_usable_datagram_of_a_frame_applies_and_its_length_decides_use) {
  stype_fx fx;
  const int port = listen(fx);
  const auto x_of = [](float x) {
    tracked t;
    t.x = x;
    return packet_bytes(t);
  };
  // Loopback datagrams are queued by the time sendto returns, so one frame
  // takes all three.
  send(port, x_of(1.0f));
  send(port, x_of(2.0f));
  send(port, x_of(3.0f));
  ASSERT_TRUE(render_until_applied(fx, 1));
  EXPECT_EQ(fx.get_received_count(), 3);
  EXPECT_EQ(fx.get_applied_count(), 1) << "the first two were passed over";
  EXPECT_NEAR(scene.sg_ui_.get_active_view_control().get_position()[0], 3.0, 1e-6);

  struct row {
    const char* what;
    std::string bytes;
    bool applied;
    double x;  // afterwards
  };
  // 13 bytes of 0xFF behind a packet: NaN floats if they were read.
  const std::vector<row> rows = {
      {"66 bytes", x_of(4.0f).substr(0, 66), false, 3.0},
      {"67 bytes", x_of(5.0f), true, 5.0},
      {"80 bytes", x_of(6.0f) + std::string(13, '\xFF'), true, 6.0},
  };
  for (const row& r : rows) {
    oxel::test::log_capture log;
    // Both counts are taken before the packet is sent, so the checks see the change made by this
    // one row.
    const int applied = fx.get_applied_count();
    const int received = fx.get_received_count();
    testing::internal::CaptureStdout();
    send(port, r.bytes);
    // Waits for the received count, because the 66 byte packet is counted there but never raises
    // the applied one.
    ASSERT_TRUE(oxel::test::wait_until([&] {
      fx.process(4, 4);
      return fx.get_received_count() > received;
    })) << r.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << r.what;
    EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 0) << r.what << ": silently";
    EXPECT_EQ(fx.get_applied_count(), applied + (r.applied ? 1 : 0)) << r.what;
    EXPECT_NEAR(scene.sg_ui_.get_active_view_control().get_position()[0], r.x, 1e-6) << r.what;
  }
}

// Calls apply_to_view directly, so neither a socket nor a scene is needed. Each row gets a new
// view set to 40 degrees, which makes an untouched field of view visible. With an aspect of 0 the
// formula would divide by zero; the row expects the 40 to remain while the 0 is still stored as
// the aspect.
TEST(stype_fx_lens, the_vertical_field_of_view_follows_the_aspect_and_the_defaults_negate_pan_and_roll) {
  struct row {
    float fov_x, aspect;
    double fovy;  // expected; the view starts at 40
  };
  const std::vector<row> rows = {
      {90.0f, 16.0f / 9.0f, 58.7155},  // 2 atan(tan 45 / (16 / 9))
      {60.0f, 1.0f, 60.0},
      {90.0f, 0.0f, 40.0},             // no aspect: the field of view stays
  };
  stype_fx fx;
  for (const row& r : rows) {
    sg::view_control view;
    view.set_view_fovy(40.0);
    stype_packet packet;
    packet.fov_x = r.fov_x;
    packet.aspect_ratio = r.aspect;
    packet.pan = 20.0f;
    packet.tilt = 30.0f;
    packet.roll = 40.0f;
    fx.apply_to_view(packet, view);
    EXPECT_NEAR(view.get_view_fovy(), r.fovy, 1e-3) << r.fov_x << " " << r.aspect;
    EXPECT_EQ(view.view_aspect_ratio, static_cast<double>(r.aspect)) << "the aspect is taken as it is, 0 too";
    const sg::view_control::matrix34 m = view.get_view_matrix();
    math::matrix<3, 3, double> rotation;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rotation(i, j) = m(i, j);
    expect_near_matrix(rotation, math::rotation_y(-20 * degrees) * math::rotation_x(30 * degrees) *
                                     math::rotation_z(-40 * degrees));
  }
}

// Each of the three packets fails for a reason of its own: one byte short, a NaN tilt and a wrong
// header. They all carry x = 8, so applying one of them would make the view differ from the copy
// taken before.
TEST_F(stype_fx_test, short_non_finite_and_foreign_packets_apply_nothing) {
  stype_fx fx;
  const int port = listen(fx);
  tracked moved;
  moved.x = 8.0f;
  tracked broken = moved;
  broken.tilt = std::numeric_limits<float>::quiet_NaN();
  const sg::view_control before = scene.sg_ui_.get_active_view_control();
  send(port, packet_bytes(moved).substr(0, 66));
  send(port, packet_bytes(broken));
  send(port, packet_bytes(moved, 0x41));
  // The log and the console are captured before the first render, since that render may already
  // take the packets in and report the header.
  oxel::test::log_capture log;
  const oxel::test::expect_assertions foreign_header;
  testing::internal::CaptureStdout();
  // Refused packets count as received, so three received and none applied is the expected end
  // state.
  const bool taken = oxel::test::wait_until([&] {
    fx.process(4, 4);
    return fx.get_received_count() >= 3;
  });
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(taken);
  // The message shows the header as a character: 0x41 is the letter A.
  EXPECT_NE(console.find("Unknown Stype header, should be 0x0F : A\n"), std::string::npos) << console;
  EXPECT_EQ(log.count(ERROR, "Assertion: stype_packet.header == 0x0F"), 1);
  EXPECT_EQ(log.count(ERROR, "oxel/media/fx/stype_fx.cpp"), 1);
  EXPECT_EQ(fx.get_applied_count(), 0);
  EXPECT_TRUE(scene.sg_ui_.get_active_view_control() == before);
  // A good packet after them still applies.
  send(port, packet_bytes(moved));
  ASSERT_TRUE(render_until_applied(fx, 1));
  EXPECT_NEAR(scene.sg_ui_.get_active_view_control().get_position()[0], 8.0, 1e-6);
}

TEST_F(stype_fx_test, the_chosen_virtual_camera_follows_and_its_primitive_moves_with_it) {
  stype_fx fx;
  // The list of cameras is taken from the scene on refresh. Entry 0 is the active view with id -1,
  // then the fixture's camera follows.
  fx.refresh_parameter_choices();
  const fx_parameter choice = fx.get_parameter(stype_fx::virtual_camera_parameter);
  ASSERT_EQ(choice.combo_items.size(), 2u);
  EXPECT_EQ(choice.combo_items[0].id, -1);
  EXPECT_EQ(choice.combo_items[1].id, camera_id);
  fx.set_parameter_value(stype_fx::virtual_camera_parameter, camera_id, false);
  // Without the inversion a pan of 90 degrees turns the view from -z to -x. With the default of 1
  // it would end up at +x.
  fx.set_parameter_value(stype_fx::pan_invert_parameter, 0, false);
  const int port = listen(fx);
  // A copy, not a reference, so it can be compared after the packet has moved the camera.
  const sg::view_control free_view = scene.sg_ui_.view_control;
  tracked t;
  t.pan = 90.0f;
  t.tilt = 0.0f;
  t.roll = 0.0f;
  send(port, packet_bytes(t));
  ASSERT_TRUE(render_until_applied(fx, 1));
  auto* camera = dynamic_cast<sg::virtual_camera*>(scene.get_primitive(camera_id));
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(camera->get_current_view_control().get_position()[2], 4.0, 1e-6);
  const sg::view_control::vector3 direction = camera->get_current_view_control().get_view_direction();
  EXPECT_NEAR(direction[0], -1.0, 1e-6) << "a pan of 90 degrees looks along -x";
  EXPECT_NEAR(camera->get_translation()[0], 1.5, 1e-6) << "the primitive stands where its view is";
  EXPECT_NEAR(camera->get_rotation()[1], 90.0, 1e-4);
  EXPECT_TRUE(scene.sg_ui_.view_control == free_view) << "the editor's own view is left alone";
}

// A name instead of a number makes the effect read that file below content at each render, without
// a socket. The file is rewritten between renders to show that its new values arrive on the next
// frame.
TEST_F(stype_fx_test, a_name_in_the_port_field_reads_content_and_names_outside_it_are_refused) {
  std::filesystem::create_directories("content");
  {
    std::ofstream out("content/stype_test_values.xml");
    out << "<stype>\n<X_Value>\n2\n</X_Value>\n<Y_Value>\n3\n</Y_Value>\n<Z_Value>\n-4\n</Z_Value>\n</stype>\n";
  }
  stype_fx fx;
  fx.set_parameter_string(stype_fx::port_parameter, "stype_test_values.xml", false);
  fx.process(4, 4);
  EXPECT_EQ(fx.get_applied_count(), 1);
  EXPECT_NEAR(scene.sg_ui_.get_active_view_control().get_position()[2], -4.0, 1e-6);
  EXPECT_EQ(fx.get_bound_port(), -1) << "no socket is bound for a file";
  {
    // Opening for writing empties the old file. The braces close the stream, so the text is on
    // disk before the effect reads it.
    std::ofstream out("content/stype_test_values.xml");
    out << "<stype>\n<Z_Value>\n-6\n</Z_Value>\n</stype>\n";
  }
  fx.process(4, 4);
  EXPECT_EQ(fx.get_applied_count(), 2) << "read again on the next frame";
  EXPECT_NEAR(scene.sg_ui_.get_active_view_control().get_position()[2], -6.0, 1e-6);
  EXPECT_NEAR(scene.sg_ui_.get_active_view_control().get_position()[0], 0.0, 1e-6) << "a missing value reads 0";
  {
    std::ofstream out("content/stype_test_values.xml");
    out << "no elements here\n";
  }
  {
    // Two renders over the same unreadable text must leave one warning, not one per frame.
    oxel::test::log_capture log;
    fx.process(4, 4);
    fx.process(4, 4);
    EXPECT_EQ(fx.get_applied_count(), 2) << "no document: nothing applied";
    EXPECT_EQ(log.count(WARNING, "holds no tagged values"), 1);
  }

  // Refused names: a step up with either kind of slash, a subfolder, a file that is not there and
  // a number above 65535, the highest port. A new effect for each name keeps the one-line count
  // apart for each of them.
  for (const char* name : {"../stype_test_values.xml", "sub/values.xml", "..\\values.xml", "missing.xml", "70000"}) {
    oxel::test::log_capture log;
    stype_fx other;
    other.set_parameter_string(stype_fx::port_parameter, name, false);
    other.process(4, 4);
    other.process(4, 4);
    EXPECT_EQ(other.get_applied_count(), 0) << name;
    EXPECT_EQ(log.count(WARNING, std::string("stype : the port field \"") + name), 1) << name << ": one line";
  }
}

// With no scene the effect leaves the datagram in the socket's queue instead of reading and
// dropping it. Once the scene is back, the same datagram is applied without being sent again.
TEST_F(stype_fx_test, without_a_scene_nothing_is_received_and_nothing_is_applied) {
  stype_fx fx;
  const int port = listen(fx);
  singleton<light_fx_factory>::get_instance()->scene = nullptr;
  send(port, packet_bytes(tracked{}));
  for (int i = 0; i < 3; ++i) fx.process(4, 4);
  EXPECT_EQ(fx.get_received_count(), 0) << "the socket is not read";
  EXPECT_EQ(fx.get_applied_count(), 0);
  singleton<light_fx_factory>::get_instance()->scene = &scene;
  ASSERT_TRUE(render_until_applied(fx, 1)) << "the datagram waited for the scene";
  // An effect that never had a scene does not bind at all, though the port 0 it is given would
  // always find a free one.
  stype_fx unbound;
  singleton<light_fx_factory>::get_instance()->scene = nullptr;
  unbound.set_parameter_string(stype_fx::port_parameter, "0", false);
  unbound.process(4, 4);
  EXPECT_EQ(unbound.get_bound_port(), -1);
}

}  // namespace
}  // namespace oxel::media::fx
