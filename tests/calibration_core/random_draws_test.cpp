// A calibration run's random draws: a generator of its own, seeded for the
// run, that nothing else in the process moves on; the estimators draw from
// the run of their thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "oxel/calibration/random_draws.h"
#include "oxel/calibration/ransac.h"

namespace oxel::calibration {
namespace {

std::vector<int> draws_of(random_draws& draws, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(draws.next());
  return out;
}

// The C library's generator, drawn from and reseeded as other code of the
// process would.
void stir_the_c_generator() {
  std::srand(99);
  for (int i = 0; i < 17; ++i) static_cast<void>(std::rand());
}

TEST(random_draws, one_seed_draws_one_sequence_whatever_else_draws) {
  random_draws first(7);
  const std::vector<int> a = draws_of(first, 50);
  stir_the_c_generator();
  random_draws second(7);
  EXPECT_EQ(draws_of(second, 50), a);
  random_draws other(8);
  EXPECT_NE(draws_of(other, 50), a) << "another seed";
  EXPECT_EQ(first.count(), 50u);
  EXPECT_EQ(first.seed(), 7u);
  for (int n : {1, 2, 7, 1000}) EXPECT_LT(second.below(static_cast<std::size_t>(n)), static_cast<std::size_t>(n));
}

TEST(random_draws, a_run_lends_its_draws_to_its_own_thread_only) {
  EXPECT_EQ(current_run_draws(), nullptr);
  random_draws outer(1), inner(2);
  {
    const run_draws run(outer);
    EXPECT_EQ(current_run_draws(), &outer);
    {
      const run_draws nested(inner);
      EXPECT_EQ(current_run_draws(), &inner);
      random_draws* elsewhere = &outer;
      std::thread([&] { elsewhere = current_run_draws(); }).join();
      EXPECT_EQ(elsewhere, nullptr) << "another thread is in no run";
    }
    EXPECT_EQ(current_run_draws(), &outer) << "the outer run comes back";
    search_draws search;
    EXPECT_EQ(&search.get(), &outer) << "a search in a run draws from the run";
  }
  EXPECT_EQ(current_run_draws(), nullptr);
  // Outside a run each search starts afresh from the default seed.
  search_draws one, two;
  EXPECT_EQ(draws_of(one.get(), 10), draws_of(two.get(), 10));
  random_draws fresh;
  search_draws three;
  EXPECT_EQ(draws_of(three.get(), 10), draws_of(fresh, 10));
}

// The median-score estimator of a run, twice with the C generator stirred
// between: the same samples, so the same fits in the same order; another
// seed draws other samples.
TEST(random_draws, a_robust_estimate_repeats_within_a_run_of_one_seed) {
  const std::vector<std::uint64_t> candidates{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const auto samples_of_a_run = [&](std::uint32_t seed) {
    random_draws draws(seed);
    const run_draws run(draws);
    std::vector<std::vector<std::uint64_t>> samples;
    const ransac<double> estimator(
        3, 1, 20,
        [&](const std::vector<std::uint64_t>& ids, double& model, double& error) {
          samples.push_back(ids);
          model = static_cast<double>(ids.front());
          error = 0.0;
          return true;
        },
        [](std::uint64_t, const double&) { return true; },
        [](std::uint64_t id, const double& model) { return std::abs(static_cast<double>(id) - model); });
    double model = 0.0, error = 0.0;
    std::vector<std::uint64_t> inliers;
    estimator.estimate(candidates, model, inliers, error);
    return samples;
  };
  const auto first = samples_of_a_run(5);
  stir_the_c_generator();
  EXPECT_EQ(samples_of_a_run(5), first);
  EXPECT_NE(samples_of_a_run(6), first);
  EXPECT_EQ(first.size(), 21u) << "20 samples and the final fit";
}

}  // namespace
}  // namespace oxel::calibration
