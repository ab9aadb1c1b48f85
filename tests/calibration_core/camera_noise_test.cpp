#include "oxel/calibration/camera_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calibration_core/src/structured_light_pictures_internal.h"
#include "tests/calibration_core/structured_light_scene.h"

namespace oxel::calibration {
namespace {

// A camera's picture of light(x, y) (levels of 255, before the sensor): a
// grey camera rounds one value into its three channels, a colour one has
// noise of its own in each.
picture<3> take(int width, int height, const std::function<double(int, int)>& light, double noise, bool grey,
                std::mt19937& random) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double l = light(x, y);
      const double shared = noise * normal(random);
      for (int c = 0; c < 3; ++c) {
        const double v = l + (grey ? shared : noise * normal(random));
        bytes[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
    }
  return picture<3>(width, height, std::move(bytes));
}

// The deviation of one picture's intensity (the mean of its channels).
double intensity_deviation(double noise, bool grey) { return grey ? noise : noise / std::sqrt(3.0); }

// A surface's own texture: a fixed pattern of +-20 % on the light.
double texture(int x, int y) {
  const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
  return 1.0 + 0.4 * (static_cast<double>((h * 2654435761u) >> 8 & 0xffff) / 65535.0 - 0.5);
}

// Two pictures of one view, however the code and the light changed between
// them, tell the noise of one: what both hold alike (the texture, a lamp)
// and light that changes smoothly across the picture cancel, and so does
// the code where it changed nothing or a whole stripe alike.
TEST(camera_noise, two_pictures_of_one_view_tell_the_noise_of_one) {
  struct row {
    const char* what;
    int width, height;
    std::function<double(int, int)> first, second;
  };
  const auto stripes = [](int period, double lit, double dark) {
    return [=](int x, int) { return (x / period) % 2 == 0 ? lit : dark; };
  };
  const std::vector<row> rows = {
      {"stripes of 16 pixels move by 8", 128, 96, stripes(16, 180, 30),
       [](int x, int) { return ((x + 8) / 16) % 2 == 0 ? 180.0 : 30.0; }},
      {"the same frame on a textured surface", 128, 96, [](int x, int y) { return 150 * texture(x, y); },
       [](int x, int y) { return 150 * texture(x, y); }},
      // A rolling shutter under flicker: bands of +-10 % along the rows, a
      // new phase in the second picture.
      {"bands of 10 % that move", 128, 96, [](int, int y) { return 140 * (1 + 0.1 * std::sin(y * 0.157)); },
       [](int, int y) { return 140 * (1 + 0.1 * std::sin(y * 0.157 + 2.0)); }},
      {"a brighter exposure over a lamp", 128, 96,
       [](int x, int y) { return std::hypot(x - 30, y - 30) < 12 ? 400.0 : 100.0 + 0.3 * x; },
       [](int x, int y) { return std::hypot(x - 30, y - 30) < 12 ? 400.0 : 1.05 * (100.0 + 0.3 * x); }},
  };
  for (const row& r : rows) {
    for (const bool grey : {true, false})
      for (const double noise : {1.0, 4.0}) {
        SCOPED_TRACE(std::string(r.what) + (grey ? ", grey" : ", colour") + ", noise " + std::to_string(noise));
        std::mt19937 random(7);
        const picture<3> a = take(r.width, r.height, r.first, noise, grey, random);
        const picture<3> b = take(r.width, r.height, r.second, noise, grey, random);
        const double expected = intensity_deviation(noise, grey);
        EXPECT_NEAR(camera_noise(a, b), expected, 0.12 * expected + 0.05);
      }
  }
  // Two pictures of a camera's black, a few deviations above the sensor's
  // zero: its pixels count whatever their noise, and only those where the
  // noise clips are left out.
  for (const std::pair<double, double>& black : {std::pair{14.0, 2.0}, std::pair{22.0, 4.0}, std::pair{6.0, 1.0}}) {
    const double dark = black.first, noise = black.second;
    SCOPED_TRACE("a black of " + std::to_string(dark) + ", noise " + std::to_string(noise));
    std::mt19937 random(5);
    const picture<3> a = take(128, 96, [&](int, int) { return dark; }, noise, true, random);
    const picture<3> b = take(128, 96, [&](int, int) { return dark; }, noise, true, random);
    EXPECT_NEAR(camera_noise(a, b), noise, 0.1 * noise + 0.05);
  }
  // Larger than the sampled size: every few rows count.
  std::mt19937 random(7);
  const picture<3> a = take(512, 300, stripes(32, 200, 40), 3.0, true, random);
  const picture<3> b = take(512, 300, stripes(64, 200, 40), 3.0, true, random);
  EXPECT_NEAR(camera_noise(a, b), 3.0, 0.4) << "a camera of 512 x 300";
}

// The sums of two inverse pairs hold none of the code: fine stripes under a
// blur, on a textured surface, still tell the noise.
TEST(camera_noise, inverse_pairs_tell_the_noise_whatever_the_code_and_the_surface) {
  const int width = 128, height = 96;
  // Stripes of `period` pixels, blurred into a sine, on the texture.
  const auto shown = [](double period, bool inverse) {
    return [=](int x, int y) {
      const double s = 0.5 + 0.5 * std::sin(x * 6.2832 / period);
      return 20 + 180 * texture(x, y) * (inverse ? 1 - s : s);
    };
  };
  for (const double noise : {1.0, 4.0}) {
    SCOPED_TRACE(noise);
    std::mt19937 random(11);
    const picture<3> a = take(width, height, shown(3, false), noise, true, random);
    const picture<3> a_inverse = take(width, height, shown(3, true), noise, true, random);
    const picture<3> b = take(width, height, shown(6, false), noise, true, random);
    const picture<3> b_inverse = take(width, height, shown(6, true), noise, true, random);
    EXPECT_NEAR(inverse_pairs_noise(a, a_inverse, b, b_inverse), noise, 0.12 * noise + 0.05);
  }
}

TEST(camera_noise, pictures_that_cannot_tell_it_say_so) {
  std::mt19937 random(3);
  const auto flat = [](double level) { return [=](int, int) { return level; }; };
  const picture<3> small = take(16, 8, flat(100), 2, true, random);
  const picture<3> other = take(8, 16, flat(100), 2, true, random);
  const picture<3> white = take(16, 8, flat(300), 2, true, random);
  const picture<3> black = take(16, 8, flat(-50), 2, true, random);
  EXPECT_LT(camera_noise(small, other), 0.0) << "other sizes";
  EXPECT_LT(camera_noise(picture<3>(), picture<3>()), 0.0) << "empty";
  EXPECT_LT(camera_noise(white, black), 0.0) << "clipped everywhere";
  EXPECT_LT(least_camera_noise({small, white}, {{0, 1}, {0, 5}}), 0.0) << "no pair tells it, one out of range";
  EXPECT_NEAR(least_camera_noise({small, white, small, take(16, 8, flat(100), 2, true, random)}, {{0, 1}, {0, 3}}),
              2.0, 0.6);
}

// A decode's noise comes from its code frames: mode 2's inverse pairs, the
// other modes' last frames of each axis.
TEST(camera_noise, a_decode_takes_the_noise_from_its_code_frames) {
  using structured_light_test::binary_code;
  using structured_light_test::make_code;
  struct row {
    binary_code code;
  };
  const std::vector<row> rows = {{make_code(64, binary_code::gray_inverted, 0)},
                                 {make_code(16, binary_code::sliding_pattern, 128)},
                                 {make_code(64, binary_code::gaussian_grid, 0)}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.code.pattern_mode_);
    std::mt19937 random(5);
    std::vector<picture<3>> pictures;
    const int frames = r.code.get_total_frame_count() + 2;
    for (int f = 0; f < frames; ++f)
      pictures.push_back(take(96, 64, [f](int x, int y) { return 30 + 150 * texture(x, y) * ((x / (2 + f % 5)) % 2); },
                              3.0, true, random));
    // Each picture a new stripe width on the texture: only mode 2's
    // inverse pairs cancel it, so the others read more than the noise,
    // never less.
    const double noise = detail::code_pictures_noise(pictures, r.code);
    EXPECT_GE(noise, 3.0 * 0.88);
  }
  // Pictures of one flat light tell the noise in every mode.
  for (const row& r : rows) {
    SCOPED_TRACE(r.code.pattern_mode_);
    std::mt19937 random(9);
    std::vector<picture<3>> pictures;
    for (int f = 0; f < r.code.get_total_frame_count() + 2; ++f)
      pictures.push_back(take(96, 64, [](int, int) { return 120.0; }, 3.0, true, random));
    EXPECT_NEAR(detail::code_pictures_noise(pictures, r.code), 3.0, 0.4);
  }
}

}  // namespace
}  // namespace oxel::calibration
