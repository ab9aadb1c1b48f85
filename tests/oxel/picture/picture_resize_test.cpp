#include <gtest/gtest.h>

#include <vector>

#include "oxel/picture/picture.h"
#include "tests/support/expect_assertions.h"

namespace oxel {
namespace {

std::vector<std::uint8_t> bytes_of(const picture<3>& p) { return {p.data(), p.data() + p.byte_count()}; }
std::vector<std::uint8_t> bytes_of(const picture<4>& p) { return {p.data(), p.data() + p.byte_count()}; }

// A width x height RGBA picture whose pixel (x, y) is `pixel(x, y)`.
template <typename F>
picture<4> make_rgba(int width, int height, F pixel) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::vector<std::uint8_t> p = pixel(x, y);
      bytes.insert(bytes.end(), p.begin(), p.end());
    }
  return picture<4>(width, height, std::move(bytes));
}

std::vector<std::uint8_t> pixel_at(const picture<4>& p, int x, int y) {
  const std::uint8_t* at = p.data() + (static_cast<std::size_t>(y) * p.width() + x) * 4;
  return {at, at + 4};
}

// Red x + 4y, green 3, blue 200 + y, alpha 255.
picture<4> ramp_4x4() {
  return make_rgba(4, 4, [](int x, int y) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x + 4 * y), 3, static_cast<std::uint8_t>(200 + y), 255};
  });
}

TEST(picture_resize, same_size_is_a_copy_and_halving_averages_neighbours) {
  picture<3> p(4, 1, {0, 10, 20, 100, 110, 120, 200, 210, 220, 250, 240, 230});
  EXPECT_EQ(bytes_of(p.resized(4, 1)), bytes_of(p));
  // Each target pixel samples midway between two source pixels.
  EXPECT_EQ(bytes_of(p.resized(2, 1)), (std::vector<std::uint8_t>{50, 60, 70, 225, 225, 225}));
  const picture<3> tall = p.resized(4, 3);
  EXPECT_EQ(tall.height(), 3);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(std::vector<std::uint8_t>(tall.data() + row * 12, tall.data() + row * 12 + 12), bytes_of(p));
}

TEST(picture_resize, empty_source_or_target_gives_an_empty_picture) {
  EXPECT_TRUE(picture<4>().resized(2, 2).empty());
  EXPECT_TRUE(picture<4>(2, 2).resized(0, 2).empty());
  EXPECT_TRUE(picture<4>(2, 2).resized(2, -1).empty());
}

}  // namespace
}  // namespace oxel

namespace oxel {
namespace {

TEST(picture_mean_resize, halving_takes_the_3x3_mean_cut_at_the_edges) {
  picture<4> p = ramp_4x4();
  p.resize(2, 2);
  ASSERT_EQ(p.width(), 2);
  ASSERT_EQ(p.height(), 2);
  // (0, 0): the corner's 2 x 2 block 0, 1, 4, 5 -> 2 (2.5 truncated); rows 0 and 1 in blue -> 200.
  EXPECT_EQ(pixel_at(p, 0, 0), (std::vector<std::uint8_t>{2, 3, 200, 255}));
  // (1, 0): source (2, 0), columns 1 to 3 of rows 0 and 1 -> 24 / 6.
  EXPECT_EQ(pixel_at(p, 1, 0), (std::vector<std::uint8_t>{4, 3, 200, 255}));
  // (0, 1): source (0, 2), columns 0 and 1 of rows 1 to 3 -> 51 / 6 truncated.
  EXPECT_EQ(pixel_at(p, 0, 1), (std::vector<std::uint8_t>{8, 3, 202, 255}));
  // (1, 1): the full 3 x 3 block around source (2, 2) -> 90 / 9.
  EXPECT_EQ(pixel_at(p, 1, 1), (std::vector<std::uint8_t>{10, 3, 202, 255}));

  // RGB pictures take the same path; 10, 10 and 11 average to 10.
  picture<3> rgb(3, 1, {10, 0, 0, 10, 0, 0, 11, 0, 0});
  EXPECT_EQ(rgb.get_mean(1, 0, 0, 2, 2), 10);
  rgb.resize(1, 1);
  EXPECT_EQ(bytes_of(rgb), (std::vector<std::uint8_t>{10, 0, 0}));
  // A zero window is the pixel itself.
  EXPECT_EQ(ramp_4x4().get_mean(3, 3, 0, 0, 0), 15);
}

TEST(picture_mean_resize, outside_positions_sides_below_one_and_empty_sources) {
  {
    oxel::test::expect_assertions expected;
    const picture<4> p = ramp_4x4();
    EXPECT_EQ(p.get_mean(4, 0, 0, 2, 2), 0);
    EXPECT_EQ(p.get_mean(0, -1, 0, 2, 2), 0);
    EXPECT_EQ(p.get_mean(0, 0, 4, 2, 2), 0);
  }
  picture<4> p = ramp_4x4();
  p.resize(0, 3);
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.width(), 0);
  picture<3> empty;
  empty.resize(2, 1);
  EXPECT_EQ(bytes_of(empty), std::vector<std::uint8_t>(6, 0));
}

TEST(picture_scale_into, nearest_mean_and_box_methods) {
  const picture<4> ramp = ramp_4x4();
  picture<4> target;
  picture<4>::scale_into(ramp, target, 2, 1, picture<4>::scale_nearest);
  EXPECT_EQ(bytes_of(target), (std::vector<std::uint8_t>{0, 3, 200, 255, 2, 3, 200, 255}));

  // The mean method with factors 2 is the 3 x 3 mean of resize.
  picture<4> halved = ramp;
  halved.resize(2, 2);
  picture<4>::scale_into(ramp, target, 2, 2, picture<4>::scale_mean);
  EXPECT_EQ(bytes_of(target), bytes_of(halved));

  // 100 x 100 to 50 x 50 by boxes: each pixel the mean of its 2 x 2 block.
  const picture<4> checks = make_rgba(100, 100, [](int x, int y) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>((x % 2) * 10 + (y % 2) * 20), static_cast<std::uint8_t>(x),
                                     static_cast<std::uint8_t>(y), 255};
  });
  picture<4>::scale_into(checks, target, 50, 50, picture<4>::scale_box);
  ASSERT_EQ(target.width(), 50);
  EXPECT_EQ(pixel_at(target, 0, 0), (std::vector<std::uint8_t>{15, 0, 0, 255}));
  EXPECT_EQ(pixel_at(target, 7, 49), (std::vector<std::uint8_t>{15, 14, 98, 255}));

  // The same size copies exactly; growing gives black, even over old pixels.
  picture<4>::scale_into(checks, target, 100, 100, picture<4>::scale_box);
  EXPECT_EQ(bytes_of(target), bytes_of(checks));
  picture<4> small = make_rgba(2, 2, [](int, int) { return std::vector<std::uint8_t>{9, 9, 9, 9}; });
  target = make_rgba(4, 4, [](int, int) { return std::vector<std::uint8_t>{1, 1, 1, 1}; });
  picture<4>::scale_into(small, target, 4, 4, picture<4>::scale_box);
  EXPECT_EQ(bytes_of(target), std::vector<std::uint8_t>(64, 0));
}

TEST(picture_scale_into, unknown_methods_sides_below_one_and_a_source_scaled_into_itself) {
  picture<4> target(1, 1, {5, 5, 5, 5});
  picture<4>::scale_into(ramp_4x4(), target, 2, 2, 7);
  EXPECT_EQ(bytes_of(target), std::vector<std::uint8_t>(16, 0));
  picture<4>::scale_into(ramp_4x4(), target, 0, 2, picture<4>::scale_nearest);
  EXPECT_TRUE(target.empty());

  picture<4> self = ramp_4x4();
  picture<4>::scale_into(self, self, 2, 2, picture<4>::scale_nearest);
  EXPECT_EQ(pixel_at(self, 1, 1), (std::vector<std::uint8_t>{10, 3, 202, 255}));
}

TEST(picture_convert, rgb_becomes_opaque_rgba_of_the_same_size) {
  picture<4> target(3, 3);
  picture<3>(1, 1, {10, 20, 30}).convert_rgb_to_rgba(target);
  EXPECT_EQ(bytes_of(target), (std::vector<std::uint8_t>{10, 20, 30, 255}));
  picture<3>(2, 1, {1, 2, 3, 4, 5, 6}).convert_rgb_to_rgba(target);
  EXPECT_EQ(target.width(), 2);
  EXPECT_EQ(bytes_of(target), (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

}  // namespace
}  // namespace oxel
