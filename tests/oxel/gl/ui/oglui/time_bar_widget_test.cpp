/*
 * Checks how a time bar chooses its tick spacing and how pointer input turns into a current time.
 * The frame rate lives outside the widget, so each test sets it first and the fixture puts the
 * earlier one back. Pointer helpers drive the placed bar, and the tests read both its current time
 * and the events it reported, whose order matters because they are checked by index.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/timing/frame_rate.h"
#include "slider_test_support.h"

namespace oxel::oglui {
namespace {

using test::slider_fixture;
using test::ui;

class time_bar_test : public slider_fixture {
 protected:
  void SetUp() override {
    slider_fixture::SetUp();
    // Read before a test body changes the rate, so that TearDown can restore it for the tests that
    // follow.
    saved_rate_ = timing::get_frame_rate_milli();
  }
  void TearDown() override {
    timing::set_frame_rate_milli(saved_rate_);
    slider_fixture::TearDown();
  }
  static timing::time frames(std::int64_t n) {
    timing::time t;
    t.from_frames(n);
    return t;
  }
  std::int64_t saved_rate_ = 0;
};

TEST_F(time_bar_test, the_tick_step_adapts_to_the_length_and_the_width) {
  // The rate is in thousandths of a frame per second, and pixels is step * width / length: 30
  // frames of 300 on 1000 pixels are 100 pixels apart. With a minimum of 120 that is too close, so
  // 60 frames and 200 pixels are expected.
  struct step_case {
    std::int64_t rate, length;
    int width, min_interval;
    std::int64_t step;
    double pixels;
  };
  const step_case cases[] = {
      {25000, 25 * 600, 1500, 80, 1500, 150.0},           // 1 min 4 s of raw step: one minute
      {30000, 300, 1000, 80, 30, 100.0},                  // 1 s 18 frames: one second
      {30000, 300, 1000, 120, 60, 200.0},                 // too close: doubled once
      {30000, 30, 1000, 80, 4, 1000.0 * 4 / 30},          // 4 frames at least
      {30000, 40, 1000, 80, 6, 150.0},                    // 6 frames, already even
      {29970, 30 * 60 * 40, 1000, 80, 30 * 60 * 6, 150.0},  // 6 min 24 s at 29.97 (30 a second)
      {25000, 1894, 1000, 80, 250, 1000.0 * 250 / 1894},  // 12 s 3 frames: ten seconds
      {25000, 1125, 1000, 80, 150, 1000.0 * 150 / 1125},  // 7 s 5 frames: six seconds
      {30000, 30 * 3600 * 3, 100, 80, 30 * 3600 * 4, 100.0 * 4 / 3},  // 4.8 hours: four
  };
  for (const step_case& c : cases) {
    timing::set_frame_rate_milli(c.rate);
    time_bar_widget bar(4);
    bar.set_size(c.width, 30);
    bar.set_min_division_interval(c.min_interval);
    bar.set_max_time_frame(frames(c.length));
    const time_bar_widget::tick_step step = bar.compute_tick_step();
    EXPECT_EQ(step.frames, c.step) << c.rate << " " << c.length;
    EXPECT_NEAR(step.pixels, c.pixels, 1e-9) << c.rate << " " << c.length;
  }
  time_bar_widget empty(4);
  EXPECT_EQ(empty.compute_tick_step().frames, 0) << "no length, no ticks";
}

TEST_F(time_bar_test, clicks_and_drags_set_the_current_time_inside_the_bar) {
  timing::set_frame_rate_milli(25000);
  // 1000 frames on 500 pixels make two frames per pixel, so x 100 stands for frame 200.
  auto* bar = place(new time_bar_widget(4), {0, 100}, {500, 30});
  bar->set_max_time_frame(frames(1000));
  double_click(100, 110);
  EXPECT_EQ(bar->get_current_time().to_frames(), 200);
  release(100, 110);
  press(300, 110);
  drag_to(350, 110);
  // The pointer moved 50 pixels, which is 100 frames on top of the 200 set by the double click.
  // Taking the time under the pointer would give 700 instead.
  EXPECT_EQ(bar->get_current_time().to_frames(), 300) << "the drag counts from the time at the press";
  // Far beyond either end the time stops at the limits, 1000 and 0.
  drag_to(5000, 110);
  EXPECT_EQ(bar->get_current_time().to_frames(), 1000);
  drag_to(-5000, 110);
  EXPECT_EQ(bar->get_current_time().to_frames(), 0);
  release(-5000, 110);
  // In order: the double click, its release, three drag steps and the last release. The assertion
  // also protects the indexing below.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_TRUE(events[0].need_remote_update) << "the double click";
  EXPECT_DOUBLE_EQ(events[0].d_value, 200.0);
  EXPECT_FALSE(events[2].need_remote_update) << "a drag step";
  EXPECT_DOUBLE_EQ(events[2].d_value, 300.0);
  EXPECT_TRUE(events[5].need_remote_update);
  EXPECT_EQ(events[5].type, type_time_bar);
  EXPECT_TRUE(input.moves.empty()) << "the pointer stays where it is";

  // The value arrives as a double and its fraction is dropped, not rounded: 42.9 gives frame 42.
  event applied(type_time_bar, 4, 42.9);
  applied.event_type = event_type::value_changed;
  bar->apply_event(applied);
  EXPECT_EQ(bar->get_current_time().to_frames(), 42);
}

// A click (no move between press and release) puts the current time under
// the pointer when it is released; the press alone moves nothing.
TEST_F(time_bar_test, a_click_puts_the_current_time_under_the_pointer) {
  timing::set_frame_rate_milli(25000);
  auto* bar = place(new time_bar_widget(4), {0, 100}, {500, 30});
  bar->set_max_time_frame(frames(1000));
  // Frame 40 differs from the expected results, so a click that changed nothing would be noticed.
  bar->set_current_time(frames(40));
  // The same bar serves all three clicks, so each starts from the time the previous one left. The
  // pixels next to the ends, 1 and 499, give frames 2 and 998.
  for (const auto& [x, frame] : {std::pair{250, 500}, {1, 2}, {499, 998}}) {
    SCOPED_TRACE(x);
    // Events pile up across the passes; clearing them lets the count below cover one click.
    events.clear();
    press(x, 110);
    EXPECT_TRUE(events.empty());
    release(x, 110);
    EXPECT_EQ(bar->get_current_time().to_frames(), frame);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].d_value, frame);
    EXPECT_TRUE(events[0].need_remote_update);
  }
}

}  // namespace
}  // namespace oxel::oglui
