#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/ascii_fx.h"
#include "oxel/media/fx/halftoning_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/pixelize_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/toon_shader_fx.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::q8;
using test::rgba_f;

rgba_f rgb_of(const rgba_f& p) { return {p[0], p[1], p[2], 0}; }

// ---- pixelize --------------------------------------------------------------

class pixelize_test : public test::filter_test {};

// Two blocks side by side: colour `left` on the left half, `right` on the right.
image halves(int w, int h, rgba_f left, rgba_f right) {
  image picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.at(x, y) = x < w / 2 ? left : right;
  return picture;
}

// The blocks of a 16 x 8 picture cut in 2 x 1: the texels either side of the
// block edge (7 and 8) are the border.
TEST_F(pixelize_test, borders_take_the_edge_colour_and_the_rest_is_scaled_by_the_blend) {
  const rgba_f a{0.6f, 0.2f, 0.4f, 0.6f};
  const rgba_f b{0.2f, 0.8f, 0.4f, 0.6f};
  const rgba_f border{0, 128, 204, 153};
  for (double blend : {0.0, 1.0}) {
    SCOPED_TRACE("image_blend " + std::to_string(blend));
    pixelize_fx fx;
    fx.set_parameter_value(5, 2, false);
    fx.set_parameter_value(6, 1, false);
    fx.set_parameter_value(7, blend, true);
    give(fx, halves(16, 8, a, b), 0);
    const std::vector<rgba_f> out = frame(fx, 16, 8, {0.3f, 0.3f, 0.3f, 1});
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const rgba_f p = out[static_cast<std::size_t>(y * 16 + x)];
        const rgba_f want = x == 7 || x == 8 ? border : blend == 0.0 ? rgba_f{0, 0, 0, 0} : test::bytes_of(x < 8 ? a : b);
        EXPECT_TRUE(test::near_colour(p, want, 1.0f))
            << "(" << x << ", " << y << "): " << p[0] << " " << p[1] << " " << p[2] << " " << p[3];
      }
    fx.release_gl_resources();
  }
}

TEST_F(pixelize_test, one_block_takes_the_centre_texel_without_an_inner_border) {
  std::mt19937 random = gl::test::seeded_generator("pixelize one block");
  image picture = test::random_image(random, 9, 7);
  // A red unlike the edge colour's, so that nothing is left unscaled by accident.
  picture.at(4, 3) = {0.4f, 0.7f, 0.1f, 1};
  pixelize_fx fx;
  fx.set_parameter_value(5, 1, false);
  fx.set_parameter_value(6, 1, false);
  fx.set_parameter_value(7, 1, true);
  give(fx, picture, 0);
  test::expect_pixels_near(frame(fx, 9, 7), image(9, 7, picture.at(4, 3)));
  fx.release_gl_resources();
}

// The gradient is sampled 0.3 texel either side through the linear filter,
// so it is 0.3 of the jump, stored in 8 bits, against 0.003.
TEST_F(pixelize_test, a_red_jump_between_blocks_of_more_than_a_hundredth_is_a_border) {
  const struct {
    int red_jump;  // levels
    int green_jump;
    bool border;
  } cases[] = {{4, 0, true}, {10, 0, true}, {1, 0, false}, {0, 0, false}, {0, 60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("red jump " + std::to_string(c.red_jump) + " green jump " + std::to_string(c.green_jump));
    pixelize_fx fx;
    fx.set_parameter_value(5, 2, false);
    fx.set_parameter_value(6, 1, true);
    const rgba_f a{150 / 255.0f, 100 / 255.0f, 0.4f, 1};
    const rgba_f b{(150 + c.red_jump) / 255.0f, (100 + c.green_jump) / 255.0f, 0.4f, 1};
    give(fx, halves(16, 4, a, b), 0);
    const std::vector<rgba_f> out = frame(fx, 16, 4);
    const rgba_f at_edge = out[7];
    EXPECT_EQ(test::near_colour(at_edge, {0, 128, 204, 255}, 1.0f), c.border)
        << at_edge[0] << " " << at_edge[1] << " " << at_edge[2] << " " << at_edge[3];
    EXPECT_TRUE(test::near_colour(out[3], {0, 0, 0, 0}, 0.0f));
    fx.release_gl_resources();
  }
}

// ---- toon ------------------------------------------------------------------

class toon_test : public test::filter_test {};

// toon_fp without edges: HSV, saturation boosted (kept below 1), value in
// steps, back to RGB.
rgba_f toon_colour(const rgba_f& in, float boost, float steps) {
  const float r = in[0], g = in[1], b = in[2];
  const float high = std::max(r, std::max(g, b));
  const float low = std::min(r, std::min(g, b));
  float s = high > 0.001f ? (high - low) / high : 0.0f;
  float h = -1;
  if (s >= 0.001f) {
    const float d = high - low;
    const auto q = [](float v) { return std::floor(v * 255.0f + 0.5f); };
    if (q(r) == q(high)) h = (g - b) / d;
    else if (q(g) == q(high)) h = 2 + (b - r) / d;
    else h = 4 + (r - g) / d;
    h *= 60;
    if (h < 0) h += 360;
    if (h > 360) h -= 360;
  }
  s = s * boost * high;
  if (s >= 1) s = 0.99f;
  const float v = std::floor(high * steps + 0.5f) / steps;
  if (s < 0.001f) return {v, v, v, 1};
  const float hh = h / 60;
  const float i = std::floor(hh);
  const float f = hh - i;
  const float p = v * (1 - s), qq = v * (1 - s * f), t = v * (1 - s * (1 - f));
  const int sector = static_cast<int>(i);
  const rgba_f sectors[6] = {{v, t, p, 1}, {qq, v, p, 1}, {p, v, t, 1}, {p, qq, v, 1}, {t, p, v, 1}, {v, p, qq, 1}};
  return sectors[std::clamp(sector, 0, 5)];
}

// Without smoothing passes the toon pass reads the plain copy: with the edge
// term gone (power 0, or a threshold of 1 at gain 1) the output is toon_fp of
// the input, whose value keeps to the v_quantize steps.
TEST_F(toon_test, without_passes_the_copy_goes_straight_to_the_toon_pass) {
  std::mt19937 random = gl::test::seeded_generator("toon colours");
  const image picture = test::random_image(random, 12, 10);
  const struct {
    double edge_power;
    double edge_threshold;
    double v_quantize;
  } cases[] = {{0, 0.2f, 5}, {1, 1, 5}, {1, 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("edge power " + std::to_string(c.edge_power) + " threshold " + std::to_string(c.edge_threshold) +
                 " v_quantize " + std::to_string(c.v_quantize));
    toon_shader_fx fx;
    fx.set_parameter_value(3, 0, false);
    fx.set_parameter_value(6, c.v_quantize, false);
    fx.set_parameter_value(8, c.edge_threshold, false);
    fx.set_parameter_value(10, c.edge_power, true);
    give(fx, picture, 0);
    const std::vector<rgba_f> out = frame(fx, 12, 10);
    EXPECT_TRUE(fx.last_pass_directions().empty());
    image want(12, 10);
    for (std::size_t i = 0; i < want.texels.size(); ++i)
      want.texels[i] = q8(toon_colour(picture.texels[i], 2.0f, static_cast<float>(c.v_quantize)));
    test::expect_pixels_near(out, want);
    // The brightness (the largest channel) takes only the steps k / v_quantize.
    for (const rgba_f& p : out) {
      const float v = std::max(p[0], std::max(p[1], p[2])) / 255.0f;
      const float steps = static_cast<float>(c.v_quantize);
      EXPECT_NEAR(v * steps, std::round(v * steps), steps / 255.0f) << v;
    }
    fx.release_gl_resources();
  }
}

TEST_F(toon_test, greys_stay_grey_and_a_saturated_bright_colour_keeps_a_saturation_of_0_99) {
  const struct {
    rgba_f in;
    rgba_f out;  // 0-255
  } cases[] = {
      {{1, 0, 0, 1}, {255, 3, 3, 255}},         // s 2 is kept to 0.99
      {{0, 0, 1, 1}, {3, 3, 255, 255}},         //
      {{100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1}, {102, 102, 102, 255}},  // 0.39 -> 0.4
      {{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}, {204, 204, 204, 255}},  // 0.78 -> 0.8
      {{0, 0, 0, 1}, {0, 0, 0, 255}},
      {{0.2f, 0.6f, 0.4f, 1}, {31, 153, 92, 255}},  // hue 150, s 0.8, v 0.6
  };
  for (const auto& c : cases) {
    toon_shader_fx fx;
    give(fx, image(6, 6, c.in), 0);
    const std::vector<rgba_f> out = frame(fx, 6, 6);
    for (const rgba_f& p : out)
      EXPECT_TRUE(test::near_colour(p, c.out, 1.0f)) << c.in[0] << " " << c.in[1] << " " << c.in[2] << ": " << p[0]
                                                      << " " << p[1] << " " << p[2] << " " << p[3];
    fx.release_gl_resources();
  }
}

// One smoothing pass: the mean of the texel and five either way along the
// axis (no edges: every weight 1), cut at the picture's edges; 8-bit.
image smooth(const image& in, bool vertical) {
  image out(in.width, in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      float sum = 0;
      for (int i = -5; i <= 5; ++i) sum += vertical ? in.get(x, y + i)[0] : in.get(x + i, y)[0];
      const float v = q8(sum / 11.0f);
      out.at(x, y) = {v, v, v, 1};
    }
  return out;
}

// A threshold of 1 at gain 1 leaves no edge: nothing stops the smoothing and
// no outline is drawn. Grey pictures stay grey; 255 value steps keep the
// smoothed levels.
TEST_F(toon_test, three_passes_smooth_across_down_and_across_again) {
  std::mt19937 random = gl::test::seeded_generator("toon smoothing");
  std::uniform_int_distribution<int> level(0, 255);
  image picture(16, 12);
  for (rgba_f& t : picture.texels) {
    const float v = level(random) / 255.0f;
    t = {v, v, v, 1};
  }
  toon_shader_fx fx;
  fx.set_parameter_value(3, 3, false);
  fx.set_parameter_value(6, 255, false);
  fx.set_parameter_value(8, 1, false);
  fx.set_parameter_value(9, 1, true);
  give(fx, picture, 0);
  const std::vector<rgba_f> out = frame(fx, 16, 12);
  EXPECT_EQ(fx.last_pass_directions(), (std::vector<int>{0, 1, 0}));
  test::expect_pixels_near(out, smooth(smooth(smooth(picture, false), true), false), 1.0f, 3);
  for (const rgba_f& p : out) EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
  fx.release_gl_resources();
}

// A black to white step, edge samples a texel either way: the edge is
// (1 - threshold) x gain x 0.99 and darkens the white texel beside the step.
TEST_F(toon_test, an_edge_darkens_the_outline_unless_the_threshold_removes_it) {
  const struct {
    double threshold;
    float beside;  // the white texel next to the step, 0-255
  } cases[] = {{0.2f, std::round((1.0f - 0.8f * 0.99f) * 255.0f)}, {1.0, 255.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.threshold));
    toon_shader_fx fx;
    fx.set_parameter_value(3, 0, false);
    fx.set_parameter_value(7, 1, false);
    fx.set_parameter_value(8, c.threshold, true);
    give(fx, halves(16, 4, {0, 0, 0, 1}, {1, 1, 1, 1}), 0);
    const std::vector<rgba_f> out = frame(fx, 16, 4);
    EXPECT_NEAR(out[8][0], c.beside, 2.0f);
    EXPECT_EQ(out[12][0], 255.0f);
    EXPECT_EQ(out[3][0], 0.0f);
    fx.release_gl_resources();
  }
}

// ---- halftoning ------------------------------------------------------------

class halftoning_test : public test::filter_test {};

// "noise_frequency" f rebuilds the random pattern on the first frame more
// than (1 - f) x 1000 ms after the last build (fake clock).
TEST_F(halftoning_test, the_noise_is_rebuilt_at_its_frequency) {
  // The 32-bit millisecond counter wraps after 2^32 ms: frames across the
  // wrap still renew the noise.
  const double wrap_ms = 4294967296.0;
  const struct {
    double frequency;
    double start_ms;                  // the clock when the effect is made
    std::vector<double> advances_ms;  // before each frame after the first
    std::vector<int> builds;          // after each frame, the first included
  } cases[] = {
      {1.0, 0, {0, 1, 1, 0, 5}, {1, 1, 2, 3, 3, 4}},
      {0.5, 0, {500, 1, 100, 400, 1}, {1, 1, 2, 2, 2, 3}},
      {0.0, 0, {1, 1000, 100000}, {1, 1, 1, 1}},
      {1.0, wrap_ms - 2, {1, 1, 1}, {1, 2, 3, 4}},
      {0.5, wrap_ms - 300, {501, 1}, {1, 2, 2}},
  };
  const image picture(8, 6, {0.5f, 0.5f, 0.5f, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE("noise_frequency " + std::to_string(c.frequency) + " from " + std::to_string(c.start_ms));
    if (c.start_ms > 0) clock.advance_ms(c.start_ms - clock.now_us() / 1000.0);
    halftoning_fx fx;
    fx.set_parameter_value(5, 0, false);
    fx.set_parameter_value(9, c.frequency, true);
    give(fx, picture, 0);
    frame(fx, 8, 6);
    std::vector<int> builds{fx.pattern_builds()};
    for (double ms : c.advances_ms) {
      clock.advance_ms(ms);
      frame(fx, 8, 6);
      builds.push_back(fx.pattern_builds());
    }
    EXPECT_EQ(builds, c.builds);
    fx.release_gl_resources();
  }
}

// The random pattern: the generator seeded with the millisecond clock when
// the picture is made, the low byte of rand() x 255 per texel.
TEST_F(halftoning_test, the_random_pattern_comes_from_the_generator_seeded_with_the_clock) {
  halftoning_fx fx;
  fx.set_parameter_value(5, 0, true);
  give(fx, image(6, 4, {1, 1, 1, 1}), 0);
  const std::int64_t seed = timing::get_system_time_ms_64();
  frame(fx, 6, 4);
  ASSERT_EQ(fx.noise_picture.width(), 6);
  ASSERT_EQ(fx.noise_picture.height(), 4);
  std::srand(static_cast<unsigned>(seed));
  for (int i = 0; i < 24; ++i) {
    const auto g = static_cast<std::uint8_t>(static_cast<std::int64_t>(std::rand() * 255.0) & 0xff);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fx.noise_picture.data()[i * 3 + k], g) << "texel " << i;
  }
  fx.release_gl_resources();
}

TEST_F(halftoning_test, black_stays_black_under_every_threshold_screen) {
  for (int pattern : {0, 1, 2, 3}) {
    halftoning_fx fx;
    fx.set_parameter_value(5, pattern, false);
    fx.set_parameter_value(6, 0, true);
    give(fx, image(8, 8, {0.0f, 0.0f, 3 / 255.0f, 1}), 0);
    for (const rgba_f& p : frame(fx, 8, 8, {1, 1, 1, 1}))
      EXPECT_EQ(rgb_of(p), (rgba_f{0, 0, 0, 0})) << "pattern " << pattern;
    fx.release_gl_resources();
  }
}

// A one-texel checkerboard of the output's size: the random offset moves it
// by as many texels across as up, which keeps the board.
TEST_F(halftoning_test, the_second_noise_pattern_turns_mid_grey_into_a_checkerboard) {
  halftoning_fx fx;
  fx.set_parameter_value(5, 3, true);
  give(fx, image(10, 8, {0.5f, 0.5f, 0.5f, 1}), 0);
  for (int k = 0; k < 3; ++k) {
    const std::vector<rgba_f> out = frame(fx, 10, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const float want = (x + y) % 2 == 0 ? 255.0f : 0.0f;
        EXPECT_EQ(rgb_of(out[static_cast<std::size_t>(y * 10 + x)]), (rgba_f{want, want, want, 0}))
            << "frame " << k << " (" << x << ", " << y << ")";
      }
  }
  EXPECT_EQ(fx.pattern_builds(), 1);
  fx.release_gl_resources();
}

// halftoning_2_fp: cells of (1 - scale + 0.1) / 20 of the picture, a dot of
// radius brightness x threshold x 2 half-cells around each cell's centre.
image regular_screen(const image& in, float scale, float threshold) {
  image out(in.width, in.height);
  const float f = (1.0f - scale + 0.1f) / 20.0f;
  const float cx = in.width * f, cy = in.height * f;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float kx = std::floor(px / cx) * cx, ky = std::floor(py / cy) * cy;
      const rgba_f c = in.sample(kx, ky);
      const float intensity = 0.33f * (c[0] + c[1] + c[2]);
      const float r = std::hypot(px - (kx + cx / 2), py - (ky + cy / 2)) / (cx / 2);
      const float v = r < intensity * threshold * 2 ? 1.0f : 0.0f;
      out.at(x, y) = {v, v, v, c[3]};
    }
  return out;
}

// White cells (0.99) get a dot of radius 0.99 half-cells, black cells none;
// without an edge distance the blur passes are skipped.
TEST_F(halftoning_test, the_regular_screen_draws_a_dot_per_cell_sized_by_its_brightness) {
  image picture = halves(200, 200, {1, 1, 1, 1}, {0, 0, 0, 1});
  halftoning_fx fx;
  fx.set_parameter_value(3, 0, false);
  fx.set_parameter_value(6, 0.5, false);
  fx.set_parameter_value(8, 0.1, true);
  give(fx, picture, 0);
  const std::vector<rgba_f> out = frame(fx, 200, 200);
  EXPECT_FALSE(fx.blur_texture.is_valid());
  test::expect_pixels_near(out, regular_screen(picture, 0.1f, 0.5f), 0.0f);
  // Cells of 10 x 10 texels, a dot of radius 4.95: the bottom row of a white
  // cell, 4.5 below the centre, is white within 2.06 of it (3 to 6), its
  // middle rows all across.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x)][0], x >= 3 && x <= 6 ? 255 : 0) << x;
  for (int x = 0; x < 10; ++x) EXPECT_EQ(out[static_cast<std::size_t>(5 * 200 + x)][0], 255) << x;
  for (int x = 100; x < 200; ++x) EXPECT_EQ(out[static_cast<std::size_t>(5 * 200 + x)][0], 0) << x;
  fx.release_gl_resources();
}

TEST_F(halftoning_test, an_edge_distance_blurs_the_input_first) {
  halftoning_fx fx;
  fx.set_parameter_value(3, 1.5, true);
  give(fx, image(8, 8, {1, 1, 1, 1}), 0);
  frame(fx, 8, 8);
  EXPECT_TRUE(fx.blur_texture.is_valid());
  fx.release_gl_resources();
}

// A pattern read from a show outside the list gives an all-black pattern
// (so a black picture); a scale that leaves no texel gives a 1 x 1 pattern.
TEST_F(halftoning_test, an_unknown_pattern_is_black_and_a_zero_scale_builds_one_texel) {
  {
    halftoning_fx fx;
    std::istringstream saved("<halftoning_fx>\n<pattern> 7 </pattern> \n</halftoning_fx>\n");
    fx.read(saved);
    EXPECT_EQ(fx.pattern, 7);
    give(fx, image(6, 6, {1, 1, 1, 1}), 0);
    for (const rgba_f& p : frame(fx, 6, 6, {1, 0, 0, 1})) EXPECT_EQ(rgb_of(p), (rgba_f{0, 0, 0, 0}));
    ASSERT_EQ(fx.noise_picture.byte_count(), 6u * 6u * 3u);
    EXPECT_TRUE(std::all_of(fx.noise_picture.data(), fx.noise_picture.data() + 108, [](auto b) { return b == 0; }));
    fx.release_gl_resources();
  }
  {
    halftoning_fx fx;
    fx.set_parameter_value(5, 3, false);
    fx.set_parameter_value(8, 0, true);
    give(fx, image(6, 6, {0.5f, 0.5f, 0.5f, 1}), 0);
    for (const rgba_f& p : frame(fx, 6, 6)) EXPECT_EQ(rgb_of(p), (rgba_f{255, 255, 255, 0}));
    EXPECT_EQ(fx.noise_picture.width(), 1);
    EXPECT_EQ(fx.noise_picture.height(), 1);
    fx.release_gl_resources();
  }
}

// ---- saved forms -----------------------------------------------------------

struct saved_form_case {
  const char* name;
  std::function<std::unique_ptr<light_fx>()> make;
  std::vector<std::pair<int, double>> values;  // parameter id, value
  const char* text;
};

TEST(stylise_saved_form, each_effect_writes_its_own_block_and_reads_it_back) {
  const saved_form_case cases[] = {
      {"ascii", [] { return std::make_unique<ascii_fx>(); },
       {{3, 0.5}, {4, 20}, {5, 40}, {6, 10}, {7, 20}, {8, 30}},
       "<ascii_fx>\n<colorize> 0.5 </colorize> <font_height> 20 </font_height> <resolution> 40 </resolution> "
       "<color_r> 10 </color_r> <color_g> 20 </color_g> <color_b> 30 </color_b> \n</ascii_fx>\n"},
      {"halftoning", [] { return std::make_unique<halftoning_fx>(); },
       {{3, 1.5}, {4, 2}, {6, 0.25}, {8, 0.5}, {9, 0.75}, {5, 3}, {10, 0}},
       "<halftoning_fx>\n<sobel_distance> 1.5 </sobel_distance> <sobel_power> 2 </sobel_power> <noise_threshold> "
       "0.25 </noise_threshold> <noise_scale> 0.5 </noise_scale> <noise_update_frequency> 0.75 "
       "</noise_update_frequency> <pattern> 3 </pattern> <noise_of> 0 </noise_of> \n</halftoning_fx>\n"},
      {"pixelize", [] { return std::make_unique<pixelize_fx>(); },
       {{9, 1}, {10, 0.25}, {11, 0}, {5, 12}, {6, 20}, {7, 0.5}, {8, 0.125}, {3, 1.5}},
       "<pixelize_fx>\n<image_blend> 0.5 </image_blend> <threshold> 0.125 </threshold> <sobel_distance> 1.5 "
       "</sobel_distance> <edge_color> 1 0.25 0 </edge_color> <resolution> 12 20 0 </resolution> \n</pixelize_fx>\n"},
      {"toon shader", [] { return std::make_unique<toon_shader_fx>(); },
       {{5, 3}, {6, 8}, {3, 4}, {7, 2.5}, {8, 0.5}, {9, 4}, {10, 0.25}},
       "<toon_shader_fx>\n<anisotropic_iteration> 4 </anisotropic_iteration> <hsv_quantize> 360 3 8 "
       "</hsv_quantize> <sobel_distance> 2.5 </sobel_distance> <sobel_threshold> 0.5 </sobel_threshold> "
       "<sobel_power> 4 </sobel_power> <edge_power> 0.25 </edge_power> <blur> 0 </blur> \n</toon_shader_fx>\n"},
  };
  for (const saved_form_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<light_fx> saved = c.make();
    EXPECT_EQ(saved->get_name(), c.name);
    for (const auto& [id, value] : c.values) saved->set_parameter_value(id, value, true);
    std::stringstream text;
    saved->write(text);
    EXPECT_EQ(text.str(), c.text);
    std::unique_ptr<light_fx> loaded = c.make();
    text << "after";
    loaded->read(text);
    for (const auto& [id, value] : c.values) EXPECT_EQ(loaded->get_parameter(id).value, value) << "id " << id;
    std::string rest;
    text >> rest;
    EXPECT_EQ(rest, "after");
    // Another block leaves the stream where it was and the members as they are.
    std::unique_ptr<light_fx> untouched = c.make();
    std::istringstream other("<tile_fx>\n<threshold> 0.5 </threshold> \n</tile_fx>\n");
    untouched->read(other);
    EXPECT_EQ(other.tellg(), 0);
    for (const fx_parameter& p : *untouched->get_parameters()) EXPECT_EQ(p.value, p.default_value) << p.name;
  }
}

// ---- in a stack ------------------------------------------------------------

class stylise_in_stack_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  }
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    filter_test::TearDown();
  }
};

TEST_F(stylise_in_stack_test, each_filter_is_made_by_name_keeps_its_settings_and_draws_into_the_stacks_output) {
  const image picture(8, 8, {0.2f, 0.6f, 0.4f, 1});
  const auto flat = [](rgba_f colour) { return [colour](int, int) { return colour; }; };
  const struct {
    const char* name;
    const char* class_name;
    std::pair<int, double> setting;
    std::function<rgba_f(int, int)> expected;
  } cases[] = {
      {"toon shader", "toon_shader_fx", {10, 0.5}, flat({31, 153, 92, 255})},
      // The blocks kept whole: a flat picture has no border.
      {"pixelize", "pixelize_fx", {7, 1.0}, flat({51, 153, 102, 255})},
      // Fewer than four columns: the output is cleared.
      {"ascii", "ascii_fx", {5, 3.0}, flat({0, 0, 0, 0})},
      // The one-texel checkerboard against a brightness of 0.4.
      {"halftoning", "halftoning_fx", {5, 3.0},
       [](int x, int y) { return (x + y) % 2 == 0 ? rgba_f{255, 255, 255, 255} : rgba_f{0, 0, 0, 255}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stack_fx stack;
    stack_fx::entry* e = stack.add_fx(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fx->get_class_name(), c.class_name);
    e->fx->set_parameter_value(c.setting.first, c.setting.second, true);
    std::stringstream saved;
    stack.write(saved);
    stack_fx loaded;
    loaded.read(saved);
    ASSERT_EQ(loaded.entries.size(), 1u) << saved.str();
    EXPECT_EQ(loaded.entries[0].fx->get_parameter(c.setting.first).value, c.setting.second);
    give(loaded, picture, 0);
    glEnable(GL_BLEND);
    glBlendEquation(GL_MIN);
    loaded.process(8, 8);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    const std::vector<rgba_f> out = test::stack_output_pixels(loaded);
    ASSERT_EQ(out.size(), 64u);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const rgba_f p = out[static_cast<std::size_t>(y * 8 + x)];
        const rgba_f want = c.expected(x, y);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], 1.0f) << "(" << x << ", " << y << ") " << k;
      }
    loaded.release_gl_resources();
    stack.release_gl_resources();
  }
}

}  // namespace
}  // namespace oxel::media::fx
