// The picture checks on small pictures of stripes: the noise they measure
// is the camera's, whatever the stripes and a lamp in view; two pictures of
// one frame show no change and a frame one pixel on does; an inverse adds up
// to what the inverse pair before added up to, a brighter copy does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "oxel/calibration_tools/slac_picture_checks.h"

namespace {

using oxel::picture;
namespace cal = oxel::calibration;

constexpr int width = 96;
constexpr int height = 64;

// Grey columns of `period` pixels, lit from `shift` on (or dark, with
// `inverse`), lit at `lit` and dark at `dark`, with seeded noise of
// `noise` levels and a lamp (255) in the top left corner.
picture<3> stripes(int period, int shift, bool inverse, double lit, double dark, double noise, unsigned seed,
                   bool lamp = false) {
  std::mt19937 random(seed);
  std::normal_distribution<double> grain(0.0, noise > 0.0 ? noise : 1.0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool on = (((x + shift) / (period / 2)) % 2 == 0) != inverse;
      double v = (on ? lit : dark) + (noise > 0.0 ? grain(random) : 0.0);
      if (lamp && x < 12 && y < 12) v = 255;
      const auto level = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      for (int c = 0; c < 3; ++c) bytes[(static_cast<std::size_t>(y) * width + x) * 3 + c] = level;
    }
  return picture<3>(width, height, std::move(bytes));
}

TEST(slac_picture_checks, the_noise_is_the_cameras_and_a_frame_one_pixel_on_shows) {
  struct row {
    int period;
    double noise;
    bool lamp;
  };
  const std::vector<row> rows = {{16, 0.0, false}, {16, 2.0, false}, {4, 2.0, true},
                                 {16, 4.0, true},  {2, 4.0, false},  {8, 1.0, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "stripes of " << r.period << " pixels, noise " << r.noise
                                      << (r.lamp ? ", a lamp" : ""));
    const picture<3> a = stripes(r.period, 0, false, 150, 30, r.noise, 1, r.lamp);
    const picture<3> again = stripes(r.period, 0, false, 150, 30, r.noise, 2, r.lamp);
    const cal::picture_change same = cal::measure_change(a, again);
    // The difference of two pictures, in levels of three channels alike.
    const double truth = std::max(3.0 * std::sqrt(2.0) * r.noise, 1.0);
    EXPECT_NEAR(same.noise, truth, 0.2 * truth + 1.0);
    EXPECT_FALSE(cal::shows_change(same)) << same.changed << " changed";
    const cal::picture_change moved = cal::measure_change(a, stripes(r.period, 1, false, 150, 30, r.noise, 3, r.lamp));
    EXPECT_TRUE(cal::shows_change(moved));
  }
}

TEST(slac_picture_checks, an_inverse_adds_up_to_what_the_inverse_pair_before_added_up_to) {
  for (const bool lamp : {false, true}) {
    SCOPED_TRACE(lamp ? "a lamp in view" : "no lamp");
    // The pair before: stripes of another bit and their inverse.
    const picture<3> before = stripes(32, 0, false, 150, 30, 2.0, 1, lamp);
    const picture<3> before_inverse = stripes(32, 0, true, 150, 30, 2.0, 2, lamp);
    const std::vector<std::uint16_t> sum = cal::level_sum(before, before_inverse);
    const picture<3> a = stripes(8, 0, false, 150, 30, 2.0, 3, lamp);
    const picture<3> inverse = stripes(8, 0, true, 150, 30, 2.0, 4, lamp);
    const picture<3> brighter = stripes(8, 0, false, 200, 80, 2.0, 5, lamp);
    const picture<3> other_bit = stripes(16, 0, true, 150, 30, 2.0, 6, lamp);
    const cal::picture_change to_inverse = cal::measure_change(a, inverse);
    EXPECT_TRUE(cal::can_be_inverse(a, inverse, to_inverse, sum));
    EXPECT_TRUE(cal::can_be_inverse(a, inverse, to_inverse, {})) << "without the pair before";
    const cal::picture_change to_brighter = cal::measure_change(a, brighter);
    EXPECT_FALSE(cal::can_be_inverse(a, brighter, to_brighter, sum));
    EXPECT_FALSE(cal::can_be_inverse(a, brighter, to_brighter, {})) << "without the pair before";
    EXPECT_FALSE(cal::can_be_inverse(a, other_bit, cal::measure_change(a, other_bit), sum))
        << "the inverse of another bit";
  }
}

}  // namespace
