#include "oxel/color_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace oxel::color_utils {
namespace {

using rgb = std::array<double, 3>;

// One 8-bit step of a channel.
constexpr double step = 1.0 / 255.0;

testing::AssertionResult is_near_rgb(const rgb& got, const rgb& expected, double tolerance) {
  for (int i = 0; i < 3; ++i)
    if (!(std::abs(got[i] - expected[i]) <= tolerance))
      return testing::AssertionFailure() << "(" << got[0] << ", " << got[1] << ", " << got[2]
                                         << ") instead of (" << expected[0] << ", " << expected[1]
                                         << ", " << expected[2] << ")";
  return testing::AssertionSuccess();
}

struct hsv_case {
  const char* name;
  double h, s, v;
  rgb expected;
};

class hsv_to_rgb_table : public testing::TestWithParam<hsv_case> {};

TEST_P(hsv_to_rgb_table, gives_the_colour_of_the_hue_saturation_and_value) {
  const hsv_case& c = GetParam();
  rgb out{-1, -1, -1};
  hsv_to_rgb(out, c.h, c.s, c.v);
  EXPECT_TRUE(is_near_rgb(out, c.expected, 1e-9));
}

INSTANTIATE_TEST_SUITE_P(
    colours, hsv_to_rgb_table,
    testing::Values(hsv_case{"red", 0.0, 1.0, 1.0, {1, 0, 0}},
                    hsv_case{"yellow", 1.0 / 6.0, 1.0, 1.0, {1, 1, 0}},
                    hsv_case{"cyan", 0.5, 1.0, 1.0, {0, 1, 1}},
                    hsv_case{"magenta", 5.0 / 6.0, 1.0, 1.0, {1, 0, 1}},
                    hsv_case{"half_way_red_to_yellow_dimmed", 1.0 / 12.0, 1.0, 0.5, {0.5, 0.25, 0}},
                    hsv_case{"pale_blue", 2.0 / 3.0, 0.5, 0.8, {0.4, 0.4, 0.8}},
                    hsv_case{"a_full_turn_is_red", 1.0, 1.0, 1.0, {1, 0, 0}},
                    hsv_case{"almost_no_saturation_is_grey", 0.3, 0.0005, 0.7, {0.7, 0.7, 0.7}},
                    hsv_case{"no_value_is_black", 0.4, 1.0, 0.0, {0, 0, 0}},
                    // A grey keeps its hue mark; raising its saturation must give a colour, not garbage.
                    hsv_case{"the_grey_hue_mark_reads_as_red", no_hue, 1.0, 1.0, {1, 0, 0}},
                    hsv_case{"negative_hues_wrap", -0.5, 1.0, 1.0, {0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(rgb_to_hsv, finds_hue_saturation_and_value_and_marks_greys_and_black) {
  struct rgb_case {
    rgb in;
    rgb hsv;
  };
  const std::vector<rgb_case> cases = {
      {{1, 0, 0}, {0, 1, 1}},
      {{0, 1, 0}, {1.0 / 3.0, 1, 1}},
      {{0, 0, 0.5}, {2.0 / 3.0, 1, 0.5}},
      {{1, 0, 1}, {5.0 / 6.0, 1, 1}},
      {{0.4, 0.4, 0.8}, {2.0 / 3.0, 0.5, 0.8}},
      {{0.6, 0.6, 0.6}, {no_hue, 0, 0.6}},
      {{0, 0, 0}, {no_hue, 0, 0}},
      // Below the black threshold the saturation is not computed.
      {{0.0005, 0, 0}, {no_hue, 0, 0.0005}},
  };
  for (const rgb_case& c : cases) {
    rgb hsv{};
    rgb_to_hsv(hsv, c.in[0], c.in[1], c.in[2]);
    EXPECT_TRUE(is_near_rgb(hsv, c.hsv, 1e-9)) << "from " << c.in[0] << ", " << c.in[1] << ", " << c.in[2];
  }
}

// Every channel at 0, 17, 34, ... 255 and a few bytes between, 6859 colours.
TEST(color_conversion, rgb_to_hsv_and_back_stays_within_one_8_bit_step_over_the_cube) {
  std::vector<int> bytes;
  for (int b = 0; b <= 255; b += 17) bytes.push_back(b);
  for (int b : {1, 2, 127, 128, 254}) bytes.push_back(b);
  int failures = 0;
  for (int r : bytes)
    for (int g : bytes)
      for (int b : bytes) {
        const rgb in{r / 255.0, g / 255.0, b / 255.0};
        rgb hsv{};
        rgb back{};
        rgb_to_hsv(hsv, in[0], in[1], in[2]);
        hsv_to_rgb(back, hsv[0], hsv[1], hsv[2]);
        const testing::AssertionResult near = is_near_rgb(back, in, step);
        if (!near && ++failures <= 5) ADD_FAILURE() << "bytes " << r << ", " << g << ", " << b << ": " << near.message();
      }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace oxel::color_utils
