#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "oxel/gl/ui/oglui/color_picker.h"
#include "tests/oxel/gl/ui/oglui/large_frame_support.h"

namespace oxel::oglui::test {
namespace {

using picker_frame = large_frame_fixture<200, 400>;

int byte(double c) { return static_cast<int>(std::lround(c * 255.0)); }

// The extended picker at (20, 30): each bar shows the chosen colour under its
// caret, the wheel shows it under its marker and the swatches show their table.
TEST_F(picker_frame, bars_wheel_and_colour_bar_all_show_the_chosen_colour) {
  auto* picker = new color_picker("picker", 7);
  window_holding(picker, large_width, large_height, {20, 30});
  picker->set_color(color4(0.8, 0.6, 0.2, 1.0));
  clear();
  ui().render_frame();
  const vector2i o = picker->get_absolute_position();
  ASSERT_EQ(o, vector2i(20, 30));
  const int r = 204, g = 153, b = 51;

  EXPECT_TRUE(is_near_rgb(at(o.x() + 70, o.y() + 20), r, g, b, 1)) << "colour bar";
  // Bars 50 long from x 10 (R, G, B) and 80 (H, S, V); rows at 190, 220, 250, 10 high.
  const double s = 0.75;
  const double h = 40.0 / 360.0;
  struct probe {
    const char* name;
    double x;
    int row;
  };
  for (const probe& p : {probe{"R", 10 + 50 * 0.8, 0}, probe{"G", 10 + 50 * 0.6, 1}, probe{"B", 10 + 50 * 0.2, 2},
                         probe{"S", 80 + 50 * s, 1}, probe{"V", 80 + 50 * 0.8, 2}})
    EXPECT_TRUE(is_near_rgb(at(o.x() + static_cast<int>(p.x), o.y() + 195 + 30 * p.row), r, g, b, 6)) << p.name;
  EXPECT_TRUE(is_near_rgb(at(o.x() + static_cast<int>(80 + 50 * h), o.y() + 195), 255, 170, 0, 8))
      << "the hue bar shows the pure hue";
  // Wheel: radius 60 about (70, 100); hue 0 below the centre, growing to the left.
  const int mx = o.x() + 70 - static_cast<int>(std::lround(std::sin(2 * std::numbers::pi * h) * 60 * s));
  const int my = o.y() + 100 + static_cast<int>(std::lround(std::cos(2 * std::numbers::pi * h) * 60 * s));
  EXPECT_TRUE(is_near_rgb(at(mx, my), r, g, b, 10)) << "wheel under its marker";
  EXPECT_TRUE(is_near_rgb(at(o.x() + 70, o.y() + 100), 204, 204, 204, 4)) << "the wheel's grey centre at V";

  // Swatches 11.67 square from y 285 (upper) and 306.67 (lower), 21.67 apart.
  for (int i = 0; i < color_picker::swatch_count; ++i) {
    const color4 c = color_picker::get_swatch_color(i);
    const int x = o.x() + 10 + static_cast<int>((i % 6) * (70.0 / 6.0 + 10.0)) + 5;
    const int y = o.y() + (i < 6 ? 291 : 312);
    EXPECT_TRUE(is_near_rgb(at(x, y), byte(c.x()), byte(c.y()), byte(c.z()), 1)) << "swatch " << i;
  }
}

TEST_F(picker_frame, the_compact_form_draws_the_expander_and_no_bars) {
  auto* picker = new color_picker("picker", 7);
  window_holding(picker, large_width, large_height, {0, 0});
  mouse_state m;
  m.pointer_local = vector2i(70, 185);
  m.state = 0;
  picker->on_mouse(m);
  m.state = 1;
  picker->on_mouse(m);
  ASSERT_FALSE(picker->is_extended());
  clear();
  ui().render_frame();
  EXPECT_GE(at(67, 187)[0], 150) << "the chevron, its tip 30 pixels below the wheel";
  EXPECT_TRUE(is_near_rgb(at(70, 175), 0, 0, 0, 0)) << "nothing between the wheel and the chevron";
  EXPECT_TRUE(is_near_rgb(at(30, 195), 0, 0, 0, 0)) << "no red bar";
  EXPECT_TRUE(is_near_rgb(at(15, 291), 0, 0, 0, 0)) << "no swatch";
}

}  // namespace
}  // namespace oxel::oglui::test
