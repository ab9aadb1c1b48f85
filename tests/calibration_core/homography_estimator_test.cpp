/*
 * Builds point correspondences from maps known in advance, has the estimator fit a homography to
 * them and compares the map, its sign, the error and the inlier ids that come back. The first
 * tests use exact points and a direct fit; the later ones use RANSAC, with one far outlier, with
 * too few points and on seeded noisy planes. A homography is fixed only up to scale, so maps are
 * compared after division by their last entry, or through the points they give. fit_direct takes
 * ids alone and looks them up in the input of the compute call before it, so that order matters.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "calibration_core/src/random_draw_internal.h"
#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/homography_estimator.h"
#include "oxel/calibration/svd.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using math::math_test::is_near_matrix;
using math::math_test::is_near_vector;
using calibration_test::matrix3;
using calibration_test::vector2;
using ids = std::vector<std::uint64_t>;

// Corners in order around the square, no three on a line: four such points are the least that fix
// a homography.
const std::vector<vector2> unit_square = {vector2(0, 0), vector2(1, 0), vector2(1, 1), vector2(0, 1)};

// Sources mapped through `h`, ids 1, 2, ...
homography_estimator::input correspondences(const std::vector<vector2>& sources, const matrix3& h) {
  // Both maps use the same ids, since the id is what pairs a source with its destination.
  homography_estimator::input in;
  std::uint64_t id = 1;
  for (const vector2& s : sources) {
    in.source_points[id] = s;
    in.destination_points[id] = h.transform_homogeneous(s);
    ++id;
  }
  return in;
}

// H scaled to end in 1.
matrix3 normalised(const matrix3& h) { return h * (1.0 / h(2, 2)); }

TEST(homography_estimator, the_unit_square_onto_itself_is_the_identity) {
  homography_estimator estimator;
  const homography_estimator::result r = estimator.compute(correspondences(unit_square, matrix3()));
  EXPECT_THAT(normalised(r.homography), is_near_matrix(matrix3(), 1e-12));
  EXPECT_NEAR(r.error, 0.0, 1e-15);
  EXPECT_EQ(r.inliers, (ids{1, 2, 3, 4}));
  // The solution is a unit vector of nine entries, so the squares of the raw matrix sum to 1. For
  // the identity each diagonal entry is then 1 / sqrt(3) in size, which is why the comparison
  // above needs the normalised form.
  double norm = 0.0;
  for (int k = 0; k < 9; ++k) norm += r.homography.data()[k] * r.homography.data()[k];
  EXPECT_NEAR(norm, 1.0, 1e-12);  // left at the decomposition's scale
}

TEST(homography_estimator, three_correspondences_give_the_identity_and_no_inliers) {
  homography_estimator estimator;
  // The points follow a map that is not the identity, so an identity result can only be the
  // fallback and not a fit.
  const homography_estimator::result r = estimator.compute(
      correspondences({vector2(0, 0), vector2(2, 0), vector2(0, 3)}, matrix3(2, 0, 1, 0, 2, 1, 0, 0, 1)));
  EXPECT_EQ(r.homography, matrix3());
  EXPECT_EQ(r.error, 0.0);
  EXPECT_TRUE(r.inliers.empty());
}

TEST(homography_estimator, a_moved_square_maps_its_corners_with_a_positive_last_entry) {
  const matrix3 scaled_and_moved(3, 0, 0.5, 0, 3, -0.25, 0, 0, 1);
  homography_estimator estimator;
  const homography_estimator::input in = correspondences(unit_square, scaled_and_moved);
  const homography_estimator::result r = estimator.compute(in);
  // The last row here is (0, 0, 1), so every source has a positive third coordinate and the sign
  // rule must leave the last entry positive.
  EXPECT_GT(r.homography(2, 2), 0.0);
  for (const auto& [id, source] : in.source_points)
    EXPECT_THAT(r.homography.transform_homogeneous(source), is_near_vector(in.destination_points.at(id), 1e-12)) << id;
  EXPECT_LT(r.error, 1e-12);
}

TEST(homography_estimator, perspective_maps_are_recovered_from_many_points) {
  const matrix3 perspective(1.1, 0.2, 0.1, -0.1, 0.9, 0.3, 0.2, -0.15, 1.0);
  // Twelve points, x from 0 to 0.9 and y from 0 to 0.8. The third coordinate 0.2 x - 0.15 y + 1 is
  // at least 0.88 on them, so no point comes near the line that maps to infinity.
  std::vector<vector2> grid;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) grid.push_back(vector2(0.3 * i, 0.4 * j));
  homography_estimator estimator;
  const homography_estimator::result r = estimator.compute(correspondences(grid, perspective));
  EXPECT_THAT(normalised(r.homography), is_near_matrix(perspective, 1e-10));
  EXPECT_EQ(r.inliers.size(), 12u);
}

TEST(homography_estimator, only_ids_in_both_maps_take_part) {
  homography_estimator::input in = correspondences(unit_square, matrix3());
  in.source_points[9] = vector2(5, 5);        // no destination
  in.destination_points[8] = vector2(-5, 5);  // no source
  homography_estimator estimator;
  EXPECT_EQ(estimator.compute(in).inliers, (ids{1, 2, 3, 4}));
  // compute pairs the ids itself and drops the unmatched ones, but fit_direct takes the list as
  // given: id 9 has no destination, so the lookup throws.
  EXPECT_THROW(estimator.fit_direct({1, 2, 3, 9}), std::out_of_range);
}

// How many sources `h` maps to a negative third coordinate.
int negative_side_count(const matrix3& h, const std::vector<vector2>& sources) {
  // Each comparison adds 0 or 1. A third coordinate of exactly zero does not count as negative.
  int negative = 0;
  for (const vector2& s : sources) negative += h(2, 0) * s[0] + h(2, 1) * s[1] + h(2, 2) < 0.0;
  return negative;
}

TEST(homography_estimator, the_sign_follows_the_sources_third_coordinate) {
  // The third coordinate of this map is x - 0.5.
  const matrix3 h(0, 1, 0, 1, 0, 0, 1, 0, -0.5);
  homography_estimator estimator;
  // One of four on the negative side: whichever sign the decomposition
  // gives, the result has the one negative.
  const std::vector<vector2> one_negative = {vector2(0.2, 0.9), vector2(1, 0.1), vector2(0.9, 0.7), vector2(0.6, 0.4)};
  // The third coordinates are -0.3, 0.5, 0.4 and 0.1. The opposite sign of the matrix maps the
  // points alike but would count three negatives.
  const homography_estimator::result one = estimator.compute(correspondences(one_negative, h));
  EXPECT_EQ(negative_side_count(one.homography, one_negative), 1);
  EXPECT_LT(one.error, 1e-10);

  // Two of four (exactly n / 2): the decomposition's vector is negated.
  const std::vector<vector2> two_negative = {vector2(0, 0.2), vector2(0.2, 0.9), vector2(1, 0.1), vector2(0.9, 0.7)};
  const homography_estimator::input in = correspondences(two_negative, h);
  const homography_estimator::result two = estimator.compute(in);
  // Each correspondence gives two equations, so four of them fill eight of the nine rows. The
  // first row says h0 x + h1 y + h2 - d0 (h6 x + h7 y + h8) = 0, the second the same for d1.
  dense_matrix a(9, 9);
  std::uint64_t row = 0;
  for (const auto& [id, s] : in.source_points) {
    const vector2& d = in.destination_points.at(id);
    const double rows[2][9] = {{s[0], s[1], 1, 0, 0, 0, -d[0] * s[0], -d[0] * s[1], -d[0]},
                               {0, 0, 0, s[0], s[1], 1, -d[1] * s[0], -d[1] * s[1], -d[1]}};
    for (const auto& r : rows) {
      for (int c = 0; c < 9; ++c) a(row, c) = r[c];
      ++row;
    }
  }
  const svd decomposition(a);
  // Compared for exact equality, so the rows above have to keep the order and the arithmetic that
  // the estimator uses. Column 8 of V holds the solution vector.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(two.homography.data()[k], -decomposition.v(k, 8)) << k;
  EXPECT_LT(two.error, 1e-10);
}

TEST(homography_estimator, ransac_votes_out_a_far_outlier) {
  std::srand(1234);
  SCOPED_TRACE("srand seed 1234");
  const matrix3 perspective(1.1, 0.1, 0.05, -0.05, 0.95, 0.1, 0.1, -0.05, 1.0);
  homography_estimator::input in =
      correspondences({vector2(0, 0), vector2(1, 0), vector2(1, 1), vector2(0, 1), vector2(0.3, 0.6)}, perspective);
  // The map sends (0.5, 0.2) to about (0.60, 0.25), so this destination is some 3.3 units off. The
  // five exact points are just as many as a consensus needs.
  in.source_points[6] = vector2(0.5, 0.2);
  in.destination_points[6] = vector2(3.0, -2.0);
  homography_estimator::options settings;
  settings.use_ransac = true;
  homography_estimator estimator(settings);
  const homography_estimator::result r = estimator.compute(in);
  EXPECT_EQ(r.inliers, (ids{1, 2, 3, 4, 5}));
  EXPECT_THAT(normalised(r.homography), is_near_matrix(perspective, 1e-9));
  EXPECT_LT(r.error, 1e-10);
}

TEST(homography_estimator, a_failed_ransac_leaves_the_identity_and_dbl_max) {
  homography_estimator::options settings;
  settings.use_ransac = true;  // four correspondences, five inliers needed
  homography_estimator estimator(settings);
  // The map doubles both axes, so the identity cannot come from a fit. The error tells this
  // failure from a direct fit with too few points, which reports 0.
  const homography_estimator::result r = estimator.compute(correspondences(unit_square, matrix3::diagonal(2, 2, 1)));
  EXPECT_EQ(r.homography, matrix3());
  EXPECT_EQ(r.error, DBL_MAX);
  EXPECT_TRUE(r.inliers.empty());
}

// ---- Planar correspondences with noise and outliers ----

// 200 sources in the unit square seen through a perspective map, with
// 0.5 pixel noise (of 1024) on the destinations; 30 % of them replaced by
// destinations anywhere in the picture at least 20 pixels from the truth.
struct noisy_plane {
  homography_estimator::input input;
  // Ids in ascending order, as the result's inliers are compared with this list element by
  // element.
  std::vector<std::uint64_t> true_inliers;
};

// The seed alone decides the plane, so a failing trial can be repeated from its number.
noisy_plane make_noisy_plane(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.5 / 1024.0);
  // The last row's first two entries stay within 0.1 of zero, so the third coordinate is at least
  // 0.8 over the unit square and no source changes side.
  const matrix3 h(0.8 + 0.2 * unit(random), 0.1 * unit(random), 0.1, -0.05, 0.85 + 0.2 * unit(random), 0.05,
                  0.2 * unit(random) - 0.1, 0.2 * unit(random) - 0.1, 1.0);
  noisy_plane plane;
  for (std::uint64_t id = 1; id <= 200; ++id) {
    const vector2 source(unit(random), unit(random));
    const vector2 truth = h.transform_homogeneous(source);
    vector2 destination = truth + vector2(noise(random), noise(random));
    if (unit(random) < 0.3) {
      // Draws again until the point is clearly wrong. An outlier that fell near the truth would
      // rightly be voted in and spoil the comparison with true_inliers.
      do destination = vector2(unit(random), unit(random));
      while (math::distance(destination, truth) < 20.0 / 1024.0);
    } else {
      plane.true_inliers.push_back(id);
    }
    plane.input.source_points[id] = source;
    plane.input.destination_points[id] = destination;
  }
  return plane;
}

// The estimators draw from the C library's generator while it lives.
class c_generator_draws {
 public:
  // Installing the source returns the one before it, which the destructor puts back, so other
  // tests keep their own draws.
  c_generator_draws() : previous_(detail::set_random_source(&draw)) {}
  ~c_generator_draws() { detail::set_random_source(previous_); }
  // A copy would restore the previous source a second time, at the end of its own life.
  c_generator_draws(const c_generator_draws&) = delete;
  c_generator_draws& operator=(const c_generator_draws&) = delete;

 private:
  static int draw() { return std::rand(); }
  detail::random_source previous_;
};

// With the default 20 draws, and with ten times as many: every trial finds
// exactly the true inliers, and its map fits them as well as the direct
// fit on them does (the error within 10 %).
TEST(homography_estimator, ransac_finds_the_inliers_of_a_noisy_plane_in_every_trial) {
  for (const std::uint32_t draws : {20u, 200u}) {
    SCOPED_TRACE(draws);
    homography_estimator::options settings;
    settings.use_ransac = true;
    settings.ransac.max_iterations = draws;
    // Both settings come to 4000 draws in all: 200 trials of 20, or 20 trials of 200.
    const std::uint32_t trials = draws == 20 ? 200 : 20;
    int found = 0;
    for (std::uint32_t trial = 0; trial < trials; ++trial) {
      SCOPED_TRACE(trial);
      const noisy_plane plane = make_noisy_plane(trial);
      // The C library's generator, seeded per trial, draws the samples.
      std::srand(trial + 1);
      // Hides the loop's draws for the rest of the trial; the iteration limit has been set from it
      // before.
      const c_generator_draws draws;
      homography_estimator estimator(settings);
      const homography_estimator::result r = estimator.compute(plane.input);
      // Fits the same input, still held from compute, on the true inliers only: the yardstick for
      // the RANSAC map.
      const homography_estimator::result best = estimator.fit_direct(plane.true_inliers);
      // The mean distance is taken over the true inliers and not over those RANSAC chose, so both
      // maps are judged on the same points.
      double sum = 0.0;
      for (const std::uint64_t id : plane.true_inliers)
        sum += math::distance(plane.input.destination_points.at(id),
                              r.homography.transform_homogeneous(plane.input.source_points.at(id)));
      const double error = sum / static_cast<double>(plane.true_inliers.size());
      EXPECT_LE(error, 1.1 * best.error);
      // Noise of half a pixel on each axis moves a point by about 0.63 pixel on average, which
      // leaves room below the limit of one.
      EXPECT_LT(best.error, 1.0 / 1024.0) << "the noise is half a pixel";
      found += r.inliers == plane.true_inliers;
    }
    EXPECT_EQ(found, static_cast<int>(trials));
  }
}

}  // namespace
}  // namespace oxel::calibration
