#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "oxel/vision/blob_extraction.h"

namespace oxel::vision {
namespace {

// A black w x h picture with rectangles of `value` (x0, y0 inclusive, x1, y1 exclusive).
struct rect {
  int x0, y0, x1, y1;
  std::uint8_t value = 255;
};
picture<1> drawn(int w, int h, const std::vector<rect>& rects) {
  picture<1> p(w, h);
  for (const rect& r : rects)
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) p.data()[y * w + x] = r.value;
  return p;
}

std::vector<blob_record> extract(const picture<1>& p, const std::function<void(blob_extraction_settings&)>& tweak = {}) {
  blob_extraction_settings settings;
  if (tweak) tweak(settings);
  return extract_blobs(settings, p);
}

TEST(blob_extraction, regions_of_counting_pixels_become_blobs_in_scan_order) {
  const auto four_steps = [](blob_extraction_settings& s) { s.neighbourhood = 0; };
  const auto step_2 = [](blob_extraction_settings& s) { s.step = 2; };
  const auto eight = [](blob_extraction_settings& s) { s.neighbourhood = 1; };
  struct row {
    std::string name;
    picture<1> pixels;
    std::function<void(blob_extraction_settings&)> tweak;
    std::vector<double> centre_x;  // one per expected blob, in order; -1: any
  } rows[] = {
      {"empty picture", picture<1>(), {}, {}},
      {"black picture", drawn(20, 20, {}), {}, {}},
      {"bytes of 126 count for nothing", drawn(20, 20, {{5, 5, 10, 10, 126}}), {}, {}},
      {"bytes of 127 count", drawn(20, 20, {{5, 5, 10, 10, 127}}), {}, {0.35}},
      {"a ring is one blob", drawn(40, 40, {{10, 10, 30, 14}, {10, 26, 30, 30}, {10, 10, 14, 30}, {26, 10, 30, 30}}),
       {}, {0.4875}},
      // The lower square starts first: rows are scanned from the bottom.
      {"two squares", drawn(100, 100, {{10, 60, 20, 70}, {70, 20, 80, 30}}), {}, {0.745, 0.145}},
      {"a line on odd columns with step 1", drawn(20, 20, {{7, 4, 8, 16}}), {}, {0.35}},
      {"the same line with step 2", drawn(20, 20, {{7, 4, 8, 16}}), step_2, {}},
      {"squares meeting at a corner, four neighbours", drawn(20, 20, {{4, 4, 8, 8}, {8, 8, 12, 12}}), four_steps,
       {0.275, 0.475}},
      {"squares meeting at a corner, eight neighbours", drawn(20, 20, {{4, 4, 8, 8}, {8, 8, 12, 12}}), eight,
       {-1}},
      {"pixels on the border are outside the grid", drawn(20, 20, {{0, 0, 20, 1}, {19, 0, 20, 20}}), {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<blob_record> blobs = extract(r.pixels, r.tweak);
    ASSERT_EQ(blobs.size(), r.centre_x.size());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      if (r.centre_x[i] >= 0) EXPECT_NEAR(blobs[i].center_x, r.centre_x[i], 1e-9) << i;
      EXPECT_EQ(blobs[i].id, -1);
      EXPECT_EQ(blobs[i].age, 0);
      EXPECT_EQ(blobs[i].speed, 0.0);
    }
  }
}

TEST(blob_extraction, a_square_is_measured_along_its_contour) {
  // 10 x 10 pixels from (40, 30): a contour of 36 steps over a 9 x 9 box.
  const picture<1> square = drawn(100, 100, {{40, 30, 50, 40}});
  for (int neighbourhood : {0, 1}) {
    SCOPED_TRACE(neighbourhood);
    const std::vector<blob_record> blobs = extract(square, [&](blob_extraction_settings& s) {
      s.neighbourhood = neighbourhood;
      s.inflection_window = 3;
    });
    ASSERT_EQ(blobs.size(), 1u);
    const blob_record& b = blobs[0];
    EXPECT_NEAR(b.size, 0.0081, 1e-12);
    EXPECT_NEAR(b.center_x, 0.445, 1e-12);
    EXPECT_NEAR(b.center_y, 0.345, 1e-12);
    EXPECT_NEAR(b.contour_length, 0.0036, 1e-12);
    EXPECT_NEAR(b.perimeter_ratio, 1.0, 1e-12);
    // The first contour pixel met at each extreme: the walk starts at the
    // bottom-left corner and goes right along the bottom row.
    EXPECT_NEAR(b.min_x, 0.40, 1e-12);
    EXPECT_NEAR(b.y_at_min_x, 0.30, 1e-12);
    EXPECT_NEAR(b.max_x, 0.49, 1e-12);
    EXPECT_NEAR(b.y_at_max_x, 0.30, 1e-12);
    EXPECT_NEAR(b.x_at_min_y, 0.40, 1e-12);
    EXPECT_NEAR(b.max_y, 0.39, 1e-12);
    EXPECT_NEAR(b.x_at_max_y, 0.49, 1e-12);
    // A quarter of the steps in each of the four axis directions.
    for (std::size_t bin = 0; bin < 16; ++bin)
      EXPECT_NEAR(b.direction_histogram[bin], bin % 4 == 0 ? 0.25 : 0.0, 1e-12) << bin;
    EXPECT_NEAR(b.asymmetry, 0.0, 1e-12);
    // Each corner and its neighbours on both sides turn by more than 45 degrees.
    ASSERT_EQ(b.inflection_points.size(), 12u);
    EXPECT_NEAR(b.inflection_points[0].x, 0.40, 1e-12);
    EXPECT_NEAR(b.inflection_points[0].y, 0.30, 1e-12);
    EXPECT_NEAR(b.inflection_points[0].angle, 0.0, 1e-12);
  }
  // Thinned to points at least 0.05 apart: one per corner.
  std::vector<blob_record> blobs = extract(square, [](blob_extraction_settings& s) {
    s.inflection_window = 3;
    s.inflection_min_distance = 0.05;
  });
  ASSERT_EQ(blobs.size(), 1u);
  const std::vector<inflection_point>& points = blobs[0].inflection_points;
  ASSERT_EQ(points.size(), 4u);
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      EXPECT_GE(std::hypot(points[i].x - points[j].x, points[i].y - points[j].y), 0.05);

  // Without angles: no histogram, no points; without normalising: pixels.
  blobs = extract(square, [](blob_extraction_settings& s) {
    s.compute_angles = false;
    s.normalise = false;
  });
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0].direction_histogram, (std::array<double, 16>{}));
  EXPECT_TRUE(blobs[0].inflection_points.empty());
  EXPECT_EQ(blobs[0].size, 81.0);
  EXPECT_EQ(blobs[0].center_x, 44.5);
  EXPECT_EQ(blobs[0].contour_length, 36.0);
}

TEST(blob_extraction, step_2_reads_every_second_pixel_and_steps_by_two) {
  const std::vector<blob_record> blobs =
      extract(drawn(100, 100, {{40, 30, 50, 40}}), [](blob_extraction_settings& s) { s.step = 2; });
  ASSERT_EQ(blobs.size(), 1u);
  // Grid pixels 40 to 48: a box of 8 x 8 pixels, four steps of two per side.
  EXPECT_NEAR(blobs[0].size, 0.0064, 1e-12);
  EXPECT_NEAR(blobs[0].contour_length, 0.0016, 1e-12);
  EXPECT_NEAR(blobs[0].perimeter_ratio, 0.5, 1e-12);
}

TEST(blob_extraction, a_lone_pixel_and_a_diagonal_line_are_closed_walks) {
  std::vector<blob_record> blobs = extract(drawn(20, 20, {{6, 9, 7, 10}}));
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0].size, 0.0);
  EXPECT_EQ(blobs[0].contour_length, 0.0);
  EXPECT_EQ(blobs[0].perimeter_ratio, 0.0);
  EXPECT_NEAR(blobs[0].center_x, 0.3, 1e-12);
  // A one-pixel-wide diagonal of 5 pixels, eight neighbours: out and back, 8 steps.
  picture<1> diagonal(20, 20);
  for (int i = 0; i < 5; ++i) diagonal.data()[(5 + i) * 20 + 5 + i] = 255;
  blobs = extract(diagonal, [](blob_extraction_settings& s) { s.neighbourhood = 1; });
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_NEAR(blobs[0].contour_length * 400, 8.0, 1e-9);
  EXPECT_NEAR(blobs[0].center_x, 0.35, 1e-12);
  EXPECT_NEAR(blobs[0].direction_histogram[2], 0.5, 1e-12);
  EXPECT_NEAR(blobs[0].direction_histogram[10], 0.5, 1e-12);
}

// The regions of a random picture, found by a plain flood fill over the grid
// inside the border.
std::size_t region_count(const picture<1>& p, int step, bool eight) {
  const int w = p.width();
  const int h = p.height();
  std::vector<bool> seen(static_cast<std::size_t>(w * h), false);
  const auto counts = [&](int x, int y) {
    return x >= step && y >= step && x <= w - 1 - step && y <= h - 1 - step && x % step == 0 && y % step == 0 &&
           p.data()[y * w + x] >= 127;
  };
  std::size_t regions = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!counts(x, y) || seen[static_cast<std::size_t>(y * w + x)]) continue;
      ++regions;
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen[static_cast<std::size_t>(y * w + x)] = true;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int nx = px + dx * step;
            const int ny = py + dy * step;
            if (!counts(nx, ny) || seen[static_cast<std::size_t>(ny * w + nx)]) continue;
            seen[static_cast<std::size_t>(ny * w + nx)] = true;
            todo.emplace_back(nx, ny);
          }
      }
    }
  return regions;
}

TEST(blob_extraction, random_pictures_give_one_blob_per_region_holes_and_nesting_included) {
  std::mt19937 random(89);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 60; ++round) {
    const int density = 90 + round % 4 * 30;  // share of counting pixels, of 255
    picture<1> p(23 + round % 5 * 12, 19 + round % 7);
    for (std::size_t i = 0; i < p.byte_count(); ++i) p.data()[i] = byte(random) < density ? 255 : byte(random) % 127;
    for (int step : {1, 2})
      for (int neighbourhood : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " neighbours " << neighbourhood);
        const std::vector<blob_record> blobs = extract(p, [&](blob_extraction_settings& s) {
          s.step = step;
          s.neighbourhood = neighbourhood;
        });
        EXPECT_EQ(blobs.size(), region_count(p, step, neighbourhood == 1));
      }
  }
  // A square inside a ring's hole is a blob of its own.
  EXPECT_EQ(extract(drawn(40, 40, {{5, 5, 35, 9}, {5, 31, 35, 35}, {5, 5, 9, 35}, {31, 5, 35, 35}, {15, 15, 25, 25}}))
                .size(),
            2u);
}

}  // namespace
}  // namespace oxel::vision
