#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/media/fx/echo_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

constexpr int echo_size = 4;
constexpr int echo_last = 4;

class echo_timing_test : public test::time_fx_test {
 protected:
  // One render with an input of frame colour k; the target's first pixel.
  rgba_f render_frame(echo_fx& fx, int k) {
    const rect_texture input(echo_size, echo_size, test::flat(echo_size, echo_size, test::frame_colour(k)));
    feed(fx, input, echo_size, echo_size);
    shader_target target(echo_size, echo_size, false);
    fx.process(echo_size, echo_size);
    return target.read()[0];
  }

  static rgba_f first_pixel(const gl::texture_rectangle& frame) {
    gl::texture_rectangle copy = frame;
    const auto bytes = gl::test::read_texture_rgba(copy);
    return {static_cast<float>(bytes[0]), static_cast<float>(bytes[1]), static_cast<float>(bytes[2]),
            static_cast<float>(bytes[3])};
  }
};

echo_fx* echo_with(echo_fx& fx, int delay, int frequency, int blend) {
  fx.set_parameter_value(3, delay, false);
  fx.set_parameter_value(4, frequency, false);
  fx.set_parameter_value(14, 0.0, false);  // no smoothing: the sizes apply at once
  fx.set_parameter_value(5, blend, true);
  return &fx;
}

TEST_F(echo_timing_test, a_full_list_keeps_ten_frames_and_its_newest_shows_the_current_input) {
  echo_fx fx;
  echo_with(fx, 10, 1, echo_last);
  rgba_f shown{};
  for (int k = 0; k < 25; ++k) {
    shown = render_frame(fx, k);
    ASSERT_LE(fx.get_stored_frame_count(), 10u);
    if (k >= 10) {
      // The capture reused the oldest frame's storage: the newest entry holds
      // this frame, the oldest the one 9 captures before it.
      ASSERT_TRUE(test::near_colour(first_pixel(fx.get_frames().front()), test::bytes_of(test::frame_colour(k)), 1.0f))
          << "frame " << k;
      ASSERT_TRUE(test::near_colour(shown, test::bytes_of(test::frame_colour(k - 9)), 1.0f)) << "frame " << k;
    }
  }
  EXPECT_EQ(fx.get_stored_frame_count(), 10u);
  // Every stored frame is a picture of its own.
  std::vector<GLuint> names;
  for (const gl::texture_rectangle& f : fx.get_frames()) {
    gl::texture_rectangle copy = f;
    names.push_back(copy.get_id());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST_F(echo_timing_test, delay_30_to_10_drops_the_20_oldest_on_the_next_render) {
  echo_fx fx;
  echo_with(fx, 30, 1, echo_last);
  for (int k = 0; k < 30; ++k) render_frame(fx, k);
  ASSERT_EQ(fx.get_stored_frame_count(), 30u);
  fx.set_parameter_value(3, 10, true);
  EXPECT_EQ(fx.get_stored_frame_count(), 30u) << "nothing changes before the render";
  const rgba_f shown = render_frame(fx, 30);
  EXPECT_EQ(fx.get_stored_frame_count(), 10u);
  // Frames 20..29 were left; frame 30 took the place of frame 20.
  EXPECT_TRUE(test::near_colour(shown, test::bytes_of(test::frame_colour(21)), 1.0f));
}

TEST_F(echo_timing_test, frequency_gates_the_captures_and_a_slot_count_of_one_keeps_the_newest) {
  struct row {
    int delay, frequency, renders;
    std::size_t stored;
    int captured_last;  // frame colour of the newest capture
  };
  const row rows[] = {
      {10, 3, 7, 3, 6},   // captures at 0, 3 and 6: three of three slots
      {10, 20, 5, 1, 0},  // frequency lowered to 10: one slot, a capture every 10th render
      {1, 1, 4, 1, 3},    // one slot, every render: only the newest stays
  };
  for (const row& r : rows) {
    SCOPED_TRACE("delay " + std::to_string(r.delay) + " frequency " + std::to_string(r.frequency));
    echo_fx fx;
    echo_with(fx, r.delay, r.frequency, echo_last);
    for (int k = 0; k < r.renders; ++k) render_frame(fx, k);
    EXPECT_LE(fx.frequency, fx.delay);
    EXPECT_EQ(fx.get_stored_frame_count(), r.stored);
    if (!fx.get_frames().empty()) {
      EXPECT_TRUE(test::near_colour(first_pixel(fx.get_frames().front()),
                                    test::bytes_of(test::frame_colour(r.captured_last)), 1.0f));
    }
  }
}

TEST_F(echo_timing_test, the_30_fps_clock_base_passes_every_other_render_at_60_hz) {
  // The clock starts 300 ms before the 32-bit millisecond wrap.
  clock.advance_us((4294967296.0 - 300.0) * 1000.0 - clock.now_us());
  echo_fx fx;
  echo_with(fx, 100, 1, echo_last);
  fx.set_parameter_value(9, 2, true);
  render_frame(fx, 0);
  const std::int64_t start = fx.get_last_step_ms();
  EXPECT_EQ(start, static_cast<std::int64_t>(clock.now_us() / 1000.0)) << "the first step starts from now";
  int passed = 1;
  std::vector<std::int64_t> steps = {start};
  for (int k = 1; k <= 60; ++k) {
    clock.advance_us(1e6 / 60.0);
    render_frame(fx, k);
    if (fx.get_capture_count() > passed) {
      passed = fx.get_capture_count();
      steps.push_back(fx.get_last_step_ms());
    }
  }
  EXPECT_GE(passed - 1, 29);
  EXPECT_LE(passed - 1, 31);
  for (std::size_t i = 1; i < steps.size(); ++i) ASSERT_EQ(steps[i] - steps[i - 1], 33) << "step " << i;
  EXPECT_GT(steps.back(), std::int64_t{1} << 32) << "the steps ran past the 32-bit wrap";

  // A pause longer than 66 ms restarts the steps from the current time.
  clock.advance_ms(200);
  render_frame(fx, 100);
  EXPECT_EQ(fx.get_capture_count(), passed + 1);
  EXPECT_EQ(fx.get_last_step_ms(), static_cast<std::int64_t>(clock.now_us() / 1000.0));
  // Less than 34 ms later nothing passes.
  clock.advance_ms(20);
  render_frame(fx, 101);
  EXPECT_EQ(fx.get_capture_count(), passed + 1);
}

TEST_F(echo_timing_test, black_and_white_frames_are_grey) {
  echo_fx fx;
  echo_with(fx, 4, 1, echo_last);
  fx.set_parameter_value(13, 1.0, true);
  rgba_f shown{};
  for (int k = 0; k < 6; ++k) shown = render_frame(fx, k + 1);
  const rgba_f colour = test::bytes_of(test::frame_colour(3));
  ASSERT_NE(colour[0], colour[1]);
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(shown[1], shown[2]);
  EXPECT_NEAR(shown[0], colour[0], 1.0f) << "the luminance copy keeps the red channel";
  // Composed in any way, the frames stay grey.
  for (const int blend : {1, 3, 6}) {
    fx.set_parameter_value(5, blend, true);
    const rgba_f mixed = render_frame(fx, 7);
    EXPECT_EQ(mixed[0], mixed[1]) << "blend " << blend;
    EXPECT_EQ(mixed[1], mixed[2]) << "blend " << blend;
    EXPECT_GT(mixed[0], 0.0f) << "blend " << blend;
  }
}

}  // namespace
}  // namespace oxel::media::fx
