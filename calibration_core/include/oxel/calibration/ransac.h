#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "oxel/calibration/random_draws.h"

namespace oxel::calibration {

// The settings of the random-sampling estimators.
struct ransac_options {
  // Size of each random sample, and the least number of candidates accepted.
  std::uint32_t min_points = 0;
  // Least number of inliers (median-score) or consensus members (voting) for a result.
  std::uint32_t min_inliers = 0;
  // Number of random samples drawn.
  std::uint32_t max_iterations = 0;

  bool operator==(const ransac_options&) const = default;
  // "<ransac_options>\n", the three values in block layout, "</ransac_options>\n".
  std::ostream& write_xml(std::ostream& out) const;
  // Leaves the options and the stream as they were when the next token does
  // not open them.
  std::istream& read_xml(std::istream& in);
};

namespace detail {

// A random sample of `count` candidates, drawn without replacement: each
// draw takes pool[draw % pool size] and moves the pool's last element into
// its place. `pool` is left with the candidates not drawn.
inline void draw_sample(const std::vector<std::uint64_t>& candidates, std::uint64_t count,
                        std::vector<std::uint64_t>& sample, std::vector<std::uint64_t>& pool, random_draws& draws) {
  pool = candidates;
  sample.clear();
  for (std::uint64_t i = 0; i < count && !pool.empty(); ++i) {
    const std::uint64_t j = static_cast<std::uint64_t>(draws.next()) % pool.size();
    sample.push_back(pool[j]);
    pool[j] = pool.back();
    pool.pop_back();
  }
}

}  // namespace detail

// The median-score estimator: fits a model to each random sample, keeps the
// one whose median residual over all candidates is smallest (the first of
// equal ones), then refits it on its inliers. Candidates are correspondence
// ids; the model-specific work is in the callbacks.
template <typename M>
class ransac {
 public:
  using ids = std::vector<std::uint64_t>;
  // Fits the model to exactly these ids; true on success, writing model and error.
  using fit_function = std::function<bool(const ids&, M&, double&)>;
  using inlier_function = std::function<bool(std::uint64_t, const M&)>;
  // The residual of one correspondence, smaller being better.
  using score_function = std::function<double(std::uint64_t, const M&)>;

  ransac(std::uint64_t min_points, std::uint64_t min_inliers, std::uint64_t max_iterations, fit_function fit,
         inlier_function is_inlier, score_function score)
      : min_points(min_points),
        min_inliers(min_inliers),
        max_iterations(max_iterations),
        fit(std::move(fit)),
        is_inlier(std::move(is_inlier)),
        score(std::move(score)) {}

  // Starts from `model` and returns the result in it. False for too few
  // candidates or inliers, or a failing refit; the best sample's model and
  // median (or the input model and DBL_MAX) are then left in the outputs.
  bool estimate(const ids& candidates, M& model, ids& inliers, double& error) const {
    inliers.clear();
    error = DBL_MAX;
    if (candidates.size() < min_points) return false;
    ids sample, pool;
    std::vector<double> residuals;
    search_draws draws;
    for (std::uint64_t iteration = 0; iteration < max_iterations; ++iteration) {
      detail::draw_sample(candidates, min_points, sample, pool, draws.get());
      M candidate{};
      double candidate_error = 0.0;
      if (!fit(sample, candidate, candidate_error)) continue;
      residuals.clear();
      for (const std::uint64_t id : sample) residuals.push_back(score(id, candidate));
      for (const std::uint64_t id : pool) residuals.push_back(score(id, candidate));
      if (residuals.empty()) continue;
      // The upper middle value of an even count.
      const auto middle = residuals.begin() + static_cast<std::ptrdiff_t>(residuals.size() / 2);
      std::nth_element(residuals.begin(), middle, residuals.end());
      if (*middle < error) {
        error = *middle;
        model = candidate;
      }
    }
    for (const std::uint64_t id : candidates)
      if (is_inlier(id, model)) inliers.push_back(id);
    if (inliers.size() < min_inliers) return false;
    return fit(inliers, model, error);
  }

  std::uint64_t min_points;
  std::uint64_t min_inliers;
  std::uint64_t max_iterations;
  fit_function fit;
  inlier_function is_inlier;
  score_function score;
};

// The voting estimator: every successful sample's consensus (the sample and
// the other candidates that are inliers of its model, when at least
// `min_inliers` of them) votes for its members; the candidates in more than
// half of the consensuses are fitted. The result is always that final fit.
template <typename M>
class voting_ransac {
 public:
  using ids = std::vector<std::uint64_t>;
  using fit_function = std::function<bool(const ids&, M&, double&)>;
  using inlier_function = std::function<bool(std::uint64_t, const M&)>;

  voting_ransac(const ransac_options& options, fit_function fit, inlier_function is_inlier)
      : min_points(options.min_points),
        min_inliers(options.min_inliers),
        max_iterations(options.max_iterations),
        fit(std::move(fit)),
        is_inlier(std::move(is_inlier)) {}

  // False for too few candidates or winners, or a failing final fit; the
  // model is then left as passed in. `consensuses`, when given, receives
  // every successful consensus (the sample first), in draw order.
  bool estimate(const ids& candidates, M& model, ids& inliers, double& error,
                std::vector<ids>* consensuses = nullptr) const {
    if (consensuses != nullptr) consensuses->clear();
    inliers.clear();
    error = DBL_MAX;
    if (candidates.size() < min_points) return false;
    std::map<std::uint64_t, std::uint32_t> votes;
    std::uint32_t successes = 0;
    ids sample, pool, consensus;
    search_draws draws;
    for (std::uint32_t iteration = 0; iteration < max_iterations; ++iteration) {
      detail::draw_sample(candidates, min_points, sample, pool, draws.get());
      M candidate{};
      double candidate_error = 0.0;
      if (!fit(sample, candidate, candidate_error)) continue;
      consensus = sample;
      for (const std::uint64_t id : pool)
        if (is_inlier(id, candidate)) consensus.push_back(id);
      if (consensus.size() < min_inliers) continue;
      ++successes;
      if (consensuses != nullptr) consensuses->push_back(consensus);
      for (const std::uint64_t id : consensus) ++votes[id];
    }
    for (const auto& [id, count] : votes)
      if (static_cast<double>(count) / static_cast<double>(successes) > 0.5) inliers.push_back(id);
    if (inliers.size() < min_inliers) return false;
    return fit(inliers, model, error);
  }

  std::uint32_t min_points;
  std::uint32_t min_inliers;
  std::uint32_t max_iterations;
  fit_function fit;
  inlier_function is_inlier;
};

}  // namespace oxel::calibration
