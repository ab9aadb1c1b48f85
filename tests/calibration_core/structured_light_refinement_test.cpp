#include "oxel/calibration/structured_light_refinement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calibration_core/src/sliding_pattern_internal.h"
#include "oxel/log_level.h"
#include "tests/calibration_core/sliding_camera.h"
#include "tests/calibration_core/structured_light_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

using structured_light_test::binary_code;
using structured_light_test::gray_bit_set;
using structured_light_test::make_code;
using structured_light_test::structured_light_scene;

// A decode whose valid pixels fall into cells of the given pixel counts.
decoded_image decode_with_cells(const std::vector<int>& pixels_per_cell) {
  decoded_image image;
  for (const int n : pixels_per_cell) image.width += n;
  image.width += 1;  // one invalid pixel
  image.height = 1;
  for (std::size_t cell = 0; cell < pixels_per_cell.size(); ++cell)
    for (int i = 0; i < pixels_per_cell[cell]; ++i) image.data.insert(image.data.end(), {static_cast<float>(cell), 0.5f, 0});
  image.data.insert(image.data.end(), {0, 0, 1});
  return image;
}

TEST(sliding_window, cell_size_and_window_radius_follow_the_median_cell) {
  struct row {
    std::vector<int> pixels_per_cell;
    int half_width;
  };
  const row rows[] = {
      {{1, 1, 1}, 5},
      {{4, 4, 9}, 5},       // sqrt(4) x 0.5 = 1 is not above 1
      {{16, 16, 1}, 2},     // the upper median of 1, 16, 16
      {{1, 16, 16, 100}, 2},  // index 4 / 2 of 1, 16, 16, 100
      {{36, 36, 36}, 3},
      {{}, 5},              // nothing valid
  };
  for (const row& r : rows)
    EXPECT_EQ(detail::cell_half_width(decode_with_cells(r.pixels_per_cell)), r.half_width)
        << r.pixels_per_cell.size() << " cells";
  // Radius window / slides + 1: a window of 0 is 3 x 3; -1 takes the cell half width.
  EXPECT_EQ(detail::slide_window_radius(0, 5, 8), 1);
  EXPECT_EQ(detail::slide_window_radius(-1, 5, 8), 1);
  EXPECT_EQ(detail::slide_window_radius(16, 5, 8), 3);
  EXPECT_EQ(detail::slide_window_radius(-1, 20, 4), 6);
}

// Scores of a pixel's slides around a cell: a peak of `height` above
// `floor`, its middle at `middle` slides (the cell wrapping around), a
// normal spread of `spread` slides or, with a `top`, flat over that many
// slides and falling over `spread` either side; plus seeded noise of the
// deviation `noise` (a sum of twelve uniforms, alike on every library).
std::vector<float> slide_scores(int slides, double middle, double spread, double top, double height, double floor,
                                double noise, unsigned seed) {
  std::mt19937 draw(seed);
  std::vector<float> scores(static_cast<std::size_t>(slides));
  for (int s = 0; s < slides; ++s) {
    double peak = 0;
    for (const int turn : {-1, 0, 1}) {
      const double d = std::abs(s - middle + turn * slides);
      peak += top > 0 ? std::clamp((0.5 * top + spread - d) / spread, 0.0, 1.0)
                      : std::exp(-0.5 * d * d / (spread * spread));
    }
    double grain = -6.0;
    for (int k = 0; k < 12; ++k) grain += (draw() + 0.5) / 4294967296.0;
    scores[static_cast<std::size_t>(s)] = static_cast<float>(floor + height * peak + noise * grain);
  }
  return scores;
}

// The slide fraction and how well the scores tell it: the middle of the
// peak's flanks where they cross half its height, with four deviations of
// its noise and the flanks' bend, within which the truth lies; the peak's
// middle wherever it lies in the cell, its run of slides across the cell's
// end included; a flat top's middle; a wide, shallow peak's through its
// noise. Two peaks, no light, a top over half the cell, a peak that does
// not rise clear of its noise tell nothing.
TEST(sliding_fraction, the_middle_of_a_peaks_flanks_within_its_uncertainty_or_nothing) {
  struct row {
    const char* what;
    int slides;
    double middle, spread, top, height, floor, deviation;
    bool tells;
  };
  const row rows[] = {
      {"a narrow peak", 16, 5.3, 1.3, 0, 50, 2, 1, true},
      {"a peak across the cell's end", 16, 15.6, 1.3, 0, 50, 2, 1, true},
      {"a peak just past the cell's start", 16, 0.2, 1.0, 0, 40, 0, 1, true},
      {"a flat top", 16, 6.5, 1.5, 5, 60, 1, 1, true},
      {"a wide, shallow, noisy peak", 64, 40.3, 6, 0, 14, 1, 0.7, true},
      {"a top over half the cell", 16, 8, 1, 10, 50, 1, 1, false},
      {"no light", 16, 4, 1, 0, 0, 0, 1, false},
      {"a peak within its noise", 16, 4, 1.3, 0, 3, 1, 1, false},
  };
  for (const row& r : rows) {
    const std::vector<float> scores =
        slide_scores(r.slides, r.middle, r.spread, r.top, r.height, r.floor, r.deviation, 3);
    const detail::slide_fraction f = detail::estimate_slide_fraction(scores.data(), r.slides, r.deviation);
    if (!r.tells) {
      EXPECT_TRUE(std::isinf(f.uncertainty)) << r.what << ": " << f.uncertainty;
      continue;
    }
    ASSERT_LT(f.uncertainty, 2.0f) << r.what;
    double off = f.fraction * r.slides - r.middle;
    off -= r.slides * std::round(off / r.slides);
    EXPECT_LE(std::abs(off), f.uncertainty) << r.what << ": at " << f.fraction * r.slides;
  }
  // Two peaks alike, half a cell apart.
  std::vector<float> two = slide_scores(16, 3, 1.0, 0, 50, 1, 0.5, 5);
  const std::vector<float> other = slide_scores(16, 11, 1.0, 0, 50, 0, 0.5, 6);
  for (std::size_t s = 0; s < two.size(); ++s) two[s] += other[s];
  EXPECT_TRUE(std::isinf(detail::estimate_slide_fraction(two.data(), 16, 0.5).uncertainty));
}

// Pictures of a "Sliding Pattern" acquisition of 16 positions on 64 pixels
// (4-pixel cells, S = 8): every pixel of a 12 x 12 picture shows position
// (column, row), and the x and y slides light it at the given levels.
std::vector<picture<3>> sliding_pictures(const binary_code& code, int column, int row,
                                         const std::vector<std::uint8_t>& x_slides,
                                         const std::vector<std::uint8_t>& y_slides) {
  const int bits = code.max_iteration_;
  const int per_axis = code.get_frame_count_per_axis();
  const int total = code.get_total_frame_count();
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(total) + 2, 10);
  for (int k = 0; k < bits; ++k) {
    levels[static_cast<std::size_t>(k)] = gray_bit_set(k, column) ? 200 : 10;
    levels[static_cast<std::size_t>(per_axis + k)] = gray_bit_set(k, row) ? 200 : 10;
  }
  for (std::size_t s = 0; s < x_slides.size(); ++s) {
    levels[static_cast<std::size_t>(bits) + s] = x_slides[s];
    levels[static_cast<std::size_t>(per_axis + bits) + s] = y_slides[s];
  }
  levels[static_cast<std::size_t>(total)] = 200;
  std::vector<picture<3>> pictures;
  for (const std::uint8_t level : levels) pictures.emplace_back(12, 12, std::vector<std::uint8_t>(12 * 12 * 3, level));
  return pictures;
}

class sliding_pattern : public gl::test::texture_test {};

TEST_F(sliding_pattern, the_brightest_slide_places_the_pixel_inside_its_cell) {
  const binary_code code = make_code(16, binary_code::sliding_pattern, 64);
  ASSERT_EQ(code.get_slide_count(), 8);
  struct row {
    std::vector<std::uint8_t> x_slides, y_slides;
    float x_fraction, y_fraction;
  };
  const row rows[] = {
      {{40, 40, 40, 150, 40, 40, 40, 40}, {150, 40, 40, 40, 40, 40, 40, 40}, 0.375f, 0.0f},
      // Slides the camera cannot tell apart give the middle of their run.
      {{40, 40, 150, 150, 150, 40, 40, 40}, {40, 40, 40, 40, 40, 40, 40, 150}, 0.375f, 0.875f},
      {{150, 40, 40, 40, 40, 40, 40, 150}, {40, 150, 150, 40, 40, 40, 40, 40}, 0.9375f, 0.1875f},  // around the cell
      // Two peaks, or no light above black at all (every score 0), tell
      // nothing: a cell of 4 pixels gives its middle.
      {{40, 40, 150, 40, 40, 150, 40, 40}, {40, 60, 40, 40, 40, 40, 40, 40}, 0.5f, 0.125f},
      {{5, 5, 5, 5, 5, 5, 5, 5}, {40, 60, 40, 40, 40, 40, 40, 40}, 0.5f, 0.125f},
  };
  const int column = 9;
  const int line = 12;
  for (const row& r : rows) {
    const decoded_image image = decode_sliding_pattern({}, sliding_pictures(code, column, line, r.x_slides, r.y_slides), code);
    ASSERT_EQ(image.width, 12);
    ASSERT_EQ(image.height, 12);
    // Pixels whose windows (of radius 2) and neighbours the picture's edge does not cut.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{5, 7}, std::pair{7, 6}}) {
      EXPECT_FLOAT_EQ(image.get_x(x, y), (column + r.x_fraction) / 16) << "x fraction " << r.x_fraction;
      EXPECT_FLOAT_EQ(image.get_y(x, y), (line + r.y_fraction) / 16) << "y fraction " << r.y_fraction;
      EXPECT_EQ(image.get_invalid(x, y), 0.0f);
    }
  }
  // Without light separation nothing is valid: -0.5 / resolution and flag 1.
  std::vector<picture<3>> dark = sliding_pictures(code, column, line, std::vector<std::uint8_t>(8, 40),
                                                  std::vector<std::uint8_t>(8, 40));
  dark[static_cast<std::size_t>(code.get_total_frame_count())] = dark.back();
  const decoded_image invalid = decode_sliding_pattern({}, dark, code);
  ASSERT_EQ(invalid.width, 12);
  EXPECT_FLOAT_EQ(invalid.get_x(3, 3), -0.5f / 16);
  EXPECT_FLOAT_EQ(invalid.get_y(3, 3), -0.5f / 16);
  EXPECT_EQ(invalid.get_invalid(3, 3), 1.0f);
}

TEST_F(sliding_pattern, refined_positions_of_camera_pictures_lie_near_the_truth) {
  const structured_light_scene scene;
  const binary_code code = make_code(16, binary_code::sliding_pattern, 64);
  const std::vector<picture<3>> pictures = scene.pictures(code);
  const decoded_image image = decode_sliding_pattern({}, pictures, code);
  ASSERT_EQ(image.width, scene.camera_size);
  ASSERT_EQ(image.height, scene.camera_size);
  // Errors in cells (4 projector pixels): every pixel within a quarter cell
  // of the truth, none a whole cell off. By a cell's edge the plain decode
  // may read the pixel into the cell on the edge's other side, and the slide
  // that lights the edge (slide 0) lights a pixel just before it as much as
  // one just after it; the edge between the cells around the pixel places
  // it (without, some 870 of the 10700 positions were a cell off, 600 of
  // them pixels at their cell's end put a cell back).
  int lit = 0;
  int far = 0;
  int off_by_a_cell = 0;
  const auto check = [&](double refined, double truth) {
    const double error = refined * 16 - truth / 4;
    const double cells = std::round(error);
    if (std::abs(error - cells) > 0.25) ++far;
    if (cells != 0) ++off_by_a_cell;
  };
  for (int y = 0; y < scene.camera_size; ++y)
    for (int x = 0; x < scene.camera_size; ++x) {
      if (!scene.sees_projector(x, y, 2)) continue;
      ++lit;
      ASSERT_EQ(image.get_invalid(x, y), 0.0f) << x << ", " << y;
      const auto [u, v] = scene.projector_point(x, y);
      check(image.get_x(x, y), u);
      check(image.get_y(x, y), v);
    }
  EXPECT_GT(lit, 4000);
  EXPECT_EQ(far, 0);
  EXPECT_EQ(off_by_a_cell, 0) << "of " << 2 * lit << " positions";
}

// A camera that takes its pictures as a real one does (a lens blur before
// each pixel's footprint, a dim exposure, vignetting, noise) sees a part of
// a 1920 x 1080 output through a code of 64 positions: cells of 30 x 16.9
// output pixels, at Total Resolution 256 slides of 3.75 x 2.1 of them, at
// 2048 of 0.47 x 0.26. Every pixel the decode keeps lies within 2 output
// pixels of where it looks, in both axes, whatever the code's own units
// make of a pixel and however coarsely the camera sees the rows (a pixel
// covering 1 x 4.5 output pixels); and it keeps most of the pixels, which
// this camera resolves. Before, it counted its bound in the code's pixels
// (at 256 a slide that told nothing gave the cell's middle, 15 output
// pixels off), trusted any neighbour's cell to tell which edge a pixel
// lies by, and read dim code pictures near their threshold as edges: some
// pixels a whole cell off. Then it told the slides' peak by where its top
// bends most, and left out pixels whose window the picture's edge cuts on
// any side: the rows kept 372, 2,653, 10,135, 6,802 and 9,747 pixels.
TEST_F(sliding_pattern, every_kept_pixel_lies_within_two_output_pixels_of_where_the_camera_looks) {
  struct row {
    int total_resolution;
    double across, down, blur, level, noise;
    int least_kept;  // of the camera's 10,800 pixels
  };
  const row rows[] = {
      {256, 1.0, 1.0, 0.7, 0.35, 2.0, 6300},
      {512, 1.5, 1.5, 0.7, 0.35, 4.0, 9700},
      {2048, 1.5, 1.5, 0.7, 0.35, 4.0, 9700},
      {512, 1.0, 4.5, 0.7, 0.6, 2.0, 9500},
      {2048, 1.0, 4.5, 1.0, 0.6, 2.0, 9300},
  };
  for (const row& r : rows) {
    structured_light_test::sliding_camera camera;
    camera.across = r.across;
    camera.down = r.down;
    camera.blur = r.blur;
    camera.white = r.level * 255;
    camera.noise = r.noise;
    const binary_code code = make_code(64, binary_code::sliding_pattern, r.total_resolution);
    sliding_decode_parameters parameters;
    parameters.output_width = camera.output_width;
    parameters.output_height = camera.output_height;
    const decoded_image image = decode_sliding_pattern(parameters, camera.pictures(code), code);
    ASSERT_EQ(image.width, camera.camera_width);
    const auto placed = camera.check(image, 2.0);
    EXPECT_EQ(placed.beyond, 0) << "Total Resolution " << r.total_resolution << ", " << r.across << " x " << r.down
                                << ": of " << placed.kept << " kept, the worst " << placed.worst << " output pixels off";
    EXPECT_GE(placed.kept, r.least_kept) << "Total Resolution " << r.total_resolution << ", " << r.across << " x "
                                         << r.down;
  }
}

TEST_F(sliding_pattern, lists_without_the_slide_pictures_give_an_empty_image_and_one_warning) {
  const binary_code code = make_code(16, binary_code::sliding_pattern, 64);
  std::vector<picture<3>> pictures =
      sliding_pictures(code, 3, 4, std::vector<std::uint8_t>(8, 40), std::vector<std::uint8_t>(8, 40));
  EXPECT_TRUE(decode_sliding_pattern({}, {}, code).empty());
  pictures[static_cast<std::size_t>(code.max_iteration_) + 2] = picture<3>();  // a missing x slide
  const test::log_capture log;
  const decoded_image image = decode_sliding_pattern({}, pictures, code);
  EXPECT_TRUE(image.empty());
  EXPECT_TRUE(image.data.empty());
  ASSERT_EQ(log.count(WARNING), 1);
  EXPECT_EQ(log.count(WARNING, "picture 6"), 1);
}

class grid_points : public gl::test::texture_test {
 protected:
  // The code cells of the grid as (column, row), from the projector keys.
  static std::vector<std::pair<int, int>> cells_of(const std::vector<grid_correspondence>& points) {
    std::vector<std::pair<int, int>> cells;
    for (const grid_correspondence& p : points)
      cells.emplace_back(static_cast<int>(std::lround(p.projector_x * 16 - 0.5)),
                         static_cast<int>(std::lround(p.projector_y * 16 - 0.5)));
    return cells;
  }
  // How far each spot lies from its cell centre seen through the scene, in camera pixels.
  static double worst_distance(const structured_light_scene& scene, const std::vector<grid_correspondence>& points) {
    double worst = 0;
    for (const grid_correspondence& p : points) {
      const auto [cx, cy] = scene.projector_to_camera.map(p.projector_x * 64, p.projector_y * 64);
      worst = std::max(worst, std::hypot(p.camera_x * scene.camera_size - cx, p.camera_y * scene.camera_size - cy));
    }
    return worst;
  }
  const binary_code code = make_code(16, binary_code::gaussian_grid, 64);
};

TEST_F(grid_points, every_spot_of_the_reference_frame_is_found_at_its_cell_centre_in_key_order) {
  const structured_light_scene scene;
  const std::vector<grid_correspondence> points = extract_grid_points({}, scene.pictures(code), code);
  ASSERT_EQ(points.size(), 256u) << "the projector lies inside the picture: every cell has its spot";
  const std::vector<std::pair<int, int>> cells = cells_of(points);
  std::vector<std::pair<int, int>> expected;
  for (int column = 0; column < 16; ++column)
    for (int row = 0; row < 16; ++row) expected.emplace_back(column, row);
  EXPECT_EQ(cells, expected) << "ascending projector x, then y";
  EXPECT_LE(worst_distance(scene, points), 0.5);
}

TEST_F(grid_points, cells_at_the_pictures_border_give_no_spot) {
  // The projector's left columns and lower rows lie outside the camera picture.
  structured_light_scene scene;
  scene.projector_to_camera.m[2] = -14;
  scene.projector_to_camera.m[5] = -9;
  const std::vector<grid_correspondence> points = extract_grid_points({}, scene.pictures(code), code);
  const std::vector<std::pair<int, int>> cells = cells_of(points);
  const std::set<std::pair<int, int>> found(cells.begin(), cells.end());
  // A cell seen by a border pixel is left out; one whose whole footprint, with
  // a pixel to spare, lies inside the picture is found.
  std::set<std::pair<int, int>> on_border;
  for (int i = 0; i < scene.camera_size; ++i)
    for (const auto& [x, y] : {std::pair{0, i}, std::pair{i, 0}, std::pair{scene.camera_size - 1, i},
                               std::pair{i, scene.camera_size - 1}}) {
      const auto [u, v] = scene.projector_point(x, y);
      if (u < 0.5 || v < 0.5 || u > 63.5 || v > 63.5) continue;
      if (std::abs(u - 4 * std::round(u / 4)) < 0.5 || std::abs(v - 4 * std::round(v / 4)) < 0.5) continue;
      on_border.insert({static_cast<int>(u / 4), static_cast<int>(v / 4)});
    }
  ASSERT_FALSE(on_border.empty());
  for (const auto& cell : on_border) EXPECT_EQ(found.count(cell), 0u) << cell.first << ", " << cell.second;
  int inside = 0;
  for (int column = 0; column < 16; ++column)
    for (int row = 0; row < 16; ++row) {
      bool clear = true;
      for (const auto& [u, v] : {std::pair{column * 4.0, row * 4.0}, std::pair{column * 4.0 + 4, row * 4.0},
                                 std::pair{column * 4.0, row * 4.0 + 4}, std::pair{column * 4.0 + 4, row * 4.0 + 4}}) {
        const auto [x, y] = scene.projector_to_camera.map(u, v);
        if (x < 2 || y < 2 || x > scene.camera_size - 2 || y > scene.camera_size - 2) clear = false;
      }
      if (!clear) continue;
      ++inside;
      EXPECT_EQ(found.count({column, row}), 1u) << column << ", " << row;
    }
  EXPECT_GT(inside, 100);
  EXPECT_LT(points.size(), 256u);
  EXPECT_LE(worst_distance(scene, points), 0.5);
}

// Light the scene has without the projector, and a part of the reference
// frame where the projector adds nothing, give no spot: a spot is kept only
// when it is seen whole and rises above its cell by well over the noise.
// Every spot kept lies at its cell's centre; every spot clear of the fault
// is kept.
TEST_F(grid_points, only_spots_the_projector_clearly_adds_are_kept) {
  const structured_light_scene scene;
  const std::vector<picture<3>> clean = scene.pictures(code);
  const int reference = 2 * code.max_iteration_;
  struct row {
    const char* fault;
    bool every_picture;  // a lamp is in every picture; the missing spots only in the reference
    std::uint8_t level;  // a lamp's level, or 0: the black picture's
  };
  const row rows[] = {
      {"a lamp at full scale", true, 255},
      {"spots missing from the reference picture", false, 0},
  };
  // The fault covers a disc of the camera picture.
  const double fx = 50, fy = 46, radius = 10;
  for (const row& r : rows) {
    SCOPED_TRACE(r.fault);
    std::vector<picture<3>> pictures = clean;
    const picture<3>& black = clean.back();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      if (!r.every_picture && static_cast<int>(i) != reference) continue;
      std::uint8_t* bytes = pictures[i].data();
      for (int y = 0; y < scene.camera_size; ++y)
        for (int x = 0; x < scene.camera_size; ++x) {
          if (std::hypot(x + 0.5 - fx, y + 0.5 - fy) > radius) continue;
          for (int c = 0; c < 3; ++c) {
            const std::size_t at = (static_cast<std::size_t>(y) * scene.camera_size + x) * 3 + c;
            bytes[at] = r.level != 0 ? r.level : black.data()[at];
          }
        }
    }
    const std::vector<grid_correspondence> points = extract_grid_points({}, pictures, code);
    EXPECT_LE(worst_distance(scene, points), 0.5);
    const std::vector<std::pair<int, int>> cells = cells_of(points);
    const std::set<std::pair<int, int>> found(cells.begin(), cells.end());
    int clear = 0;
    for (int column = 0; column < 16; ++column)
      for (int row_index = 0; row_index < 16; ++row_index) {
        const auto [x, y] = scene.projector_to_camera.map(column * 4.0 + 2, row_index * 4.0 + 2);
        const double distance = std::hypot(x - fx, y - fy);
        if (distance < radius) EXPECT_EQ(found.count({column, row_index}), 0u) << column << ", " << row_index;
        // A cell is some 5.5 camera pixels across.
        if (distance < radius + 8) continue;
        ++clear;
        EXPECT_EQ(found.count({column, row_index}), 1u) << column << ", " << row_index;
      }
    EXPECT_GT(clear, 200);
  }
}

// A code of no spot frame takes white as the reference: its cells are lit
// evenly, and each gives the centre of its footprint as the decode reads it
// (within a camera pixel of the true one: the decode's threshold, 70 % of the
// way to white, puts the footprints' edges).
TEST_F(grid_points, a_code_without_spots_gives_every_cell_at_its_footprints_centre) {
  const structured_light_scene scene;
  const binary_code plain = make_code(16, binary_code::plain_stripes, 64);
  const std::vector<grid_correspondence> points = extract_grid_points({}, scene.pictures(plain), plain);
  EXPECT_EQ(points.size(), 256u);
  EXPECT_LE(worst_distance(scene, points), 1.0);
}

TEST_F(grid_points, the_neighbour_test_tolerates_one_cell_for_eight_neighbours_and_none_for_one) {
  const structured_light_scene scene;
  const std::vector<picture<3>> pictures = scene.pictures(code);
  const std::vector<grid_correspondence> all = extract_grid_points({}, pictures, code);
  ASSERT_EQ(all.size(), 256u);
  grid_point_parameters eight;
  eight.neighbour_count = 8;
  const std::vector<std::pair<int, int>> kept = cells_of(extract_grid_points(eight, pictures, code));
  // Every spot with all eight neighbouring cells around it agrees with them.
  std::vector<std::pair<int, int>> surrounded;
  for (int column = 1; column < 15; ++column)
    for (int row = 1; row < 15; ++row) surrounded.emplace_back(column, row);
  for (const auto& cell : surrounded)
    EXPECT_EQ(std::count(kept.begin(), kept.end(), cell), 1) << cell.first << ", " << cell.second;
  EXPECT_LE(kept.size(), all.size());
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));

  grid_point_parameters one;
  one.neighbour_count = 1;
  EXPECT_TRUE(extract_grid_points(one, pictures, code).empty()) << "no tolerance: no neighbour agrees";
}

TEST_F(grid_points, a_list_without_the_reference_picture_gives_no_points_and_one_warning) {
  const structured_light_scene scene;
  std::vector<picture<3>> pictures = scene.pictures(code);
  pictures[8] = picture<3>();  // the reference frame's dump is missing
  const test::log_capture log;
  EXPECT_TRUE(extract_grid_points({}, pictures, code).empty());
  EXPECT_EQ(log.count(WARNING), 1);
  EXPECT_EQ(log.count(WARNING, "picture 8"), 1);
  EXPECT_TRUE(extract_grid_points({}, {}, code).empty());
}

}  // namespace
}  // namespace oxel::calibration
