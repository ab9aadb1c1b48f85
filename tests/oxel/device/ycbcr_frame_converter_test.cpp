// Packed 4:2:2 frames to RGB on the CPU: known colours of the video range,
// the two pixels of a pair, row padding and the fourth byte.
#include "oxel/device/ycbcr_frame_converter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace oxel::device {
namespace {

using bytes = std::vector<std::uint8_t>;

TEST(ycbcr_frame_converter, video_range_colours_come_out_as_their_rgb) {
  struct colour_case {
    const char* name;
    std::array<std::uint8_t, 3> ycbcr;  // Y, Cb, Cr
    std::array<int, 3> rgb;
  };
  const colour_case cases[] = {
      {"black", {16, 128, 128}, {0, 0, 0}},       {"white", {235, 128, 128}, {255, 255, 255}},
      {"red", {81, 90, 240}, {255, 0, 0}},        {"green", {145, 54, 34}, {0, 255, 0}},
      {"blue", {41, 240, 110}, {0, 0, 255}},      {"below black", {0, 128, 128}, {0, 0, 0}},
  };
  for (const colour_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [y, u, v] = c.ycbcr;
    const bytes frame = {u, y, v, y};
    bytes rgb;
    convert_uyvy_frame(frame.data(), 2, 1, 3, 0, rgb);
    ASSERT_EQ(rgb.size(), 6u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(rgb[static_cast<std::size_t>(k)], c.rgb[static_cast<std::size_t>(k)], 2) << k;
      EXPECT_EQ(rgb[static_cast<std::size_t>(3 + k)], rgb[static_cast<std::size_t>(k)]);
    }
  }
}

TEST(ycbcr_frame_converter, pairs_rows_padding_and_components) {
  // Two rows of two pairs, 12 bytes apart (4 of padding, which must not be read as pixels).
  const bytes frame = {128, 16, 128, 235, 128, 235, 128, 16, 9, 9, 9, 9,
                       128, 235, 128, 235, 128, 16, 128, 16, 9, 9, 9, 9};
  bytes rgba;
  convert_uyvy_frame(frame.data(), 4, 2, 4, 12, rgba);
  ASSERT_EQ(rgba.size(), 4u * 2u * 4u);
  const int expected_grey[8] = {0, 255, 255, 0, 255, 255, 0, 0};
  for (std::size_t p = 0; p < 8; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(rgba[p * 4], expected_grey[p], 2);
    EXPECT_EQ(rgba[p * 4 + 3], 255) << "opaque";
  }
  struct refused_case {
    const char* name;
    int width, height, components;
  };
  for (const refused_case& c : {refused_case{"narrower than a pair", 1, 2, 3}, refused_case{"no rows", 4, 0, 3},
                                refused_case{"two components", 4, 2, 2}}) {
    SCOPED_TRACE(c.name);
    bytes out = {1, 2, 3};
    convert_uyvy_frame(frame.data(), c.width, c.height, c.components, 0, out);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace oxel::device
