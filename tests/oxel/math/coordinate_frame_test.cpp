#include <gtest/gtest.h>

#include "oxel/math/coordinate_frame.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using math_test::is_near_vector;
using f3 = vector<3, float>;

class right_handed_frame : public coordinate_frame {
 public:
  right_handed_frame() { reset(); }
  bool is_mirrored() const override { return false; }
};

TEST(math_coordinate_frame, reset_gives_a_mirrored_standard_frame) {
  const coordinate_frame frame;
  EXPECT_EQ(frame.get_x_axis(), f3(-1, 0, 0));
  EXPECT_EQ(frame.get_y_axis(), f3(0, 1, 0));
  EXPECT_EQ(frame.get_z_axis(), f3(0, 0, 1));
  EXPECT_EQ(frame.get_origin(), f3());
  EXPECT_EQ(right_handed_frame().get_x_axis(), f3(1, 0, 0));
}

TEST(math_coordinate_frame, mirror_swaps_x_and_z) {
  EXPECT_EQ(coordinate_frame().mirror(f3(1, 2, 3)), f3(-3, 2, 1));
  EXPECT_EQ(right_handed_frame().mirror(f3(1, 2, 3)), f3(3, 2, 1));
}

TEST(math_coordinate_frame, local_and_world_points_are_inverse) {
  math_test::seeded_random random(61);
  for (int trial = 0; trial < 20; ++trial) {
    coordinate_frame frame;
    const auto z = random.point(1.0), y = random.point(1.0), origin = random.point(5.0);
    frame.set_axes_normalized(f3(z[0], z[1], z[2]), f3(y[0], y[1], y[2]));
    frame.set_origin(f3(origin[0], origin[1], origin[2]));
    // X = Z x Y, then Y = X x Z: an orthonormal left-handed frame.
    const f3 x_axis = frame.get_x_axis(), y_axis = frame.get_y_axis(), z_axis = frame.get_z_axis();
    EXPECT_NEAR(dot(x_axis, z_axis), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(x_axis, y_axis), 0.0f, 1e-5f);
    EXPECT_NEAR(length(y_axis), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(cross(x_axis, y_axis), z_axis), -1.0f, 1e-5f);
    const f3 p(1.5f, -2.0f, 0.25f);
    EXPECT_THAT(frame.to_local_point(frame.to_world_point(p)), is_near_vector(p, 1e-4));
  }
}

TEST(math_coordinate_frame, zero_z_axis_stays_zero_without_nan) {
  coordinate_frame frame;
  frame.set_z_axis_normalized(f3());
  EXPECT_EQ(frame.get_z_axis(), f3());
  EXPECT_EQ(frame.get_x_axis(), f3());
  EXPECT_EQ(frame.get_y_axis(), f3());
}

TEST(math_coordinate_frame, mirror_direction_reflects_through_the_frame) {
  const coordinate_frame frame;
  // Local (x, y, z) -> (-z, y, x), in a frame whose X is world -x.
  EXPECT_EQ(frame.mirror_direction(f3(1, 0, 0)), f3(0, 0, -1));
  EXPECT_EQ(frame.mirror_direction(f3(0, 0, 1)), f3(1, 0, 0));
  EXPECT_EQ(frame.mirror_direction(f3(0, 2, 0)), f3(0, 2, 0));
}

}  // namespace
}  // namespace oxel::math
