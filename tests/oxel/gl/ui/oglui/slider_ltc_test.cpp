/*
 * Drives slider_ltc, whose value is a count of frames shown and typed as a time code, through its
 * setters, the mouse and its value editor. The frame rate that turns frames into text and back is
 * global state, so tests that depend on it set it before they convert anything, and the fixture
 * puts the old rate back afterwards. Pointer steps go through the surface to the slider placed in
 * the fixture's window. The events it posts collect in one list, which the loops clear before the
 * next round.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/timing/frame_rate.h"
#include "slider_test_support.h"

namespace oxel::oglui {
namespace {

using test::slider_fixture;
using test::typed;
using test::ui;

// Keeps the global frame rate of the other tests.
class slider_ltc_test : public slider_fixture {
 protected:
  void SetUp() override {
    slider_fixture::SetUp();
    // Read before the test body can change it. A rate of 25000 left behind would alter the time
    // codes that later tests in the same process expect.
    saved_rate_ = timing::get_frame_rate_milli();
  }
  void TearDown() override {
    timing::set_frame_rate_milli(saved_rate_);
    slider_fixture::TearDown();
  }
  std::int64_t saved_rate_ = 0;
};

TEST_F(slider_ltc_test, shows_whole_frames_as_a_time_code_at_the_global_rate) {
  struct rate_case {
    std::int64_t rate;
    double frames;
    const char* text;
  };
  // 29.97 and 23.976 fps count 30 and 24 frames a second, as time values do.
  const rate_case cases[] = {{30000, 95.7, "00:00:03:05"},   {25000, 90000.0, "01:00:00:00"},
                             {29970, 1799.0, "00:00:59:29"}, {29970, 1800.0, "00:01:00:00"},
                             {23976, 24 * 61 + 3, "00:01:01:03"}, {59940, 60 * 3600 + 61, "01:00:01:01"}};
  // The fraction is cut, not rounded: 95.7 at 30 fps is 95 = 3 * 30 + 5 frames, hence 00:00:03:05.
  // At 29970, 1799 = 59 * 30 + 29, and frame 1800 starts the next minute at frame 00, so no frame
  // numbers are dropped.
  for (const rate_case& c : cases) {
    timing::set_frame_rate_milli(c.rate);
    slider_ltc s("", 3, c.frames, 0.0, 1e9);
    EXPECT_EQ(s.get_value_text(), c.text) << c.rate << " " << c.frames;
    timing::time expected;
    expected.from_frames(static_cast<std::int64_t>(c.frames));
    EXPECT_EQ(s.get_value_text(), expected.to_string());
    EXPECT_DOUBLE_EQ(s.get_value(), c.frames) << "the fraction stays in the value";
  }
}

TEST_F(slider_ltc_test, keeps_its_range_ordered_and_not_negative) {
  // Both bounds are negative and both become 0. The constructor leaves the value 5 alone although
  // it lies outside 0 .. 0.
  slider_ltc s("", 3, 5.0, -10.0, -20.0);
  EXPECT_DOUBLE_EQ(s.get_min_value(), 0.0);
  EXPECT_DOUBLE_EQ(s.get_max_value(), 0.0);
  EXPECT_DOUBLE_EQ(s.get_value(), 5.0);
  s.set_max_value(100.0);
  s.set_min_value(-4.0);
  EXPECT_DOUBLE_EQ(s.get_min_value(), 0.0);
  // The second argument decides about the range: with false 150 is held at 100, with true it
  // stands.
  s.set_value(150.0, false);
  EXPECT_DOUBLE_EQ(s.get_value(), 100.0);
  s.set_value(150.0, true);
  EXPECT_DOUBLE_EQ(s.get_value(), 150.0);
  timing::set_frame_rate_milli(25000);
  // 2 * 25 + 10 = 60 frames, which relies on the rate set just before.
  s.set_time(timing::time(0, 0, 2, 10), false);
  EXPECT_DOUBLE_EQ(s.get_value(), 60.0);
}

TEST_F(slider_ltc_test, drags_by_the_range_per_width_and_a_tenth_with_shift) {
  for (const bool shift : {false, true}) {
    auto* s = place(new slider_ltc("", 3, 100.0, 0.0, 3000.0), {10, 10}, {120, 20});
    input.hold(false, false, shift);
    press(40, 15);
    drag_to(52, 15);
    // 3000 frames over 120 pixels are 25 a pixel, so 12 pixels to the right add 300 to the 100, or
    // 30 with Shift.
    EXPECT_DOUBLE_EQ(s->get_value(), shift ? 130.0 : 400.0);
    drag_to(-500, 15);
    EXPECT_DOUBLE_EQ(s->get_value(), 0.0) << "always clamped";
    release(-500, 15);
    // Two moves and the release, each with its own event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_EQ(events[0].type, type_slider_ltc);
    EXPECT_TRUE(events[2].need_remote_update);
    EXPECT_EQ(input.moves.back(), vector2i(10, 15)) << "over the fill's end: the start";
    events.clear();
    delete s;
  }
}

TEST_F(slider_ltc_test, a_click_without_movement_reports_once_and_leaves_the_pointer) {
  auto* s = place(new slider_ltc("", 3, 100.0, 0.0, 3000.0), {10, 10}, {120, 20});
  press(40, 15);
  release(40, 15);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].need_remote_update);
  EXPECT_TRUE(input.moves.empty());
  mouse_state wheel;
  wheel.state = 5;
  EXPECT_FALSE(s->on_mouse(wheel)) << "no wheel";
}

// Here changed is the b_value expected in the event. Text that can't be read still posts an event,
// with b_value false and the old value.
struct typed_time_case {
  std::int64_t rate;
  const char* text;
  double expected;
  bool changed;
};

TEST_F(slider_ltc_test, takes_typed_time_codes_as_typed_by_default) {
  // From 00:00:10:00 (300 frames at 30 fps) in a range of 0 .. 1 hour; typed
  // times outside it stand unless the slider is told to clamp (below).
  const typed_time_case cases[] = {
      {30000, "00:00:20:00", 600.0, true},
      {30000, "+1:00", 330.0, true},
      {30000, "-00:00:05:15", 135.0, true},
      {30000, "102", 32.0, true},
      {29970, "00:01:00:00", 1800.0, true},
      {29970, "0:0:1:29", 59.0, true},
      {30000, "+01:00:00:00", 108300.0, true},
      {30000, "02:00:00:00", 216000.0, true},
      {30000, "", 300.0, false},
      {30000, "1:x", 300.0, false},
  };
  // A sign makes the time relative to the current 300 frames: -00:00:05:15 takes off 5 * 30 + 15 =
  // 165 and leaves 135. Digits without colons fill from the right, so 102 is 1 second and 2
  // frames, 32 in all.
  for (const typed_time_case& c : cases) {
    timing::set_frame_rate_milli(c.rate);
    auto* s = place(new slider_ltc("", 3, 300.0, 0.0, 30.0 * 3600), {10, 10}, {120, 20});
    s->open_value_editor();
    s->on_value_edited(typed(c.text));
    // The report came by a direct call and not through the surface, so the event waiting in the
    // queue is delivered by hand before the list is read.
    ui().deliver_events();
    EXPECT_DOUBLE_EQ(s->get_value(), c.expected) << c.rate << " \"" << c.text << '"';
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].b_value, c.changed) << c.text;
    EXPECT_DOUBLE_EQ(events[0].d_value, c.expected);
    events.clear();
    delete s;
  }
}

TEST_F(slider_ltc_test, clamps_typed_time_codes_when_told_to) {
  timing::set_frame_rate_milli(25000);
  auto* s = place(new slider_ltc("", 3, 300.0, 100.0, 1000.0), {10, 10}, {120, 20});
  s->set_unclamped_edit(false);
  s->set_undo_on_release(true);
  s->open_value_editor();
  // One hour at 25 fps is 90000 frames, held at the maximum of 1000. The redo event carries that
  // held value, not the typed one.
  s->on_value_edited(typed("01:00:00:00"));
  ui().deliver_events();
  EXPECT_DOUBLE_EQ(s->get_value(), 1000.0);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_NE(events[0].undo_event, nullptr);
  EXPECT_DOUBLE_EQ(events[0].undo_event->d_value, 300.0);
  EXPECT_DOUBLE_EQ(events[0].redo_event->d_value, 1000.0);
}

}  // namespace
}  // namespace oxel::oglui
