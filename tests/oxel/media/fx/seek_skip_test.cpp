#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/seek_frame_fx.h"
#include "oxel/media/fx/skip_frame_fx.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

// The factory's scene for the life of the object, with one automation axis.
class scene_with_axis {
 public:
  scene_with_axis(std::int32_t axis_id, const sg::automation_axis& state) {
    scene.get_automation().set_axis(axis_id, state);
    singleton<light_fx_factory>::get_instance()->scene = &scene;
  }
  ~scene_with_axis() { singleton<light_fx_factory>::get_instance()->scene = nullptr; }
  scene_with_axis(const scene_with_axis&) = delete;
  scene_with_axis& operator=(const scene_with_axis&) = delete;
  sg::scene_graph scene;
};

class seek_position : public ::testing::Test {
 protected:
  void SetUp() override { timing::set_time_source(clock.function()); }
  void TearDown() override { timing::set_time_source({}); }
  oxel::test::fake_clock clock;
};

TEST_F(seek_position, the_encoder_drives_the_seek_unless_an_axis_of_the_scene_is_chosen) {
  seek_frame_fx fx;
  fx.set_parameter_value(3, 12.5, false);
  EXPECT_EQ(fx.get_seek_position(), 12.5) << "no scene";
  sg::automation_axis axis;
  axis.position = 42;
  axis.last_update_time = timing::get_system_time_ms_64();
  scene_with_axis holder(2, axis);
  EXPECT_EQ(fx.get_seek_position(), 12.5) << "axis id -1";
  fx.set_parameter_value(9, 2.7, false);
  EXPECT_EQ(fx.get_seek_position(), 42) << "2.7 selects axis 2";
  fx.set_parameter_value(9, 3, false);
  EXPECT_EQ(fx.get_seek_position(), 12.5) << "no axis 3";
  holder.scene.get_automation().remove_axis(2);
  fx.set_parameter_value(9, 2, false);
  EXPECT_EQ(fx.get_seek_position(), 12.5) << "a removed axis falls back at once";
}

TEST_F(seek_position, the_extrapolation_mode_picks_the_degree_at_zero_latency) {
  sg::automation_axis axis;
  axis.position = 10;
  axis.speed = 4;
  axis.acceleration = 2;
  axis.motor_velocity = 3;
  axis.last_update_time = timing::get_system_time_ms_64();
  clock.advance_ms(500);
  const scene_with_axis holder(5, axis);
  seek_frame_fx fx;
  fx.set_parameter_value(9, 5, false);
  const double dt = 0.5;
  struct row {
    int mode;
    double expected;
  };
  for (const row& r : {row{0, 10}, row{1, 10 + 4 * dt}, row{2, 10 + (2 * dt + 4) * dt}}) {
    fx.set_parameter_value(12, r.mode, false);
    EXPECT_DOUBLE_EQ(fx.get_seek_position(), r.expected) << "mode " << r.mode;
  }
}

TEST(seek_frame_panel, building_twice_leaves_one_set_of_items) {
  singleton<oglui::oglui_interface>::destroy_instance();
  {
    seek_frame_fx fx;
    fx.set_ui_id_base(4000);
    oglui::widget panel{"panel", 1, true, false, true};
    fx.build_panel(panel, false);
    const std::size_t once = panel.get_items().size();
    fx.build_panel(panel, false);
    EXPECT_EQ(panel.get_items().size(), once);
    fx.set_parameter_value(3, 3.26, false);
    fx.refresh_panel(panel);
    const auto* encoder = panel.find_item(4004, oglui::type_any);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->get_label(), "Encoder : 3.3");
    EXPECT_EQ(panel.find_item(4005, oglui::type_any)->get_label(), "Frame : 1.0/0");
  }
  singleton<oglui::oglui_interface>::destroy_instance();
}

class seek_skip_render : public test::time_fx_test {};

// Writes a clip of solid frames of frame_colour(k), in blue-green-red bytes.
bool write_colour_clip(const std::string& path, int width, int height, int frames) {
  video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(width, height);
  for (int k = 0; k < frames; ++k) {
    const rgba_f c = test::bytes_of(test::frame_colour(k));
    std::vector<std::uint8_t> bgr;
    for (int i = 0; i < width * height; ++i) {
      bgr.push_back(static_cast<std::uint8_t>(c[2]));
      bgr.push_back(static_cast<std::uint8_t>(c[1]));
      bgr.push_back(static_cast<std::uint8_t>(c[0]));
    }
    if (!encoder.write_frame(width, height, bgr.data(), 0, false)) return false;
  }
  encoder.close();
  return true;
}

TEST_F(seek_skip_render, seek_frame_shows_the_clip_frame_of_the_position) {
  std::filesystem::create_directories("content");
  // 64 x 64 x 3 bytes is a whole number of sectors: frames go through the pixel buffer.
  ASSERT_TRUE(write_colour_clip(seek_frame_fx::clip_path(1), 64, 64, 5));
  seek_frame_fx fx;
  fx.set_parameter_value(10, 1, false);  // files
  fx.set_parameter_value(6, 0, false);   // no smoothing
  fx.set_parameter_value(8, 4, false);   // positions 0 to 4 over the 5 frames
  shader_target target(8, 8, false);
  for (int k : {0, 3, 1, 4, 2}) {
    fx.set_parameter_value(3, k, false);
    fx.process(8, 8);
    ASSERT_TRUE(fx.is_clip_open());
    EXPECT_EQ(fx.get_clip_frame_count(), 5);
    EXPECT_DOUBLE_EQ(fx.get_smoothed_frame(), k);
    EXPECT_TRUE(test::near_colour(target.read()[9], test::bytes_of(test::frame_colour(k)), 1.0f)) << "frame " << k;
  }
  // Within an enabled dead zone the position holds at its centre.
  fx.set_parameter_value(13, 1, false);
  fx.set_parameter_value(14, 1, false);
  fx.set_parameter_value(15, 1, false);
  fx.set_parameter_value(3, 1.8, false);
  fx.process(8, 8);
  EXPECT_DOUBLE_EQ(fx.get_smoothed_frame(), 1.0);
  fx.release_gl_resources();
  EXPECT_FALSE(fx.is_clip_open());

  // A clip that is not there leaves the output clear.
  fx.set_parameter_value(10, 36, false);
  fx.process(8, 8);
  EXPECT_FALSE(fx.is_clip_open());
  EXPECT_EQ(target.read()[0], (rgba_f{0, 0, 0, 0}));
  fx.release_gl_resources();
}

TEST_F(seek_skip_render, the_default_clip_maps_positions_onto_its_frames_with_dead_zone_and_blending) {
  std::filesystem::create_directories("content");
  ASSERT_TRUE(write_colour_clip("content/Time_machine_wip3.vci", 64, 64, 101));
  seek_frame_fx fx;  // "files" -1: the default clip
  fx.set_parameter_value(6, 0, false);  // no smoothing
  shader_target target(8, 8, false);
  struct row {
    double position;
    bool dead_zone;
    int frame;
  };
  const row rows[] = {
      {50, false, 50}, {150, false, 100}, {-10, false, 0}, {5, true, 10},
      {15, true, 10},  {12.5, true, 10},  {4, true, 4},    {16, true, 16},
  };
  for (const row& r : rows) {
    fx.set_parameter_value(13, r.dead_zone ? 1 : 0, false);
    fx.set_parameter_value(14, 10, false);  // deadzone value
    fx.set_parameter_value(15, 5, false);   // deadzone size
    fx.set_parameter_value(3, r.position, false);
    fx.process(8, 8);
    ASSERT_TRUE(fx.is_clip_open());
    EXPECT_EQ(fx.get_clip_frame_count(), 101);
    EXPECT_TRUE(test::near_colour(target.read()[9], test::bytes_of(test::frame_colour(r.frame)), 1.0f))
        << "position " << r.position;
  }
  // Blending at 12.25: frame 13 over frame 12 at alpha 0.25.
  fx.set_parameter_value(13, 0, false);
  fx.set_parameter_value(11, 1, false);
  fx.set_parameter_value(3, 12.25, false);
  fx.process(8, 8);
  const rgba_f a = test::bytes_of(test::frame_colour(12));
  const rgba_f b = test::bytes_of(test::frame_colour(13));
  const rgba_f got = target.read()[9];
  for (int c = 0; c < 3; ++c) {
    const auto i = static_cast<std::size_t>(c);
    EXPECT_NEAR(got[i], 0.75f * a[i] + 0.25f * b[i], 2.0f) << "channel " << c;
  }
  // At the last frame the partner wraps to the first, blended at alpha 0.
  fx.set_parameter_value(3, 100, false);
  fx.process(8, 8);
  EXPECT_EQ(fx.get_smoothed_frame(), 100.0);
  EXPECT_TRUE(test::near_colour(target.read()[9], test::bytes_of(test::frame_colour(100)), 1.0f));
  gl::texture_rectangle partner = fx.get_blend_partner_texture();
  ASSERT_TRUE(partner.is_valid());
  const std::vector<std::uint8_t> first = gl::test::read_texture_rgba(partner);
  const rgba_f want = test::bytes_of(test::frame_colour(0));
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(first[static_cast<std::size_t>(c)], want[static_cast<std::size_t>(c)], 1.0f) << "channel " << c;
  fx.release_gl_resources();
  std::filesystem::remove("content/Time_machine_wip3.vci");
}

TEST_F(seek_skip_render, skip_frame_refreshes_at_its_rate_and_on_a_new_size) {
  constexpr int size = 4;
  struct row {
    double skip;
    int frames;
    int refreshes;
  };
  // The first frame always takes a picture; the counter wraps at 30.
  for (const row& r : {row{0.02, 30, 16}, row{0.3, 60, 3}, row{0.5, 60, 3}, row{0.1, 30, 4}}) {
    skip_frame_fx fx;
    fx.set_parameter_value(3, r.skip, true);
    shader_target target(size, size, false);
    int last_shown = -1;
    int changes = 0;
    for (int k = 0; k < r.frames; ++k) {
      const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
      feed(fx, input, size, size);
      fx.process(size, size);
      const rgba_f p = target.read()[0];
      if (test::near_colour(p, test::bytes_of(test::frame_colour(k)), 1.0f) && last_shown != k) {
        last_shown = k;
        ++changes;
      }
    }
    EXPECT_EQ(fx.get_refresh_count(), r.refreshes) << r.skip;
    EXPECT_EQ(changes, r.refreshes) << r.skip;
    const rect_texture input(8, 8, test::flat(8, 8, test::frame_colour(99)));
    feed(fx, input, 8, 8);
    shader_target bigger(8, 8, false);
    fx.process(8, 8);
    EXPECT_EQ(fx.get_refresh_count(), r.refreshes + 1) << "a new size refreshes at once";
    fx.release_gl_resources();
  }
}

TEST_F(seek_skip_render, skip_frame_refreshes_when_its_thirty_frame_counter_wraps) {
  constexpr int size = 2;
  struct row {
    double skip;
    std::vector<int> refreshed;  // renders, from 0, that took a new picture
  };
  const row rows[] = {
      {0.07, {0, 6, 13, 20, 27, 29, 36, 43, 50, 57, 59}},  // 7, 7, 7, 7 and 2 frames apart
      {1.0, {0, 29, 59}},
  };
  shader_target target(size, size, false);
  for (const row& r : rows) {
    skip_frame_fx fx;
    fx.set_parameter_value(3, r.skip, true);
    std::vector<int> refreshed;
    for (int k = 0; k < 60; ++k) {
      const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k % 7)));
      feed(fx, input, size, size);
      const int before = fx.get_refresh_count();
      fx.process(size, size);
      if (fx.get_refresh_count() != before) refreshed.push_back(k);
    }
    EXPECT_EQ(refreshed, r.refreshed) << r.skip;
    fx.release_gl_resources();
  }
}

TEST(skip_frame_record, the_rate_round_trips) {
  skip_frame_fx fx;
  fx.set_parameter_value(3, 0.25, true);
  std::ostringstream out;
  fx.write(out);
  skip_frame_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_FLOAT_EQ(back.skip_frame, 0.25f);
  EXPECT_NEAR(back.get_parameter(3).value, 0.25, 1e-7);
}

}  // namespace
}  // namespace oxel::media::fx
