#include <gtest/gtest.h>

#include <vector>

#include "oxel/picture/picture.h"

namespace oxel {
namespace {

std::vector<std::uint8_t> bytes_of(const picture<3>& p) { return {p.data(), p.data() + p.byte_count()}; }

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
