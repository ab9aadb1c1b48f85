/*
 * Draws the defocus, rescale, retinal and tile filters and compares the pixels read back with
 * small CPU references that work the same result out texel by texel. A pixel test sets the
 * parameters, hands in the inputs, draws a frame, compares, and releases the effect's GL resources
 * before the effect goes out of scope. Size rules, pass counts and the saved text are checked
 * without drawing. The light_fx_factory singleton is shared state: tests that need effects made by
 * name or the shared rescale register it afresh, and the fixtures destroy it before the base
 * teardown. The last tests run the filters inside a stack_fx, through save and load and under
 * blending left on by the host.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/defocus_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/rescale_fx.h"
#include "oxel/media/fx/retinal_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/tile_fx.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::q8;
using test::rgba_f;

// The picture (0-255) at (x, y) of a read-back target `width` wide.
const rgba_f& pixel_at(const std::vector<rgba_f>& pixels, int width, int x, int y) {
  // Rows follow one another without a gap and nothing is range-checked: an x of `width` would read
  // the first pixel of the next row.
  return pixels[static_cast<std::size_t>(y * width + x)];
}

// ---- defocus -------------------------------------------------------------

// The aperture program at radius r on the whole picture, the pattern's red as weights.
image defocus_reference(const image& in, const image& pattern, double r, float threshold, float factor) {
  image out(in.width, in.height);
  // Pattern texels per texel of offset, so that the pattern spans the whole neighbourhood: 8
  // texels at r = 1 give 4, and the offsets -1, 0 and 1 read the pattern at 0, 4 and 8. The radius
  // must be above 0.
  const float sx = pattern.width / static_cast<float>(2.0 * r);
  const float sy = pattern.height / static_cast<float>(2.0 * r);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      // The centre texel starts the sum with weight 1 and is met again in the loop with the
      // pattern's weight. The total is therefore at least 1, and a black pattern gives the texel
      // back unchanged instead of dividing by zero.
      rgba_f sum = in.get(x, y);
      float total = 1;
      // The cast cuts towards zero, so a radius of 2.5 would run from -2 to 2. Radius 1 takes 9
      // samples, radius 3 takes 49.
      for (int i = static_cast<int>(-r); i <= r; ++i)
        for (int j = static_cast<int>(-r); j <= r; ++j) {
          // Near the border these coordinates lie outside the picture, so the edge texels depend
          // on what image::get answers there.
          rgba_f c = in.get(x + i, y + j);
          // The pattern's vertical axis runs against the picture's: a sample above the centre
          // takes its weight from below the pattern's middle.
          const float w = pattern.sample(pattern.width / 2.0f + i * sx, pattern.height / 2.0f - j * sy)[0];
          // The glow: a sample whose weighted brightness passes the threshold is multiplied, alpha
          // included, before it is weighed. White under full weight reaches 0.33 x 3 = 0.99, which
          // passes 0.95 but can never pass 1.
          if (0.33f * (c[0] + c[1] + c[2]) * w > threshold)
            for (float& v : c) v *= factor;
          for (std::size_t k = 0; k < 4; ++k) sum[k] += w * c[k];
          total += w;
        }
      // Dividing by the summed weights makes this a weighted mean, so a flat picture without glow
      // stays as it is whatever the pattern.
      for (std::size_t k = 0; k < 4; ++k) out.at(x, y)[k] = q8(sum[k] / total);
    }
  return out;
}

// The rescale program to out_w x out_h: each texel the mean of the box of
// (in / out) texels (whole, at least 1) from the one its fragment falls on.
image box_mean_reference(const image& in, int out_w, int out_h) {
  const int bx = std::max(1, in.width / out_w);
  const int by = std::max(1, in.height / out_h);
  image out(out_w, out_h);
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) {
      // The box starts at the texel under the fragment's centre, not at the cell's left edge. From
      // 12 to 6 texels, x = 0 gives 0.5 x 2 = 1, so the box holds texels 1 and 2; x = 5 starts at
      // 11 and reaches one texel past the edge.
      const int x0 = static_cast<int>(std::floor((x + 0.5) * in.width / out_w));
      const int y0 = static_cast<int>(std::floor((y + 0.5) * in.height / out_h));
      rgba_f sum{};
      for (int j = 0; j < by; ++j)
        for (int i = 0; i < bx; ++i)
          for (std::size_t c = 0; c < 4; ++c) sum[c] += in.get(x0 + i, y0 + j)[c] / static_cast<float>(bx * by);
      out.at(x, y) = q8(sum);
    }
  return out;
}

// A picture drawn over a larger target through its linear filter, edges clamped.
image linear_upscale_reference(const image& in, int out_w, int out_h) {
  image out(out_w, out_h);
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) {
      // Texel centres sit at half positions, hence the two halves. From 2 to 4 texels, x = 0 gives
      // -0.25 and x = 1 gives 0.25, which is three quarters of texel 0 and one quarter of texel 1.
      const double s = (x + 0.5) * in.width / out_w - 0.5;
      const double t = (y + 0.5) * in.height / out_h - 0.5;
      // floor and not a bare cast: -0.25 has to become -1 with a share of 0.75, where a cast would
      // give 0 and a negative share.
      const int i = static_cast<int>(std::floor(s));
      const int j = static_cast<int>(std::floor(t));
      const float fs = static_cast<float>(s - i);
      const float ft = static_cast<float>(t - j);
      rgba_f v{};
      for (std::size_t c = 0; c < 4; ++c) {
        const float low = in.get(i, j)[c] * (1 - fs) + in.get(i + 1, j)[c] * fs;
        const float high = in.get(i, j + 1)[c] * (1 - fs) + in.get(i + 1, j + 1)[c] * fs;
        v[c] = low * (1 - ft) + high * ft;
      }
      out.at(x, y) = q8(v);
    }
  return out;
}

// Draws defocus effects with or without a registered factory. Without one no shared rescale is
// found and a radius above 1 is filtered on the whole picture.
class defocus_test : public test::filter_test {
 protected:
  // Two of the tests register the factory. If it outlived them, a later test at radius 3 would be
  // filtered on a reduced copy and miss its full-size reference. It goes before the base's
  // teardown.
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    filter_test::TearDown();
  }
  // Sets parameters by id. In these tests 3 is the radius, 4 the mix, 5 the glow threshold, 6 the
  // glow strength and 7 the pattern's shape.
  static void set(light_fx& fx, std::initializer_list<std::pair<int, double>> values) {
    for (const auto& [id, v] : values) fx.set_parameter_value(id, v, true);
  }
};

// The rows fit a factor of 1 / sqrt(radius) held between 0.2 and 1, with the radius shrinking by
// the same factor. Radius 9 gives 1/3 and 3; 49 asks for 1/7, is held to 0.2 and gives 9.8. Radii
// of 1 and below, 0 included, keep the factor 1.
TEST(defocus_reduction, large_radii_are_filtered_on_a_reduced_copy) {
  const struct {
    double radius;
    double factor;
    double reduced;
  } cases[] = {{100, 0.2, 20}, {4, 0.5, 2}, {1, 1, 1}, {0.5, 1, 0.5}, {0, 1, 0}, {9, 1.0 / 3, 3}, {49, 1.0 / 7 > 0.2 ? 1.0 / 7 : 0.2, 49 * 0.2}};
  for (const auto& c : cases) {
    const defocus_fx::reduction r = defocus_fx::reduction_for(c.radius);
    EXPECT_NEAR(r.factor, c.factor, 1e-12) << c.radius;
    EXPECT_NEAR(r.radius, c.reduced, 1e-12) << c.radius;
  }
}

// Shape 100 takes the second input as the pattern. Radius 1 is never reduced, so the full-size
// reference applies. Strength 1 corresponds to a factor of 2 in the reference, one more than the
// parameter.
TEST_F(defocus_test, the_second_input_as_pattern_weighs_the_neighbourhood) {
  std::mt19937 random = gl::test::seeded_generator("defocus");
  const image in = test::random_image(random, 10, 8);
  image pattern = test::random_image(random, 8, 8);
  defocus_fx fx;
  set(fx, {{3, 1}, {5, 0.5}, {6, 1}, {7, 100}});
  give(fx, in, 0);
  give(fx, pattern, 1);
  test::expect_pixels_near(frame(fx, in.width, in.height), defocus_reference(in, pattern, 1, 0.5f, 2.0f));
  fx.release_gl_resources();
}

// With weights of 0 everywhere the sum holds just the centre texel at weight 1, so the input must
// come back.
TEST_F(defocus_test, a_black_pattern_leaves_the_centre_texel_and_mix_zero_the_input) {
  std::mt19937 random = gl::test::seeded_generator("defocus black");
  const image in = test::random_image(random, 9, 7);
  {
    defocus_fx fx;
    set(fx, {{3, 1}, {7, 100}});
    give(fx, in, 0);
    give(fx, image(6, 6, {0, 0, 0, 1}), 1);
    test::expect_pixels_near(frame(fx, in.width, in.height), in);
    fx.release_gl_resources();
  }
  {
    // Radius 3 through the disc would blur the picture; a mix of 0 has to bring back the input
    // regardless.
    defocus_fx fx;
    set(fx, {{3, 3}, {4, 0}, {7, 0}});
    give(fx, in, 0);
    give(fx, in, 1);
    test::expect_pixels_near(frame(fx, in.width, in.height), in);
    fx.release_gl_resources();
  }
}

// The three points tell the shapes apart on the 100-texel pattern. (80, 80) is about 43 texels
// from the middle, inside the disc's 50 and beyond the ring's inner 30, but its offsets add up to
// some 60, so the diamond leaves it black.
TEST_F(defocus_test, the_pattern_is_drawn_on_black_whatever_the_target_held) {
  image in(120, 110, {0.5f, 0.5f, 0.5f, 1});
  const struct {
    int shape;
    rgba_f centre;      // (50, 50)
    rgba_f ring;        // (80, 80): between the radii 0.3 and 0.5, outside the diamond
    rgba_f corner;      // (2, 2)
  } cases[] = {
      {0, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
      {1, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
      {4, {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},  // a diamond: corners at the axes
      {2, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},        // no such shape: an empty pattern
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape));
    defocus_fx fx;
    set(fx, {{3, 1}, {7, c.shape}});
    give(fx, in, 0);
    give(fx, in, 1);
    // The target starts out white, so a pattern drawn there without clearing first would keep
    // white corners. The frame's own pixels are not looked at; the pattern texture is.
    frame(fx, in.width, in.height, {1, 1, 1, 1});
    ASSERT_TRUE(fx.pattern_texture.is_valid());
    ASSERT_EQ(fx.pattern_texture.get_width(), 100);
    std::vector<rgba_f> pattern;
    const std::vector<std::uint8_t> bytes = gl::test::read_texture_rgba(fx.pattern_texture);
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
      pattern.push_back({static_cast<float>(bytes[i]), static_cast<float>(bytes[i + 1]),
                         static_cast<float>(bytes[i + 2]), static_cast<float>(bytes[i + 3])});
    EXPECT_EQ(pixel_at(pattern, 100, 50, 50), c.centre);
    EXPECT_EQ(pixel_at(pattern, 100, 80, 80), c.ring);
    EXPECT_EQ(pixel_at(pattern, 100, 2, 2), c.corner);
    fx.release_gl_resources();
  }
}

// The pattern is 100 x 100 while the target is 12 x 10, so a pattern limited by the target's size
// would lose most of the disc. Points near the right and far edges, such as (95, 50) and (50, 95),
// would show it.
TEST_F(defocus_test, on_a_target_smaller_than_the_pattern_the_disc_is_whole_and_the_picture_filtered_through_it) {
  std::mt19937 random = gl::test::seeded_generator("defocus small target");
  const image in = test::random_image(random, 12, 10);
  defocus_fx fx;
  set(fx, {{3, 3}, {7, 0}});  // radius 3 on the whole picture (no rescale known), the disc
  give(fx, in, 0);
  give(fx, in, 1);
  const std::vector<rgba_f> out = frame(fx, in.width, in.height);
  ASSERT_EQ(fx.pattern_texture.get_width(), 100);
  const std::vector<std::uint8_t> bytes = gl::test::read_texture_rgba(fx.pattern_texture);
  // The bytes become weights from 0 to 1, the scale defocus_reference expects of a pattern; its
  // red channel is the one that counts.
  image pattern(100, 100);
  for (std::size_t i = 0; i < pattern.texels.size(); ++i)
    pattern.texels[i] = {bytes[4 * i] / 255.0f, bytes[4 * i + 1] / 255.0f, bytes[4 * i + 2] / 255.0f, 1.0f};
  for (const auto& [x, y] : {std::pair{50, 50}, {80, 80}, {95, 50}, {50, 95}, {20, 20}})
    EXPECT_EQ(pattern.get(x, y)[0], 1.0f) << "inside the disc at (" << x << ", " << y << ")";
  for (const auto& [x, y] : {std::pair{2, 2}, {97, 97}, {2, 97}})
    EXPECT_EQ(pattern.get(x, y)[0], 0.0f) << "outside the disc at (" << x << ", " << y << ")";
  // The threshold 0.95 and the factor 3 match the glow parameters left at their defaults, as this
  // test sets just the radius and the shape.
  test::expect_pixels_near(out, defocus_reference(in, pattern, 3, 0.95f, 3.0f));
  fx.release_gl_resources();
}

// One pattern is kept, not one per shape: going 0, 3, 0 builds three times, while repeating a
// shape builds nothing.
TEST_F(defocus_test, the_pattern_is_rebuilt_only_when_the_shape_changes) {
  const image in(8, 8, {0.5f, 0.5f, 0.5f, 1});
  defocus_fx fx;
  set(fx, {{3, 1}});
  give(fx, in, 0);
  give(fx, in, 1);
  const int shapes[] = {0, 0, 3, 0, 0};
  const int builds[] = {1, 1, 2, 3, 3};
  for (int k = 0; k < 5; ++k) {
    fx.set_parameter_value(7, shapes[k], true);
    frame(fx, 8, 8);
    EXPECT_EQ(fx.pattern_builds(), builds[k]) << "frame " << k;
  }
  fx.release_gl_resources();
}

TEST_F(defocus_test, a_large_radius_goes_through_the_shared_rescale_at_a_fifth) {
  // Start from a new factory, so that the rescale effect comes from this registration and not from
  // an earlier test's.
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  std::mt19937 random = gl::test::seeded_generator("defocus reduced");
  const image in = test::random_image(random, 50, 40);
  defocus_fx fx;
  set(fx, {{3, 100}, {7, 0}});
  give(fx, in, 0);
  give(fx, in, 1);
  frame(fx, in.width, in.height);
  // The pointer is used again after the next frame: the same shared effect is resized from 10 x 8
  // (factor 0.2) to 25 x 20 (factor 0.5 at radius 4).
  light_fx* rescale = defocus_fx::shared_rescale();
  ASSERT_NE(rescale, nullptr);
  EXPECT_EQ(rescale->get_output_width(), 10);
  EXPECT_EQ(rescale->get_output_height(), 8);
  EXPECT_EQ(fx.work_texture.get_width(), 10) << "the filtered copy is the reduced one";
  EXPECT_EQ(fx.work_texture.get_height(), 8);
  set(fx, {{3, 4}});
  frame(fx, in.width, in.height);
  EXPECT_EQ(rescale->get_output_width(), 25);
  EXPECT_EQ(rescale->get_output_height(), 20);
  set(fx, {{3, 1}});
  frame(fx, in.width, in.height);
  EXPECT_EQ(fx.work_texture.get_width(), 50) << "radius 1 never reduces";
  fx.release_gl_resources();
}

TEST_F(defocus_test, a_reduced_copy_is_filtered_at_the_reduced_radius_and_drawn_back_over_the_target) {
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  std::mt19937 random = gl::test::seeded_generator("defocus reduced pixels");
  const image in = test::random_image(random, 12, 8);
  const image pattern = test::random_image(random, 8, 8);
  defocus_fx fx;
  // Radius 4: a half-size copy filtered at radius 2; the pattern from the
  // second input, no glow.
  set(fx, {{3, 4}, {5, 1}, {7, 100}});
  give(fx, in, 0);
  give(fx, pattern, 1);
  const std::vector<rgba_f> out = frame(fx, in.width, in.height);
  // The three references follow the effect's stages in order: shrink 12 x 8 to 6 x 4, filter,
  // enlarge. Each result is rounded by q8 before the next stage reads it, so doing the sum in one
  // go would not give the same pixels.
  const image reduced = box_mean_reference(in, 6, 4);
  // The threshold of 1 is out of reach for values up to 1, so the factor 3 never comes into play.
  const image filtered = defocus_reference(reduced, pattern, 2, 1.0f, 3.0f);
  test::expect_pixels_near(out, linear_upscale_reference(filtered, in.width, in.height));
  fx.release_gl_resources();
}

TEST_F(defocus_test, without_both_inputs_nothing_is_drawn) {
  const image in(4, 4, {1, 0, 0, 1});
  defocus_fx fx;
  give(fx, in, 0);
  // The background must survive untouched: green 0.2 x 255 = 51.
  for (const rgba_f& p : frame(fx, 4, 4, {0, 0.2f, 0, 1})) EXPECT_EQ(p, (rgba_f{0, 51, 0, 255}));
  fx.release_gl_resources();
}

// ---- rescale -------------------------------------------------------------

TEST(rescale_box, shrinking_in_either_direction_averages_a_box) {
  // A box side is the whole part of in / out, so 1920 to 1280 gives 1. When one side shrinks and
  // the other grows, the growing side still gets 1, as in 1080 to 2000. When neither shrinks the
  // answer is 0 x 0, which means no box program.
  const struct {
    int in_w, in_h, out_w, out_h, bx, by;
  } cases[] = {
      {1920, 1080, 480, 270, 4, 4}, {1920, 1080, 640, 360, 3, 3}, {1920, 1080, 640, 2000, 3, 1},
      {1920, 1080, 1280, 1080, 1, 1}, {1920, 1080, 1000, 1080, 1, 1}, {1920, 1080, 3840, 2160, 0, 0},
      {640, 360, 1920, 1080, 0, 0},
  };
  for (const auto& c : cases) {
    rescale_fx fx;
    fx.set_parameter_value(3, c.out_w, false);
    fx.set_parameter_value(4, c.out_h, true);
    EXPECT_EQ(fx.box_for(c.in_w, c.in_h), (std::pair<int, int>{c.bx, c.by}))
        << c.in_w << "x" << c.in_h << " to " << c.out_w << "x" << c.out_h;
    EXPECT_EQ(fx.get_output_width(), c.out_w);
    EXPECT_EQ(fx.get_output_height(), c.out_h);
  }
}

// With the id base at 5000, the button answers to 5005. The event counts as handled even without
// an input, but the size stays at 128. No GL context is needed, since the button uses just the
// size the input texture reports.
TEST(rescale_reset, the_button_takes_the_inputs_size_and_without_an_input_changes_nothing) {
  rescale_fx fx;
  fx.set_ui_id_base(5000);
  std::vector<fx_parameter*> changed;
  oglui::event press(oglui::type_button, 5005);
  EXPECT_TRUE(fx.on_panel_event(press, changed));
  EXPECT_EQ(fx.get_output_width(), 128);
  EXPECT_EQ(fx.get_parameter(3).value, 128);
  fx.set_input(0, test::external_texture(7, 1280, 720));
  EXPECT_TRUE(fx.on_panel_event(press, changed));
  EXPECT_EQ(fx.get_parameter(3).value, 1280);
  EXPECT_EQ(fx.get_parameter(4).value, 720);
  EXPECT_EQ(fx.get_output_width(), 1280);
  EXPECT_EQ(fx.get_output_height(), 720);
}

class rescale_test : public test::filter_test {};

TEST_F(rescale_test, a_shrunk_picture_is_the_mean_of_boxes_from_each_texel_on) {
  std::mt19937 random = gl::test::seeded_generator("rescale");
  const image in = test::random_image(random, 16, 12, true);
  rescale_fx fx;
  fx.set_parameter_value(3, 4, false);
  fx.set_parameter_value(4, 3, true);
  give(fx, in, 0);
  const std::vector<rgba_f> out = frame(fx, 16, 12);
  // The frame is larger than the effect's 4 x 3 output. Only that corner is drawn, and the rest
  // must keep the empty background.
  image want(16, 12, {0, 0, 0, 0});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      rgba_f sum{};
      // The fragment's texel position is (4x + 2, 4y + 2): the box starts there.
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          for (std::size_t c = 0; c < 4; ++c) sum[c] += in.get(4 * x + 2 + i, 4 * y + 2 + j)[c] / 16.0f;
      // Each of the 16 samples weighs 1/16. The boxes of the last column start at texel 14 and run
      // to 17, past the picture's last texel 15, so the border rule is part of what is compared.
      want.at(x, y) = q8(sum);
    }
  test::expect_pixels_near(out, want);
  fx.release_gl_resources();
}

// Twice the size of a 2 x 2 pattern: no box program, the input drawn with
// linear filtering over the larger target.
TEST_F(rescale_test, an_enlarged_picture_is_the_input_filtered_linearly) {
  std::mt19937 random = gl::test::seeded_generator("rescale up");
  const image in = test::random_image(random, 2, 2, true);
  rescale_fx fx;
  fx.set_parameter_value(3, 4, false);
  fx.set_parameter_value(4, 4, true);
  give(fx, in, 0);
  EXPECT_EQ(fx.box_for(2, 2), (std::pair<int, int>{0, 0}));
  test::expect_pixels_near(frame(fx, 4, 4), linear_upscale_reference(in, 4, 4));
  fx.release_gl_resources();
}

TEST_F(rescale_test, sizes_from_a_show_are_limited_to_the_largest_texture) {
  // The limit differs between GL implementations, so it is asked for and not written down; this is
  // why the test needs a context.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  rescale_fx fx;
  std::istringstream show("<rescale_fx>\nsize_x 1e9\nsize_y -20\n</rescale_fx>\n");
  // The capture has to exist before the read, as the warnings are logged while the sizes are
  // parsed.
  const oxel::test::log_capture log;
  fx.read(show);
  EXPECT_EQ(fx.get_output_width(), largest);
  EXPECT_EQ(fx.get_output_height(), 1);
  EXPECT_GE(log.count(WARNING, "rescale size_x : the size 1e+09 is limited to " + std::to_string(largest)), 1);
  EXPECT_GE(log.count(WARNING, "rescale size_y : the size -20 is limited to 1"), 1);
  // A value that is not a number fails ordinary range comparisons, so it needs an answer of its
  // own: the smallest size, 1. Fractions are cut off, not rounded: 640.7 gives 640.
  fx.set_parameter_value(3, std::numeric_limits<double>::quiet_NaN(), true);
  EXPECT_EQ(fx.get_output_width(), 1);
  fx.set_parameter_value(3, 640.7, true);
  EXPECT_EQ(fx.get_output_width(), 640);
}

// ---- retinal -------------------------------------------------------------

TEST(retinal_passes, twice_the_blur_rounded_up_passes) {
  // Ten passes is the ceiling, so 1e9 cannot stall a frame. A negative blur and one that is not a
  // number give none; 0.2 doubles to 0.4 and still takes one pass.
  const std::pair<double, int> cases[] = {{0, 0}, {0.2, 1}, {1, 2}, {1.5, 3}, {5, 10}, {1e9, 10},
                                          {-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& [blur, passes] : cases) EXPECT_EQ(retinal_fx::blur_pass_count(blur), passes) << blur;
}

class retinal_test : public test::filter_test {
 protected:
  // A frame of a flat input of red level `red`.
  std::vector<rgba_f> flat_frame(retinal_fx& fx, float red, int size = 6) {
    // Green and blue are never zero, so a leak from them would show in the result. The white
    // second input is there because the filter draws nothing with just one.
    give(fx, image(size, size, {red, 0.3f, 0.7f, 1}), 0);
    give(fx, image(size, size, {1, 1, 1, 1}), 1);
    return frame(fx, size, size);
  }
};

TEST_F(retinal_test, the_blurred_red_channel_becomes_an_amplified_grey) {
  std::mt19937 random = gl::test::seeded_generator("retinal");
  const image in = test::random_image(random, 12, 9);
  for (double blur : {0.0, 1.0, 1.5}) {
    SCOPED_TRACE("blur " + std::to_string(blur));
    retinal_fx fx;
    fx.set_parameter_value(4, 0.05, false);
    fx.set_parameter_value(5, blur, true);
    give(fx, in, 0);
    give(fx, in, 1);
    const std::vector<rgba_f> out = frame(fx, in.width, in.height);
    // Checked before the reference uses it: the loop below runs as many passes as the effect
    // reports.
    EXPECT_EQ(fx.last_blur_passes(), retinal_fx::blur_pass_count(blur));
    image current = in;
    for (int pass = 0; pass < fx.last_blur_passes(); ++pass) {
      image next(in.width, in.height);
      for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
          // Even passes average five texels along x, odd ones along y, so a blur of 1.5 runs x, y,
          // x. Alpha starts at 1 and is left out of the sum. Rounding after each pass copies the
          // loss of an 8-bit target in between.
          rgba_f sum{0, 0, 0, 1};
          for (int k = -2; k <= 2; ++k) {
            const rgba_f t = pass % 2 == 0 ? current.get(x + k, y) : current.get(x, y + k);
            for (std::size_t c = 0; c < 3; ++c) sum[c] += t[c] / 5.0f;
          }
          next.at(x, y) = q8(sum);
        }
      current = next;
    }
    image want(in.width, in.height);
    for (std::size_t i = 0; i < want.texels.size(); ++i) {
      // The gain is the parameter times ten, here 0.05 x 10 = 0.5. Full red gives half grey, so
      // nothing clips and hides a difference.
      const float grey = q8(current.texels[i][0] * 0.05f * 10.0f);
      want.texels[i] = {grey, grey, grey, 1};
    }
    test::expect_pixels_near(out, want, 1.0f, 3);
    fx.release_gl_resources();
  }
}

// The input is red 0, green 0.3 and blue 0.7, so anything other than black comes from the wrong
// channel.
TEST_F(retinal_test, only_red_reaches_the_output) {
  retinal_fx fx;
  fx.set_parameter_value(5, 0, true);
  for (const rgba_f& p : flat_frame(fx, 0, 4)) EXPECT_EQ((std::array<float, 3>{p[0], p[1], p[2]}), (std::array<float, 3>{0, 0, 0}));
  fx.release_gl_resources();
}

// One effect draws all frames, as the trail lives in it. Plain, the grey runs 255, 128, 64, 32;
// mirrored, it starts at 0.8 x 255 = 204 and falls to about 41, 8 and 2.
TEST_F(retinal_test, after_the_picture_turns_black_the_trail_fades) {
  const struct {
    bool mirror;
    float keep;  // the share of the previous output kept per frame
    float first; // the first output as a share of the grey
  } cases[] = {{false, 0.5f, 1.0f}, {true, 0.2f, 0.8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mirror ? "mirror" : "plain");
    retinal_fx fx;
    fx.set_parameter_value(4, 0.5, false);
    fx.set_parameter_value(5, 0, false);
    fx.set_parameter_value(7, c.mirror ? 1 : 0, true);
    // Red 0.2 x 0.5 x 10: a full grey.
    float level = flat_frame(fx, 0.2f)[0][0];
    EXPECT_NEAR(level, 255 * c.first, 1.0f);
    for (int k = 0; k < 3; ++k) {
      const float next = flat_frame(fx, 0)[0][0];
      EXPECT_NEAR(next, level * c.keep, 1.0f) << "black frame " << k;
      // Go on from the value read back, not from the ideal one, so that rounding does not build up
      // and each frame is held to one level.
      level = next;
    }
    fx.release_gl_resources();
    EXPECT_FALSE(fx.trail_texture.is_valid()) << "releasing restarts the trail";
  }
}

// Parameter 8 turns keying on, and the second input then acts as the mask: a white picture under a
// black mask must come out black.
TEST_F(retinal_test, keying_with_a_black_mask_blacks_the_frames_out_and_one_input_draws_nothing) {
  retinal_fx fx;
  fx.set_parameter_value(5, 0, false);
  fx.set_parameter_value(8, 1, true);
  give(fx, image(4, 4, {1, 1, 1, 1}), 0);
  give(fx, image(4, 4, {0, 0, 0, 1}), 1);
  for (const rgba_f& p : frame(fx, 4, 4)) EXPECT_EQ(p[0], 0);
  fx.release_gl_resources();

  // A new effect with just the first input: the background's blue, 0.4 x 255 = 102, must stay.
  retinal_fx single;
  give(single, image(4, 4, {1, 1, 1, 1}), 0);
  for (const rgba_f& p : frame(single, 4, 4, {0, 0, 0.4f, 1})) EXPECT_EQ(p, (rgba_f{0, 0, 102, 255}));
  single.release_gl_resources();
}

TEST(retinal_saved_form, the_members_come_back_from_their_tags) {
  retinal_fx saved;
  saved.set_parameter_value(4, 0.3, false);
  saved.set_parameter_value(5, 2.5, false);
  saved.set_parameter_value(7, 1, false);
  saved.set_parameter_value(8, 1, true);
  std::stringstream text;
  saved.write(text);
  // The text is compared to the letter, spaces included, because saved shows depend on the tags.
  // The warp scale is not set here and appears with its default. Taking str() does not move the
  // read position, so the same stream can be loaded next.
  EXPECT_EQ(text.str(),
            "<retinal_fx>\n<warp_scale> 1 </warp_scale> <ghost_blend> 0.3 </ghost_blend> <blur_size> 2.5 "
            "</blur_size> <flip_retinal> 1 </flip_retinal> <keying> 1 </keying> \n</retinal_fx>\n");
  retinal_fx loaded;
  loaded.read(text);
  EXPECT_EQ(loaded.get_parameter(4).value, 0.3);
  EXPECT_EQ(loaded.get_parameter(5).value, 2.5);
  EXPECT_EQ(loaded.get_parameter(7).value, 1);
  EXPECT_EQ(loaded.get_parameter(8).value, 1);
  // The member that drawing uses must follow the loaded parameter, not just the parameter list.
  EXPECT_TRUE(loaded.flip_retinal);
}

// ---- tile ----------------------------------------------------------------

class tile_test : public test::filter_test {};

// The tile program: every cell shows the whole tile picture, times the
// picture at that place and the threshold.
image tile_reference(const image& picture, const image& tile, float rx, float ry, float threshold) {
  image out(picture.width, picture.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float u = (x + 0.5f) / out.width;
      const float v = (y + 0.5f) / out.height;
      // The cell's size in tile texels: 30 / 10 = 3. The remainder over the cell's size runs from
      // 0 to 1 across each cell. A resolution of 0 makes the size infinite: fmod then returns its
      // first argument, the quotient is 0, and every texel reads the tile's corner.
      const float cx = tile.width / rx;
      const float cy = tile.height / ry;
      // The place in the cell is scaled by the picture's size, so this reference needs a tile as
      // large as the picture, which the tests here provide.
      const rgba_f t = tile.sample(std::fmod(u * tile.width, cx) / cx * picture.width,
                                   std::fmod(v * tile.height, cy) / cy * picture.height);
      const rgba_f p = picture.sample(u * picture.width, v * picture.height);
      out.at(x, y) = q8(rgba_f{t[0] * p[0] * threshold, t[1] * p[1] * threshold, t[2] * p[2] * threshold, 1});
    }
  return out;
}

TEST_F(tile_test, a_ten_by_ten_grid_shows_a_hundred_tinted_copies) {
  std::mt19937 random = gl::test::seeded_generator("tile");
  const image picture = test::random_image(random, 30, 30);
  // Blocks of ten texels, so that every cell's three samples fall inside one.
  image tile(30, 30);
  // A cell is three texels wide and reads the tile at 5, 15 and 25, the middles of the three
  // blocks. Filtering there mixes equal colours, so small differences in sampling position do not
  // matter.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) tile.at(x, y) = {0.3f * (x / 10 + 1), 0.3f * (y / 10 + 1), 0.5f, 1};
  for (float threshold : {0.18f, 1.0f, 0.0f}) {
    SCOPED_TRACE("threshold " + std::to_string(threshold));
    tile_fx fx;
    fx.set_parameter_value(3, threshold, true);
    give(fx, picture, 0);
    give(fx, tile, 1);
    const std::vector<rgba_f> out = frame(fx, 30, 30);
    test::expect_pixels_near(out, tile_reference(picture, tile, 10, 10, threshold));
    if (threshold == 0.0f) {
      for (const rgba_f& p : out) EXPECT_EQ((std::array<float, 3>{p[0], p[1], p[2]}), (std::array<float, 3>{0, 0, 0}));
    }
    fx.release_gl_resources();
  }
}

// Odd and fractional resolutions leave partial cells; a resolution of 0 (the
// sliders' low end) is the limit of ever fewer cells: the corner of one cell
// spread over the output, drawn without a division by zero.
TEST_F(tile_test, cells_of_odd_fractional_or_zero_resolution_against_the_reference) {
  std::mt19937 random = gl::test::seeded_generator("tile odd");
  const image picture = test::random_image(random, 15, 15);
  const image tile = test::random_image(random, 15, 15);
  // On 15 texels a resolution of 2.5 makes cells of 6, so the third is cut in half, and 0.5 makes
  // one cell of 30 of which half is seen.
  for (const auto& [rx, ry] : {std::pair{5.0f, 3.0f}, std::pair{2.5f, 0.5f}, std::pair{0.0f, 3.0f},
                               std::pair{0.0f, 0.0f}}) {
    SCOPED_TRACE(std::to_string(rx) + " x " + std::to_string(ry));
    tile_fx fx;
    fx.set_parameter_value(4, rx, false);
    fx.set_parameter_value(5, ry, true);
    give(fx, picture, 0);
    give(fx, tile, 1);
    // The threshold is not set, so 0.18 is the effect's default.
    test::expect_pixels_near(frame(fx, 15, 15), tile_reference(picture, tile, rx, ry, 0.18f));
    fx.release_gl_resources();
  }
}

// The filter wants exactly two inputs. With one or three the background stays: red 0.4 x 255 =
// 102.
TEST_F(tile_test, one_or_three_inputs_draw_nothing) {
  const image picture(6, 6, {1, 1, 1, 1});
  for (int count : {1, 3}) {
    tile_fx fx;
    for (int i = 0; i < count; ++i) give(fx, picture, i);
    for (const rgba_f& p : frame(fx, 6, 6, {0.4f, 0, 0, 1})) EXPECT_EQ(p, (rgba_f{102, 0, 0, 255})) << count;
    fx.release_gl_resources();
  }
}

TEST(tile_saved_form, the_members_come_back_from_their_tags) {
  tile_fx saved;
  saved.set_parameter_value(3, 0.5, false);
  saved.set_parameter_value(4, 12, false);
  saved.set_parameter_value(5, 7, false);
  saved.set_parameter_value(6, 0, true);
  std::stringstream text;
  saved.write(text);
  // The resolution is written as three numbers though only two are parameters set here; the third
  // is 1.
  EXPECT_EQ(text.str(),
            "<tile_fx>\n<threshold> 0.5 </threshold> <tile_resolution> 12 7 1 </tile_resolution> <blur> 0 </blur> "
            "\n</tile_fx>\n");
  tile_fx loaded;
  loaded.read(text);
  EXPECT_EQ(loaded.get_parameter(3).value, 0.5);
  EXPECT_EQ(loaded.get_parameter(4).value, 12);
  EXPECT_EQ(loaded.get_parameter(5).value, 7);
  EXPECT_EQ(loaded.get_parameter(6).value, 0);
}

// ---- in a stack ----------------------------------------------------------

class filters_in_stack_test : public test::filter_test {
 protected:
  // An assertion that fails in the base's SetUp only leaves that function, so the failure is
  // checked before going on without a working context.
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

TEST_F(filters_in_stack_test, each_filter_keeps_its_settings_through_a_stack_save_and_load) {
  const struct {
    const char* name;
    int id;
    double value;
  } cases[] = {{"blur_gauss", 6, 2.5}, {"defocus", 3, 42}, {"rescale", 3, 640}, {"retinal", 5, 2.5},
               {"tile", 4, 7}, {"Color Keying", 8, 0.3}, {"Keyer", 12, 1.5}};
  // The solid colour comes first and has no row in the table, but it counts in the comparison of
  // the entry totals, so an effect lost in loading shows there.
  stack_fx saved;
  ASSERT_NE(saved.add_fx("solid color"), nullptr);
  for (const auto& c : cases) {
    stack_fx::entry* e = saved.add_fx(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    e->fx->set_parameter_value(c.id, c.value, true);
  }
  std::stringstream stream;
  saved.write(stream);
  stack_fx loaded;
  loaded.read(stream);
  ASSERT_EQ(loaded.entries.size(), saved.entries.size()) << stream.str();
  for (const auto& c : cases) {
    light_fx* back = loaded.find_fx(c.name);
    ASSERT_NE(back, nullptr) << c.name;
    // Exact equality holds because each value has few enough digits to survive being written as
    // text and read back.
    EXPECT_EQ(back->get_parameter(c.id).value, c.value) << c.name;
  }
}

TEST_F(filters_in_stack_test, each_filter_is_made_by_name_and_draws_into_the_stacks_output) {
  const image picture(8, 8, {0.2f, 0.6f, 1.0f, 1});
  // Expected colours at default settings. Tile multiplies the picture by itself and by 0.18: 0.6 x
  // 0.6 x 0.18 x 255 is about 17. Defocus leaves a flat picture alone, since its brightness 0.33 x
  // 1.8 = 0.59 stays under the glow threshold.
  const struct {
    const char* name;
    bool (*is_class)(const light_fx*);
    rgba_f expected;
  } cases[] = {
      {"tile", [](const light_fx* f) { return dynamic_cast<const tile_fx*>(f) != nullptr; },
       {std::round(0.2f * 0.2f * 0.18f * 255), std::round(0.6f * 0.6f * 0.18f * 255),
        std::round(1.0f * 0.18f * 255), 255}},
      {"retinal", [](const light_fx* f) { return dynamic_cast<const retinal_fx*>(f) != nullptr; },
       {255, 255, 255, 255}},
      {"defocus", [](const light_fx* f) { return dynamic_cast<const defocus_fx*>(f) != nullptr; },
       {51, 153, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stack_fx stack;
    stack_fx::entry* e = stack.add_fx(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(c.is_class(e->fx.get()));
    give(stack, picture, 0);
    give(stack, picture, 1);
    // Whatever blending the host left on.
    glEnable(GL_BLEND);
    // GL_MIN keeps the smaller of the old and the new value, so a filter drawing with this
    // blending still on would come out too dark wherever its target held less.
    glBlendEquation(GL_MIN);
    stack.process(8, 8);
    // Back to the GL defaults, so that neither the read-back nor a later test draws with the
    // leftover state.
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    const std::vector<rgba_f> out = test::stack_output_pixels(stack);
    ASSERT_EQ(out.size(), 64u);
    // The colour; the alpha each filter leaves is checked with the filter.
    for (const rgba_f& p : out)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.expected[k], 1.0f) << "channel " << k;
    stack.release_gl_resources();
  }
}

// The host draws an effect of its own size at that size (as a layer does).
TEST_F(filters_in_stack_test, a_rescale_gives_the_stack_its_size_and_its_output_the_mean_of_boxes) {
  std::mt19937 random = gl::test::seeded_generator("rescale in a stack");
  const image picture = test::random_image(random, 8, 8, true);
  stack_fx stack;
  stack_fx::entry* e = stack.add_fx("rescale");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(dynamic_cast<rescale_fx*>(e->fx.get()), nullptr);
  e->fx->set_parameter_value(3, 4, false);
  e->fx->set_parameter_value(4, 2, true);
  ASSERT_EQ(stack.get_output_width(), 4);
  ASSERT_EQ(stack.get_output_height(), 2);
  give(stack, picture, 0);
  glEnable(GL_BLEND);
  glBlendEquation(GL_MIN);
  // The caller passes the size the stack reports; the stack takes it from the rescale effect
  // inside it.
  stack.process(stack.get_output_width(), stack.get_output_height());
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);
  EXPECT_EQ(stack.get_output().get_width(), 4);
  EXPECT_EQ(stack.get_output().get_height(), 2);
  // From 8 x 8 to 4 x 2 the boxes are 2 wide and 4 high, starting at (2x + 1, 4y + 2).
  test::expect_pixels_near(test::stack_output_pixels(stack), box_mean_reference(picture, 4, 2));
  stack.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
