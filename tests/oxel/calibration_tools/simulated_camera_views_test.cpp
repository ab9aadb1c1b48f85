// The simulated camera's optics make its view (where each sub-cell sees the
// picture) once for all the pictures it takes through it: the light of each
// picture is the same, float for float, as when its view is made anew, for
// every kind of view, for cameras that take pictures side by side, and
// after a view changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/camera_library/camera_library.h"
#include "platform/camera_library/camera_optics.h"
#include "platform/camera_library/camera_view_cache.h"

namespace {

namespace lib = platform::camera_library;

constexpr int view_test_frame_width = 40, view_test_frame_height = 30;
constexpr int view_test_picture_width = 48, view_test_picture_height = 36;

// A picture of random colours (each its own seed) seen through `homography`.
std::shared_ptr<lib::picture_source> view_test_picture(std::uint32_t seed, const std::vector<double>& homography) {
  auto source = std::make_shared<lib::picture_source>();
  source->width = view_test_picture_width;
  source->height = view_test_picture_height;
  source->bgra.resize(static_cast<std::size_t>(source->width) * source->height * 4);
  std::mt19937 random(seed);
  for (std::uint8_t& b : source->bgra) b = static_cast<std::uint8_t>(random() & 0xff);
  std::copy(homography.begin(), homography.end(), source->homography);
  return source;
}

// Per frame pixel the output pixel it sees (the output twice the picture's
// size): two surfaces that meet at x = 25, a corner that sees neither, a
// strip that sees past the output's edge, and a shift that makes it new.
std::shared_ptr<std::vector<float>> view_test_map(float shift) {
  auto map = std::make_shared<std::vector<float>>(
      static_cast<std::size_t>(view_test_frame_width) * view_test_frame_height * 2);
  for (int y = 0; y < view_test_frame_height; ++y)
    for (int x = 0; x < view_test_frame_width; ++x) {
      float* p = &(*map)[(static_cast<std::size_t>(y) * view_test_frame_width + x) * 2];
      const double cx = x + 0.5, cy = y + 0.5;
      if (x < 3 && y < 4) {
        p[0] = p[1] = std::numeric_limits<float>::quiet_NaN();
      } else if (x < 25) {
        p[0] = static_cast<float>(6 + shift + 1.7 * cx + 0.3 * cy);
        p[1] = static_cast<float>(4 + 0.2 * cx + 2.1 * cy);
      } else {
        p[0] = static_cast<float>(30 + shift + 2.6 * cx - 0.4 * cy);
        p[1] = static_cast<float>(2 - 0.3 * cx + 1.6 * cy);
      }
    }
  return map;
}

struct view_test_case {
  std::string name;
  std::vector<double> homography;
  bool mapped = false;
  bool footprint = false;
  double blur = 0.0;
  int channels = 1;
  bool lamp = false;
  int width = view_test_frame_width, height = view_test_frame_height;  // of the light
};

const std::vector<double> view_test_affine = {1.1, 0.2, 2.0, -0.1, 1.05, 1.0, 0, 0, 1};
const std::vector<double> view_test_projective = {1.0, 0.1, 1.0, 0.05, 1.1, 0.0, 0.004, 0.002, 1};
const std::vector<double> view_test_partly_off = {1.3, 0.0, -12.0, 0.1, 1.2, -5.0, 0, 0, 1};

lib::sensor_model view_test_sensor(const view_test_case& c) {
  lib::sensor_model s;
  s.footprint = c.footprint;
  s.blur = c.blur;
  s.level = 0.8;
  s.texture = 0.3;
  if (c.lamp) {
    s.lamp_x = 6.0;
    s.lamp_y = 25.0;
    s.lamp_radius = 5.0;
    s.lamp_level = 90.0;
  }
  return s;
}

// The picture seen through the case's view (a map shared by all its
// pictures).
std::shared_ptr<lib::picture_source> view_test_shown(const view_test_case& c, std::uint32_t seed,
                                                     const std::shared_ptr<const std::vector<float>>& map) {
  auto picture = view_test_picture(seed, c.homography);
  if (c.mapped) {
    picture->output_map = map;
    picture->map_scale[0] = picture->map_scale[1] = 0.5;
  }
  return picture;
}

std::vector<float> view_test_light(const view_test_case& c, const lib::picture_source& picture) {
  return lib::optics_light(&picture, view_test_frame_width, view_test_frame_height, c.width, c.height, c.channels,
                           view_test_sensor(c));
}

// The light with the view made anew.
std::vector<float> view_test_cold_light(const view_test_case& c, const lib::picture_source& picture) {
  lib::forget_camera_views();
  return view_test_light(c, picture);
}

// Float for float, by their bits.
::testing::AssertionResult same_light(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
      return ::testing::AssertionFailure() << "value " << i << ": " << a[i] << " and " << b[i];
  return ::testing::AssertionSuccess();
}

const std::vector<view_test_case>& view_test_cases() {
  static const std::vector<view_test_case> cases = {
      {"affine, footprint, blur 0.8, grey", view_test_affine, false, true, 0.8, 1},
      {"affine, no footprint, blur 3, colour, lamp", view_test_affine, false, false, 3.0, 3, true},
      {"projective, footprint, blur 3, colour", view_test_projective, false, true, 3.0, 3},
      {"projective, no footprint, blur 0.8, grey, half size", view_test_projective, false, false, 0.8, 1, false, 20, 15},
      {"mapped, footprint, blur 0, grey, lamp", {}, true, true, 0.0, 1, true},
      {"mapped, footprint, blur 0.8, colour", {}, true, true, 0.8, 3},
      {"mapped, no footprint, blur 3, grey, half size", {}, true, false, 3.0, 1, false, 20, 15},
      {"partly off the picture, footprint, blur 0, colour, lamp", view_test_partly_off, false, true, 0.0, 3, true},
      {"partly off the picture, footprint, blur 3, grey", view_test_partly_off, false, true, 3.0, 1},
  };
  return cases;
}

TEST(simulated_camera_sensor, each_picture_through_a_kept_view_takes_the_light_of_a_view_made_anew) {
  const std::shared_ptr<const std::vector<float>> map = view_test_map(0.0f);
  for (const view_test_case& c : view_test_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<lib::picture_source>> pictures;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) pictures.push_back(view_test_shown(c, seed, map));
    lib::forget_camera_views();
    std::vector<std::vector<float>> warm;
    for (const auto& picture : pictures) warm.push_back(view_test_light(c, *picture));
    for (std::size_t i = 0; i < pictures.size(); ++i)
      EXPECT_TRUE(same_light(warm[i], view_test_cold_light(c, *pictures[i]))) << "picture " << i + 1;
    EXPECT_FALSE(same_light(warm[0], warm[1])) << "two pictures that differ give the same light";
  }
}

// Cameras, each its own view, as many as are kept and one more: their
// pictures in turn, each camera's view found again or made anew, never
// another's.
TEST(simulated_camera_sensor, cameras_that_take_pictures_in_turn_each_keep_their_own_view) {
  const std::shared_ptr<const std::vector<float>> map = view_test_map(0.0f);
  const std::vector<view_test_case>& all = view_test_cases();
  const std::vector<const view_test_case*> cameras = {&all[0], &all[2], &all[5], &all[6], &all[8]};
  for (const std::size_t count : {4u, 5u}) {
    SCOPED_TRACE("cameras in turn: " + std::to_string(count));
    std::vector<std::shared_ptr<lib::picture_source>> pictures;
    std::vector<std::vector<float>> cold;
    for (std::uint32_t round = 0; round < 2; ++round)
      for (std::size_t i = 0; i < count; ++i) {
        pictures.push_back(view_test_shown(*cameras[i], round * 10 + static_cast<std::uint32_t>(i), map));
        cold.push_back(view_test_cold_light(*cameras[i], *pictures.back()));
      }
    lib::forget_camera_views();
    for (std::size_t k = 0; k < pictures.size(); ++k)
      EXPECT_TRUE(same_light(view_test_light(*cameras[k % count], *pictures[k]), cold[k]))
          << cameras[k % count]->name << ", round " << k / count + 1;
  }
}

// A picture source whose homography, map or map's values change in place,
// or a new map, is seen through its new view.
TEST(simulated_camera_sensor, a_changed_view_is_never_taken_for_the_one_kept) {
  const view_test_case through_homography = view_test_cases()[2];
  const view_test_case through_map = view_test_cases()[5];
  const auto warm_then_cold = [](const view_test_case& c, const lib::picture_source& picture) {
    const std::vector<float> warm = view_test_light(c, picture);
    return same_light(warm, view_test_cold_light(c, picture));
  };
  lib::forget_camera_views();
  const auto homography_picture = view_test_shown(through_homography, 5, nullptr);
  const std::vector<float> before = view_test_light(through_homography, *homography_picture);
  homography_picture->homography[7] = 0.003;
  EXPECT_TRUE(warm_then_cold(through_homography, *homography_picture)) << "a homography changed in place";
  EXPECT_FALSE(same_light(before, view_test_light(through_homography, *homography_picture)));

  lib::forget_camera_views();
  const std::shared_ptr<std::vector<float>> map = view_test_map(0.0f);
  const auto map_picture = view_test_shown(through_map, 6, map);
  view_test_light(through_map, *map_picture);
  (*map)[(static_cast<std::size_t>(12) * view_test_frame_width + 10) * 2] += 3.0f;
  EXPECT_TRUE(warm_then_cold(through_map, *map_picture)) << "a map's value changed in place";
  map_picture->output_map = view_test_map(1.5f);
  EXPECT_TRUE(warm_then_cold(through_map, *map_picture)) << "a new map";
  map_picture->map_scale[1] = 0.45;
  EXPECT_TRUE(warm_then_cold(through_map, *map_picture)) << "a new map scale";
  map_picture->output_map = nullptr;
  EXPECT_TRUE(warm_then_cold(through_map, *map_picture)) << "the map taken away";
}

}  // namespace
