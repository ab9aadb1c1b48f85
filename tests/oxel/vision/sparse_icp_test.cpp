// Registration of a point set onto a target surface.
#include "oxel/vision/sparse_icp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/math/rotation.h"
#include "tests/oxel/math/math_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::vision {
namespace {

using math::math_test::is_near_matrix;
using point = sparse_icp::point;
using pose = sparse_icp::pose;

// The two vectors run in parallel: normals[i] belongs to points[i].
struct surface {
  std::vector<point> points;
  std::vector<point> normals;
};

// n x n samples on each face of the cube [0, 1]^3, with the face normals.
surface cube(int n) {
  surface s;
  for (int axis = 0; axis < 3; ++axis)
    for (const double side : {0.0, 1.0})
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          point p, normal;
          p[axis] = side;
          // Samples sit at cell centres, so none lies on an edge and no two faces share a point.
          // With n = 4 the coordinates are 0.125, 0.375, 0.625 and 0.875, and the whole cube has 6
          // * 4 * 4 = 96 points.
          p[(axis + 1) % 3] = (i + 0.5) / n;
          p[(axis + 2) % 3] = (j + 0.5) / n;
          normal[axis] = side > 0.5 ? 1.0 : -1.0;
          s.points.push_back(p);
          s.normals.push_back(normal);
        }
  return s;
}

// Applies the top three rows of m and does not divide by the fourth, so it is right for affine
// poses only.
std::vector<point> transformed(const pose& m, const std::vector<point>& points) {
  std::vector<point> result;
  for (const point& p : points) result.push_back(point(m(0, 0) * p[0] + m(0, 1) * p[1] + m(0, 2) * p[2] + m(0, 3),
                                                       m(1, 0) * p[0] + m(1, 1) * p[1] + m(1, 2) * p[2] + m(1, 3),
                                                       m(2, 0) * p[0] + m(2, 1) * p[1] + m(2, 2) * p[2] + m(2, 3)));
  return result;
}

// The editor's alignment: a coarse then a fine run for the distance d.
pose align_twice(sparse_icp::parameters p, double d, const std::vector<point>& source, const surface& target,
                 bool normals) {
  // Const like target.normals, so the conditional below binds to one of two existing vectors and
  // copies neither.
  const std::vector<point> none;
  p.max_distance = d;
  p.sigma = 0.1 * d;
  const pose coarse = sparse_icp(p).align(pose(), source, target.points, normals ? target.normals : none);
  // The fine run starts from the coarse pose. For d = 0.5 sigma falls from 0.05 to 0.005 while the
  // search distance stays 0.5.
  p.sigma = 0.01 * d;
  return sparse_icp(p).align(coarse, source, target.points, normals ? target.normals : none);
}

// Five degrees move a point by at most 0.0873 times its distance from the axis. That distance is
// at most sqrt(3) in the unit cube, so with the shift of 0.1 every point moves less than 0.26,
// well inside the 0.5 that align_twice searches.
pose moved_and_turned() {
  return pose(math::rotation_axis_angle(5.0 * M_PI / 180.0, math::normalized(point(1, 2, 3))), point(0.1, 0, 0));
}

TEST(sparse_icp, identical_sets_return_the_identity_after_one_iteration) {
  const surface c = cube(4);
  sparse_icp::parameters p;
  // Each point already lies on its own target, so the residuals are zero and a single iteration
  // has nothing to correct, with or without normals.
  p.max_iterations = 1;
  for (const bool normals : {false, true}) {
    const pose found = sparse_icp(p).align(pose(), c.points, c.points, normals ? c.normals : std::vector<point>());
    EXPECT_THAT(found, is_near_matrix(pose(), 1e-12)) << normals;
  }
}

TEST(sparse_icp, a_moved_and_turned_cube_comes_back) {
  const surface c = cube(6);
  const pose motion = moved_and_turned();
  const std::vector<point> source = transformed(motion, c.points);
  for (const bool normals : {true, false}) {
    SCOPED_TRACE(normals ? "point to plane" : "point to point");
    const pose found = align_twice(sparse_icp::parameters(), 0.5, source, c, normals);
    // The source is the target moved by motion, so the pose found must be the inverse of motion
    // and the product the identity.
    EXPECT_THAT(found * motion, is_near_matrix(pose(), 1e-3));
  }
}

TEST(sparse_icp, a_scaled_copy_gives_its_scale) {
  const surface c = cube(6);
  surface scaled = c;
  // Only the points are scaled. A uniform scale about the origin leaves the directions of the
  // faces alone, so the copied normals still fit.
  scaled.points = transformed(pose::scaling(1.1, 1.1, 1.1), c.points);
  sparse_icp::parameters p;
  p.optimize_scale = true;
  const pose found = align_twice(p, 0.5, c.points, scaled, true);
  math::matrix<3, 3, double> linear;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) linear(r, col) = found(r, col);
  // The determinant of a uniform scale is its cube, 1.1^3 = 1.331, and a rotation does not change
  // it. The cube root therefore checks the scale apart from any turn.
  EXPECT_NEAR(std::cbrt(linear.determinant()), 1.1, 1e-3);
  EXPECT_THAT(found, is_near_matrix(pose::scaling(1.1, 1.1, 1.1), 1e-3));
}

TEST(sparse_icp, normals_for_fewer_targets_return_the_initial_pose) {
  const surface c = cube(3);
  const pose initial = moved_and_turned();
  std::vector<point> normals = c.normals;
  // Leaves 53 normals for 54 targets. An empty list would be accepted, as it selects point to
  // point.
  normals.pop_back();
  test::log_capture log;
  pose found;
  {
    test::expect_assertions expected;
    found = sparse_icp(sparse_icp::parameters()).align(initial, c.points, c.points, normals);
  }
  // Compared exactly: the initial pose has to come back as it was given, not as the result of a
  // fit.
  EXPECT_EQ(found, initial);
  EXPECT_EQ(log.count(ERROR, "target_normals.empty() || target_normals.size() == target_points.size()"), 1);
}

TEST(sparse_icp, centring_uses_the_box_of_the_points_that_reach_a_target) {
  // The first three points lie 0.1 from a target. Their box runs from (0, 0, 0) to (2, 4, 0) with
  // its centre at (1, 2, 0), hence the translation (-1, -2, 0). With the fourth point the centre
  // would be (25, 25, 25).
  const std::vector<point> source = {point(0, 0, 0), point(2, 0, 0), point(2, 4, 0), point(50, 50, 50)};
  const std::vector<point> near_targets = {point(0, 0, 0.1), point(2, 4, 0.1), point(2, 0, 0.1)};
  sparse_icp::parameters p;
  p.max_distance = 1.0;
  p.max_iterations = 1;
  sparse_icp reached(p);
  reached.align(pose(), source, near_targets, {});
  EXPECT_EQ(reached.get_centring(), pose::translation(-1, -2, 0)) << "the far point is left out of the box";

  sparse_icp unreached(p);
  // The nearest source point, (2, 0, 0), is 18 away from this target, beyond max_distance, so
  // there is no box and the centring stays the identity.
  const pose found = unreached.align(pose(), source, {point(20, 0, 0)}, {});
  EXPECT_EQ(unreached.get_centring(), pose());
  EXPECT_THAT(found, is_near_matrix(pose(), 1e-12));
}

TEST(sparse_icp, axis_scales_turn_the_global_scale_off) {
  sparse_icp::parameters p;
  p.optimize_scale = true;
  EXPECT_TRUE(sparse_icp(p).get_parameters().optimize_scale);
  // The constructor settles the conflict in its own copy of the parameters; p keeps both flags
  // set.
  p.axis_scales = true;
  EXPECT_FALSE(sparse_icp(p).get_parameters().optimize_scale);
}

TEST(sparse_icp, a_point_without_target_adds_nothing_but_counts) {
  sparse_icp::parameters p;
  p.max_distance = 1.0;
  p.max_iterations = 1;
  sparse_icp icp(p);
  icp.align(pose(), {point(0, 0, 0), point(10, 10, 10)}, {point(0.1, 0, 0)}, {});
  std::vector<double> x(16, 0.0), gradient;
  x[0] = x[4] = x[8] = x[15] = 1.0;  // the identity
  const double energy = icp.objective(x, gradient);
  // There is one target, so index 1 is one past the last and stands for a point without a pair.
  EXPECT_EQ(icp.get_correspondences(), (std::vector<std::size_t>{0, 1}));
  const double f = std::exp(-0.5 * 0.01);  // k = 0.5 / sigma^2 with sigma 1, residual 0.1
  // The sum is divided by both source points, paired or not: f = 0.99501 gives 0.5 * 0.00499 / 2 =
  // 0.00125.
  EXPECT_NEAR(energy, 0.5 * (1.0 - f) / 2.0, 1e-15);
  EXPECT_NEAR(gradient[9], 0.5 * f / 2.0 * -0.1, 1e-15);
  // x[9] to x[11] hold the translation. The paired point lies at the origin, so it adds nothing to
  // the linear entries, and the residual has no y or z part.
  for (const int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(gradient[i], 0.0) << i;
}

TEST(sparse_icp, the_gradient_matches_the_objective_in_every_mode) {
  struct mode {
    const char* name;
    bool optimize_scale, axis_scales, free_affine, projective;
  };
  const mode modes[] = {{"rigid", false, false, false, false},
                        {"scaled", true, false, false, false},
                        {"axis scales", false, true, false, false},
                        {"free affine", false, false, true, false},
                        {"projective", false, false, false, true}};
  const surface c = cube(3);
  std::mt19937 engine(25123);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  for (const mode& m : modes) {
    SCOPED_TRACE(m.name);
    sparse_icp::parameters p;
    p.sigma = 0.3;
    p.plane_weight = 0.5;
    p.max_iterations = 1;
    p.optimize_scale = m.optimize_scale;
    p.axis_scales = m.axis_scales;
    p.free_affine = m.free_affine;
    p.projective = m.projective;
    sparse_icp icp(p);
    // Run for its side effect: it leaves the pairs and the centring that objective() works with
    // below.
    icp.align(pose(), transformed(moved_and_turned(), c.points), c.points, c.normals);
    std::vector<double> x(16, 0.0), gradient, unused;
    x[0] = x[4] = x[8] = x[15] = 1.0;
    // All 16 values are shifted, also those the mode does not fit, so the gradient is tested away
    // from the identity.
    for (double& value : x) value += jitter(engine);
    icp.objective(x, gradient);
    for (int i = 0; i < 16; ++i) {
      // The first 12 values, linear part and translation, are fitted in every mode. Values 12 to
      // 14 belong to the projective mode and value 15 to the global scale; elsewhere their
      // gradient must be exactly zero.
      const bool fitted = i < 12 || (m.projective && i < 15) || (m.optimize_scale && i == 15);
      std::vector<double> up = x, down = x;
      up[i] += 1e-6;
      down[i] -= 1e-6;
      // A central difference with a step of 1e-6 to each side, hence the divisor 2e-6. The probes
      // write to unused so that gradient keeps the values for x.
      const double numeric = (icp.objective(up, unused) - icp.objective(down, unused)) / 2e-6;
      if (fitted)
        EXPECT_NEAR(gradient[i], numeric, 1e-6) << i;
      else
        EXPECT_EQ(gradient[i], 0.0) << i;
    }
  }
}

TEST(sparse_icp, many_points_pair_with_their_nearest_targets) {
  const surface c = cube(14);  // 1176 points: the search runs on worker threads
  // The shift is 0.0245 long. The closest samples, on two faces that meet at an edge, are 0.0505
  // apart, so a point stays nearer to its own target than to any other and pair i must be i.
  const std::vector<point> source = transformed(pose::translation(0.01, 0.02, -0.01), c.points);
  sparse_icp::parameters p;
  p.max_iterations = 1;
  p.lbfgs_max_iterations = 1;
  sparse_icp icp(p);
  icp.align(pose(), source, c.points, c.normals);
  ASSERT_EQ(icp.get_correspondences().size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i) EXPECT_EQ(icp.get_correspondences()[i], i);
}

TEST(sparse_icp, verbose_prints_one_line_per_iteration) {
  const surface c = cube(3);
  sparse_icp::parameters p;
  p.verbose = true;
  p.max_iterations = 2;
  p.sigma = 0.1;
  ::testing::internal::CaptureStdout();
  sparse_icp(p).align(pose(), transformed(moved_and_turned(), c.points), c.points, c.normals);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::istringstream lines(printed);
  std::string line;
  int count = 0;
  const std::regex shape(R"([0-9]+ \S+ \S+)");
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
    ++count;
  }
  // More than one line shows that the run went past its first iteration; the check after it shows
  // that the count starts at 1.
  EXPECT_GT(count, 1);
  EXPECT_EQ(printed.substr(0, 2), "1 ");
}

}  // namespace
}  // namespace oxel::vision
