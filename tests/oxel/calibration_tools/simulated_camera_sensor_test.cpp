// The simulated camera's optics and sensor, as its script gives them: the
// lens blurs the light before each pixel takes the mean over its footprint,
// the footprint follows the camera's mapping along each axis, the surface
// has a texture of its own, and the sensor takes each picture with an
// exposure that drifts and, under flickering light, a rolling shutter's
// bands; then it clips at full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/camera_library/camera_library.h"

namespace {

namespace lib = platform::camera_library;

using sensor_picture = std::vector<std::uint8_t>;

// A grey picture of `width` x `height` pixels, each `level(x, y)`, seen
// through the homography (camera pixel -> picture pixel).
std::shared_ptr<lib::picture_source> sensor_test_picture(int width, int height,
                                                         const std::function<std::uint8_t(int, int)>& level,
                                                         const std::vector<double>& homography) {
  auto source = std::make_shared<lib::picture_source>();
  source->width = width;
  source->height = height;
  source->bgra.assign(static_cast<std::size_t>(width) * height * 4, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k) source->bgra[(static_cast<std::size_t>(y) * width + x) * 4 + k] = level(x, y);
  std::copy(homography.begin(), homography.end(), source->homography);
  return source;
}

// The grey frames 1 to `frames` of each camera of the script (camera i sees
// pictures[i]); each frame drawn twice must be the same.
std::vector<std::vector<sensor_picture>> sensor_test_frames(const std::string& script,
                                                            const std::vector<std::shared_ptr<lib::picture_source>>& pictures,
                                                            int frames) {
  std::vector<std::vector<sensor_picture>> taken(pictures.size());
  std::string error;
  EXPECT_TRUE(lib::load_script(script, &error)) << error;
  lib::manager::destroy_instance();
  lib::manager::start();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    lib::camera* camera = lib::manager::get_camera(static_cast<int>(i) + 1);
    if (camera == nullptr) {
      ADD_FAILURE() << "no camera " << i + 1;
      return taken;
    }
    camera->set_video_type(1);
    camera->start();
    camera->set_picture_source(pictures[i]);
  }
  for (int f = 0; f < frames; ++f) {
    lib::manager::advance(1);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      lib::camera* camera = lib::manager::get_camera(static_cast<int>(i) + 1);
      const std::shared_ptr<const lib::frame> frame = camera->get_latest_frame();
      const int w = camera->width(), h = camera->height();
      sensor_picture grey(static_cast<std::size_t>(w) * h), again(grey.size());
      frame->rasterize(w, h, w, 8, grey.data());
      frame->rasterize(w, h, w, 8, again.data());
      EXPECT_EQ(grey, again) << "frame " << f + 1 << " of camera " << i + 1 << " drawn twice";
      taken[i].push_back(std::move(grey));
    }
  }
  lib::manager::destroy_instance();
  lib::clear_script();
  return taken;
}

// The mean and deviation of a picture's pixels in [x0, x1) x [y0, y1).
struct sensor_test_spread {
  double mean = 0.0, deviation = 0.0;
};
sensor_test_spread spread_of(const sensor_picture& p, int width, int x0, int x1, int y0, int y1) {
  double sum = 0, squares = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double v = p[static_cast<std::size_t>(y) * width + x];
      sum += v;
      squares += v * v;
      n += 1;
    }
  const double mean = sum / n;
  return {mean, std::sqrt(std::max(squares / n - mean * mean, 0.0))};
}

// A point of a picture (its pixels).
struct sensor_test_point {
  double u, v;
};

sensor_test_point mapped_corner(const lib::picture_source& picture, double x, double y) {
  const double* h = picture.homography;
  const double w = h[6] * x + h[7] * y + h[8];
  return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

// A convex polygon's area (positive when its corners run clockwise on the
// picture, y down).
double polygon_area(const std::vector<sensor_test_point>& polygon) {
  double twice = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const sensor_test_point& a = polygon[i];
    const sensor_test_point& b = polygon[(i + 1) % polygon.size()];
    twice += a.u * b.v - b.u * a.v;
  }
  return twice / 2;
}

// The part of a convex polygon inside picture pixel (x, y).
std::vector<sensor_test_point> clipped_to_pixel(std::vector<sensor_test_point> polygon, int x, int y) {
  // Each side of the pixel in turn: inside(p) >= 0 keeps p.
  for (int side = 0; side < 4; ++side) {
    const auto inside = [&](const sensor_test_point& p) {
      return side == 0 ? p.u - x : side == 1 ? x + 1 - p.u : side == 2 ? p.v - y : y + 1 - p.v;
    };
    std::vector<sensor_test_point> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const sensor_test_point& a = polygon[i];
      const sensor_test_point& b = polygon[(i + 1) % polygon.size()];
      const double da = inside(a), db = inside(b);
      if (da >= 0) kept.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        const double t = da / (da - db);
        kept.push_back({a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
      }
    }
    polygon = std::move(kept);
    if (polygon.empty()) break;
  }
  return polygon;
}

// Over columns of the picture alternately black and white, two picture
// pixels a camera pixel, the footprint gives their mean, the level scales
// it, the noise has its deviation and is new in each frame (the same each
// time a frame is drawn), the lamp is brighter than the projection, and a
// camera with none of them shows each pixel's point as before (white: the
// centres fall on the white columns). The sensor's keys at 0 change
// nothing.
TEST(simulated_camera_sensor, the_script_gives_each_pixel_the_optics_and_sensor_of_a_real_camera) {
  struct row {
    const char* keys;
    double mean;    // inside the picture, away from the lamp
    double spread;  // the deviation over those pixels
  };
  const std::vector<row> rows = {
      // Each pixel's centre falls on a white column.
      {"", 255.0, 0.0},
      {"footprint=1", 127.5, 0.0},
      {"footprint=1 level=0.6", 76.5, 0.0},
      {"footprint=1 level=0.6 noise=3", 76.5, 3.0},
      {"footprint=1 blur=1.5 lamp=4 lamp_x=4 lamp_y=4", 127.5, 0.0},
  };
  // Camera pixel (x, y) sees picture pixels 2x and 2x + 1.
  const auto columns = sensor_test_picture(64, 32, [](int x, int) { return x % 2 == 0 ? 0 : 255; }, {2, 0, 0, 0, 2, 0, 0, 0, 1});
  for (const row& r : rows) {
    SCOPED_TRACE(r.keys);
    const std::string line = std::string("camera serial=3 width=32 height=16 ") + r.keys + "\n";
    const std::vector<sensor_picture> taken = sensor_test_frames(line, {columns}, 2)[0];
    ASSERT_EQ(taken.size(), 2u);
    // Away from the lamp: its light, brighter than full scale, spreads
    // some 3 deviations of the blur beyond its disc.
    const sensor_test_spread s = spread_of(taken[0], 32, 12, 30, 8, 16);
    EXPECT_NEAR(s.mean, r.mean, 1.0 + r.spread / 2);
    EXPECT_NEAR(s.deviation, r.spread, 0.5 + r.spread / 4);
    EXPECT_EQ(taken[0] != taken[1], std::string(r.keys).find("noise") != std::string::npos) << "new noise each frame";
    if (std::string(r.keys).find("lamp") != std::string::npos) EXPECT_GT(taken[0][4 * 32 + 4], 200) << "the lamp";
    const std::string zeros = line.substr(0, line.size() - 1) + " texture=0 drift=0 bands=0 band_period=9 gamma=1\n";
    EXPECT_EQ(sensor_test_frames(zeros, {columns}, 2)[0], taken) << "the sensor's keys at 0, a linear response";
  }
}

// The lens gathers light from around each pixel, beyond the frame's edge
// too, and only the sensor, after the lens, clips: a frame whose view is
// dark next to a lit part of the picture just beyond its left edge shows
// that light in its first columns, and a lamp's light spreads out around
// it as much as it is bright, even where it is brighter than full scale.
TEST(simulated_camera_sensor, the_lens_blurs_the_light_beyond_the_frame_and_before_the_sensor_clips) {
  const auto take = [](const std::shared_ptr<lib::picture_source>& source, const lib::sensor_model& sensor) {
    lib::frame frame(32, 16, 1, true, {}, source);
    frame.set_sensor(sensor);
    std::vector<std::uint8_t> grey(32 * 16);
    frame.rasterize(32, 16, 32, 8, grey.data());
    return grey;
  };
  // Camera pixel (x, y) sees picture pixel (x + 8, y); picture columns
  // below 8, left of the frame's view, are white.
  const auto beyond = sensor_test_picture(64, 16, [](int x, int) { return x < 8 ? 255 : 0; }, {1, 0, 8, 0, 1, 0, 0, 0, 1});
  lib::sensor_model blurred;
  blurred.blur = 1.5;
  const std::vector<std::uint8_t> edge = take(beyond, blurred);
  // A Gaussian of 1.5 pixels puts about 37 % of its weight beyond half a pixel.
  EXPECT_NEAR(edge[8 * 32 + 0], 0.37 * 255, 12) << "the light beyond the frame's edge";
  EXPECT_LT(edge[8 * 32 + 1], edge[8 * 32 + 0]);
  EXPECT_EQ(edge[8 * 32 + 8], 0) << "far from it";

  const auto lit = sensor_test_picture(32, 16, [](int, int) { return 255; }, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  lib::sensor_model lamp = blurred;
  lamp.level = 0.5;
  lamp.lamp_x = 16;
  lamp.lamp_y = 8;
  lamp.lamp_radius = 3;
  lamp.lamp_level = 255;
  const std::vector<std::uint8_t> dim = take(lit, lamp);
  lamp.lamp_level = 1020;
  const std::vector<std::uint8_t> bright = take(lit, lamp);
  EXPECT_EQ(dim[8 * 32 + 16], 255) << "the lamp itself clips";
  EXPECT_EQ(bright[8 * 32 + 16], 255);
  // Two pixels outside its disc, the lamp four times as bright adds more.
  EXPECT_GT(bright[8 * 32 + 21], dim[8 * 32 + 21] + 10) << int(dim[8 * 32 + 21]) << " " << int(bright[8 * 32 + 21]);
  EXPECT_NEAR(dim[8 * 32 + 30], 127.5, 1.0) << "far from the lamp";
}

// Stripes one picture pixel wide, 2.9 picture pixels a camera pixel: a
// lens that blurs the light before the pixels take it leaves a flat grey,
// as a real camera shows detail finer than its pixels. Blurring the pixels'
// means instead keeps the beat between the stripes and the pixels, a
// deviation of some 15 levels under a blur of 0.5 or 0.7 pixels (a blur of
// a whole pixel hides most of it either way).
TEST(simulated_camera_sensor, the_lens_blurs_the_light_before_the_pixels_take_it) {
  const double r = 2.9;
  const auto stripes = sensor_test_picture(112, 64, [](int x, int) { return x % 2 == 0 ? 0 : 255; },
                                           {r, 0.01 * r, 3.37, -0.01 * r, r, 5.21, 0, 0, 1});
  for (const char* keys : {"footprint=1 blur=0.5", "footprint=1 blur=1", "blur=0.7"}) {
    SCOPED_TRACE(keys);
    const std::vector<sensor_picture> taken =
        sensor_test_frames(std::string("camera serial=3 width=32 height=16 ") + keys + "\n", {stripes}, 1)[0];
    ASSERT_EQ(taken.size(), 1u);
    const sensor_test_spread s = spread_of(taken[0], 32, 2, 30, 2, 14);
    EXPECT_NEAR(s.mean, 127.5, 1.5);
    EXPECT_LT(s.deviation, 1.0) << "a beat pattern the lens would remove";
  }
}

// A camera that sees the output through a map (a projector lighting the
// surfaces, per camera pixel the output pixel it sees) takes it as one
// that sees it through the homography the map follows: its footprint and
// its lens follow the map's steps from pixel to pixel.
TEST(simulated_camera_sensor, a_camera_seeing_through_a_map_takes_the_light_as_through_its_homography) {
  constexpr int width = 32, height = 16;
  const std::vector<double> h = {1.9, 0.3, 4.6, -0.2, 2.4, 6.1, 0, 0, 1};
  const auto checks = [](int x, int y) -> std::uint8_t { return ((x / 3) + (y / 2)) % 2 == 0 ? 40 : 220; };
  const auto through_homography = sensor_test_picture(80, 50, checks, h);
  auto through_map = sensor_test_picture(80, 50, checks, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  auto map = std::make_shared<std::vector<float>>(static_cast<std::size_t>(width) * height * 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      (*map)[(static_cast<std::size_t>(y) * width + x) * 2] = static_cast<float>(h[0] * (x + 0.5) + h[1] * (y + 0.5) + h[2]);
      (*map)[(static_cast<std::size_t>(y) * width + x) * 2 + 1] =
          static_cast<float>(h[3] * (x + 0.5) + h[4] * (y + 0.5) + h[5]);
    }
  through_map->output_map = map;
  for (const char* keys : {"footprint=1", "footprint=1 blur=1.2", "blur=0.8"}) {
    SCOPED_TRACE(keys);
    const std::string line = std::string(" width=32 height=16 ") + keys + "\n";
    const std::vector<std::vector<sensor_picture>> taken =
        sensor_test_frames("camera serial=3" + line + "camera serial=4" + line, {through_homography, through_map}, 1);
    ASSERT_EQ(taken.size(), 2u);
    ASSERT_EQ(taken[0].size(), 1u);
    ASSERT_EQ(taken[1].size(), 1u);
    int worst = 0;
    for (std::size_t i = 0; i < taken[0][0].size(); ++i) worst = std::max(worst, std::abs(taken[0][0][i] - taken[1][0][i]));
    EXPECT_LE(worst, 1) << "the largest difference between the two cameras' pixels";
  }
}

// The footprint follows the camera's mapping along each axis: a camera
// pixel covering 1 x 3 picture pixels, along the picture's axes, turned by
// 30 degrees or seen at a slant (a homography), takes the mean over the
// picture pixels it truly covers, not over the box around them, whether
// the picture's one-pixel stripes run along x or along y: within 2 levels
// (the box around each pixel's parallelogram is off by up to 55).
TEST(simulated_camera_sensor, the_footprint_takes_the_mean_over_the_pixel_s_own_width_and_height) {
  constexpr int width = 16, height = 8;
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  struct mapping {
    const char* name;
    std::vector<double> homography;
  };
  const std::vector<mapping> mappings = {
      {"1 x 3 along the axes", {1, 0, 4.25, 0, 3, 2.5, 0, 0, 1}},
      {"1 x 3 turned by 30 degrees", {c, -3 * s, 14.1, s, 3 * c, 2.3, 0, 0, 1}},
      {"a slant", {1.1, 0.4, 3.2, -0.1, 2.9, 2.6, 0.004, 0.012, 1}},
  };
  const std::vector<std::pair<const char*, std::function<std::uint8_t(int, int)>>> stripes = {
      {"columns", [](int x, int) { return x % 2 == 0 ? 0 : 255; }},
      {"rows", [](int, int y) { return y % 2 == 0 ? 0 : 255; }},
  };
  for (const mapping& m : mappings)
    for (const auto& [name, level] : stripes) {
      SCOPED_TRACE(std::string(m.name) + ", " + name);
      const auto picture = sensor_test_picture(40, 40, level, m.homography);
      const std::vector<sensor_picture> taken =
          sensor_test_frames("camera serial=3 width=16 height=8 footprint=1\n", {picture}, 1)[0];
      ASSERT_EQ(taken.size(), 1u);
      // The reference: the picture over each camera pixel's quadrilateral
      // (the homography's image of its square), exactly.
      double worst = 0.0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const std::vector<sensor_test_point> quad = {mapped_corner(*picture, x, y), mapped_corner(*picture, x + 1, y),
                                                       mapped_corner(*picture, x + 1, y + 1),
                                                       mapped_corner(*picture, x, y + 1)};
          double sum = 0.0, area = 0.0;
          const auto [u_least, u_most] = std::minmax({quad[0].u, quad[1].u, quad[2].u, quad[3].u});
          const auto [v_least, v_most] = std::minmax({quad[0].v, quad[1].v, quad[2].v, quad[3].v});
          for (int v = std::max(0, static_cast<int>(v_least)); v < std::min(40.0, std::ceil(v_most)); ++v)
            for (int u = std::max(0, static_cast<int>(u_least)); u < std::min(40.0, std::ceil(u_most)); ++u) {
              const double part = polygon_area(clipped_to_pixel(quad, u, v));
              sum += part * level(u, v);
              area += part;
            }
          ASSERT_NEAR(area, std::abs(polygon_area(quad)), 1e-9) << "the camera sees beyond the picture";
          worst = std::max(worst, std::abs(taken[0][static_cast<std::size_t>(y) * width + x] - sum / area));
        }
      EXPECT_LE(worst, 2.0) << "the largest difference (levels) from the mean over each pixel's own area";
    }
}

// A rolling shutter under flickering light: each row of a picture takes
// 1 + bands * sin(2 pi row / band_period + phase) of the light, a new phase
// in each picture (the same each time a picture is drawn); the exposure's
// drift scales a whole picture by a share within +-drift, new in each.
TEST(simulated_camera_sensor, the_sensor_takes_each_picture_with_its_own_bands_and_exposure) {
  constexpr int width = 16, height = 32;
  const auto white = sensor_test_picture(width, height, [](int, int) { return 255; }, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  constexpr double turn = 2 * std::numbers::pi;
  // Bands of 20 % over 8 rows, on a camera lit at half of full scale.
  const std::vector<sensor_picture> banded = sensor_test_frames(
      "camera serial=3 width=16 height=32 level=0.5 bands=0.2 band_period=8 footprint=1 blur=0.7\n", {white}, 4)[0];
  ASSERT_EQ(banded.size(), 4u);
  std::vector<double> phases;
  for (const sensor_picture& p : banded) {
    std::vector<double> means(height);
    double a = 0, b = 0, mean = 0;
    for (int y = 0; y < height; ++y) {
      means[y] = spread_of(p, width, 0, width, y, y + 1).mean;
      mean += means[y] / height;
      a += means[y] * std::sin(turn * (y + 0.5) / 8) * 2 / height;
      b += means[y] * std::cos(turn * (y + 0.5) / 8) * 2 / height;
    }
    EXPECT_NEAR(mean, 127.5, 1.0);
    EXPECT_NEAR(std::hypot(a, b) / mean, 0.2, 0.01) << "the bands' amplitude";
    const double phase = std::atan2(b, a);
    for (int y = 0; y < height; ++y)
      EXPECT_NEAR(means[y], mean * (1 + std::hypot(a, b) / mean * std::sin(turn * (y + 0.5) / 8 + phase)), 1.0) << y;
    phases.push_back(phase);
  }
  for (std::size_t i = 1; i < phases.size(); ++i)
    EXPECT_GT(std::abs(std::remainder(phases[i] - phases[i - 1], turn)), 0.05) << "a new phase in picture " << i + 1;

  // An exposure drifting by up to 10 %: each picture flat, its level within
  // 10 % of the exposure's, new in each and spread over that range.
  const std::vector<sensor_picture> drifting =
      sensor_test_frames("camera serial=3 width=16 height=32 level=0.5 drift=0.1\n", {white}, 12)[0];
  ASSERT_EQ(drifting.size(), 12u);
  double lowest = 2, highest = 0;
  for (std::size_t i = 0; i < drifting.size(); ++i) {
    const sensor_test_spread s = spread_of(drifting[i], width, 0, width, 0, height);
    EXPECT_LE(s.deviation, 0.5) << "picture " << i + 1 << " drifts as a whole";
    EXPECT_LE(std::abs(s.mean / 127.5 - 1), 0.1 + 0.5 / 127.5) << "picture " << i + 1;
    if (i > 0) EXPECT_NE(s.mean, spread_of(drifting[i - 1], width, 0, width, 0, height).mean) << "picture " << i + 1;
    lowest = std::min(lowest, s.mean / 127.5);
    highest = std::max(highest, s.mean / 127.5);
  }
  EXPECT_GT(highest - lowest, 0.1) << "the drift's range";
}

// The response is the sensor's last step: each level v the light gives
// (after the exposure's level) is delivered as 255 (v / 255)^(1 / gamma),
// so a camera of gamma above 1 lifts the dark levels and keeps black and
// full scale; light beyond full scale still clips there.
TEST(simulated_camera_sensor, the_response_curves_each_level_before_it_is_quantised) {
  constexpr int width = 64, height = 4;
  // Column x gives 4 x, full scale beyond column 60; seen at half exposure
  // too.
  const auto ramp = sensor_test_picture(width, height, [](int x, int) { return std::min(255, 4 * x); },
                                        {1, 0, 0, 0, 1, 0, 0, 0, 1});
  struct row {
    double gamma, level;
  };
  for (const row r : {row{1.8, 1.0}, row{2.2, 1.0}, row{2.6, 0.5}, row{0.5, 1.0}, row{2.2, 1.6}}) {
    SCOPED_TRACE(testing::Message() << "gamma " << r.gamma << ", level " << r.level);
    const std::string line = "camera serial=3 width=64 height=4 level=" + std::to_string(r.level) +
                             " gamma=" + std::to_string(r.gamma) + "\n";
    const std::vector<sensor_picture> taken = sensor_test_frames(line, {ramp}, 1)[0];
    ASSERT_EQ(taken.size(), 1u);
    for (int x = 0; x < width; ++x) {
      const double light = std::min(255.0, std::min(255, 4 * x) * r.level);
      const double expected = 255.0 * std::pow(light / 255.0, 1.0 / r.gamma);
      EXPECT_NEAR(taken[0][static_cast<std::size_t>(2 * width + x)], expected, 0.5 + 1e-9) << "column " << x;
    }
  }
}

// The surface's own texture stays on the surface: two cameras that see the
// same surface from places 5 and 3 picture pixels apart (one taking a point
// a pixel, one its footprint) see the same texture at the same point, in
// every picture; it stays within +-texture, and varies from one output
// pixel to the next.
TEST(simulated_camera_sensor, the_surface_s_texture_stays_on_the_surface_whatever_the_camera_does) {
  constexpr int width = 24, height = 16;
  const auto flat = [](int, int) -> std::uint8_t { return 255; };
  const std::vector<std::shared_ptr<lib::picture_source>> pictures = {
      sensor_test_picture(40, 30, flat, {1, 0, 0, 0, 1, 0, 0, 0, 1}),
      sensor_test_picture(40, 30, flat, {1, 0, 5, 0, 1, 3, 0, 0, 1}),
  };
  const std::vector<std::vector<sensor_picture>> taken =
      sensor_test_frames("camera serial=3 width=24 height=16 level=0.5 texture=0.2\n"
                         "camera serial=4 width=24 height=16 level=0.5 texture=0.2 footprint=1\n",
                         pictures, 2);
  ASSERT_EQ(taken.size(), 2u);
  ASSERT_EQ(taken[0].size(), 2u);
  ASSERT_EQ(taken[1].size(), 2u);
  EXPECT_EQ(taken[0][0], taken[0][1]) << "the texture in two pictures";
  EXPECT_EQ(taken[1][0], taken[1][1]);
  double steps = 0;
  int out_of_bounds = 0;
  for (int y = 0; y + 3 < height; ++y)
    for (int x = 0; x + 5 < width; ++x) {
      const int first = taken[0][0][static_cast<std::size_t>(y + 3) * width + x + 5];
      EXPECT_NEAR(taken[1][0][static_cast<std::size_t>(y) * width + x], first, 1) << x << ", " << y;
      out_of_bounds += std::abs(first - 127.5) > 0.2 * 127.5 + 1 ? 1 : 0;
      steps += std::abs(first - taken[0][0][static_cast<std::size_t>(y + 3) * width + x + 4]);
    }
  EXPECT_EQ(out_of_bounds, 0) << "pixels beyond the texture's share";
  const sensor_test_spread s = spread_of(taken[0][0], width, 0, width, 0, height);
  EXPECT_NEAR(s.mean, 127.5, 0.05 * 127.5);
  EXPECT_GT(s.deviation, 0.2 * 127.5 / 4) << "the texture's spread";
  EXPECT_GT(steps / ((height - 3) * (width - 5)), 2.0) << "features of an output pixel";
}

// The room's light falls on the surface with the projector's, before the
// texture and the exposure, where the camera sees the projection, in the
// point chain and the lens-first one alike: over a picture half black and
// half white at a quarter exposure, ambient light twice the white's puts
// the black at 128 and the white at 191; the texture scales both, so the
// code's contrast stays the projector's.
TEST(simulated_camera_sensor, ambient_light_lifts_the_projections_black_and_white_alike) {
  constexpr int width = 32, height = 8;
  const auto halves = sensor_test_picture(width, height, [](int x, int) { return x < width / 2 ? 0 : 255; },
                                          {1, 0, 0, 0, 1, 0, 0, 0, 1});
  for (const char* chain : {"", " blur=0.5"}) {
    SCOPED_TRACE(std::string("optics:") + chain);
    const std::string line = "camera serial=3 width=32 height=8 level=0.25 ambient=510" + std::string(chain) + "\n";
    const std::vector<sensor_picture> taken = sensor_test_frames(line, {halves}, 1)[0];
    ASSERT_EQ(taken.size(), 1u);
    const sensor_test_spread black = spread_of(taken[0], width, 2, width / 2 - 3, 0, height);
    const sensor_test_spread white = spread_of(taken[0], width, width / 2 + 3, width - 2, 0, height);
    EXPECT_NEAR(black.mean, 127.5, 1.0);
    EXPECT_NEAR(white.mean, 191.25, 1.0);
  }
  // On a textured surface the room's light takes the texture too.
  const std::string textured = "camera serial=3 width=32 height=8 level=0.25 ambient=510 texture=0.3\n";
  const std::vector<sensor_picture> taken = sensor_test_frames(textured, {halves}, 1)[0];
  ASSERT_EQ(taken.size(), 1u);
  const sensor_test_spread black = spread_of(taken[0], width, 2, width / 2 - 3, 0, height);
  EXPECT_GT(black.deviation, 0.3 * 127.5 / 4) << "the texture shows in the room's light alone";
}

// A sensor key out of its bounds refuses the script, naming the key, its
// value and its bounds, as an unknown key does; the script loaded before
// stays.
TEST(simulated_camera_sensor, a_sensor_key_out_of_its_bounds_refuses_the_script) {
  std::string error;
  ASSERT_TRUE(lib::load_script("camera serial=1\n", &error)) << error;
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"bands=-0.1", "0 to 1"}, {"bands=1.5", "0 to 1"},     {"band_period=0", "1 to 100000"},
      {"drift=-0.2", "0 to 1"}, {"texture=2", "0 to 1"},     {"blur=-1", "0 to 10"},
      {"noise=nan", "0 to 1000"},
      {"gamma=0.1", "0.2 to 5"}, {"gamma=6", "0.2 to 5"},    {"gamma=nan", "0.2 to 5"},
      {"gamma=inf", "0.2 to 5"}, {"gamma=-2.2", "0.2 to 5"},
      {"ambient=-1", "0 to 1000"}, {"ambient=1001", "0 to 1000"}, {"ambient=nan", "0 to 1000"},
  };
  for (const auto& [key, bounds] : rows) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(lib::load_script(std::string("camera serial=2 ") + key + "\n", &error));
    EXPECT_EQ(error, std::string("out of bounds: ") + key + " (" + bounds + ")");
  }
  EXPECT_FALSE(lib::load_script("camera serial=2 flicker=0.1\n", &error));
  EXPECT_EQ(error, "unknown key: flicker");
  lib::manager::destroy_instance();
  lib::manager::start();
  ASSERT_EQ(lib::manager::camera_list().size(), 1u) << "the script loaded before stays";
  EXPECT_EQ(lib::manager::camera_list()[0].serial, 1);
  lib::manager::destroy_instance();
  lib::clear_script();
}

}  // namespace
