/*
 * Tests the noise effect on two levels. The table tests call the static table builders without any
 * GL and compare them with values worked out from std::mt19937, which the standard fixes bit for
 * bit. The drawing tests render the effect and use its build counter to tell which changes rebuild
 * the tables and which only affect the drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "oxel/media/fx/perlin_noise.h"
#include "tests/oxel/media/fx/generator_test_support.h"

namespace oxel::media::fx {
namespace {

using test::pixel;
using test::rgba_f;

TEST(perlin_noise_tables, one_seed_and_size_give_one_table_and_the_tables_follow_the_mersenne_twister) {
  const auto gradients = perlin_noise::make_gradient_table(64, 77);
  EXPECT_EQ(gradients, perlin_noise::make_gradient_table(64, 77));
  EXPECT_NE(gradients, perlin_noise::make_gradient_table(64, 78));
  ASSERT_EQ(gradients.size(), 64u);
  // Every gradient has unit length. The tolerance allows for the rounding of the components.
  for (const auto& g : gradients) EXPECT_NEAR(std::hypot(g[0], g[1], g[2]), 1.0, 1e-6);

  const auto permutation = perlin_noise::make_permutation_table(64, 77);
  EXPECT_EQ(permutation, perlin_noise::make_permutation_table(64, 77));
  // Sorting a true permutation of 0 to 63 puts each value at its own index; a duplicate or a gap
  // would break the match.
  std::vector<std::uint32_t> sorted = permutation;
  std::sort(sorted.begin(), sorted.end());
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(sorted[i], i);

  // Known answers from the generator itself: the first vector comes from
  // four outputs (two 53-bit draws), and a table of two swaps its entries
  // when the first output is even.
  for (const std::uint32_t seed : {1u, 2u, 124898974u}) {
    std::mt19937 mt(seed);
    // The initialisers of one declaration run from left to right, so a to d are the first four
    // outputs in order.
    const double a = mt(), b = mt(), c = mt(), d = mt();
    // The first output of a pair is the low word: (a + b * 2^32) / 2^64 lies between 0 and 1. The
    // first pair gives the angle from the z axis, 0 to pi, and the second the angle around it, 0
    // to 2 pi.
    const double theta = (a + b * 4294967296.0) / 18446744073709551616.0 * std::numbers::pi;
    const double phi = (c + d * 4294967296.0) / 18446744073709551616.0 * 2 * std::numbers::pi;
    const auto first = perlin_noise::make_gradient_table(1, seed)[0];
    EXPECT_NEAR(first[0], std::sin(theta) * std::cos(phi), 1e-6) << seed;
    EXPECT_NEAR(first[1], std::sin(theta) * std::sin(phi), 1e-6) << seed;
    EXPECT_NEAR(first[2], std::cos(theta), 1e-6) << seed;
    // A fresh generator is needed, because mt has already given out four numbers and the
    // permutation starts from the first.
    const bool swapped = std::mt19937(seed)() % 2 == 0;
    EXPECT_EQ(perlin_noise::make_permutation_table(2, seed),
              swapped ? (std::vector<std::uint32_t>{1, 0}) : (std::vector<std::uint32_t>{0, 1}))
        << seed;
  }
}

class perlin_noise_test : public test::generator_test {
 protected:
  void SetUp() override {
    generator_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // shaders would be loaded after a failed setup.
    if (HasFatalFailure()) return;
    perlin_noise::load_shaders();
  }
};

TEST_F(perlin_noise_test, two_instances_draw_the_same_grey_noise) {
  // Neither instance is given a seed, so equal pictures also show that the default seed is fixed.
  perlin_noise first, second;
  const int size = 64;
  const std::vector<rgba_f> a = draw(first, size, size, true);
  const std::vector<rgba_f> b = draw(second, size, size, true);
  EXPECT_EQ(a, b);
  float low = 255, high = 0;
  for (const rgba_f& p : a) {
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255.0f);
    low = std::min(low, p[0]);
    high = std::max(high, p[0]);
  }
  // A flat grey picture would pass all the checks in the loop; the spread of more than 20 levels
  // rules it out.
  EXPECT_GT(high - low, 20.0f) << "the noise varies over the output";
  EXPECT_EQ(first.get_gradient_texture().get_width(), 256);
  EXPECT_EQ(first.get_permutation_texture().get_width(), 256);
}

TEST_F(perlin_noise_test, only_the_seed_and_the_size_rebuild_the_tables) {
  perlin_noise fx;
  const int size = 32;
  draw(fx, size, size, true);
  EXPECT_EQ(fx.get_table_builds(), 1);
  const struct {
    int id;
    double value;
    int builds;
  } steps[] = {{4, 0.25, 1}, {5, 3, 1}, {6, 20, 1}, {7, 0.5, 1}, {8, 0.5, 1}, {3, 5, 2}, {2, 128, 3}, {2, 1, 4}};
  // The build count adds up over the steps. Parameters 4 to 8 leave it at 1, then the seed (3) and
  // the two sizes (2) add one each, up to 4. The rebuild follows the change at once, with no draw
  // in between.
  for (const auto& s : steps) {
    fx.set_parameter_value(s.id, s.value, true);
    EXPECT_EQ(fx.get_table_builds(), s.builds) << "parameter " << s.id;
  }
  // Size 1 is the last step above, and the textures have already followed it down to a single
  // texel.
  EXPECT_EQ(fx.get_gradient_texture().get_width(), 1);
  EXPECT_EQ(fx.get_gradient_texture().get_height(), 1);
  EXPECT_EQ(fx.get_permutation_texture().get_width(), 1);
  fx.set_parameter_value(2, 0, true);
  EXPECT_EQ(fx.noise_volume_size, 256u) << "size 0 falls back to 256";
}

TEST_F(perlin_noise_test, processing_after_a_release_draws_the_same_noise_without_rebuilding) {
  perlin_noise fx;
  const int size = 32;
  const std::vector<rgba_f> before = draw(fx, size, size, true);
  fx.release_gl_resources();
  // The picture has to match although the textures were released, while the build count stays at
  // 1: the textures are filled again from tables that outlive the release.
  const std::vector<rgba_f> after = draw(fx, size, size, true);
  EXPECT_EQ(before, after);
  EXPECT_EQ(fx.get_table_builds(), 1);
}

TEST_F(perlin_noise_test, stored_parameters_keep_scale_damping_and_offsets) {
  perlin_noise fx;
  fx.set_parameter_value(5, 4, true);
  fx.set_parameter_value(6, 8, true);
  fx.set_parameter_value(7, 0.25, true);
  fx.set_parameter_value(8, 0.75, true);
  // The values are exact in binary, so they survive the trip between double parameters and float
  // members and can be compared without a tolerance.
  fx.store_parameters();
  EXPECT_EQ(fx.get_parameter(5).value, 4.0);
  EXPECT_EQ(fx.get_parameter(6).value, 8.0);
  EXPECT_EQ(fx.get_parameter(7).value, 0.25);
  EXPECT_EQ(fx.get_parameter(8).value, 0.75);
  EXPECT_EQ(fx.noise_damping, 8.0f);
}

}  // namespace
}  // namespace oxel::media::fx
