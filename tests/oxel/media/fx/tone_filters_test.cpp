/*
 * Compares the pictures drawn by three filters with references computed on the CPU, and their
 * levels, tables and saved text with worked values. A test usually sets parameters by number,
 * gives the inputs, draws a frame and reads it back as values from 0 to 255. The warp map and the
 * equalizer carry state from one frame to the next, so the count of frames drawn with one effect
 * is part of what is expected. GL resources are released while the test's context is still there.
 * The saved form is tested without the GL fixture.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/equalize_fx.h"
#include "oxel/media/fx/glass_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/warp_map_fx.h"
#include "oxel/singleton.h"
#include "platform/cg/cg.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

// The glass, warp map and equalize filters against plain references of
// their passes, alone and in a stack.
namespace oxel::media::fx {
namespace {

using test::image;
using test::q8;
using test::rgba_f;

// The glass at texel centre (x, y) as its program computes it; `nudge`
// moves the shifted column a hair so that a sample on a texel border can be
// taken from either side.
rgba_f glass_texel(const image& in, int x, int y, float distortion, float blur, int division, float nudge) {
  // The column is shifted by its place within its strip, from -0.5 at the left edge to almost 0.5
  // at the right, times the distortion. At x = 0 with width 32, 4 strips and distortion 3, s is
  // 0.0625 and the shift -0.4375 * 3 = -1.3125 texels.
  float tx = static_cast<float>(x) + 0.5f;
  const float ty = static_cast<float>(y) + 0.5f;
  const float s = tx / static_cast<float>(in.width) * static_cast<float>(division);
  tx += (s - std::floor(s) - 0.5f) * distortion + nudge;
  rgba_f sum{};
  // Twenty samples at steps from -10 to 9, so the smear reaches one step further down than up.
  // With a blur of 0 they all fall on one point and the average is the shifted input.
  for (float i = -10; i < 10; i += 1) {
    const rgba_f t = in.sample(tx, ty + i * blur);
    for (std::size_t c = 0; c < 4; ++c) sum[c] += t[c];
  }
  // The noise belongs to the shifted column, so the strip's shift stays in and just the nudge is
  // taken out. The trial positions then share one noise value.
  const float n = platform::cg::reference_noise(tx - nudge, ty, 0);
  // The noise is added to the average before q8, and to the alpha as well.
  for (float& v : sum) v = q8(v / 20 + n);
  return sum;
}

class tone_filter_test : public test::filter_test {
 protected:
  // A picture uploaded with float texels, for values between the 8-bit steps.
  void give_float(light_fx& fx, const image& picture, int index) {
    // The effect is handed the texture's name and size, so the list has to keep the texture alive
    // until the frame is drawn. It holds a pointer, and growing the list does not move the texture
    // itself.
    uploads_.push_back({std::make_unique<test::rect_texture>(picture.width, picture.height, picture.texels, true),
                        picture.width, picture.height});
    feed(fx, *uploads_.back().texture, picture.width, picture.height, index);
  }
};

TEST_F(tone_filter_test, glass_strips_match_the_reference_with_the_noise_of_the_prelude) {
  std::mt19937 random(77);
  const image in = test::random_image(random, 32, 24);
  struct row {
    const char* name;
    double distortion, blur, division;
    // The whole number the effect should keep. It is checked against the member and also drives
    // the reference, so 50.7 has to draw exactly as 50 does.
    int applied_division;
  } rows[] = {
      {"four strips", 3, 1, 4, 4},
      {"no distortion: the vertical smear alone", 0, 2, 50, 50},
      {"no blur: the shifted input plus noise", 5, 0, 7, 7},
      {"a fractional division is truncated", 2, 1, 50.7, 50},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    glass_fx fx;
    fx.set_parameter_value(3, r.distortion, true);
    fx.set_parameter_value(4, r.blur, true);
    fx.set_parameter_value(5, r.division, true);
    EXPECT_EQ(fx.division, r.applied_division);
    give(fx, in, 0);
    const std::vector<rgba_f> out = frame(fx, 32, 24);
    // Released before the size check, which can leave the test early.
    fx.release_gl_resources();
    ASSERT_EQ(out.size(), 32u * 24u);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const rgba_f& got = out[static_cast<std::size_t>(y * 32 + x)];
        bool near = false;
        // A pixel passes if one of the three positions fits, because rounding on the GPU may put a
        // border sample on either side.
        for (float nudge : {0.0f, -1e-3f, 1e-3f}) {
          const rgba_f want = test::bytes_of(glass_texel(in, x, y, static_cast<float>(r.distortion),
                                                         static_cast<float>(r.blur), r.applied_division, nudge));
          near = near || test::near_colour(got, want, 2.0f);
        }
        // At most four pixels are reported per row, since one wrong constant could fail all 768.
        // The count goes up only for pixels that miss.
        if (!near && wrong++ < 4) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
  }
}

TEST_F(tone_filter_test, glass_without_an_input_draws_nothing) {
  glass_fx fx;
  // The background is 51, 102, 153 in bytes and has to come through untouched.
  const std::vector<rgba_f> out = frame(fx, 4, 4, {0.2f, 0.4f, 0.6f, 1});
  for (const rgba_f& p : out) EXPECT_TRUE(test::near_colour(p, {51, 102, 153, 255}, 1)) << p[0];
}

// A relief whose every channel grows by `step` per texel across.
image slope(int w, int h, float step) {
  // A step of 0 gives the flat relief. The alpha stays 1 and takes no part in the slope.
  image relief(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) relief.at(x, y) = {step * x, step * x, step * x, 1};
  return relief;
}

TEST_F(tone_filter_test, warp_map_shifts_by_the_relief_slope_and_a_flat_relief_by_nothing) {
  std::mt19937 random(78);
  const image picture = test::random_image(random, 16, 8);
  // The scale and the gradient distance stay at their defaults, so the expected shift of 3 texels
  // depends on those as well as on the relief.
  for (const auto& [name, relief, shift] : {std::tuple{"flat", slope(16, 8, 0.0f), 0},
                                             std::tuple{"0.01 per texel on three channels", slope(16, 8, 0.01f), 3}}) {
    SCOPED_TRACE(name);
    warp_map_fx fx;
    // Parameter 7 is the switch saved as use_motion_blur. Off, the output is the displaced picture
    // alone.
    fx.set_parameter_value(7, 0.0, true);
    // A step of 0.01 is 2.55 byte steps. Rounded to 8 bits the slope would alternate between 2 and
    // 3 and the shift would no longer be even.
    give_float(fx, relief, 0);
    give(fx, picture, 1);
    const std::vector<rgba_f> out = frame(fx, 16, 8);
    image want(16, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) want.at(x, y) = picture.get(x + shift, y);
    // The shift is a whole number of texels, so the match can be exact.
    test::expect_pixels_near(out, want, 0.0f);
    // Without feedback nothing is kept.
    EXPECT_FALSE(fx.feedback_texture.is_valid());
    fx.release_gl_resources();
  }
}

TEST_F(tone_filter_test, warp_map_feedback_keeps_its_share_and_starts_again_after_free_gl) {
  std::mt19937 random(79);
  const image picture = test::random_image(random, 16, 8);
  const image relief = slope(16, 8, 0.01f);
  {
    // A blend of 0 ends every frame as an exact copy of input 1.
    warp_map_fx fx;
    // Parameter 5 is the share of the displaced picture, saved as ghost_blend.
    fx.set_parameter_value(5, 0.0, true);
    give_float(fx, relief, 0);
    give(fx, picture, 1);
    for (int k = 0; k < 3; ++k) test::expect_pixels_near(frame(fx, 16, 8), picture, 0.0f);
    // The feedback texture exists even though its share is 0. It is parameter 7 that does without
    // it.
    EXPECT_TRUE(fx.feedback_texture.is_valid());
    fx.release_gl_resources();
  }
  warp_map_fx fx;
  fx.set_parameter_value(5, 0.5, true);
  give_float(fx, relief, 0);
  give(fx, picture, 1);
  image first(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      for (std::size_t c = 0; c < 4; ++c)
        first.at(x, y)[c] = 0.5f * picture.get(x + 3, y)[c] + 0.5f * picture.get(x, y)[c];
  test::expect_pixels_near(frame(fx, 16, 8), first, 1.0f);
  // The second frame displaces the first one's output.
  const std::vector<rgba_f> second = frame(fx, 16, 8);
  // Entry 17 is pixel (1, 1) of a picture 16 wide. It is enough that one of the two values has
  // moved away from the first frame.
  EXPECT_GT(std::abs(second[0][0] - std::round(first.get(0, 0)[0] * 255)) +
                std::abs(second[17][1] - std::round(first.get(1, 1)[1] * 255)),
            0.0f);
  fx.release_gl_resources();
  EXPECT_FALSE(fx.feedback_texture.is_valid());
  give_float(fx, relief, 0);
  give(fx, picture, 1);
  // Equal to the very first frame again, which could not be if an output from before the release
  // were still mixed in.
  test::expect_pixels_near(frame(fx, 16, 8), first, 1.0f);
  fx.release_gl_resources();
}

TEST_F(tone_filter_test, warp_map_needs_exactly_two_inputs) {
  warp_map_fx fx;
  // Input 0 alone is given. Without the picture at input 1 the background has to stay.
  give(fx, image(4, 4, {1, 1, 1, 1}), 0);
  const std::vector<rgba_f> out = frame(fx, 4, 4, {0.2f, 0.4f, 0.6f, 1});
  for (const rgba_f& p : out) EXPECT_TRUE(test::near_colour(p, {51, 102, 153, 255}, 1));
  fx.release_gl_resources();
}

TEST_F(tone_filter_test, equalize_stretch_follows_a_uniform_grey_a_fifth_of_the_way_each_frame) {
  equalize_fx fx;
  const float grey = 60.0f / 255.0f;
  give(fx, image(64, 16, {grey, grey, grey, 1}), 0);
  int low = 0, high = 255;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const std::vector<rgba_f> out = frame(fx, 64, 16);
    // The cast drops the fraction in each frame, as the effect must. From 0 and 255 the levels go
    // to 12 and 216, then to 21 and 184.
    low = static_cast<int>(low * 0.8 + 60 * 0.2);
    high = static_cast<int>(60 * 0.2 + high * 0.8);
    EXPECT_EQ(fx.level_min, low);
    EXPECT_EQ(fx.level_max, high);
    // The stretch uses the levels already moved in this frame. In the first one that is (60 - 12)
    // / (216 - 12) * 255 = 60, in the second 39 / 163 * 255, rounded to 61.
    const float want = std::round(std::clamp((60.0f - low) / (high - low), 0.0f, 1.0f) * 255.0f);
    EXPECT_NEAR(out[100][0], want, 1.0f);
    EXPECT_NEAR(out[100][3], 255.0f, 0.0f);
  }
  // The integer parts stop the levels short of the grey: 56 and 60.
  for (int k = 0; k < 40; ++k) frame(fx, 64, 16);
  // From 56 the next value is 44.8 + 12 = 56.8, cut to 56 again, so the lower level cannot climb
  // further. The upper one comes down and rests at 48 + 12 = 60.
  EXPECT_EQ(fx.level_min, 56);
  EXPECT_EQ(fx.level_max, 60);
  fx.release_gl_resources();
}

TEST_F(tone_filter_test, equalize_strength_0_or_an_input_too_small_to_measure_draws_the_input) {
  std::mt19937 random(80);
  const image in = test::random_image(random, 64, 16);
  {
    equalize_fx fx;
    // Parameter 5 is the strength. Several frames are drawn because the levels go on moving while
    // the picture must not.
    fx.set_parameter_value(5, 0.0, true);
    give(fx, in, 0);
    for (int k = 0; k < 3; ++k) test::expect_pixels_near(frame(fx, 64, 16), in, 1.0f);
    fx.release_gl_resources();
  }
  {
    // Levels left crossed by an earlier picture: no range, no division by 0.
    equalize_fx fx;
    fx.level_min = 200;
    fx.level_max = 100;
    give(fx, in, 0);
    test::expect_pixels_near(frame(fx, 64, 16), in, 0.0f);
    // The levels are still crossed after the frame, so it was drawn in that state. Even if both
    // moved a fifth of the way to the picture's own extremes, the gap of 100 would stay near 29 at
    // the least.
    EXPECT_GT(fx.level_min, fx.level_max);
    fx.release_gl_resources();
  }
  const image small = test::random_image(random, 15, 8);
  for (double histogram : {0.0, 1.0}) {
    equalize_fx fx;
    // A width of 15 leaves 0 columns to measure, so neither levels nor histogram can be taken from
    // this picture, in either mode.
    EXPECT_EQ(equalize_fx::analysis_size(15, 8), (std::array<int, 2>{0, 2}));
    fx.set_parameter_value(3, histogram, true);
    give(fx, small, 0);
    test::expect_pixels_near(frame(fx, 15, 8), small, 0.0f);
    fx.release_gl_resources();
  }
}

TEST_F(tone_filter_test, equalize_histogram_of_a_two_tone_picture_gives_the_reference_table) {
  // Left half 40, right half 200 (grey): 32 of the 64 measured pixels each.
  image in(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      const float v = (x < 32 ? 40.0f : 200.0f) / 255.0f;
      in.at(x, y) = {v, v, v, 1};
    }
  equalize_fx fx;
  fx.set_parameter_value(3, 1.0, true);
  give(fx, in, 0);
  const std::vector<rgba_f> out = frame(fx, 64, 16);
  for (int i = 0; i < 256; ++i) {
    // The table is the running share of counted pixels times 255, cut to a whole number: nothing
    // below bin 40, 32 / 64 * 255 = 127.5 and so 127 from there, and 255 from bin 200 on.
    const int want = i < 40 ? 0 : (i < 200 ? 127 : 255);
    EXPECT_EQ(fx.lut[static_cast<std::size_t>(i)], want) << i;
  }
  // Each pixel takes the table's value of the bin it was counted in.
  EXPECT_NEAR(out[5][0], 127.0f, 1.0f);
  EXPECT_NEAR(out[60][0], 255.0f, 1.0f);
  // Red and blue get the same factor, so grey stays grey.
  EXPECT_EQ(out[60][0], out[60][2]);
  fx.release_gl_resources();
}

TEST_F(tone_filter_test, equalize_histogram_of_a_solid_colour_keeps_its_hue_at_its_own_bins_level) {
  // Every pixel in one bin: the table holds 255 from that bin on, 0 below.
  for (const rgba_f colour : {rgba_f{0.2f, 0.4f, 0.6f, 1}, rgba_f{1, 1, 1, 1}, rgba_f{0.5f, 0.0f, 0.25f, 1}}) {
    SCOPED_TRACE(colour[0]);
    equalize_fx fx;
    fx.set_parameter_value(3, 1.0, true);
    give(fx, image(64, 16, colour), 0);
    const std::vector<rgba_f> out = frame(fx, 64, 16);
    // The bin's level of 255 goes to the largest channel and the others keep their ratio to it:
    // 0.2, 0.4, 0.6 becomes 85, 170, 255.
    const float largest = std::max({colour[0], colour[1], colour[2]});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[300][k], colour[k] / largest * 255.0f, 2.0f) << k;
    fx.release_gl_resources();
  }
}

TEST_F(tone_filter_test, equalize_strips_show_only_in_histogram_mode) {
  std::mt19937 random(81);
  const image in = test::random_image(random, 64, 20);
  // A new effect for each run, so that no levels from an earlier one change the picture and the
  // runs can be compared exactly.
  const auto run = [&](bool histogram, bool strips) {
    equalize_fx fx;
    fx.set_parameter_value(3, histogram ? 1.0 : 0.0, true);
    fx.set_parameter_value(4, strips ? 1.0 : 0.0, true);
    give(fx, in, 0);
    std::vector<rgba_f> out = frame(fx, 64, 20);
    fx.release_gl_resources();
    return out;
  };
  EXPECT_EQ(run(false, true), run(false, false));
  const std::vector<rgba_f> plain = run(true, false), strips = run(true, true);
  // The bottom and top rows hold the strips (red); the rows between do not change.
  EXPECT_NE(std::vector<rgba_f>(strips.begin(), strips.begin() + 64), std::vector<rgba_f>(plain.begin(), plain.begin() + 64));
  EXPECT_NE(std::vector<rgba_f>(strips.end() - 64, strips.end()), std::vector<rgba_f>(plain.end() - 64, plain.end()));
  // Rows 5 to 14 of the 20, well away from both strips.
  EXPECT_EQ(std::vector<rgba_f>(strips.begin() + 64 * 5, strips.begin() + 64 * 15),
            std::vector<rgba_f>(plain.begin() + 64 * 5, plain.begin() + 64 * 15));
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(strips[static_cast<std::size_t>(x)][1], 0.0f);
    EXPECT_EQ(strips[static_cast<std::size_t>(19 * 64 + x)][2], 0.0f);
  }
}

// In a stack after a generator of a flat colour (0.2, 0.6, 0.4): the glass
// without strips or smear adds its noise, and the stretch, once its levels
// have closed in on the colour's intensity 102 (101 and 102), saturates it.
TEST_F(tone_filter_test, after_a_generator_in_a_stack_the_filters_draw_their_pictures) {
  // The factory is built anew for this test and destroyed at its end, so its registrations do not
  // reach other tests.
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  const rgba_f colour{0.2f, 0.6f, 0.4f, 1};
  for (const char* name : {"glass", "equalize"}) {
    SCOPED_TRACE(name);
    stack_fx stack;
    stack_fx::entry* source = stack.add_fx("solid color");
    ASSERT_NE(source, nullptr);
    for (const auto& [id, value] : {std::pair{2, 0.2}, std::pair{3, 0.6}, std::pair{4, 0.4}, std::pair{5, 1.0}})
      source->fx->set_parameter_value(id, value, true);
    stack_fx::entry* filter = stack.add_fx(name);
    ASSERT_NE(filter, nullptr);
    if (std::string(name) == "glass") {
      filter->fx->set_parameter_value(3, 0.0, true);
      filter->fx->set_parameter_value(4, 0.0, true);
    }
    test::shader_target target(16, 16, false);
    // One frame would do for the glass. The equalizer needs many, as its levels move a fifth of
    // the way at a time.
    for (int k = 0; k < 40; ++k) stack.process(16, 16);
    const std::vector<rgba_f> out = test::stack_output_pixels(stack);
    ASSERT_EQ(out.size(), 256u);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // For the equalizer: red 51 lies below the lower level and becomes 0, green 153 lies above
        // the upper one, and blue 102 sits right on it, so both become 255.
        rgba_f want{0, 255, 255, 255};
        if (std::string(name) == "glass") {
          const float n = platform::cg::reference_noise(x + 0.5f, y + 0.5f, 0);
          // The colour goes through q8 twice, once as the generator's output and once after the
          // glass has added its noise.
          want = test::bytes_of(q8(rgba_f{q8(colour[0]) + n, q8(colour[1]) + n, q8(colour[2]) + n, 1 + n}));
        }
        const rgba_f& got = out[static_cast<std::size_t>(y * 16 + x)];
        EXPECT_TRUE(test::near_colour(got, want, 2)) << x << ", " << y << ": " << got[0] << " " << got[1] << " "
                                                     << got[2] << " instead of " << want[0] << " " << want[1] << " "
                                                     << want[2];
      }
    stack.release_gl_resources();
  }
  singleton<light_fx_factory>::destroy_instance();
}

TEST(tone_filters_saved_form, the_members_go_out_and_come_back_under_their_own_tags) {
  glass_fx glass;
  glass.set_parameter_value(3, 4.5, true);
  glass.set_parameter_value(4, 2, true);
  // Set as 12.9, but kept and therefore saved as 12.
  glass.set_parameter_value(5, 12.9, true);
  warp_map_fx warp;
  warp.set_parameter_value(3, 2.5, true);
  warp.set_parameter_value(4, 3, true);
  warp.set_parameter_value(5, 0.25, true);
  warp.set_parameter_value(7, 0, true);
  equalize_fx equalize;
  equalize.set_parameter_value(3, 1, true);
  equalize.set_parameter_value(5, 0.75, true);
  struct row {
    // A reference, so the three effects above must outlive the table.
    light_fx& saved;
    std::string text;
    std::vector<std::pair<int, double>> values;
  } rows[] = {
      {glass,
       "<glass_fx>\n<glass_distortion_x> 4.5 </glass_distortion_x> <glass_blur_y> 2 </glass_blur_y> "
       "<glass_division> 12 </glass_division> \n</glass_fx>\n",
       {{3, 4.5}, {4, 2}, {5, 12}}},
      {warp,
       "<warp_map_fx>\n<warp_scale> 2.5 </warp_scale> <gradient_distance> 3 </gradient_distance> <ghost_blend> 0.25 "
       "</ghost_blend> <blur_size> 1 </blur_size> <use_motion_blur> 0 </use_motion_blur> \n</warp_map_fx>\n",
       {{3, 2.5}, {4, 3}, {5, 0.25}, {7, 0}}},
      {equalize,
       "<equalize_fx>\n<histogram> 1 </histogram> <draw_histograms> 0 </draw_histograms> <equalize> 0.75 "
       "</equalize> \n</equalize_fx>\n",
       {{3, 1}, {4, 0}, {5, 0.75}}},
  };
  for (row& r : rows) {
    SCOPED_TRACE(r.saved.get_name());
    std::stringstream text;
    r.saved.write(text);
    // The text is compared character by character, spaces and line ends included, so a change of
    // layout fails here even if it could still be read.
    EXPECT_EQ(text.str(), r.text);
    std::unique_ptr<light_fx> loaded;
    if (r.saved.get_name() == "glass") loaded = std::make_unique<glass_fx>();
    else if (r.saved.get_name() == "warp map") loaded = std::make_unique<warp_map_fx>();
    else loaded = std::make_unique<equalize_fx>();
    loaded->read(text);
    // Exact equality holds because the chosen numbers, such as 4.5 and 0.25, lose nothing when
    // written as text.
    for (const auto& [id, value] : r.values) EXPECT_EQ(loaded->get_parameter(id).value, value) << id;
    // Another effect's block is left in the stream.
    std::istringstream other("<tile_fx>\n</tile_fx>\n");
    loaded->read(other);
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<tile_fx>");
  }
}

}  // namespace
}  // namespace oxel::media::fx
