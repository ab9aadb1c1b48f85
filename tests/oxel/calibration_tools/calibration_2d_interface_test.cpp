#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oxel/calibration_tools/calibration_2d_interface.h"

namespace oxel::calibration {
namespace {

using vector2 = calibration_2d_interface::vector2;
using matrix3 = calibration_2d_interface::matrix3;

void expect_near(const vector2& got, const vector2& want, double tolerance, const char* what) {
  EXPECT_NEAR(got.x(), want.x(), tolerance) << what;
  EXPECT_NEAR(got.y(), want.y(), tolerance) << what;
}

TEST(calibration_2d_interface, a_grid_pairs_every_point_with_itself_inactive) {
  calibration_2d_interface c;
  EXPECT_EQ(c.get_file_name(), "points_2d.dat");
  EXPECT_EQ(c.get_source_points().size(), 16u);
  c.reset_grid(3, 2);
  ASSERT_EQ(c.get_source_points().size(), 6u);
  // Index i * rows + j for column i and row j.
  EXPECT_EQ(c.get_source_points()[3], vector2(0.5, 1.0));
  EXPECT_EQ(c.get_destination_points()[4], vector2(1.0, 0.0));
  for (const bool active : c.get_active_point_flags()) EXPECT_FALSE(active);
  EXPECT_EQ(c.get_homography(), matrix3::identity());
  EXPECT_FALSE(c.is_fitted());

  c.set_current_point(6);
  EXPECT_EQ(c.get_current_point(), 0);
  c.set_current_point(-1);
  EXPECT_EQ(c.get_current_point(), 5);
}

// The four corners of the unit square moved onto a quadrilateral.
void pin(calibration_2d_interface& c, const std::vector<vector2>& corners) {
  for (int i = 0; i < 4; ++i) {
    c.set_current_point(i);
    c.set_current_point_active(true);
    c.set_current_destination_point(corners[static_cast<std::size_t>(i)], i == 3);
  }
}

TEST(calibration_2d_interface, four_active_pairs_fit_a_homography_and_its_inverse) {
  calibration_2d_interface c;
  c.reset_grid(2, 2);
  const std::vector<vector2> quad{{0.1, 0.2}, {0.0, 0.9}, {0.8, 0.1}, {1.2, 1.1}};
  // Three pairs do not fit yet.
  for (int i = 0; i < 3; ++i) {
    c.set_current_point(i);
    c.set_current_point_active(true);
    c.set_current_destination_point(quad[static_cast<std::size_t>(i)], true);
  }
  EXPECT_FALSE(c.is_fitted());
  pin(c, quad);
  ASSERT_TRUE(c.is_fitted());
  for (std::size_t i = 0; i < 4; ++i) {
    expect_near(calibration_2d_interface::apply(c.get_homography(), c.get_source_points()[i]), quad[i], 1e-9, "forward");
    expect_near(calibration_2d_interface::apply(c.get_inverse_homography(), quad[i]), c.get_source_points()[i], 1e-9,
                "inverse");
  }
  // A point inside maps as the projective mapping does: the centre goes to
  // the crossing of the quadrilateral's diagonals.
  const vector2 centre = calibration_2d_interface::apply(c.get_homography(), {0.5, 0.5});
  const vector2 a = quad[0], b = quad[3], p = quad[1], q = quad[2];
  const double t = ((p.x() - a.x()) * (q.y() - p.y()) - (p.y() - a.y()) * (q.x() - p.x())) /
                   ((b.x() - a.x()) * (q.y() - p.y()) - (b.y() - a.y()) * (q.x() - p.x()));
  expect_near(centre, a + (b - a) * t, 1e-9, "diagonals");
}

TEST(calibration_2d_interface, more_pairs_fit_in_the_least_squares_sense) {
  calibration_2d_interface c;
  c.reset_grid(3, 3);
  matrix3 truth;
  truth(0, 0) = 0.9; truth(0, 1) = 0.1; truth(0, 2) = 0.05;
  truth(1, 0) = -0.05; truth(1, 1) = 1.1; truth(1, 2) = 0.1;
  truth(2, 0) = 0.2; truth(2, 1) = -0.1; truth(2, 2) = 1.0;
  for (int i = 0; i < 9; ++i) {
    c.set_current_point(i);
    c.set_current_point_active(true);
    c.set_current_destination_point(calibration_2d_interface::apply(truth, c.get_source_points()[static_cast<std::size_t>(i)]),
                                     i == 8);
  }
  ASSERT_TRUE(c.is_fitted());
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.get_homography()(r, k), truth(r, k), 1e-9);
}

TEST(calibration_2d_interface, activating_a_point_after_a_fit_puts_it_where_the_fit_says) {
  calibration_2d_interface c;
  c.reset_grid(2, 2);
  pin(c, {{0.0, 0.0}, {0.0, 2.0}, {2.0, 0.0}, {2.0, 2.0}});
  c.set_current_point(1);
  c.set_current_destination_point({5.0, 5.0}, false);
  c.set_current_point_active(false);
  expect_near(c.get_destination_points()[1], {0.0, 2.0}, 1e-9, "mapped source");
  EXPECT_FALSE(c.get_active_point_flags()[1]);
}

TEST(calibration_2d_interface, corners_on_one_line_keep_the_previous_homography) {
  calibration_2d_interface c;
  c.reset_grid(2, 2);
  pin(c, {{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {2.0, 2.0}});
  ASSERT_TRUE(c.is_fitted());
  const matrix3 good = c.get_homography();
  pin(c, {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {2.0, 2.0}});
  EXPECT_EQ(c.get_homography(), good);
  pin(c, {{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {0.0, 1.0}});  // two corners on one spot
  EXPECT_EQ(c.get_homography(), good);
  const matrix3 inverse = c.get_inverse_homography();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(inverse(r, k)));
}

}  // namespace
}  // namespace oxel::calibration
