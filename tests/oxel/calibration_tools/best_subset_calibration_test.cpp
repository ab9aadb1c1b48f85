/*
 * Tests the search for the subset of point and pixel pairs that gives the best projector
 * calibration. A seeded scene supplies cube points with noisy pixels and, on request, some pixels
 * moved far off. The tests run the search or the refinement on it, then look at the returned
 * error, the calibration record that was filled or left alone, and the number of random draws. The
 * C library's generator is seeded around the calls to show that the search neither uses nor
 * disturbs it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/best_subset_calibration.h"
#include "oxel/log_level.h"
#include "oxel/math/rotation.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;
using matrix4 = calibration_3d_interface::matrix4;
using points = std::vector<vector3>;

matrix4 test_projection() {
  // The whole matrix is negated, which puts points in front of the device at negative depth.
  // Pixels do not change, since the sign cancels when they are divided by the depth.
  const projection_model device(1.0, 1.2, 0.0, vector2(0.02, -0.01), vector2(0.0, 0.0),
                                math::rotation_x(0.15) * math::rotation_y(-0.2), vector3(0.1, -0.05, 4.0));
  return (-device.get_projection_matrix()).to_matrix4();
}

vector3 pixel_of(const matrix4& projection, const vector3& x) {
  // There is no guard against a depth of zero: the cube's corners lie within 1.74 of the origin
  // and the device about 4 away, so q[2] stays well clear of it.
  const vector3 q = projection.transform_point(x);
  return {q[0] / q[2], q[1] / q[2], 1.0};
}

// A seeded scene: points of the cube that the projector sees, their pixels
// with Gaussian noise, every `outlier_every`-th pixel moved at random.
struct scene {
  // The three lists share one index: point i, its pixel and whether that pixel was moved.
  points xs;
  points pixels;
  std::vector<bool> outlier;
};

scene make_scene(unsigned seed, int count, double sigma, int outlier_every) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::normal_distribution<double> noise(0.0, sigma);
  const matrix4 truth = test_projection();
  scene s;
  while (static_cast<int>(s.xs.size()) < count) {
    const vector3 x(u(engine), u(engine), u(engine));
    vector3 p = pixel_of(truth, x);
    // Visibility is decided on the exact pixel, before noise or a shift is added, so the
    // disturbance has no say in which points are kept.
    if (!(p[0] > 0.05 && p[0] < 0.95 && p[1] > 0.05 && p[1] < 0.95)) continue;
    // The index of the next kept point decides: with 12 points and outlier_every 4, points 0, 4
    // and 8 are moved. Zero means no outliers, and the test for it comes first so that the
    // remainder is never taken by zero.
    const bool bad = outlier_every > 0 && s.xs.size() % static_cast<std::size_t>(outlier_every) == 0;
    if (bad) {
      // Moved 0.04 to 0.08 in a random direction.
      const double angle = M_PI * u(engine), length = 0.06 + 0.02 * u(engine);
      p[0] += length * std::cos(angle);
      p[1] += length * std::sin(angle);
    } else {
      p[0] += noise(engine);
      p[1] += noise(engine);
    }
    s.xs.push_back(x);
    s.pixels.push_back(p);
    s.outlier.push_back(bad);
  }
  return s;
}


TEST(best_subset_calibration, subset_sizes_and_trials_follow_the_active_count) {
  const unsigned seed = 2411;
  SCOPED_TRACE("srand seed " + std::to_string(seed));
  struct row {
    int active;
    double result_sign;  // 1 accepted, -1 refused
    long draws;          // shuffles x (n - 1)
  };
  // 30: m = 6, one trial of all, then 17 per size: 103 shuffles of 29.
  // 5: m = 1, sizes 5 and 4 (1 + 101 shuffles of 4), but no trial of six or
  // more: refused. 4: m = 0, one trial. 3: refused before any draw.
  const row rows[] = {{30, 1.0, 103 * 29}, {5, -1.0, 102 * 4}, {4, -1.0, 3}, {3, -1.0, 0}};
  // A budget of 100 trials over 6 sizes gives 100 / 6 + 1 = 17 per size in whole numbers, and over
  // one size 100 + 1 = 101, which is how the draw counts in the rows come about.
  const scene s = make_scene(seed, 30, 0.5 / 1024.0, 0);
  for (const row& r : rows) {
    SCOPED_TRACE(r.active);
    std::vector<bool> active(30, false);
    for (int i = 0; i < r.active; ++i) active[static_cast<std::size_t>(i)] = true;
    calibration_3d_interface calibration;
    const test::log_capture log;
    // Seeding, taking one value and seeding again makes next_rand the value that the generator
    // must give next. If the search called std::rand or std::srand, the check after it would see
    // another number.
    std::srand(seed);
    const int next_rand = std::rand();
    std::srand(seed);
    const double error = find_best_calibration(calibration, s.xs, s.pixels, active, 100, 0.0, 0.2, false);
    EXPECT_EQ(last_subset_search_draws(), static_cast<std::uint64_t>(r.draws));
    EXPECT_EQ(std::rand(), next_rand) << "the search leaves the C library's generator alone";
    if (r.result_sign > 0) {
      EXPECT_GT(error, 0.0);
      EXPECT_TRUE(calibration.is_3D);
      EXPECT_EQ(calibration.points_3d.size(), 15u) << "the best subset of 15";
      int lines = 0;
      // Channel, level and text must all match, down to the blank at the end of the text, and the
      // line may appear once only.
      for (const auto& m : log.messages())
        lines += m.channel == "global.SLAC" && m.level == INFO && m.text == "Best calib using 15 / 30 points ";
      EXPECT_EQ(lines, 1);
    } else {
      EXPECT_EQ(error, -1.0);
      EXPECT_FALSE(calibration.is_3D) << "the calibration stays as it was";
      EXPECT_TRUE(calibration.points_3d.empty());
    }
  }
}

// The subsets come from the search's own generator: two searches of one data
// set give one result, whatever the C library's generator was seeded with.
TEST(best_subset_calibration, two_searches_of_one_data_set_give_one_result) {
  const scene s = make_scene(2415, 14, 1.0 / 1024.0, 4);
  std::vector<std::pair<double, calibration_3d_interface::matrix4>> results;
  // Each round adds two results, first the search and then the refinement, so entries 0 and 2
  // belong together, as do 1 and 3. They are compared exactly, with no tolerance.
  for (const unsigned c_seed : {1u, 99u}) {
    std::srand(c_seed);
    calibration_3d_interface calibration;
    const double error = find_best_calibration(calibration, s.xs, s.pixels, {}, 200, 0.0, 0.5, false);
    ASSERT_GT(error, 0.0);
    results.emplace_back(error, calibration.affine_matrix);
    calibration_3d_interface refined;
    refined.set_correspondences(s.xs, s.pixels, std::vector<bool>(14, true), false, true, false);
    std::srand(c_seed + 7);
    // The matrix is handed over by reference and copied inside emplace_back, after the refinement
    // has run, so the pair holds the refined matrix whatever order the arguments are evaluated in.
    results.emplace_back(refine_calibration_by_subsets(refined, 8, 30), refined.affine_matrix);
  }
  EXPECT_EQ(results[0], results[2]);
  EXPECT_EQ(results[1], results[3]);
}

TEST(best_subset_calibration, a_threshold_refuses_a_worse_best) {
  const unsigned seed = 2412;
  SCOPED_TRACE("srand seed " + std::to_string(seed));
  const scene s = make_scene(seed, 12, 1.0 / 1024.0, 0);
  // With noise of 1 / 1024, about 0.001, no solve gets down to an error of 1e-6, so that threshold
  // refuses the result and the record stays unsolved. A threshold of 0.0 switches the test off.
  for (const double threshold : {1e-6, 0.0}) {
    SCOPED_TRACE(threshold);
    std::srand(seed);
    calibration_3d_interface calibration;
    const double error = find_best_calibration(calibration, s.xs, s.pixels, {}, 100, threshold, 0.2, false);
    EXPECT_EQ(error > 0.0, threshold == 0.0);
    EXPECT_EQ(calibration.is_3D, threshold == 0.0);
  }
}

TEST(best_subset_calibration, outliers_are_left_out_of_the_accepted_solve) {
  const unsigned seed = 2413;
  SCOPED_TRACE("srand seed " + std::to_string(seed));
  // Sigma is about 0.0005, while an outlier is moved by at least 0.04, more than 80 sigma, so the
  // two kinds of pixel cannot be confused.
  const double sigma = 0.5 / 1024.0;
  const scene s = make_scene(seed, 12, sigma, 4);  // 3 of 12 moved
  points inliers, inlier_pixels;
  for (std::size_t i = 0; i < s.xs.size(); ++i)
    if (!s.outlier[i]) {
      inliers.push_back(s.xs[i]);
      inlier_pixels.push_back(s.pixels[i]);
    }
  calibration_3d_interface all_points;
  all_points.set_correspondences(s.xs, s.pixels, std::vector<bool>(12, true), false, true, false);
  // Both solves are scored on the same nine unmoved pairs, so the two errors can be compared
  // directly.
  const double plain = compute_correspondence_error(all_points, inliers, inlier_pixels, false, false);

  std::srand(seed);
  calibration_3d_interface calibration;
  // Sizes 12 down to 4, 51 trials each: subsets of six or more inliers are drawn.
  const double error = find_best_calibration(calibration, s.xs, s.pixels, {}, 400, 0.0, 1.0, false);
  ASSERT_GT(error, 0.0);
  const double on_inliers = compute_correspondence_error(calibration, inliers, inlier_pixels, false, false);
  EXPECT_LT(on_inliers, 3.0 * sigma) << "within the noise";
  EXPECT_GT(plain, 5.0 * on_inliers) << "a solve of every point is pulled off by the outliers";
  EXPECT_LE(calibration.c_err, error + 1e-12) << "the final solve of the best subset scores at least as well";
}

TEST(best_subset_calibration, refining_by_subsets_keeps_the_active_correspondences) {
  const unsigned seed = 2414;
  SCOPED_TRACE("srand seed " + std::to_string(seed));
  const scene s = make_scene(seed, 14, 0.5 / 1024.0, 0);
  std::vector<bool> active(14, true);
  active[3] = active[7] = false;
  calibration_3d_interface calibration;
  calibration.set_correspondences(s.xs, s.pixels, active, false, true, false);
  // Copied before the refinement, which drops the inactive pairs from the record.
  const points inactive_points{calibration.points_3d[3], calibration.points_3d[7]};

  // Twelve pairs are active and subsets of 20 are asked for, so nothing is drawn and the inactive
  // pairs stay in the lists too.
  refine_calibration_by_subsets(calibration, 20, 10);
  EXPECT_EQ(calibration.points_3d.size(), 14u) << "fewer active than k: the lists stay";

  std::srand(seed);
  const double error = refine_calibration_by_subsets(calibration, 9, 20);
  EXPECT_GT(error, 0.0);
  EXPECT_EQ(calibration.points_3d.size(), 12u);
  EXPECT_EQ(calibration.get_active_point_count(), 9);
  // The pairs of the chosen subset are moved to the front: the first nine are active, and the
  // three active pairs left out follow as inactive.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(calibration.is_active[static_cast<std::size_t>(i)], i < 9);
  for (const vector3& p : calibration.points_3d)
    for (const vector3& gone : inactive_points) EXPECT_NE(p, gone);
  EXPECT_TRUE(calibration.is_3D);
  EXPECT_DOUBLE_EQ(calibration.c_err, calibration.compute_error());
}

}  // namespace
}  // namespace oxel::calibration
