/*
 * Renders small pictures through blur_gauss_fx and compares them with a kernel worked out on the
 * CPU. blur_reference runs gauss_pass across and then down, while the fixture's blur sets the
 * effect's parameters, feeds it the picture and returns the drawn pixels, so a test can hold one
 * against the other for the same settings. Two tests put the effect inside a stack_fx, which takes
 * its effects by name once the light_fx_factory singleton has registered them. The last test draws
 * nothing and checks the saved text form.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/media/fx/blur_gauss_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::q8;
using test::rgba_f;

// x and y are the radii of the horizontal and the vertical pass. displacement is the distance in
// texels between neighbouring samples, so it widens the blur without adding samples.
struct blur_settings {
  double x;
  double y;
  double sigma;
  double displacement;
};

// One pass of the separable kernel along x or y, as the programs weigh it.
image gauss_pass(const image& in, double radius, double sigma, double displacement, bool vertical) {
  image out(in.width, in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      rgba_f sum{};
      double total = 0;
      // The cast truncates toward zero and the upper end is excluded: radius 1 samples -1 and 0,
      // radius 2.5 samples -2 to 2. The radius must be above 0, or total stays 0 and the final
      // division is 0/0.
      for (int i = static_cast<int>(-radius); i < radius; ++i) {
        double w;
        // Below 0.05 the weight depends on the radius alone; this branch also keeps a sigma of 0
        // from making v zero in the other one.
        if (sigma < 0.05) {
          w = 2.5 * std::pow(2.71, -std::pow(i / (2.0 * radius), 2.0) / 2.0);
        } else {
          // The two directions use different widths: with sigma 1, radius 2.5 across gives v =
          // 1.25 squared = 1.5625, while radius 2 down gives 4 squared = 16.
          const double v = std::pow(sigma * radius * (vertical ? 2.0 : 0.5), 2.0);
          w = std::pow(2.71, -(i * i) / (2.0 * v)) / std::sqrt(2.0 * 3.14 * v);
        }
        // Only the sampling position is stretched by displacement; the weight above still uses the
        // plain index i.
        const float off = static_cast<float>(i * displacement);
        const rgba_f t = vertical ? in.sample(x + 0.5f, y + 0.5f + off) : in.sample(x + 0.5f + off, y + 0.5f);
        for (std::size_t c = 0; c < 4; ++c) sum[c] += static_cast<float>(w) * t[c];
        total += w;
      }
      for (std::size_t c = 0; c < 4; ++c) out.at(x, y)[c] = q8(sum[c] / static_cast<float>(total));
    }
  return out;
}

// The pass across comes first and its result has already gone through q8 when the pass down reads
// it, so swapping the passes could change the rounding.
image blur_reference(const image& in, const blur_settings& s) {
  return gauss_pass(gauss_pass(in, s.x, s.sigma, s.displacement, false), s.y, s.sigma, s.displacement, true);
}

class blur_gauss_test : public test::filter_test {
 protected:
  // Every parameter is set on a new effect for each call, so no setting carries over between
  // cases. With the default glow_power of 0 the tests expect the plain blur.
  std::vector<rgba_f> blur(const image& in, const blur_settings& s, double glow_power = 0, double threshold = 0) {
    blur_gauss_fx fx;
    for (const auto& [id, v] : {std::pair{3, s.x}, std::pair{4, s.y}, std::pair{8, s.sigma},
                                std::pair{5, s.displacement}, std::pair{6, glow_power}, std::pair{7, threshold}})
      fx.set_parameter_value(id, v, true);
    give(fx, in, 0);
    std::vector<rgba_f> out = frame(fx, in.width, in.height);
    fx.release_gl_resources();
    return out;
  }
};

TEST_F(blur_gauss_test, a_single_white_texel_spreads_as_the_reference_kernel) {
  image dot(11, 9);
  dot.at(5, 4) = {1, 1, 1, 1};
  // The sigmas 0.04 and 0.05 lie on either side of the switch between the two kernels, and radius
  // 2.5 covers the truncated start of the sample range.
  const blur_settings cases[] = {
      {1, 1, 0, 1}, {2, 3, 0, 1}, {3, 2, 0.04, 1}, {3, 2, 0.05, 1}, {2.5, 2, 1.0, 2}, {4, 4, 2.0, 1},
  };
  for (const blur_settings& s : cases) {
    SCOPED_TRACE("x " + std::to_string(s.x) + " y " + std::to_string(s.y) + " sigma " + std::to_string(s.sigma) +
                 " displacement " + std::to_string(s.displacement));
    test::expect_pixels_near(blur(dot, s), blur_reference(dot, s));
  }
}

TEST_F(blur_gauss_test, radius_one_reads_the_texel_on_the_left_and_its_own) {
  image dot(9, 1);
  dot.at(4, 0) = {1, 1, 1, 1};
  // Only texel 4 is lit. Pixel 4 sees it at offset 0 with weight 2.5, pixel 5 at offset -1 with
  // about 2.21, hence the strict order between the two.
  const std::vector<rgba_f> out = blur(dot, {1, 1, 0, 1});
  EXPECT_EQ(out[3][0], 0) << "nothing reads to the right";
  EXPECT_GT(out[4][0], out[5][0]);
  EXPECT_GT(out[5][0], 0) << "the right neighbour reads offset -1";
  EXPECT_EQ(out[6][0], 0);
}

TEST_F(blur_gauss_test, the_sigma_kernel_starts_at_five_hundredths) {
  image dot(11, 9);
  dot.at(5, 4) = {1, 1, 1, 1};
  const std::vector<rgba_f> fixed = blur(dot, {3, 3, 0, 1});
  EXPECT_EQ(blur(dot, {3, 3, 0.04, 1}), fixed);
  EXPECT_NE(blur(dot, {3, 3, 0.05, 1}), fixed);
}

// The intensity is 0.33 times the channel sum, so even white reaches just 0.99 and a threshold of
// 1 lets no texel glow.
TEST_F(blur_gauss_test, glow_adds_the_blurred_bright_parts_onto_the_input) {
  std::mt19937 random = gl::test::seeded_generator("glow");
  const image in = test::random_image(random, 12, 10);
  // Nothing is above a threshold of 1: the input comes out unchanged.
  test::expect_pixels_near(blur(in, {3, 3, 0, 1}, 2.0, 1.0), in);

  const blur_settings s{2, 3, 0, 1};
  image sources(in.width, in.height);
  for (std::size_t i = 0; i < in.texels.size(); ++i) {
    const rgba_f& t = in.texels[i];
    // A texel of 0.5, 0.5, 0.6 gives 0.33 * 1.6 = 0.528 and passes the threshold of 0.5. One that
    // fails loses its alpha too, so it adds nothing to any channel.
    const float intensity = 0.33f * (t[0] + t[1] + t[2]);
    sources.texels[i] = intensity > 0.5f ? t : rgba_f{0, 0, 0, 0};
  }
  const image blurred = blur_reference(sources, s);
  image want(in.width, in.height);
  for (std::size_t i = 0; i < in.texels.size(); ++i)
    for (std::size_t c = 0; c < 4; ++c) want.texels[i][c] = q8(in.texels[i][c] + 0.75f * blurred.texels[i][c]);
  test::expect_pixels_near(blur(in, s, 0.75, 0.5), want);
}

TEST_F(blur_gauss_test, without_an_input_the_target_keeps_what_it_held) {
  blur_gauss_fx fx;
  const std::vector<rgba_f> out = frame(fx, 4, 4, {0.2f, 0.4f, 0.6f, 1.0f});
  // The pixels come back on a scale of 0 to 255: 0.2, 0.4 and 0.6 are 51, 102 and 153.
  for (const rgba_f& p : out) EXPECT_EQ(p, (rgba_f{51, 102, 153, 255}));
}

TEST_F(blur_gauss_test, in_a_stack_the_blur_reaches_the_stacks_output) {
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  image dot(11, 9, {0, 0, 0, 1});
  dot.at(5, 4) = {1, 1, 1, 1};
  {
    // The inner block destroys the stack and its effects before the factory instance is destroyed
    // below.
    stack_fx stack;
    stack_fx::entry* e = stack.add_fx("blur_gauss");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(dynamic_cast<blur_gauss_fx*>(e->fx.get()), nullptr);
    e->fx->set_parameter_value(3, 2, true);
    e->fx->set_parameter_value(4, 2, true);
    give(stack, dot, 0);
    shader_target target(dot.width, dot.height, false);
    stack.process(dot.width, dot.height);
    // Only the two radii were set, so this also relies on the effect starting with a sigma below
    // 0.05 and a displacement of 1.
    test::expect_pixels_near(test::stack_output_pixels(stack), blur_reference(dot, {2, 2, 0, 1}));
    stack.release_gl_resources();
  }
  singleton<light_fx_factory>::destroy_instance();
}

TEST_F(blur_gauss_test, after_a_generator_in_a_stack_the_glow_doubles_a_flat_colour) {
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    stack_fx stack;
    stack_fx::entry* source = stack.add_fx("solid color");
    ASSERT_NE(source, nullptr);
    for (const auto& [id, value] : {std::pair{2, 0.2}, std::pair{3, 0.6}, std::pair{4, 0.4}, std::pair{5, 1.0}})
      source->fx->set_parameter_value(id, value, true);
    stack_fx::entry* blur = stack.add_fx("blur_gauss");
    ASSERT_NE(blur, nullptr);
    // The threshold stays at its default, which has to be below the flat colour's intensity of
    // 0.33 * 1.2 = 0.396 for the glow to appear.
    blur->fx->set_parameter_value(6, 1.0, true);
    shader_target target(8, 8, false);
    // With the 16-bit float timeline, over a few frames.
    config_singleton::set_static_menu_state(36, true);
    for (int k = 0; k < 4; ++k) stack.process(8, 8);
    config_singleton::set_static_menu_state(36, false);
    const std::vector<rgba_f> out = test::stack_output_pixels(stack);
    ASSERT_EQ(out.size(), 64u);
    for (const rgba_f& p : out) {
      // Blurring a flat colour leaves it as it is, so glow power 1 doubles it: 0.2 becomes 0.4
      // (102), 0.6 becomes 1.2 and is cut to 255, 0.4 becomes 0.8 (204).
      EXPECT_NEAR(p[0], 102, 1);
      EXPECT_NEAR(p[1], 255, 1);
      EXPECT_NEAR(p[2], 204, 1);
    }
    stack.release_gl_resources();
  }
  singleton<light_fx_factory>::destroy_instance();
}

TEST(blur_gauss_saved_form, the_members_go_out_and_come_back_under_their_own_tags) {
  blur_gauss_fx saved;
  const double values[] = {7, 9, 0.5, 2, 3.5, 0.25};
  // The ids pair with values by position and follow the order in which the tags are written, where
  // sigma (8) comes before displacement (5).
  const int ids[] = {3, 4, 8, 5, 6, 7};
  for (int i = 0; i < 6; ++i) saved.set_parameter_value(ids[i], values[i], true);
  std::stringstream text;
  saved.write(text);
  EXPECT_EQ(text.str(),
            "<blur_gauss_fx>\n<blur_gauss_x> 7 </blur_gauss_x> <blur_gauss_y> 9 </blur_gauss_y> "
            "<blur_gauss_sigma> 0.5 </blur_gauss_sigma> <blur_displacement> 2 </blur_displacement> "
            "<blur_glow_power> 3.5 </blur_glow_power> <blur_glow_threshold> 0.25 </blur_glow_threshold> "
            "\n</blur_gauss_fx>\n");
  blur_gauss_fx loaded;
  loaded.read(text);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded.get_parameter(ids[i]).value, values[i]) << ids[i];
  EXPECT_EQ(loaded.sigma, 0.5);

  // A value never applied is saved with the member's older value.
  blur_gauss_fx unapplied;
  // The last argument decides whether the value reaches the member at once; with false, write
  // still sees the initial 1.
  unapplied.set_parameter_value(3, 40, false);
  std::ostringstream out;
  unapplied.write(out);
  EXPECT_NE(out.str().find("<blur_gauss_x> 1 </blur_gauss_x>"), std::string::npos);

  // Another effect's block is left in the stream.
  std::istringstream other("<glass_fx>\n</glass_fx>\n");
  loaded.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<glass_fx>");
}

}  // namespace
}  // namespace oxel::media::fx
