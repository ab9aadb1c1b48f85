/*
 * Checks how color_curves turns its control points into a lookup picture of 256 pixels with four
 * channels: red, green, blue and master, in that order. Callers edit the public curves and then
 * call update_identity_flag, which repairs curves that are too short, decides whether the set is
 * the identity and fills the picture. The tests read the picture only after that call. Difficult
 * input must still give values from 0 to 255.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxel/gl/splines/color_curves.h"

namespace oxel {
namespace {

using point = color_curves::point;

// Channel k of pixel i of the curves' lookup picture.
int lookup(const color_curves& c, int i, int k) { return c.lookup_picture.data()[i * 4 + k]; }

TEST(color_curves, straight_curves_are_the_identity_with_an_identity_picture) {
  color_curves c;
  c.update_identity_flag();
  EXPECT_TRUE(c.is_identity);
  ASSERT_EQ(c.lookup_picture.width(), 256);
  ASSERT_EQ(c.lookup_picture.height(), 1);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k) ASSERT_EQ(lookup(c, i, k), i) << "pixel " << i << " channel " << k;
}

// A curve with fewer than two points is replaced by the straight one. The identity is decided by
// the points, not by the resulting values: three collinear points give the same line but do not
// count as identity.
TEST(color_curves, short_curves_are_repaired_and_others_decide_the_identity) {
  const struct {
    const char* name;
    color_curves::curve curve;
    bool identity;
    color_curves::curve after;
  } cases[] = {
      {"one point", {point(0.3, 0.7)}, true, {point(0, 0), point(1, 1)}},
      {"no point", {}, true, {point(0, 0), point(1, 1)}},
      {"three collinear points", {point(0, 0), point(0.5, 0.5), point(1, 1)}, false, {}},
      {"raised start", {point(0, 0.2), point(1, 1)}, false, {}},
      {"short end", {point(0, 0), point(0.9, 1)}, false, {}},
  };
  for (const auto& c : cases) {
    color_curves curves;
    // Only green is changed; the other channels stay straight, so the flag depends on this curve
    // alone.
    curves.curves[color_curves::green] = c.curve;
    curves.update_identity_flag();
    EXPECT_EQ(curves.is_identity, c.identity) << c.name;
    // An empty "after" means the curve must come through unchanged.
    EXPECT_EQ(curves.curves[color_curves::green], c.after.empty() ? c.curve : c.after) << c.name;
  }
}

TEST(color_curves, lookup_values_follow_the_spline_and_are_clamped) {
  color_curves c;
  c.curves[color_curves::red] = {point(0, 0.2), point(1, 1)};
  // Overshoots above 1 and below 0 between its points.
  c.curves[color_curves::green] = {point(0, 0), point(0.2, 1), point(0.4, 1), point(1, 1)};
  // The mirror image of the green curve, so it dips below 0 where green rises above 1.
  c.curves[color_curves::blue] = {point(0, 1), point(0.2, 0), point(0.4, 0), point(1, 0)};
  // Starting at 0.5, the first half has no segment and keeps i.
  c.curves[color_curves::master] = {point(0.5, 0), point(1, 0)};
  c.update_identity_flag();
  EXPECT_FALSE(c.is_identity);
  // 0.2 * 255 = 51.
  EXPECT_EQ(lookup(c, 0, 0), 51);
  EXPECT_EQ(lookup(c, 255, 0), 255);
  // The result is truncated, not rounded: 51 + 102.4 = 153.4 gives 153.
  EXPECT_EQ(lookup(c, 128, 0), static_cast<int>((0.2 + 0.8 * 128 / 255.0) * 255.0));  // a straight line
  bool saw_top = false;
  bool saw_bottom = false;
  for (int i = 0; i < 256; ++i) {
    // Pixels 52 to 101 lie strictly between the points at 0.2 and 0.4, since 0.2 * 255 = 51 and
    // 0.4 * 255 = 102. There the spline leaves the range, and a missing clamp would show as a
    // wrong value.
    saw_top = saw_top || (lookup(c, i, 1) == 255 && i > 51 && i < 102);
    saw_bottom = saw_bottom || (lookup(c, i, 2) == 0 && i > 51 && i < 102);
  }
  EXPECT_TRUE(saw_top);
  EXPECT_TRUE(saw_bottom);
  // 100 / 255 is about 0.39, before the first master point, so the pixel keeps its index. Pixel
  // 200, at about 0.78, is on the flat segment and gives 0. Red stays 255 at its end above, so the
  // master curve is not folded into the other channels.
  EXPECT_EQ(lookup(c, 100, 3), 100);
  EXPECT_EQ(lookup(c, 200, 3), 0);
}

// Points read from a file may repeat or run back: such segments are skipped
// and a value that is not finite keeps the identity value.
TEST(color_curves, repeated_or_unordered_points_give_finite_lookups) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    color_curves::curve curve;
  } cases[] = {
      {"repeated x", {point(0, 0), point(0.5, 0.2), point(0.5, 0.8), point(1, 1)}},
      {"x running back", {point(0, 0), point(0.7, 0.3), point(0.4, 0.6), point(1, 1)}},
      {"all on one x", {point(0.5, 0), point(0.5, 1), point(0.5, 0.5)}},
      {"inner slopes dividing by zero", {point(0, 0), point(0.5, 0.2), point(0.3, 0.5), point(0.5, 1)}},
      {"a value that is not a number", {point(0, 0), point(0.5, nan), point(1, 1)}},
  };
  for (const auto& c : cases) {
    color_curves curves;
    curves.curves[color_curves::red] = c.curve;
    curves.update_identity_flag();
    for (int i = 0; i < 256; ++i) {
      const int v = lookup(curves, i, 0);
      ASSERT_GE(v, 0) << c.name;
      ASSERT_LE(v, 255) << c.name;
    }
    // No segment has a width here, so none writes to the picture and pixel 10 keeps 10.
    if (std::string(c.name) == "all on one x") {
      EXPECT_EQ(lookup(curves, 10, 0), 10) << c.name;
    }
    // Pixel 100 is at about 0.39, inside the segment that ends in the NaN point, so its computed
    // value is dropped and the identity value stays.
    if (std::string(c.name) == "a value that is not a number") {
      EXPECT_EQ(lookup(curves, 100, 0), 100) << c.name;
    }
  }
}

}  // namespace
}  // namespace oxel
