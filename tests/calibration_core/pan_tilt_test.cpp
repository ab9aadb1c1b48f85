#include <gtest/gtest.h>

#include <cmath>

#include "calibration_core/src/pan_tilt_internal.h"
#include "oxel/calibration/pan_tilt.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::vector2;
using calibration_test::vector3;
using math::math_test::is_near_vector;

TEST(pan_tilt, rotation_is_pan_about_y_after_tilt_about_x) {
  const vector3 axis = pan_tilt_direction(M_PI / 2, M_PI / 2, false);
  // Tilt turns +Y to +Z, pan a quarter about +Y then turns +Z to +X.
  EXPECT_THAT(axis, is_near_vector(vector3(1, 0, 0), 1e-15));
  EXPECT_THAT(pan_tilt_direction(M_PI / 2, M_PI / 2, true), is_near_vector(vector3(-1, 0, 0), 1e-15));
  EXPECT_THAT(pan_tilt_direction(0.7, 0.0, false), is_near_vector(vector3(0, 1, 0), 1e-15));
}

TEST(pan_tilt, a_centred_lens_leaves_the_angles) {
  double pan = 0.4, tilt = -0.9;
  EXPECT_EQ(solve_pan_tilt(pan, tilt, false, vector2(0, 0)), -0.9);
  EXPECT_EQ(pan, 0.4);
  EXPECT_EQ(tilt, -0.9);
}

TEST(pan_tilt, the_solved_beam_points_along_the_old_head_axis) {
  const struct {
    double pan, tilt;
    bool invert;
    vector2 offset;
  } cases[] = {{0.3, 0.8, false, vector2(0.05, -0.02)}, {-1.2, 1.4, true, vector2(-0.03, 0.04)},
               {2.5, -0.6, false, vector2(0.02, 0.02)}};
  for (const auto& c : cases) {
    double pan = c.pan, tilt = c.tilt;
    const vector3 head_axis = pan_tilt_direction(pan, tilt, c.invert);
    EXPECT_EQ(solve_pan_tilt(pan, tilt, c.invert, c.offset), tilt);
    const vector3 beam = math::normalized(
        pan_tilt_rotation(pan, tilt, c.invert).transform(vector3(c.offset[0], 1.0, c.offset[1])));
    EXPECT_THAT(beam, is_near_vector(head_axis, 1e-6)) << "pan " << c.pan << ", tilt " << c.tilt;
  }
}

TEST(pan_tilt, invert_mirrors_the_pan_correction) {
  const vector2 offset(0.1, 0.05);
  double pan = 0.0, tilt = 0.4;
  solve_pan_tilt(pan, tilt, false, offset);
  double inverted_pan = 0.0, inverted_tilt = 0.4;
  solve_pan_tilt(inverted_pan, inverted_tilt, true, offset);
  EXPECT_NE(pan, 0.0);
  EXPECT_EQ(inverted_pan, -pan);
  EXPECT_EQ(inverted_tilt, tilt);
}

TEST(pan_tilt, a_singular_normal_matrix_stops_at_once) {
  // Pointing along the pan axis with the offset across it: pan and tilt
  // move the beam the same way, so J^T J is singular and the step is zero.
  const vector2 offset(0.5, 0.0);
  EXPECT_EQ(detail::pan_tilt_step(0.0, 0.0, false, offset, vector3(0, 1, 0)), vector2(0, 0));
  double pan = 0.0, tilt = 0.0;
  EXPECT_EQ(solve_pan_tilt(pan, tilt, false, offset), 0.0);
  EXPECT_EQ(pan, 0.0);
}

TEST(pan_tilt, the_solve_takes_at_most_five_steps) {
  // A far offset that five steps do not settle: the result is exactly five
  // steps, and a sixth would still move it.
  const vector2 offset(1.5, -2.0);
  double pan = 0.2, tilt = 0.3;
  const vector3 target = pan_tilt_direction(pan, tilt, false);
  double stepped_pan = pan, stepped_tilt = tilt;
  for (int i = 0; i < 5; ++i) {
    const vector2 delta = detail::pan_tilt_step(stepped_pan, stepped_tilt, false, offset, target);
    ASSERT_GE(delta[0] * delta[0] + delta[1] * delta[1], 1e-8) << "settled after " << i + 1 << " steps";
    stepped_pan += delta[0];
    stepped_tilt += delta[1];
  }
  solve_pan_tilt(pan, tilt, false, offset);
  EXPECT_EQ(pan, stepped_pan);
  EXPECT_EQ(tilt, stepped_tilt);
  const vector2 sixth = detail::pan_tilt_step(pan, tilt, false, offset, target);
  EXPECT_GE(sixth[0] * sixth[0] + sixth[1] * sixth[1], 1e-8);
}

}  // namespace
}  // namespace oxel::calibration
