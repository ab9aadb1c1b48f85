/*
 * Tests the planar calibration that maps source points to destination points by a homography. A
 * test selects a point, activates it and sets its destination; the last argument of that call says
 * whether to fit at once. A fit needs four active pairs, and once there is one, changing a point's
 * active flag moves its destination to where the fit maps it. The file tests read the same lists
 * from text and check that a bad file never leaves them with different lengths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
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
  c.init_grid(3, 2);
  ASSERT_EQ(c.get_source_points().size(), 6u);
  // Index i * rows + j for column i and row j.
  EXPECT_EQ(c.get_source_points()[3], vector2(0.5, 1.0));
  // With two rows, index 3 is column 1, row 1, at (1 / 2, 1), and index 4 is column 2, row 0, at
  // (1, 0).
  EXPECT_EQ(c.get_destination_points()[4], vector2(1.0, 0.0));
  for (const bool active : c.get_active_point_flags()) EXPECT_FALSE(active);
  EXPECT_EQ(c.get_homography(), matrix3::identity());
  EXPECT_FALSE(c.is_fitted());

  // Selection wraps round at both ends: with six points, 6 goes to 0 and -1 goes to 5.
  c.select_point(6);
  EXPECT_EQ(c.get_current_point(), 0);
  c.select_point(-1);
  EXPECT_EQ(c.get_current_point(), 5);
}

// The four corners of the unit square moved onto a quadrilateral.
void pin(calibration_2d_interface& c, const std::vector<vector2>& corners) {
  // The fit is asked for with the fourth corner only, so it never sees a mix of new and old
  // corners. The destination is set after the activation because activating a point may itself
  // move the destination.
  for (int i = 0; i < 4; ++i) {
    c.select_point(i);
    c.set_current_point_active(true);
    c.set_current_destination(corners[static_cast<std::size_t>(i)], i == 3);
  }
}

TEST(calibration_2d_interface, four_active_pairs_fit_a_homography_and_its_inverse) {
  calibration_2d_interface c;
  c.init_grid(2, 2);
  const std::vector<vector2> quad{{0.1, 0.2}, {0.0, 0.9}, {0.8, 0.1}, {1.2, 1.1}};
  // Three pairs do not fit yet.
  for (int i = 0; i < 3; ++i) {
    c.select_point(i);
    c.set_current_point_active(true);
    c.set_current_destination(quad[static_cast<std::size_t>(i)], true);
  }
  // A homography has eight unknowns and each pair gives two equations, so three pairs leave it
  // open even though a fit was asked for each time.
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
  // Points run column by column, so 0 and 3 are opposite corners, as are 1 and 2. With these
  // numbers t = -0.48 / -1.6 = 0.3, and the diagonals cross at (0.43, 0.47).
  const vector2 a = quad[0], b = quad[3], p = quad[1], q = quad[2];
  const double t = ((p.x() - a.x()) * (q.y() - p.y()) - (p.y() - a.y()) * (q.x() - p.x())) /
                   ((b.x() - a.x()) * (q.y() - p.y()) - (b.y() - a.y()) * (q.x() - p.x()));
  expect_near(centre, a + (b - a) * t, 1e-9, "diagonals");
}

TEST(calibration_2d_interface, more_pairs_fit_in_the_least_squares_sense) {
  calibration_2d_interface c;
  c.init_grid(3, 3);
  // The nine exact pairs give 18 equations for eight unknowns, and the least-squares answer must
  // be this matrix itself. Its last element is 1, the scale in which the fit is returned; with
  // another scale the elements could not be compared one by one.
  matrix3 truth;
  truth(0, 0) = 0.9; truth(0, 1) = 0.1; truth(0, 2) = 0.05;
  truth(1, 0) = -0.05; truth(1, 1) = 1.1; truth(1, 2) = 0.1;
  truth(2, 0) = 0.2; truth(2, 1) = -0.1; truth(2, 2) = 1.0;
  for (int i = 0; i < 9; ++i) {
    c.select_point(i);
    c.set_current_point_active(true);
    c.set_current_destination(calibration_2d_interface::apply(truth, c.get_source_points()[static_cast<std::size_t>(i)]),
                                     i == 8);
  }
  ASSERT_TRUE(c.is_fitted());
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.get_homography()(r, k), truth(r, k), 1e-9);
}

TEST(calibration_2d_interface, activating_a_point_after_a_fit_puts_it_where_the_fit_says) {
  calibration_2d_interface c;
  c.init_grid(2, 2);
  // The fit doubles the unit square, so source point 1 at (0, 1) maps to (0, 2).
  pin(c, {{0.0, 0.0}, {0.0, 2.0}, {2.0, 0.0}, {2.0, 2.0}});
  c.select_point(1);
  // Moved away without a new fit. The next call finds four points active and a fit in force, so it
  // puts the destination back to (0, 2) although it switches the point off.
  c.set_current_destination({5.0, 5.0}, false);
  c.set_current_point_active(false);
  expect_near(c.get_destination_points()[1], {0.0, 2.0}, 1e-9, "mapped source");
  EXPECT_FALSE(c.get_active_point_flags()[1]);
}

TEST(calibration_2d_interface, corners_on_one_line_keep_the_previous_homography) {
  calibration_2d_interface c;
  c.init_grid(2, 2);
  pin(c, {{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {2.0, 2.0}});
  ASSERT_TRUE(c.is_fitted());
  const matrix3 good = c.get_homography();
  // All four destinations now lie on the line y = x. No invertible mapping takes a square there,
  // so the fit is dropped and the earlier matrix stays, equal to the last bit.
  pin(c, {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {2.0, 2.0}});
  EXPECT_EQ(c.get_homography(), good);
  pin(c, {{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {0.0, 1.0}});  // two corners on one spot
  EXPECT_EQ(c.get_homography(), good);
  // The inverse must stay usable too: dividing by a determinant of zero would leave infinities or
  // NaNs here.
  const matrix3 inverse = c.get_inverse_homography();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(inverse(r, k)));
}


TEST(calibration_2d_interface, the_fourth_activation_keeps_its_destination_and_the_fifth_is_mapped) {
  calibration_2d_interface c;
  c.init_grid(2, 2);
  EXPECT_EQ(c.get_source_points(), (std::vector<vector2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(c.get_destination_points(), c.get_source_points());
  EXPECT_EQ(c.get_active_point_flags(), std::vector<bool>(4, false));
  EXPECT_EQ(c.get_current_point(), 0);
  const std::vector<vector2> quad{{0.1, 0.2}, {0.0, 0.9}, {0.8, 0.1}, {1.2, 1.1}};
  for (int i = 0; i < 3; ++i) {
    c.select_point(i);
    c.set_current_point_active(true);
    c.set_current_destination(quad[static_cast<std::size_t>(i)], true);
  }
  EXPECT_FALSE(c.is_fitted()) << "three pairs fit nothing";
  c.select_point(3);
  // Three points were active before this call, so the destination is left alone. The call itself
  // fits nothing, even with four active now; the fit comes with set_current_destination below.
  c.set_current_point_active(true);
  EXPECT_EQ(c.get_destination_points()[3], vector2(1, 1)) << "fewer than four were active";
  EXPECT_FALSE(c.is_fitted());
  c.set_current_destination(quad[3], true);
  ASSERT_TRUE(c.is_fitted());
  EXPECT_TRUE(c.has_enough_active_points());
  // The offset is measured on the source corners, whose centroid is (0.5, 0.5). The destinations
  // have theirs at (0.525, 0.575), which would not give zero.
  expect_near(c.get_centre_offset(), {0.0, 0.0}, 1e-12, "the corners' centroid is the centre");

  // A fifth point: its destination first moves to where the fit maps it.
  calibration_2d_interface grid;
  grid.init_grid(3, 2);
  // In a grid of three columns by two rows these are the four corners. Their destinations are half
  // the source plus (0.1, 0), so point 2 at (0.5, 0) maps to (0.35, 0).
  for (const int i : {0, 1, 4, 5}) {
    grid.select_point(i);
    grid.set_current_point_active(true);
    grid.set_current_destination(grid.get_source_points()[static_cast<std::size_t>(i)] * 0.5 + vector2(0.1, 0.0),
                                 true);
  }
  grid.select_point(2);
  grid.set_current_point_active(true);
  expect_near(grid.get_destination_points()[2], vector2(0.35, 0.0), 1e-9, "mapped");
  EXPECT_TRUE(grid.get_active_point_flags()[2]);
}

class calibration_2d_point_file : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the path, so tests of this fixture that run at the same time
    // do not share a file.
    path_ = ::testing::TempDir() + "points_2d_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before a test reads it. Writing again replaces the old text.
  void write(const std::string& text) const { std::ofstream(path_) << text; }
  std::string path_;
};

TEST_F(calibration_2d_point_file, a_file_gives_the_points_and_their_fit) {
  // The file holds the number of pairs, then all source points, all destinations and one flag per
  // pair. Four active pairs are enough for a fit while loading.
  write("4\n0 0 0 1 1 0 1 1\n0.1 0.2 0 0.9 0.8 0.1 1.2 1.1\n1 1 1 1\n");
  const calibration_2d_interface c(true, path_);
  ASSERT_EQ(c.get_source_points().size(), 4u);
  EXPECT_EQ(c.get_destination_points()[3], vector2(1.2, 1.1));
  EXPECT_EQ(c.get_active_point_flags(), std::vector<bool>(4, true));
  ASSERT_TRUE(c.is_fitted());
  expect_near(c.map_point({1.0, 0.0}), {0.8, 0.1}, 1e-9, "fitted");

  write("2\n0 0 1 1\n0 0 1 1\n1 0\n");
  calibration_2d_interface two;
  ASSERT_TRUE(two.read_points_file(path_));
  EXPECT_EQ(two.get_source_points(), (std::vector<vector2>{{0.0, 0.0}, {1.0, 1.0}}));
  EXPECT_EQ(two.get_destination_points(), (std::vector<vector2>{{0.0, 0.0}, {1.0, 1.0}}));
  EXPECT_EQ(two.get_active_point_flags(), (std::vector<bool>{true, false})) << "only the first pair is active";
}

TEST_F(calibration_2d_point_file, missing_or_malformed_files_leave_no_lists_at_odds) {
  // Capturing has to begin before the constructor, which already writes the message. After a
  // missing file the record falls back to its default grid.
  testing::internal::CaptureStderr();
  const calibration_2d_interface missing(true, path_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: \nunable to find file : " + path_ + "\n");
  EXPECT_EQ(missing.get_source_points().size(), 16u) << "the 4 x 4 grid";

  calibration_2d_interface kept(false, path_);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(kept.read_points_file(path_ + "_absent"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: \nunable to find file : " + path_ + "_absent\n");
  EXPECT_EQ(kept.get_source_points().size(), 16u) << "a missing file keeps the lists";
  EXPECT_EQ(kept.get_active_point_flags().size(), 16u);

  struct row {
    const char* name;
    const char* text;
  };
  // Each row breaks at another stage of the reading: the count, the destinations or the flags. In
  // the first, three pairs are announced and present but only two flags follow.
  const row rows[] = {
      {"shorter than its count", "3\n0 0 1 0 1 1\n0 0 1 0 1 1\n1 1\n"},
      {"destinations cut short", "2\n0 0 1 1\n0 0\n"},
      {"a flag that is no boolean", "2\n0 0 1 1\n0 0 1 1\n1 x\n"},
      {"a count above the limit", "100000000\n0 0\n"},
      {"a negative count", "-2\n"},
      {"not a number", "four\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write(r.text);
    calibration_2d_interface c(false, path_);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.read_points_file(path_));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: \ninvalid file: " + path_ + "\n");
    // Unlike a missing file, which keeps the old points, a malformed one empties all three lists,
    // so that they still agree in length.
    EXPECT_TRUE(c.get_source_points().empty());
    EXPECT_TRUE(c.get_destination_points().empty());
    EXPECT_TRUE(c.get_active_point_flags().empty()) << "the flags read go too";
  }
}

}  // namespace
}  // namespace oxel::calibration
