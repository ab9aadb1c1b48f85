#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/storyboard_fx.h"
#include "oxel/media/fx/strobe_fx.h"
#include "oxel/media/fx/stroboscope_fx.h"
#include "oxel/media/fx/stutter_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

constexpr int base = 3000;

class strobe_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
    fx.build_panel(panel, false);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  void set_buffer(double value) {
    oglui::event e(0, base + 3, value);
    std::vector<fx_parameter*> changed;
    fx.on_panel_event(e, changed);
    fx.refresh_panel(panel);
  }
  oglui::slider* strobe_slider() {
    return dynamic_cast<oglui::slider*>(panel.find_item(base + 4, oglui::type_slider));
  }

  strobe_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(strobe_panel, a_smaller_buffer_lowers_strobe_and_its_range) {
  fx.set_parameter_value(4, 9, true);
  ASSERT_EQ(fx.strobe, 9);
  set_buffer(5);
  EXPECT_EQ(fx.strobe_buffer, 5);
  EXPECT_EQ(fx.strobe, 4);
  EXPECT_EQ(fx.get_parameter(4).value, 4);
  EXPECT_EQ(fx.get_parameter(4).min_value, 1);
  EXPECT_EQ(fx.get_parameter(4).max_value, 4);
  ASSERT_NE(strobe_slider(), nullptr);
  EXPECT_EQ(strobe_slider()->get_max_value(), 4);

  // A buffer equal to strobe also lowers it; a larger one only widens the range.
  fx.set_parameter_value(4, 4, true);
  set_buffer(4);
  EXPECT_EQ(fx.strobe, 3);
  set_buffer(12);
  EXPECT_EQ(fx.strobe, 3);
  EXPECT_EQ(fx.get_parameter(4).max_value, 11);
  EXPECT_EQ(strobe_slider()->get_max_value(), 11);
}

TEST(strobe_sizes, a_buffer_from_a_show_is_kept_to_its_declared_range) {
  strobe_fx fx;
  fx.set_parameter_value(3, 1e9, true);
  EXPECT_EQ(fx.strobe_buffer, 150);
  std::istringstream in("<strobe_fx>\n<strobe_buffer> 70000 </strobe_buffer> <strobe> 3 </strobe>\n</strobe_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.strobe_buffer, 150);
  EXPECT_EQ(fx.strobe, 3);
  EXPECT_EQ(fx.get_parameter(4).max_value, 149);
  EXPECT_EQ(fx.resize_ring(), 150);
  EXPECT_EQ(fx.get_ring_size(), 150u);
}

class strobe_render : public test::time_fx_test {};

TEST_F(strobe_render, shows_the_frame_captured_strobe_captures_ago) {
  constexpr int size = 4;
  strobe_fx fx;
  fx.set_parameter_value(3, 5, false);
  fx.set_parameter_value(4, 2, false);
  fx.set_parameter_value(5, 3000, true);  // 30 Hz: a capture every 22.2 ms or more
  shader_target target(size, size, false);
  std::vector<rgba_f> shown;
  for (int k = 0; k < 6; ++k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    clock.advance_ms(23);
    fx.process(size, size);
    shown.push_back(target.read()[0]);
  }
  EXPECT_EQ(fx.get_ring_size(), 5u);
  EXPECT_EQ(shown[0], (rgba_f{0, 0, 0, 0})) << "nothing until strobe + 1 captures exist";
  EXPECT_EQ(shown[1], (rgba_f{0, 0, 0, 0}));
  for (int k = 2; k < 6; ++k)
    EXPECT_TRUE(test::near_colour(shown[static_cast<std::size_t>(k)], test::bytes_of(test::frame_colour(k - 2)), 1.0f))
        << "frame " << k;
  // Too soon after the last capture: the ring does not move.
  const rect_texture input(size, size, test::flat(size, size, test::frame_colour(9)));
  feed(fx, input, size, size);
  clock.advance_ms(10);
  fx.process(size, size);
  EXPECT_TRUE(test::near_colour(target.read()[0], test::bytes_of(test::frame_colour(3)), 1.0f));
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_ring_size(), 0u);
}

TEST_F(strobe_render, the_stroboscope_flashes_once_per_period_of_timeline_frames) {
  stroboscope_fx fx;
  fx.set_parameter_value(5, 60, false);
  fx.set_parameter_value(4, 1, false);
  shader_target target(2, 2, false);
  std::vector<int> white;
  for (int frame = 0; frame < 120; ++frame) {
    fx.time.from_frames(frame);
    fx.process(2, 2);
    const rgba_f p = target.read()[0];
    EXPECT_EQ(fx.last_was_white(), p[0] == 255.0f);
    if (p[0] == 255.0f) white.push_back(frame);
  }
  EXPECT_EQ(white, (std::vector<int>{0, 60}));
  fx.set_parameter_value(5, 0, false);
  fx.time.from_frames(0);
  fx.process(2, 2);
  EXPECT_EQ(target.read()[0][0], 0.0f) << "a period of 0 stays black";
}

TEST_F(strobe_render, the_stutter_bars_stand_at_quarters_of_the_height) {
  constexpr int w = 20;
  constexpr int h = 40;
  stutter_fx fx;
  fx.set_parameter_value(5, 3, false);     // num_y
  fx.set_parameter_value(7, 0.05, false);  // quad_height: 2 rows
  fx.set_parameter_value(6, 0.1, false);   // quad_width: 2 columns
  fx.set_parameter_value(9, 1, false);     // Timeline_sync
  fx.time.from_frames(30);                 // of 60: half way
  shader_target target(w, h, false);
  fx.process(w, h);
  EXPECT_FLOAT_EQ(fx.get_bar_position(), 0.5f);
  const std::vector<rgba_f> out = target.read();
  std::vector<int> red_rows;
  for (int y = 0; y < h; ++y)
    if (out[static_cast<std::size_t>(y * w + w / 2)][0] == 255.0f) red_rows.push_back(y);
  EXPECT_EQ(red_rows, (std::vector<int>{9, 10, 19, 20, 29, 30}));
  for (int x = 0; x < w; ++x) {
    const bool red = out[static_cast<std::size_t>(10 * w + x)][0] == 255.0f;
    EXPECT_EQ(red, x == 9 || x == 10) << "column " << x;
  }
}

TEST_F(strobe_render, the_storyboard_fills_its_cells_in_reading_order) {
  constexpr int size = 8;
  storyboard_fx fx;
  shader_target target(size, size, false);
  // The pixel at the centre of each cell: top-left, top-right, bottom-left, bottom-right.
  const std::size_t cells[4] = {6 * size + 2, 6 * size + 6, 2 * size + 2, 2 * size + 6};
  std::vector<rgba_f> out;
  for (int k = 0; k < 5; ++k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    clock.advance_ms(1100);
    fx.process(size, size);
    out = target.read();
    for (int c = 0; c < 4; ++c) {
      const int captured = c <= k ? (k == 4 && c == 0 ? 4 : c) : -1;
      if (captured < 0) EXPECT_EQ(out[cells[c]][3], 0.0f) << "cell " << c << " after " << k;
      else
        EXPECT_TRUE(test::near_colour(out[cells[c]], test::bytes_of(test::frame_colour(captured)), 1.0f))
            << "cell " << c << " after " << k;
    }
  }
  EXPECT_EQ(fx.get_capture_count(), 5);
  clock.advance_ms(500);
  fx.process(size, size);
  EXPECT_EQ(fx.get_capture_count(), 5) << "less than a second since the last capture";
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_capture_count(), 0);
}

}  // namespace
}  // namespace oxel::media::fx
