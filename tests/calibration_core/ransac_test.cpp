#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "calibration_core/src/random_draw_internal.h"
#include "oxel/calibration/ransac.h"

namespace oxel::calibration {
namespace {

using ids = std::vector<std::uint64_t>;

// Draws handed out in order, then repeated from the start, while it lives.
class scripted_draws {
 public:
  explicit scripted_draws(std::vector<int> draws) {
    draws_ = std::move(draws);
    next_ = 0;
    previous_ = detail::set_random_source(&next);
  }
  ~scripted_draws() { detail::set_random_source(previous_); }

 private:
  static int next() { return draws_[next_++ % draws_.size()]; }

  static inline std::vector<int> draws_;
  static inline std::size_t next_ = 0;
  detail::random_source previous_;
};

// A "model" that is the mean of its sample's values; the residual of an id
// is its distance from the mean.
struct mean_model {
  double mean = 0.0;
  int fits = 0;
};

struct mean_problem {
  std::map<std::uint64_t, double> values;
  int calls = 0;
  double threshold = 1.0;

  bool fit(const ids& sample, mean_model& model, double& error) {
    ++calls;
    if (sample.empty()) return false;
    double sum = 0.0;
    for (const std::uint64_t id : sample) sum += values.at(id);
    model.mean = sum / static_cast<double>(sample.size());
    ++model.fits;
    error = 0.0;
    for (const std::uint64_t id : sample) error += std::fabs(values.at(id) - model.mean);
    return true;
  }
  double score(std::uint64_t id, const mean_model& model) {
    ++calls;
    return std::fabs(values.at(id) - model.mean);
  }
  bool is_inlier(std::uint64_t id, const mean_model& model) { return score(id, model) <= threshold; }

  ransac<mean_model> median_score(std::uint64_t min_points, std::uint64_t min_inliers, std::uint64_t iterations) {
    return ransac<mean_model>(
        min_points, min_inliers, iterations,
        [this](const ids& sample, mean_model& model, double& error) { return fit(sample, model, error); },
        [this](std::uint64_t id, const mean_model& model) { return is_inlier(id, model); },
        [this](std::uint64_t id, const mean_model& model) { return score(id, model); });
  }
  voting_ransac<mean_model> voting(std::uint32_t min_points, std::uint32_t min_inliers, std::uint32_t iterations) {
    return voting_ransac<mean_model>(
        ransac_options{min_points, min_inliers, iterations},
        [this](const ids& sample, mean_model& model, double& error) { return fit(sample, model, error); },
        [this](std::uint64_t id, const mean_model& model) { return is_inlier(id, model); });
  }
};

TEST(ransac, samples_swap_the_drawn_candidate_with_the_last) {
  const scripted_draws draws({1, 1});
  ids sample, pool;
  random_draws run;
  detail::draw_sample({10, 20, 30, 40}, 1, sample, pool, run);
  EXPECT_EQ(sample, (ids{20}));
  EXPECT_EQ(pool, (ids{10, 40, 30}));
  detail::draw_sample({10, 20, 30, 40}, 2, sample, pool, run);
  EXPECT_EQ(sample, (ids{20, 40}));
  EXPECT_EQ(pool, (ids{10, 30}));
}

TEST(ransac, too_few_candidates_fail_without_calling_back) {
  mean_problem problem;
  for (std::uint64_t id = 0; id < 7; ++id) problem.values[id] = 1.0;
  const ids candidates = {0, 1, 2, 3, 4, 5, 6};
  mean_model model{4.0, 0};
  ids inliers = {99};
  double error = 0.0;
  EXPECT_FALSE(problem.median_score(8, 1, 10).estimate(candidates, model, inliers, error));
  EXPECT_TRUE(inliers.empty());
  EXPECT_EQ(error, DBL_MAX);
  inliers = {99};
  error = 0.0;
  EXPECT_FALSE(problem.voting(8, 1, 10).estimate(candidates, model, inliers, error));
  EXPECT_TRUE(inliers.empty());
  EXPECT_EQ(error, DBL_MAX);
  EXPECT_EQ(problem.calls, 0);
  EXPECT_EQ(model.mean, 4.0);
}

TEST(ransac, no_iterations_classify_with_the_input_model) {
  mean_problem problem;
  problem.values = {{1, 0.5}, {2, 1.2}, {3, 5.0}, {4, -0.4}};
  const ids candidates = {1, 2, 3, 4};
  mean_model model{0.5, 0};
  ids inliers;
  double error = 0.0;
  // Three are within 1 of 0.5: enough, so they are refitted.
  EXPECT_TRUE(problem.median_score(2, 3, 0).estimate(candidates, model, inliers, error));
  EXPECT_EQ(inliers, (ids{1, 2, 4}));
  EXPECT_NEAR(model.mean, 1.3 / 3.0, 1e-15);
  EXPECT_EQ(model.fits, 1);
  // Four needed: false, the input model and DBL_MAX left.
  model = mean_model{0.5, 0};
  EXPECT_FALSE(problem.median_score(2, 4, 0).estimate(candidates, model, inliers, error));
  EXPECT_EQ(inliers, (ids{1, 2, 4}));
  EXPECT_EQ(model.mean, 0.5);
  EXPECT_EQ(error, DBL_MAX);

  // The voting estimator has no votes: false unless no inlier is needed.
  EXPECT_FALSE(problem.voting(2, 1, 0).estimate(candidates, model, inliers, error));
  EXPECT_TRUE(inliers.empty());
  EXPECT_EQ(model.mean, 0.5);
  problem.calls = 0;
  EXPECT_FALSE(problem.voting(2, 0, 0).estimate(candidates, model, inliers, error));  // fitting nothing fails
  EXPECT_EQ(problem.calls, 1);
}

TEST(ransac, the_median_is_the_upper_middle_and_equal_medians_keep_the_first) {
  // Candidates 1..4 with values 0, 1, 2, 3 and samples of one: the model of
  // a sample is its value, the residuals its distances to all four.
  mean_problem problem;
  problem.values = {{1, 0.0}, {2, 1.0}, {3, 2.0}, {4, 3.0}};
  problem.threshold = -1.0;  // no inliers: the best sample's model and median stay
  const ids candidates = {1, 2, 3, 4};
  {
    // Sample {1}: residuals {0, 1, 2, 3}, median 2 (position 2 of the sorted list).
    const scripted_draws draws({0});
    mean_model model;
    ids inliers;
    double error = 0.0;
    EXPECT_FALSE(problem.median_score(1, 1, 1).estimate(candidates, model, inliers, error));
    EXPECT_EQ(model.mean, 0.0);
    EXPECT_EQ(error, 2.0);
  }
  {
    // Samples {2} then {3}: both have the median 1; the first stays.
    const scripted_draws draws({1, 2});
    mean_model model;
    ids inliers;
    double error = 0.0;
    EXPECT_FALSE(problem.median_score(1, 1, 2).estimate(candidates, model, inliers, error));
    EXPECT_EQ(model.mean, 1.0);
    EXPECT_EQ(error, 1.0);
  }
}

TEST(ransac, median_score_finds_the_consensus_among_outliers) {
  std::srand(2718);
  SCOPED_TRACE("srand seed 2718");
  mean_problem problem;
  problem.threshold = 0.3;
  ids candidates;
  for (std::uint64_t id = 0; id < 20; ++id) {
    problem.values[id] = id % 4 == 3 ? 10.0 + static_cast<double>(id) : 5.0 + 0.01 * static_cast<double>(id % 7);
    candidates.push_back(id);
  }
  mean_model model;
  ids inliers;
  double error = 0.0;
  EXPECT_TRUE(problem.median_score(3, 10, 50).estimate(candidates, model, inliers, error));
  ids expected;
  for (const std::uint64_t id : candidates)
    if (id % 4 != 3) expected.push_back(id);
  EXPECT_EQ(inliers, expected);
  EXPECT_NEAR(model.mean, 5.03, 0.02);
}

TEST(ransac, voting_keeps_members_of_more_than_half_of_the_consensuses) {
  // Two samples of one each succeed: {1} (values near 0: consensus 1, 2) and
  // {3} (consensus 2, 3); 2 is in both, 1 and 3 in exactly half.
  mean_problem problem;
  problem.values = {{1, 0.0}, {2, 0.9}, {3, 1.8}};
  const ids candidates = {1, 2, 3};
  {
    const scripted_draws draws({0, 2});
    mean_model model;
    ids inliers;
    double error = 0.0;
    EXPECT_FALSE(problem.voting(1, 2, 2).estimate(candidates, model, inliers, error));
    EXPECT_EQ(inliers, (ids{2}));
    EXPECT_EQ(model.fits, 0);  // never a sample's model
    EXPECT_EQ(error, DBL_MAX);
  }
  {
    // {1}, {1}, {3}: 1 and 2 are in two of three consensuses, 3 in one.
    const scripted_draws draws({0, 0, 2});
    mean_model model;
    ids inliers;
    double error = 0.0;
    EXPECT_TRUE(problem.voting(1, 2, 3).estimate(candidates, model, inliers, error));
    EXPECT_EQ(inliers, (ids{1, 2}));
    EXPECT_NEAR(model.mean, 0.45, 1e-15);
    EXPECT_EQ(model.fits, 1);
  }
}

}  // namespace
}  // namespace oxel::calibration
