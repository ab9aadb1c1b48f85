#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "oxel/vision/blob_extractor.h"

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

std::vector<blob> extract(const picture<1>& p, const std::function<void(blob_extractor&)>& tweak = {}) {
  blob_extractor extractor;
  if (tweak) tweak(extractor);
  return extractor.extract(p);
}

void expect_point(const blob::point& got, double x, double y, const char* what) {
  EXPECT_NEAR(got.x(), x, 1e-12) << what;
  EXPECT_NEAR(got.y(), y, 1e-12) << what;
}

TEST(blob_extractor, which_pictures_give_blobs) {
  const auto step_2 = [](blob_extractor& s) { s.step = 2; };
  const auto eight = [](blob_extractor& s) { s.neighbourhood = 1; };
  struct row {
    std::string name;
    picture<1> pixels;
    std::function<void(blob_extractor&)> tweak;
    std::vector<double> centre_x;  // one per expected blob, in order
  } rows[] = {
      {"empty picture", picture<1>(), {}, {}},
      {"black picture", drawn(20, 20, {}), {}, {}},
      {"bytes of 126 are background", drawn(20, 20, {{5, 5, 10, 10, 126}}), {}, {}},
      {"bytes of 127 are foreground", drawn(20, 20, {{5, 5, 10, 10, 127}}), {}, {0.35}},
      {"a single pixel makes no move", drawn(20, 20, {{6, 9, 7, 10}}), {}, {}},
      {"nor with eight neighbours", drawn(20, 20, {{6, 9, 7, 10}}), eight, {}},
      {"two squares, in scan order", drawn(100, 100, {{70, 20, 80, 30}, {10, 60, 20, 70}}), {}, {0.745, 0.145}},
      {"a line on odd columns with step 1", drawn(20, 20, {{7, 4, 8, 16}}), {}, {0.35}},
      {"the same line with step 2: never visited", drawn(20, 20, {{7, 4, 8, 16}}), step_2, {}},
      {"pixels within a step of the edge take no part", drawn(20, 20, {{0, 0, 20, 1}, {19, 0, 20, 20}}), {}, {}},
      {"nor within two steps with step 2", drawn(20, 20, {{0, 0, 20, 2}, {17, 0, 20, 20}}), step_2, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<blob> blobs = extract(r.pixels, r.tweak);
    ASSERT_EQ(blobs.size(), r.centre_x.size());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      EXPECT_NEAR(blobs[i].center.x(), r.centre_x[i], 1e-9) << i;
      EXPECT_EQ(blobs[i].id, -1);
      EXPECT_EQ(blobs[i].age, 0);
      EXPECT_EQ(blobs[i].speed, 0.0);
    }
  }
}

TEST(blob_extractor, a_ring_is_one_blob_and_its_hole_is_only_marked) {
  // A 20 x 20 square from (10, 10) with a 12 x 12 hole from (14, 14).
  const picture<1> ring = drawn(40, 40, {{10, 10, 30, 14}, {10, 26, 30, 30}, {10, 10, 14, 30}, {26, 10, 30, 30}});
  blob_extractor extractor;
  extractor.normalize = false;
  const std::vector<blob> blobs = extractor.extract(ring);
  ASSERT_EQ(blobs.size(), 1u);
  // Measured on the outer contour alone.
  EXPECT_EQ(blobs[0].perimeter, 76.0);
  EXPECT_EQ(blobs[0].area, 19.0 * 19.0);
  expect_point(blobs[0].center, 19.5, 19.5, "centre");
  const auto marked = [&](int x, int y) { return extractor.mask.data()[y * 40 + x] == 1; };
  EXPECT_TRUE(marked(10, 10) && marked(29, 29)) << "outer contour";
  EXPECT_TRUE(marked(13, 20) && marked(20, 13) && marked(26, 20) && marked(20, 26)) << "the hole's border";
  EXPECT_FALSE(marked(11, 20)) << "inside the ring";
  EXPECT_FALSE(marked(20, 20)) << "inside the hole";
  // A square inside the hole is a blob of its own; the mask is cleared first.
  const picture<1> nested =
      drawn(40, 40, {{5, 5, 35, 9}, {5, 31, 35, 35}, {5, 5, 9, 35}, {31, 5, 35, 35}, {15, 15, 25, 25}});
  EXPECT_EQ(extractor.extract(nested).size(), 2u);
  EXPECT_FALSE(marked(10, 10));
}

TEST(blob_extractor, a_square_is_measured_along_its_contour) {
  // 10 x 10 pixels from (40, 30): 36 moves round a 9 x 9 box, starting right
  // from the top left corner, turning down, left, up.
  const picture<1> square = drawn(100, 100, {{40, 30, 50, 40}});
  for (int neighbourhood : {0, 1}) {
    SCOPED_TRACE(neighbourhood);
    const std::vector<blob> blobs = extract(square, [&](blob_extractor& s) {
      s.neighbourhood = neighbourhood;
      s.inflection_wnd_size = 3;
    });
    ASSERT_EQ(blobs.size(), 1u);
    const blob& b = blobs[0];
    EXPECT_NEAR(b.area, 0.0081, 1e-12);
    expect_point(b.center, 0.445, 0.345, "centre");
    EXPECT_NEAR(b.perimeter, 0.0036, 1e-12);
    EXPECT_NEAR(b.perimeter_ratio, 1.0, 1e-12);
    // The first contour point beyond each extreme so far: the walk starts by
    // moving to (41, 30).
    expect_point(b.leftmost, 0.40, 0.39, "leftmost");
    expect_point(b.rightmost, 0.49, 0.30, "rightmost");
    expect_point(b.topmost, 0.41, 0.30, "topmost");
    expect_point(b.bottommost, 0.49, 0.39, "bottommost");
    // Straight moves right, down, left and up fall in bins 4, 8, 12 and 0;
    // the turns at the corners in bins 6, 10 and 14 (the last move returns
    // to the start, so the first corner has no turn).
    std::array<double, 16> want{};
    want[4] = 9;
    want[6] = 1;
    want[8] = 8;
    want[10] = 1;
    want[12] = 8;
    want[14] = 1;
    want[0] = 8;
    for (std::size_t bin = 0; bin < 16; ++bin) EXPECT_NEAR(b.angle_histogram[bin], want[bin] / 36.0, 1e-12) << bin;
    // |9 - 8| (bins 4, 12) + |0 - 1| (bins 2, 10).
    EXPECT_NEAR(b.asymmetry, 2.0 / 36.0, 1e-12);
    // Round each corner (the start's too: its window wraps round the
    // contour), the points within the window turn by more than 45 degrees.
    ASSERT_FALSE(b.inflection_points.empty());
    for (const inflection_point& p : b.inflection_points) {
      const bool near_corner = (std::fabs(p.x - 0.49) < 0.035 || std::fabs(p.x - 0.40) < 0.035) &&
                               (std::fabs(p.y - 0.30) < 0.035 || std::fabs(p.y - 0.39) < 0.035);
      EXPECT_TRUE(near_corner) << p.x << "," << p.y;
    }
  }
  // Without angles: no histogram, no points; without normalising: pixels.
  const std::vector<blob> raw = extract(square, [](blob_extractor& s) {
    s.compute_angles = false;
    s.normalize = false;
  });
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].angle_histogram, (std::array<double, 16>{}));
  EXPECT_TRUE(raw[0].inflection_points.empty());
  EXPECT_EQ(raw[0].asymmetry, 0.0);
  EXPECT_EQ(raw[0].area, 81.0);
  EXPECT_EQ(raw[0].perimeter, 36.0);
  expect_point(raw[0].center, 44.5, 34.5, "centre in pixels");
  expect_point(raw[0].bottommost, 49.0, 39.0, "bottommost in pixels");
}

TEST(blob_extractor, an_l_shape_turns_both_ways) {
  // An L: a 3-wide column from (10, 10) down to row 19 and a foot to column 19.
  const picture<1> l_shape = drawn(40, 40, {{10, 10, 13, 20}, {13, 17, 20, 20}});
  const std::vector<blob> blobs = extract(l_shape, [](blob_extractor& s) {
    s.normalize = false;
    s.neighbourhood = 1;
    s.inflection_wnd_size = 3;
  });
  ASSERT_EQ(blobs.size(), 1u);
  const blob& b = blobs[0];
  // Right 2, down 6, the inner corner cut by one diagonal move, right 6,
  // down 2, left 9, up 9.
  EXPECT_EQ(b.perimeter, 35.0);
  EXPECT_EQ(b.area, 9.0 * 9.0);
  std::array<double, 16> want{};
  want[4] = 2 + 5;  // rightward
  want[6] = 1 + 1;  // right then down, twice
  want[8] = 5 + 1;  // downward
  want[7] = 1;      // down then down-right into the inner corner
  want[5] = 1;      // down-right then right out of it
  want[10] = 1;     // down then left
  want[12] = 8;     // leftward
  want[14] = 1;     // left then up
  want[0] = 8;      // upward
  for (std::size_t bin = 0; bin < 16; ++bin) EXPECT_EQ(b.angle_histogram[bin], want[bin]) << bin;
  // |8 - 6| (bins 0, 8) + |0 - 1| (2, 10) + |7 - 8| (4, 12) + |1 - 0| (5, 13)
  // + |2 - 1| (6, 14) + |1 - 0| (7, 15).
  EXPECT_EQ(b.asymmetry, 7.0);
  expect_point(b.leftmost, 10.0, 19.0, "leftmost");
  expect_point(b.rightmost, 19.0, 17.0, "rightmost");
  expect_point(b.topmost, 11.0, 10.0, "topmost");
  expect_point(b.bottommost, 19.0, 19.0, "bottommost");
  // Inflection points sit round the corners only, the inner one included
  // (picture-relative whatever the normalising).
  const double corners[6][2] = {{10, 10}, {12, 10}, {12.5, 16.5}, {19, 17}, {19, 19}, {10, 19}};
  bool inner = false;
  ASSERT_FALSE(b.inflection_points.empty());
  for (const inflection_point& p : b.inflection_points) {
    bool near_corner = false;
    for (const auto& c : corners)
      near_corner = near_corner || (std::fabs(p.x * 40 - c[0]) <= 3 && std::fabs(p.y * 40 - c[1]) <= 3);
    EXPECT_TRUE(near_corner) << p.x * 40 << "," << p.y * 40;
    inner = inner || (std::fabs(p.x * 40 - 12.5) <= 2 && std::fabs(p.y * 40 - 16.5) <= 2);
  }
  EXPECT_TRUE(inner) << "the inner corner turns too";
}

TEST(blob_extractor, step_2_visits_even_coordinates_and_moves_two_pixels) {
  // 41..49 by 31..39: the grid pixels 42..48 by 32..38.
  const std::vector<blob> blobs = extract(drawn(100, 100, {{41, 31, 50, 40}}), [](blob_extractor& s) {
    s.step = 2;
    s.normalize = false;
  });
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0].area, 36.0);
  EXPECT_EQ(blobs[0].perimeter, 12.0) << "three moves of two pixels per side";
  expect_point(blobs[0].topmost, 44.0, 32.0, "topmost");
  expect_point(blobs[0].bottommost, 48.0, 38.0, "bottommost");
  EXPECT_NEAR(blobs[0].perimeter_ratio, 12.0 / 24.0, 1e-12);
}

TEST(blob_extractor, the_mask_follows_the_picture_size) {
  blob_extractor extractor;
  extractor.extract(drawn(30, 20, {{5, 5, 10, 10}}));
  EXPECT_EQ(extractor.mask.width(), 30);
  EXPECT_EQ(extractor.mask.height(), 20);
  extractor.extract(drawn(12, 16, {}));
  EXPECT_EQ(extractor.mask.width(), 12);
  EXPECT_EQ(extractor.mask.height(), 16);
}

TEST(blob_extractor, nearby_inflection_points_merge_into_the_earlier_one) {
  const picture<1> square = drawn(100, 100, {{40, 30, 50, 40}});
  const auto all = extract(square, [](blob_extractor& s) { s.inflection_wnd_size = 3; });
  const auto merged = extract(square, [](blob_extractor& s) {
    s.inflection_wnd_size = 3;
    s.inflection_min_dist = 0.05 * 0.05;
  });
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(merged.size(), 1u);
  const std::vector<inflection_point>& points = merged[0].inflection_points;
  EXPECT_LT(points.size(), all[0].inflection_points.size());
  // One per corner, and each kept point is one of the candidates.
  EXPECT_EQ(points.size(), 4u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[i].x - points[j].x;
      const double dy = points[i].y - points[j].y;
      EXPECT_GE(dx * dx + dy * dy, 0.05 * 0.05);
    }
    bool candidate = false;
    for (const inflection_point& c : all[0].inflection_points)
      candidate = candidate || (c.x == points[i].x && c.y == points[i].y && c.angle == points[i].angle);
    EXPECT_TRUE(candidate) << i;
  }
}

// The regions of a random picture found by a plain flood fill over the grid
// inside the border, leaving out lone grid pixels (no contour moves).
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
      std::size_t size = 0;
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen[static_cast<std::size_t>(y * w + x)] = true;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        ++size;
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
      if (size > 1) ++regions;
    }
  return regions;
}

TEST(blob_extractor, random_pictures_give_one_blob_per_region_holes_and_nesting_included) {
  std::mt19937 random(89);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 60; ++round) {
    const int density = 90 + round % 4 * 30;  // share of foreground pixels, of 255
    picture<1> p(23 + round % 5 * 12, 19 + round % 7);
    for (std::size_t i = 0; i < p.byte_count(); ++i) p.data()[i] = byte(random) < density ? 255 : byte(random) % 127;
    for (int step : {1, 2})
      for (int neighbourhood : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " neighbours " << neighbourhood);
        const std::vector<blob> blobs = extract(p, [&](blob_extractor& s) {
          s.step = step;
          s.neighbourhood = neighbourhood;
        });
        EXPECT_EQ(blobs.size(), region_count(p, step, neighbourhood == 1));
      }
  }
}

}  // namespace
}  // namespace oxel::vision
