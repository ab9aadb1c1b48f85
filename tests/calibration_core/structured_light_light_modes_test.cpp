#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration/structured_light_refinement.h"
#include "oxel/picture/picture.h"
#include "tests/calibration_core/gray_code_camera.h"
#include "tests/calibration_core/sliding_camera.h"
#include "tests/calibration_core/structured_light_scene.h"
#include "tests/oxel/gl/shader_test_support.h"

// Every pattern mode under what an ordinary camera gives: a response that is
// not linear, a light of each picture's own (bands, a drifting exposure).
// Whatever it keeps lies within 2 output pixels of where the camera looks,
// and it keeps most of what a steady, linear camera keeps.
namespace oxel::calibration {
namespace {

using structured_light_test::binary_code;
using structured_light_test::camera_response;
using structured_light_test::gray_code_placement;
using structured_light_test::place_gray_code;
using structured_light_test::make_code;

struct light_row {
  double gamma, bands, band_period, drift;
};

// The rows every mode takes: the camera's response, bands of ±10 to ±20 %
// at periods of 8 to 200 rows, a drift of up to 20 %, and both together.
const light_row light_rows[] = {
    {1.0, 0.0, 40, 0.0},   {2.2, 0.0, 40, 0.0},   {1.8, 0.0, 40, 0.0},   {2.6, 0.0, 40, 0.0},
    {1.0, 0.15, 40, 0.0},  {1.0, 0.20, 40, 0.0},  {1.0, 0.20, 8, 0.0},   {1.0, 0.10, 200, 0.0},
    {1.0, 0.0, 40, 0.20},  {1.0, 0.10, 40, 0.10}, {2.2, 0.20, 40, 0.0},  {2.2, 0.10, 200, 0.20},
};

std::string describe(const light_row& r, unsigned seed) {
  std::ostringstream out;
  out << "gamma " << r.gamma << ", bands of " << r.bands * 100 << " % over " << r.band_period << " rows, drift "
      << r.drift * 100 << " %, seed " << seed;
  return out.str();
}

void set_light(camera_response& camera, const light_row& r) {
  camera.gamma = r.gamma;
  camera.bands = r.bands;
  camera.band_period = r.band_period;
  camera.drift = r.drift;
}

// A camera of 128 x 96 pixels before a projector of as many, about a
// projector pixel a camera pixel, noise of 2 levels.
structured_light_test::gray_code_camera pixel_a_pixel_camera(unsigned seed) {
  structured_light_test::gray_code_camera camera;
  camera.camera_width = 128;
  camera.camera_height = 96;
  camera.projector_width = 128;
  camera.projector_height = 96;
  camera.noise = 2;
  camera.seed = seed;
  return camera;
}

class structured_light_light_modes : public gl::test::texture_test {};

// What the sliding pattern of Code Resolution 64 at `total_resolution`
// decodes from the camera's pictures, its bound in the camera's output pixels.
decoded_image sliding_decode_of(const structured_light_test::sliding_camera& camera, int total_resolution) {
  const binary_code code = make_code(64, binary_code::sliding_pattern, total_resolution);
  sliding_decode_parameters parameters;
  parameters.output_width = camera.output_width;
  parameters.output_height = camera.output_height;
  return decode_sliding_pattern(parameters, camera.pictures(code), code);
}

// The sliding pattern: every kept pixel within 2 output pixels, most kept.
TEST_F(structured_light_light_modes, the_sliding_pattern_keeps_no_pixel_beyond_2_output_pixels) {
  // Each light in two noise draws, one at each Total Resolution.
  for (const int total_resolution : {512, 2048})
    for (const light_row& r : light_rows) {
      const unsigned seed = total_resolution == 512 ? 1u : 2u;
      SCOPED_TRACE(::testing::Message() << "Total Resolution " << total_resolution << ", " << describe(r, seed));
      structured_light_test::sliding_camera camera;
      camera.seed = seed;
      camera.white = 0.5 * 255;
      camera.noise = 2.0;
      set_light(camera, r);
      const decoded_image image = sliding_decode_of(camera, total_resolution);
      ASSERT_EQ(image.width, camera.camera_width);
      const auto placed = camera.check(image, 2.0);
      EXPECT_EQ(placed.beyond, 0) << "of " << placed.kept << " kept, the worst " << placed.worst
                                  << " output pixels off";
      // A light that changes leaves out some of what the slides tell
      // within the bound at the finer Total Resolution.
      const bool steady = r.bands == 0 && r.drift == 0;
      EXPECT_GE(placed.kept, steady || total_resolution == 512 ? 8500 : 6000) << "of the camera's 10,800 pixels";
    }
}

// The sliding pattern by a shadow's edge and across a fold of the surface
// (beyond it the output spreads 2.5 times as widely over the camera): the
// pixels the shadow leaves some of the projector's light, and those whose
// windows span both faces, are kept only where they lie within 2 output
// pixels of where they look.
TEST_F(structured_light_light_modes, the_sliding_pattern_keeps_no_pixel_off_by_a_shadows_edge_or_a_fold) {
  for (const int total_resolution : {512, 2048})
    for (const double edge : {40.3, 61.7}) {
      SCOPED_TRACE(::testing::Message() << "Total Resolution " << total_resolution << ", shadow left of " << edge
                                        << ", a fold 20 pixels to its right");
      structured_light_test::sliding_camera camera;
      camera.white = 0.5 * 255;
      camera.shadow_column = edge;
      camera.fold_column = edge + 20;
      camera.fold_across = 2.5;
      const decoded_image image = sliding_decode_of(camera, total_resolution);
      ASSERT_EQ(image.width, camera.camera_width);
      const auto placed = camera.check(image, 2.0);
      EXPECT_EQ(placed.beyond, 0) << "of " << placed.kept << " kept, the worst " << placed.worst
                                  << " output pixels off";
      EXPECT_GE(placed.kept, 0.8 * (camera.camera_width - edge) * camera.camera_height);
    }
}

// A camera that sees a code cell (16 output pixels) over few of its pixels,
// 2.7 at 6 output pixels a camera pixel: the slides' window across their
// lines narrows to what still tells their peak.
TEST_F(structured_light_light_modes, the_sliding_pattern_takes_a_cell_of_few_camera_pixels) {
  for (const double across : {3.0, 6.0})
    for (const int total_resolution : {512, 2048}) {
      SCOPED_TRACE(::testing::Message() << across << " output pixels a camera pixel, Total Resolution "
                                        << total_resolution);
      structured_light_test::sliding_camera camera;
      camera.output_width = 1024;
      camera.output_height = 1024;
      camera.across = across;
      camera.down = across;
      camera.blur = 0.6;
      camera.white = 150;
      const decoded_image image = sliding_decode_of(camera, total_resolution);
      ASSERT_EQ(image.width, camera.camera_width);
      const auto placed = camera.check(image, 2.0);
      EXPECT_EQ(placed.beyond, 0) << "of " << placed.kept << " kept, the worst " << placed.worst
                                  << " output pixels off";
      EXPECT_GE(placed.kept, 9500) << "of the camera's 10,800 pixels";
    }
}

// A scene of low contrast (ambient light twice the projection's), under a
// camera's response and an exposure that drifts by up to 10 %: the
// sliding pattern keeps no pixel beyond 2 output pixels, and most of them
// where the slides tell them within the bound.
TEST_F(structured_light_light_modes, the_sliding_pattern_takes_a_scene_of_low_contrast) {
  struct row {
    int total_resolution;
    double gamma, drift;
    int least_kept;  // of the camera's 10,800 pixels
  };
  const row rows[] = {{512, 1.0, 0.0, 10000}, {512, 2.2, 0.10, 9000}, {2048, 1.0, 0.0, 10000},
                      {2048, 2.2, 0.10, 3000}};
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "Total Resolution " << r.total_resolution << ", gamma " << r.gamma
                                      << ", drift " << r.drift * 100 << " %");
    structured_light_test::sliding_camera camera;
    camera.black = 90;
    camera.white = 135;
    camera.gamma = r.gamma;
    camera.drift = r.drift;
    camera.seed = 3;
    const decoded_image image = sliding_decode_of(camera, r.total_resolution);
    ASSERT_EQ(image.width, camera.camera_width);
    const auto placed = camera.check(image, 2.0);
    EXPECT_EQ(placed.beyond, 0) << "of " << placed.kept << " kept, the worst " << placed.worst << " output pixels off";
    EXPECT_GE(placed.kept, r.least_kept);
  }
}

// The inverted Gray code in a scene of low contrast (ambient light twice the
// projection's), under a camera's response and a drifting exposure: no kept
// pixel beyond 2 output pixels, and the share of those that see the code
// each row keeps at least.
TEST_F(structured_light_light_modes, the_inverted_gray_code_takes_a_scene_of_low_contrast) {
  struct row {
    double gamma, drift, least_kept;
  };
  const row rows[] = {{1.0, 0.0, 0.8}, {2.2, 0.0, 0.7}, {1.0, 0.10, 0.7}, {2.2, 0.10, 0.1}};
  const binary_code code = make_code(128, binary_code::gray_inverted, 128);
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "gamma " << r.gamma << ", drift " << r.drift * 100 << " %");
    structured_light_test::gray_code_camera camera = pixel_a_pixel_camera(4);
    camera.black = 100;
    camera.white = 150;
    camera.gamma = r.gamma;
    camera.drift = r.drift;
    const decoded_image image = decode_structured_light({}, camera.pictures(code), code);
    ASSERT_EQ(image.width, camera.camera_width);
    const gray_code_placement placed = place_gray_code(camera, image, code);
    EXPECT_EQ(placed.off, 0) << "of " << placed.kept << " kept, the worst " << placed.worst << " output pixels off";
    EXPECT_GE(placed.kept, r.least_kept * placed.seen) << "of the " << placed.seen << " pixels that see the code";
  }
}

// The inverted Gray code on a camera of about a projector pixel a pixel.
TEST_F(structured_light_light_modes, the_inverted_gray_code_keeps_no_pixel_beyond_2_output_pixels) {
  const binary_code code = make_code(128, binary_code::gray_inverted, 128);
  // A noise draw of its own for each light.
  unsigned seed = 3;
  for (const light_row& r : light_rows) {
    ++seed;
    SCOPED_TRACE(describe(r, seed));
    structured_light_test::gray_code_camera camera = pixel_a_pixel_camera(seed);
    set_light(camera, r);
    const decoded_image image = decode_structured_light({}, camera.pictures(code), code);
    ASSERT_EQ(image.width, camera.camera_width);
    const gray_code_placement placed = place_gray_code(camera, image, code);
    EXPECT_EQ(placed.off, 0) << "of " << placed.kept << " kept, the worst " << placed.worst << " output pixels off";
    EXPECT_GE(placed.kept, 0.9 * placed.seen) << "of the " << placed.seen << " pixels that see the code";
  }
}

// The inverted Gray code on cameras that see the projector's rows 1, 3 and
// 4.5 times as coarsely as its columns, through a lens of blur 1, on a
// textured surface: a camera point lies anywhere in the cell of its
// position, so every place kept lies within 2 output pixels of every cell
// the pairs within the noise leave open; what the camera resolves is kept
// (at 4.5, where the stripes of 4 rows are as fine as a pixel's footprint,
// only the pixels that tell those).
TEST_F(structured_light_light_modes, the_inverted_gray_code_bounds_coarse_footprints_in_output_pixels) {
  struct footprint {
    int projector_height;
    int column_samples;
    double least_kept;  // of the pixels that see the code
  };
  const footprint footprints[] = {{40, 3, 0.9}, {120, 9, 0.5}, {180, 15, 0.05}};
  const binary_code code = make_code(256, binary_code::gray_inverted, 256);
  for (const footprint& f : footprints)
    for (const unsigned seed : {7u, 8u, 9u}) {
      SCOPED_TRACE(::testing::Message() << "1 x " << f.projector_height / 40.0 << ", seed " << seed);
      structured_light_test::gray_code_camera camera;
      camera.camera_width = 96;
      camera.camera_height = 40;
      camera.projector_width = 96;
      camera.projector_height = f.projector_height;
      camera.column_samples = f.column_samples;
      camera.blur = 1.0;
      camera.texture = 0.2;
      camera.noise = 2;
      camera.black = 20;
      camera.white = 150;
      camera.seed = seed;
      const decoded_image image = decode_structured_light({}, camera.pictures(code), code);
      ASSERT_EQ(image.width, camera.camera_width);
      const gray_code_placement placed = place_gray_code(camera, image, code, 3, 3, 6);
      EXPECT_EQ(placed.off, 0) << "of " << placed.kept << " kept, the worst " << placed.worst << " output pixels off";
      EXPECT_GE(placed.kept, f.least_kept * placed.seen) << "of the " << placed.seen << " pixels that see the code";
    }
}

// How many of the grid's `points` lie beyond 2 output pixels of where the
// scene's camera truly sees their projector positions; `worst` takes the
// farthest.
int spots_off(const structured_light_test::structured_light_scene& scene, const std::vector<grid_correspondence>& points,
              double& worst) {
  const structured_light_test::homography to_projector = scene.projector_to_camera.inverse();
  int off = 0;
  for (const grid_correspondence& p : points) {
    const auto [u, v] = to_projector.map(p.camera_x * scene.camera_size, p.camera_y * scene.camera_size);
    const double error = std::max(std::abs(u - p.projector_x * scene.projector_size),
                                  std::abs(v - p.projector_y * scene.projector_size));
    worst = std::max(worst, error);
    off += error > 2 ? 1 : 0;
  }
  return off;
}

// The Gaussian grid: every spot in its own cell, within 2 output pixels of
// its centre, and most cells' spots found.
TEST_F(structured_light_light_modes, the_gaussian_grid_places_every_spot_in_its_own_cell) {
  const binary_code code = make_code(16, binary_code::gaussian_grid, 64);
  std::size_t steady = 0;
  for (const light_row& r : light_rows)
    for (const unsigned seed : {5u, 6u}) {
      SCOPED_TRACE(describe(r, seed));
      structured_light_test::structured_light_scene scene;
      scene.seed = seed;
      // An exposure that leaves the brightest light unclipped.
      scene.white = 170;
      set_light(scene, r);
      const std::vector<grid_correspondence> points = extract_grid_points({}, scene.pictures(code), code);
      double worst = 0;
      const int off = spots_off(scene, points, worst);
      EXPECT_EQ(off, 0) << "of " << points.size() << " spots, the worst " << worst << " output pixels off";
      if (&r == &light_rows[0]) steady = std::max(steady, points.size());
      EXPECT_GE(points.size(), 0.8 * static_cast<double>(steady)) << "a steady linear camera finds " << steady;
    }
}

// The Gaussian grid in a dark room: the camera's view beyond the projection
// holds no light but the sensor's noise, which a response that is not
// linear lifts to tens of levels. Those pixels read codes at random; the
// spots are still found in their own cells, as many as a linear camera
// finds, whatever the response.
TEST_F(structured_light_light_modes, the_gaussian_grid_finds_its_spots_beside_a_dark_unlit_view) {
  const binary_code code = make_code(16, binary_code::gaussian_grid, 64);
  for (const unsigned seed : {5u, 6u}) {
    std::size_t linear = 0;
    for (const double gamma : {1.0, 1.8, 2.2, 2.6}) {
      SCOPED_TRACE(::testing::Message() << "gamma " << gamma << ", seed " << seed);
      structured_light_test::structured_light_scene scene;
      scene.seed = seed;
      scene.gamma = gamma;
      scene.ambient = 0;
      scene.white = 170;
      // The projection fills the middle of the view, dark all around it.
      scene.projector_to_camera = {{1.0, 0.04, 18, 0.02, 1.0, 16, 0.0006, 0.0004, 1}};
      const std::vector<grid_correspondence> points = extract_grid_points({}, scene.pictures(code), code);
      double worst = 0;
      const int off = spots_off(scene, points, worst);
      EXPECT_EQ(off, 0) << "of " << points.size() << " spots, the worst " << worst << " output pixels off";
      if (gamma == 1.0) linear = points.size();
      EXPECT_GE(points.size(), 0.9 * static_cast<double>(linear)) << "a linear camera finds " << linear;
    }
  }
}

// The Gaussian grid's spots where each covers many camera pixels (a fine
// camera, or a coarse code): their centres move smoothly with the spots
// across the pixels, at every response. Weighed by whole light above half
// the brightest, each pixel's weight jumped as it crossed that cut, and the
// centres leaned towards the pixels' own by up to 0.18 output pixels.
TEST_F(structured_light_light_modes, the_gaussian_grid_centres_its_large_spots_within_a_tenth_of_an_output_pixel) {
  const binary_code code = make_code(16, binary_code::gaussian_grid, 256);
  unsigned seed = 5;
  for (const double gamma : {1.0, 1.8, 2.2, 2.6}) {
    SCOPED_TRACE(::testing::Message() << "gamma " << gamma << ", seed " << seed);
    structured_light_test::structured_light_scene scene;
    scene.seed = seed++;
    scene.gamma = gamma;
    scene.white = 170;
    // Cells of 16 output pixels, each about 21 camera pixels wide: spots
    // whose half-light core holds 87 to 170 pixels.
    scene.projector_size = 256;
    scene.camera_size = 380;
    scene.projector_to_camera = {{1.3, 0.05, 10, 0.03, 1.3, 8, 0.0002, 0.00012, 1}};
    const std::vector<grid_correspondence> points = extract_grid_points({}, scene.pictures(code), code);
    ASSERT_EQ(points.size(), 256u) << "every cell's spot";
    const structured_light_test::homography to_projector = scene.projector_to_camera.inverse();
    double sum = 0;
    double worst = 0;
    for (const grid_correspondence& p : points) {
      const auto [u, v] = to_projector.map(p.camera_x * scene.camera_size, p.camera_y * scene.camera_size);
      const double error =
          std::hypot(u - p.projector_x * scene.projector_size, v - p.projector_y * scene.projector_size);
      sum += error;
      worst = std::max(worst, error);
    }
    EXPECT_LT(worst, 0.1) << "output pixels off, the worst spot";
    EXPECT_LT(sum / static_cast<double>(points.size()), 0.035) << "output pixels off, the mean";
  }
}

}  // namespace
}  // namespace oxel::calibration
