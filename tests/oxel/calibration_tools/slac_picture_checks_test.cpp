// The picture checks on small pictures of stripes: the noise they measure
// is the camera's, whatever the stripes and a lamp in view; two pictures of
// one frame show no change and a frame one pixel on does; an inverse adds up
// to what the inverse pair before added up to, a brighter copy does not.
// Then whole sequences of mode 2 through a small simulated camera whose
// light changes from picture to picture (a rolling shutter's bands under
// flicker, an exposure that drifts), on a textured surface, at a slant
// (rows seen more coarsely than columns): every right picture is taken, a
// camera stuck on the frame before is still refused, and a picture that is
// no inverse is refused saying what the pictures show. A curved response's
// noise over an unlit part of the view is no sign of the frame before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_picture_checks.h"
#include "oxel/calibration_tools/slac_sequence_checks.h"
#include "oxel/structured_light/binary_code.h"
#include "tests/oxel/calibration_tools/slac_simulated_sequence.h"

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
    EXPECT_FALSE(cal::shows_change(same)) << same.code.changed << " changed";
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
    const picture<3> a = stripes(8, 0, false, 150, 30, 2.0, 3, lamp);
    const picture<3> inverse = stripes(8, 0, true, 150, 30, 2.0, 4, lamp);
    const picture<3> brighter = stripes(8, 0, false, 200, 80, 2.0, 5, lamp);
    const picture<3> other_bit = stripes(16, 0, true, 150, 30, 2.0, 6, lamp);
    const cal::picture_change to_inverse = cal::measure_change(a, inverse);
    EXPECT_TRUE(cal::judge_inverse(a, inverse, to_inverse, &before, &before_inverse).can_be);
    EXPECT_TRUE(cal::judge_inverse(a, inverse, to_inverse, nullptr, nullptr).can_be) << "without the pair before";
    const cal::picture_change to_brighter = cal::measure_change(a, brighter);
    EXPECT_FALSE(cal::judge_inverse(a, brighter, to_brighter, &before, &before_inverse).can_be);
    EXPECT_FALSE(cal::judge_inverse(a, brighter, to_brighter, nullptr, nullptr).can_be) << "without the pair before";
    EXPECT_FALSE(cal::judge_inverse(a, other_bit, cal::measure_change(a, other_bit), &before, &before_inverse).can_be)
        << "the inverse of another bit";
  }
}

using oxel::test::describe;
using oxel::test::sequence_run;
using oxel::test::simulated_camera;

// Frames 0 .. white and black through `camera`, each picture once (the
// first refusal ends it); from frame `stuck_from` on the camera shows the
// frame before it (in new pictures); `wrong` replaces the picture of frame
// `wrong_frame`.
sequence_run run_sequence(const simulated_camera& camera, int stuck_from, int wrong_frame,
                          const std::function<picture<3>(int)>& wrong) {
  const auto shown = [stuck_from](int frame, int) { return stuck_from >= 0 && frame >= stuck_from ? stuck_from - 1 : frame; };
  return oxel::test::run_sequence(camera, shown, 0, wrong_frame, wrong);
}

sequence_run run_sequence(const simulated_camera& camera, int stuck_from = -1) {
  return run_sequence(camera, stuck_from, -1, {});
}

// Light that changes smoothly across the pictures and from one to the next,
// and a camera that resolves the rows four times more coarsely than the
// columns: every right picture is taken (before, the bands made inverses
// "no inverse" and the columns' finest inverse made the rows' one that must
// show).
// A picture through a response of gamma 2.2 whose left half sees the
// projector's light `light(x, y)` (0 to 1, from black at level 4 to white at
// 200, before the response) and whose right half it does not light: there
// the sensor's noise of 2 levels about its zero, lifted by the response to
// tens of levels.
picture<3> through_gamma(const std::function<double(int, int)>& light, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> grain(0.0, 2.0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double linear = std::max(0.0, (x < width / 2 ? 4.0 + 196.0 * light(x, y) : 0.0) + grain(random));
      const auto level =
          static_cast<std::uint8_t>(std::clamp(std::lround(255.0 * std::pow(linear / 255.0, 1.0 / 2.2)), 0L, 255L));
      for (int c = 0; c < 3; ++c) bytes[(static_cast<std::size_t>(y) * width + x) * 3 + c] = level;
    }
  return picture<3>(width, height, std::move(bytes));
}

// The white of the grid after its frame of spots, through a curved
// response over a view half unlit: the unlit half's noise goes both ways by
// tens of levels, which is no sign of the frame before; a white whose
// picture shows the spots after one of the stripes still is.
TEST(slac_picture_checks, a_curved_responses_dark_noise_is_no_sign_of_the_frame_before) {
  const oxel::structured_light::binary_code code = [] {
    oxel::structured_light::binary_code c;
    c.resolution_ = 8;
    c.max_iteration_ = oxel::structured_light::binary_code::bit_count_for(8);
    c.pattern_mode_ = oxel::structured_light::binary_code::gaussian_grid;
    c.total_resolution_ = 8;
    c.both_axes_ = true;
    return c;
  }();
  const int white = code.get_total_frame_count();
  const auto spots = [](int x, int y) {
    const double dx = x % 12 - 5.5, dy = y % 12 - 5.5;
    return std::exp(-(dx * dx + dy * dy) / 8.0);
  };
  const auto bright = [](int, int) { return 1.0; };
  const auto columns = [](int x, int) { return (x / 6) % 2 == 0 ? 1.0 : 0.0; };
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const cal::picture_change right =
        cal::measure_change(through_gamma(spots, seed), through_gamma(bright, seed + 10));
    ASSERT_GT(right.taken.falling, right.taken.rising / 4) << "the unlit half's noise goes both ways";
    EXPECT_FALSE(cal::change_shows_the_frame_before(code, white, right));
    const cal::picture_change late =
        cal::measure_change(through_gamma(columns, seed), through_gamma(spots, seed + 10));
    EXPECT_TRUE(cal::change_shows_the_frame_before(code, white, late));
  }
}

TEST(slac_sequence_checks, right_pictures_are_taken_under_changing_light_and_at_a_slant) {
  std::vector<simulated_camera> cameras;
  for (const double bands : {0.03, 0.05, 0.07, 0.10}) {
    simulated_camera c;
    c.bands = bands;
    cameras.push_back(c);
  }
  simulated_camera drift;
  drift.drift = 0.08;
  drift.texture = 0.2;
  cameras.push_back(drift);
  simulated_camera slant;
  slant.ry = 4.0;
  cameras.push_back(slant);
  simulated_camera banded_slant = slant;
  banded_slant.bands = 0.10;
  banded_slant.drift = 0.05;
  banded_slant.texture = 0.2;
  cameras.push_back(banded_slant);
  for (const simulated_camera& c : cameras) {
    SCOPED_TRACE(describe(c));
    const sequence_run run = run_sequence(c);
    EXPECT_EQ(run.refused_frame, -1) << run.why;
  }
  // The rows' finest stripes (4 projector pixels) under a footprint of 4
  // rows show no change: kept, where the columns' did show.
  EXPECT_GT(run_sequence(slant).kept_unchanged, 0);
}

// A camera stuck on the frame before, its pictures differing only by new
// bands, noise and exposure, is refused where it would show the change (an
// inverse of the columns, and one of the rows its slant still resolves),
// naming the light's change where it is well beyond the noise (before,
// bands of 10 % made it "no inverse").
TEST(slac_sequence_checks, a_camera_stuck_on_the_frame_before_is_refused_under_new_bands) {
  struct row {
    double bands, drift, ry;
    int stuck_from;
  };
  const std::vector<row> rows = {
      {0.03, 0.0, 1.0, 5}, {0.10, 0.0, 1.0, 5}, {0.10, 0.05, 1.0, 9}, {0.10, 0.0, 4.0, 16 + 5}};
  for (const row& r : rows) {
    simulated_camera c;
    c.bands = r.bands;
    c.drift = r.drift;
    c.ry = r.ry;
    SCOPED_TRACE(describe(c) + ", stuck from frame " + std::to_string(r.stuck_from));
    const sequence_run run = run_sequence(c, r.stuck_from);
    EXPECT_EQ(run.refused_frame, r.stuck_from);
    EXPECT_EQ(run.why.find("the camera's picture of code frame " + std::to_string(r.stuck_from) +
                           " is its picture of frame " + std::to_string(r.stuck_from - 1)),
              0u)
        << run.why;
    if (r.bands >= 0.1)
      EXPECT_NE(run.why.find("% between them)"), std::string::npos) << "the light's change is named: " << run.why;
  }
}

// A picture that is no inverse is refused, and the reason says what the
// pictures show: another frame of the code (nothing more to say), the light
// changed by more than a light change is taken to, something moved (the
// camera by a pixel, where the stripes are two pixels wide), nothing of the
// code (a camera that sees none, where a light in view went out).
TEST(slac_sequence_checks, a_picture_that_is_no_inverse_is_refused_saying_what_the_pictures_show) {
  simulated_camera camera;
  camera.bands = 0.05;
  simulated_camera dim = camera;
  dim.lit = 100.0;
  simulated_camera coarse = camera;
  coarse.rx = 2.0;
  // A camera that sees the surface (its texture) but none of the code.
  simulated_camera blind = camera;
  blind.lit = 0.0;
  blind.ambient = 120.0;
  blind.texture = 0.2;
  struct row {
    const char* what;
    const simulated_camera* seen;
    int frame;  // an inverse
    std::function<picture<3>(int)> wrong;
    std::string says;
  };
  const std::vector<row> rows = {
      {"the picture of frame 9", &camera, 7, [&](int) { return camera.take(9, 100); }, ""},
      {"the light twice as bright", &dim, 7,
       [&](int f) {
         simulated_camera bright = dim;
         bright.lit *= 2.0;
         bright.ambient *= 2.0;
         return bright.take(f, 100);
       },
       "% between them, more than a change of the light is taken to"},
      {"the camera moved by a pixel", &coarse, 3,
       [&](int f) {
         const picture<3> p = coarse.take(f, 100);
         picture<3> shifted = p;
         for (int y = 0; y < simulated_camera::height; ++y)
           for (int x = 1; x < simulated_camera::width; ++x)
             for (int c = 0; c < 3; ++c)
               shifted.data()[(static_cast<std::size_t>(y) * simulated_camera::width + x) * 3 + c] =
                   p.data()[(static_cast<std::size_t>(y) * simulated_camera::width + x - 1) * 3 + c];
         return shifted;
       },
       ": something in view moved between them"},
      {"a camera that sees no code, where a light in view went out", &blind, 7,
       [&](int f) {
         picture<3> p = blind.take(f, 100);
         for (int y = 20; y < 26; ++y)
           for (int x = 30; x < 36; ++x)
             for (int c = 0; c < 3; ++c)
               p.data()[(static_cast<std::size_t>(y) * simulated_camera::width + x) * 3 + c] = 10;
         return p;
       },
       ": nothing of the code shows in them"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const sequence_run run = run_sequence(*r.seen, -1, r.frame, r.wrong);
    EXPECT_EQ(run.refused_frame, r.frame) << run.why;
    const std::string plain = "the camera's picture of code frame " + std::to_string(r.frame) +
                              " is no inverse of its picture of frame " + std::to_string(r.frame - 1);
    EXPECT_EQ(run.why.substr(0, plain.size()), plain) << run.why;
    if (r.says.empty())
      EXPECT_EQ(run.why, plain);
    else
      EXPECT_NE(run.why.find(r.says), std::string::npos) << run.why;
  }
}

}  // namespace
