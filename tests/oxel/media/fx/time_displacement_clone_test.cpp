/*
 * Checks the time displacement effect and the clone effect by drawing small flat-coloured pictures
 * off screen and comparing the pixels read back and the effects' own counters. The displacement
 * tests feed a numbered frame colour and a grey map, so a pixel tells which past frame was picked.
 * The clone tests lay copies side by side, so a column tells which copy drew it. Tests that draw
 * sit on a fixture which prepares GL, while those that only set, write or read values run without
 * it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/clone_fx.h"
#include "oxel/media/fx/time_displacement_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

class time_displacement_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal failure in the base set-up only returns from that function, so without this check
    // the shaders would be loaded on a fixture that is not ready.
    if (HasFatalFailure()) return;
    time_displacement_fx::load_shaders();
  }
  // One frame: the video input of frame colour k and a flat map of grey g.
  std::vector<rgba_f> frame(time_displacement_fx& fx, int k, float g, int size = 4) {
    // Both textures are locals that must outlive the process call, which samples them. Input 0 is
    // the picture and input 1 the map. Each call also records one frame in the effect's ring, so
    // the number of calls matters as much as their colours.
    const rect_texture video(size, size, test::flat(size, size, test::frame_colour(k)));
    const rect_texture map(size, size, test::flat(size, size, {g, g, g, 1}));
    feed(fx, video, size, size, 0);
    feed(fx, map, size, size, 1);
    shader_target target(size, size, false);
    fx.process(size, size);
    return target.read();
  }
};

TEST_F(time_displacement_test, the_ring_depth_follows_time_and_resolution) {
  struct row {
    double seconds;
    double resolution;
    std::uint32_t depth;
  };
  // The depth is seconds times resolution in whole slices, never below one in these rows: 0.02 s
  // at 30 gives 0.6 and still one slice, 0.07 s gives 2.1 and two slices. The last row takes both
  // values at their upper limits, 5 times 60, the deepest ring at 300.
  for (const row& r : {row{0.02, 30, 1}, row{0.03, 30, 1}, row{0.07, 30, 2}, row{1, 30, 30}, row{0.1, 30, 3}, row{5, 60, 300}}) {
    time_displacement_fx fx;
    fx.set_parameter_value(1, r.seconds, false);
    fx.set_parameter_value(2, r.resolution, true);
    frame(fx, 0, 1.0f);
    EXPECT_EQ(fx.get_depth(), r.depth) << r.seconds << " s at " << r.resolution;
    EXPECT_EQ(fx.get_history().get_depth(), static_cast<int>(r.depth));
    fx.release_gl_resources();
  }
}

TEST_F(time_displacement_test, the_ring_fills_wraps_and_restarts_on_a_new_size) {
  time_displacement_fx fx;
  for (int k = 0; k < 3; ++k) frame(fx, k, 1.0f);
  EXPECT_EQ(fx.get_depth(), 30u);
  EXPECT_EQ(fx.get_filled(), 3u);
  // Scale and offset turn map brightness into a ring coordinate through slice centres. With 3 of
  // 30 slices filled, the newest is slice 2, whose centre is 2.5 / 30. The oldest is slice 0 at
  // 0.5 / 30, so the span between them is 2 / 30. Using the filled count instead of the depth
  // keeps unwritten slices out of reach.
  EXPECT_FLOAT_EQ(fx.get_last_scale(), 2.0f / 30.0f);
  EXPECT_FLOAT_EQ(fx.get_last_offset(), 2.5f / 30.0f);
  // Frames 3 to 30 bring the total to 31, one more than the ring holds: the filled count stops at
  // 30 and the write index wraps to 31 - 30 = 1.
  for (int k = 3; k < 31; ++k) frame(fx, k, 1.0f);
  EXPECT_EQ(fx.get_filled(), 30u);
  EXPECT_EQ(fx.get_write_index(), 1u);
  frame(fx, 40, 1.0f, 6);
  EXPECT_EQ(fx.get_history().get_width(), 6);
  EXPECT_EQ(fx.get_filled(), 1u) << "the new ring restarts from empty";
  EXPECT_EQ(fx.get_write_index(), 1u);
  fx.release_gl_resources();
}

TEST_F(time_displacement_test, the_map_brightness_picks_the_past_frame) {
  time_displacement_fx fx;
  fx.set_parameter_value(1, 0.1, true);  // three slices
  frame(fx, 0, 1.0f);
  frame(fx, 1, 1.0f);
  // White shows the newest frame, black the oldest held one.
  EXPECT_TRUE(test::near_colour(frame(fx, 2, 1.0f)[0], test::bytes_of(test::frame_colour(2)), 1.0f));
  // The fourth frame overwrites frame 0 in the three-slice ring, which then holds 1, 2 and 3, so
  // black must show frame 1. Expected colours go through bytes_of because the target is read back
  // on a 0 to 255 scale.
  EXPECT_TRUE(test::near_colour(frame(fx, 3, 0.0f)[5], test::bytes_of(test::frame_colour(1)), 1.0f));
  // Without a map the video passes unchanged.
  const rect_texture video(4, 4, test::flat(4, 4, test::frame_colour(7)));
  time_displacement_fx lone;
  feed(lone, video, 4, 4, 0);
  shader_target target(4, 4, false);
  lone.process(4, 4);
  EXPECT_TRUE(test::near_colour(target.read()[3], test::bytes_of(test::frame_colour(7)), 1.0f));
  fx.release_gl_resources();
}

TEST_F(time_displacement_test, a_parameter_change_clears_the_history_and_an_unchanged_one_keeps_it) {
  time_displacement_fx fx;
  fx.set_parameter_value(1, 0.1, true);  // three slices
  for (int k = 0; k < 3; ++k) frame(fx, k, 1.0f);
  ASSERT_EQ(fx.get_filled(), 3u);
  fx.set_parameter_value(1, 0.1, true);
  EXPECT_TRUE(fx.get_history().is_valid()) << "the same values keep the frames";
  // 0.1 s at 20 gives two slices instead of three. The history is already invalid here, before
  // another frame is drawn; the new ring is built by the next process call.
  fx.set_parameter_value(2, 20, true);  // two slices
  EXPECT_FALSE(fx.get_history().is_valid());
  // The new ring holds only the frame recorded since: black shows it too.
  EXPECT_TRUE(test::near_colour(frame(fx, 5, 0.0f)[0], test::bytes_of(test::frame_colour(5)), 1.0f));
  EXPECT_EQ(fx.get_depth(), 2u);
  EXPECT_EQ(fx.get_filled(), 1u);
  fx.release_gl_resources();
}

TEST(time_displacement_record, writes_each_value_on_its_own_line) {
  time_displacement_fx fx;
  fx.set_parameter_value(1, 2.5, false);
  fx.set_parameter_value(2, 24, true);
  std::ostringstream out;
  fx.write(out);
  EXPECT_EQ(out.str(),
            "<time_displacement_fx>\n<max_displacement_time>\n2.5\n</max_displacement_time>\n<time_resolution>\n24\n"
            "</time_resolution>\n</time_displacement_fx>\n");
}

TEST(time_displacement_sizes, values_from_a_show_are_kept_to_the_declared_ranges) {
  time_displacement_fx fx;
  fx.set_parameter_value(1, 1e6, false);
  fx.set_parameter_value(2, 1e6, true);
  EXPECT_EQ(fx.max_displacement_time, 5.0);
  EXPECT_EQ(fx.time_resolution, 60.0);
  // Reading a saved record is a second way in for values, so it has to hold them to the same limit
  // as the setter. The round trip below then shows that the limited values are what gets written,
  // and that the parameter and the member agree after reading.
  std::istringstream in("<time_displacement_fx>\n<time_resolution> 90000 </time_resolution>\n</time_displacement_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.time_resolution, 60.0);
  std::ostringstream out;
  fx.write(out);
  time_displacement_fx back;
  std::istringstream again(out.str());
  back.read(again);
  EXPECT_EQ(back.max_displacement_time, 5.0);
  EXPECT_EQ(back.get_parameter(2).value, 60.0);
}

class clone_test : public test::time_fx_test {};

// The number of copies from a show is held to the slider's 1 to 20: a huge
// one allocates and draws no more than 20.
TEST_F(clone_test, a_copy_count_from_a_show_is_held_to_twenty) {
  clone_fx fx;
  fx.set_parameter_value(1, 1e9, true);
  fx.init_gl();
  EXPECT_EQ(fx.get_copy_start_ms().size(), 20u);
  const rect_texture input(8, 8, test::flat(8, 8, {1, 1, 1, 1}));
  shader_target target(8, 8, false);
  feed(fx, input, 8, 8);
  fx.process(8, 8);
  EXPECT_EQ(fx.get_last_weights().size(), 20u);
  fx.release_gl_resources();
}

// 0.0015 s is 1.5 ms and gives 1, and 0.0009 s is 0.9 ms and gives 0. Rounding to nearest would
// give 2 and 1 instead.
TEST(clone_fade, fade_in_time_truncates_to_milliseconds) {
  clone_fx fx;
  for (const auto& [seconds, ms] : {std::pair{0.0015, 1}, std::pair{0.0009, 0}, std::pair{2.0, 2000}}) {
    fx.set_parameter_value(16, seconds, false);
    EXPECT_EQ(fx.get_fade_in_ms(), ms) << seconds;
  }
}

TEST_F(clone_test, copies_draw_side_by_side_at_falling_opacity_and_the_callers_blend_state_comes_back) {
  constexpr int w = 12;
  constexpr int h = 2;
  struct row {
    int iterations;
    rgba_f input;
    std::vector<float> red;  // at the centre of each third of the width
    float first_alpha;
  };
  const row rows[] = {
      // One copy is drawn unblended: the input's own alpha reaches the target.
      {1, {1, 1, 1, 0.5f}, {255, 0, 0}, 128},
      // "Mix" at opacity factor 0.5: copies at alpha 1, 0.5 and 0.25 over black.
      {3, {1, 1, 1, 1}, {255, 128, 64}, 255},
  };
  for (const row& r : rows) {
    clone_fx fx;
    fx.set_parameter_value(1, r.iterations, false);
    fx.set_parameter_value(2, 1.0 / 3.0, false);   // resize_x: a third of the width
    fx.set_parameter_value(13, 1.0 / 3.0, false);  // displacement_x: the next third
    fx.set_parameter_value(9, 0.5, false);         // opacity_factor
    const rect_texture input(4, 4, test::flat(4, 4, r.input));
    feed(fx, input, 4, 4);
    shader_target target(w, h, false);
    // Each of the four factors is set apart from the usual alpha blending, with colour and alpha
    // opposite to each other. An effect that put back a common default, or only one factor pair
    // for both, would fail the queries below.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    fx.process(w, h);
    const std::vector<rgba_f> out = target.read();
    // Each third is 4 columns wide, so the samples are columns 2, 6 and 10, well away from the
    // edges between copies.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(out[static_cast<std::size_t>(4 * c + 2)][0], r.red[static_cast<std::size_t>(c)], 2.0f)
          << r.iterations << " copies, third " << c;
    EXPECT_NEAR(out[2][3], r.first_alpha, 2.0f);
    GLint factors[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &factors[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &factors[3]);
    EXPECT_EQ(factors[0], GL_ONE);
    EXPECT_EQ(factors[1], GL_ZERO);
    EXPECT_EQ(factors[2], GL_ZERO);
    EXPECT_EQ(factors[3], GL_ONE);
    // The fixed-function state outlives this row, so ordinary alpha blending is set again before
    // the next row or test draws.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    fx.release_gl_resources();
  }
}

TEST_F(clone_test, copies_present_at_the_first_process_show_at_once_and_added_ones_fade_in) {
  constexpr int w = 20;
  constexpr int h = 4;
  clone_fx fx;
  fx.set_parameter_value(1, 5, false);    // iterations
  fx.set_parameter_value(16, 2.0, false);  // fade in over 2 s
  fx.set_parameter_value(2, 0.2, false);  // each copy a fifth of the width
  fx.set_parameter_value(13, 0.2, false);  // the next copy a fifth further right
  const rect_texture input(4, 4, test::flat(4, 4, {1, 1, 1, 1}));
  feed(fx, input, 4, 4);
  // The effect's time is set by hand, so fade progress depends on these numbers and not on how
  // fast the test runs.
  fx.time.from_milliseconds(10000);
  shader_target target(w, h, false);
  fx.process(w, h);
  EXPECT_EQ(fx.get_last_weights(), std::vector<double>(5, 1.0));
  std::vector<rgba_f> out = target.read();
  for (int x = 0; x < w; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x)][0], 255.0f) << "column " << x;

  fx.set_parameter_value(1, 2, false);
  fx.process(w, h);
  EXPECT_EQ(target.read()[12][0], 0.0f) << "the third copy is gone";
  fx.set_parameter_value(1, 4, false);
  // This call, still at 10000 ms, is where the added copies get their start time. Without it they
  // would first be seen at 11000 ms and would not be half faded in there. At 11000 ms they have
  // run 1000 of 2000 ms, hence weight 0.5, while the copy at index 1 was never removed and stays
  // at 1.
  fx.process(w, h);
  fx.time.from_milliseconds(11000);
  fx.process(w, h);
  const std::vector<double> half = fx.get_last_weights();
  ASSERT_EQ(half.size(), 4u);
  EXPECT_EQ(half[1], 1.0);
  EXPECT_NEAR(half[2], 0.5, 1e-9);
  EXPECT_NEAR(half[3], 0.5, 1e-9);
  out = target.read();
  // Each copy is 4 columns wide, so column 13 belongs to the copy at index 3, counted from 0.
  EXPECT_NEAR(out[13][0], 128.0f, 2.0f) << "copy 3 at half opacity over black";
  fx.time.from_milliseconds(12000);
  fx.process(w, h);
  EXPECT_EQ(fx.get_last_weights(), std::vector<double>(4, 1.0));
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
