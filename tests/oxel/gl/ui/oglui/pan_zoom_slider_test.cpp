/*
 * Drives a slider with two knobs through presses, drags, wheel turns and double clicks, and checks
 * the low and high values that result. The helper make places a slider over the range 0 to 1;
 * press, drag_to and release take surface positions, while on_mouse and on_mouse_enter take
 * positions local to the slider. The fixture's events and input record what the slider reports and
 * where it moves the pointer.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "slider_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::slider_fixture;
using test::ui;

class pan_zoom_test : public slider_fixture {
 protected:
  // 120 pixels wide at (0, 100): knobs of 6, a track of 108 pixels.
  pan_zoom_slider* make(double low, double high) {
    // A value v sits at pixel 6 + 108 * v, so 0.25 is pixel 33 and 0.5 is pixel 60. Each call
    // overwrites s, so the slider made before is no longer reachable through it.
    s = place(new pan_zoom_slider(7, low, high, 0.0, 1.0), {0, 100}, {120, 10});
    return s;
  }
  pan_zoom_slider* s = nullptr;
};

TEST_F(pan_zoom_test, a_press_grabs_the_knob_or_the_window_under_it) {
  struct grab_case {
    int x;
    double low, high;
  };
  // The window 0.25..0.5 spans pixels 33 to 60; each press drags 10 pixels right.
  const double step = 10.0 / 108.0;
  // Pixel 31 is on the low knob, 62 on the high knob and 45 between them. A press on the bare
  // track at 100 drags the window just as 45 does, without a jump to the pointer.
  const grab_case cases[] = {{31, 0.25 + step, 0.5},
                             {62, 0.25, 0.5 + step},
                             {45, 0.25 + step, 0.5 + step},
                             {100, 0.25 + step, 0.5 + step}};
  for (const grab_case& c : cases) {
    make(0.25, 0.5);
    press(c.x, 105);
    drag_to(c.x + 10, 105);
    EXPECT_NEAR(s->get_low_value(), c.low, 1e-9) << c.x;
    EXPECT_NEAR(s->get_high_value(), c.high, 1e-9) << c.x;
    release(c.x + 10, 105);
    delete s;
  }
}

TEST_F(pan_zoom_test, dragging_keeps_the_window_open_and_inside_the_range) {
  make(0.25, 0.5);
  press(31, 105);
  // 79 pixels would carry the low value to about 0.98, past the high one, so it stops min_window
  // short of 0.5.
  drag_to(110, 105);
  EXPECT_NEAR(s->get_low_value(), 0.5 - pan_zoom_slider::min_window, 1e-12);
  release(110, 105);
  make(0.25, 0.5);
  press(45, 105);
  drag_to(-200, 105);
  EXPECT_DOUBLE_EQ(s->get_low_value(), 0.0);
  EXPECT_DOUBLE_EQ(s->get_high_value(), 0.25) << "the window keeps its width";
  release(-200, 105);
}

TEST_F(pan_zoom_test, reports_moves_and_puts_the_pointer_back_after_the_drag) {
  make(0.25, 0.5);
  press(45, 105);
  drag_to(72, 105);
  release(72, 105);
  // 27 of 108 pixels is 0.25, which moves the window to 0.5..0.75. The drag reports without a
  // remote update and the release reports with one, even when nothing moved, as the second half
  // shows.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].need_remote_update);
  EXPECT_TRUE(events[1].need_remote_update);
  EXPECT_EQ(events[1].type, type_pan_zoom_slider);
  EXPECT_DOUBLE_EQ(events[1].a_data, 0.5);
  EXPECT_DOUBLE_EQ(events[1].b_data, 0.75);
  ASSERT_EQ(input.moves.size(), 2u);
  EXPECT_EQ(input.moves[0], vector2i(45, 105));
  EXPECT_EQ(input.moves[1], vector2i(72, 105)) << "as far as the window moved";

  events.clear();
  input.moves.clear();
  press(45, 105);
  release(45, 105);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].need_remote_update);
  EXPECT_TRUE(input.moves.empty());
}

TEST_F(pan_zoom_test, the_wheel_zooms_and_recentres_on_the_pointer) {
  make(0.0, 1.0);
  mouse_state wheel;
  wheel.state = 5;
  wheel.pointer_local = vector2i(60, 5);
  ASSERT_TRUE(s->on_mouse(wheel));
  // Zooming in keeps three quarters of the width, and local pixel 60 is the middle of the track.
  EXPECT_NEAR(s->get_low_value(), 0.125, 1e-9);
  EXPECT_NEAR(s->get_high_value(), 0.875, 1e-9) << "centred already";
  wheel.pointer_local = vector2i(6, 5);
  s->on_mouse(wheel);
  // A width of 0.5625 centred on value 0 would begin below the range, so the window is shifted and
  // keeps its width.
  EXPECT_DOUBLE_EQ(s->get_low_value(), 0.0) << "recentred as far as the range allows";
  EXPECT_NEAR(s->get_high_value(), 0.75 * 0.75, 1e-9);
  wheel.state = 6;
  s->on_mouse(wheel);
  EXPECT_DOUBLE_EQ(s->get_low_value(), 0.0);
  EXPECT_NEAR(s->get_high_value(), 0.5625 + 0.2 * 0.5625, 1e-9) << "zoomed out, cut at the start";
}

TEST_F(pan_zoom_test, a_double_click_brings_the_marked_position_into_view) {
  make(0.0, 0.5);
  s->set_cursor_value(0.9);
  double_click(45, 105);
  // The window keeps its width of 0.5 and stops at the end of the range, with 0.9 inside it.
  EXPECT_DOUBLE_EQ(s->get_low_value(), 0.5);
  EXPECT_DOUBLE_EQ(s->get_high_value(), 1.0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event_type, event_type::auto_value);
  s->set_cursor_value(0.3);
  // The argument is the new low value, not a distance from the present 0.5.
  s->move_window(0.2);
  EXPECT_NEAR(s->get_low_value(), 0.2, 1e-9);
}

TEST_F(pan_zoom_test, setters_bound_the_window_and_report_a_disordered_one) {
  make(0.25, 0.5);
  s->set_range(-1.0, 2.0);
  EXPECT_DOUBLE_EQ(s->get_low_value(), 0.0);
  EXPECT_DOUBLE_EQ(s->get_high_value(), 1.0);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  s->set_range(0.6, 0.4);
  EXPECT_EQ(log.count(ERROR, "low_value_ < high_value_"), 1);
}

TEST_F(pan_zoom_test, hovering_tells_the_part_and_shows_the_resize_cursor_over_knobs) {
  make(0.25, 0.5);
  s->on_mouse_enter({31, 5});
  // The low knob answers 2, the window between the knobs 1, the rest of the slider 0, and -1 means
  // no hover.
  EXPECT_EQ(s->get_hover_part(), 2);
  EXPECT_EQ(input.shapes.back(), platform::os::cursor_shape::size_we);
  s->on_mouse_enter({45, 5});
  EXPECT_EQ(s->get_hover_part(), 1);
  EXPECT_EQ(input.shapes.back(), platform::os::cursor_shape::arrow);
  s->on_mouse_enter({2, 5});
  EXPECT_EQ(s->get_hover_part(), 0);
  s->on_mouse_leave();
  EXPECT_EQ(s->get_hover_part(), -1);
}

}  // namespace
}  // namespace oxel::oglui
