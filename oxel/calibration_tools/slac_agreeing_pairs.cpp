#include "oxel/calibration_tools/slac_agreeing_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "oxel/calibration/random_draws.h"

namespace oxel::calibration {

namespace {

using agreeing_vector3 = calibration_3d_interface::vector3;

// The solve by agreement draws this many pairs (a few more than the six a
// projection needs) this many times: with a fifth of the pairs wrong, some
// 17 % of the draws hold none, so that all hundred miss only by a chance
// of 10^-8 (at 30 %, 0.3 %).
constexpr std::size_t agreement_subset = 8;
constexpr int agreement_trials = 100;
// Solves from the agreeing pairs until they no longer change, at most.
constexpr int agreeing_rounds = 4;

// The pairs `solved` places within `tolerance` (normalised units) of their
// pixels, and how many.
std::vector<bool> pairs_within(const calibration_3d_interface& solved, double tolerance, std::size_t& count) {
  const std::vector<agreeing_vector3> points = solved.get_points_3d(true);
  std::vector<bool> agreeing(solved.is_active.size(), false);
  count = 0;
  for (std::size_t i = 0; i < points.size() && i < solved.pixels.size() && i < agreeing.size(); ++i) {
    const agreeing_vector3 p = solved.project_point(points[i], false, false);
    const agreeing_vector3& seen = solved.pixels[i];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
    if (std::abs(p[0] - seen[0]) > tolerance || std::abs(p[1] - seen[1]) > tolerance) continue;
    agreeing[i] = true;
    ++count;
  }
  return agreeing;
}

// The solve, of the calibration's lists, that places the most of its pairs
// within `tolerance`, over `trials` draws of `k` of them (from the run's
// generator); false when no draw solved. The subset search keeps the subset
// whose solve fits all pairs best on average, which a fifth of wrong pairs,
// some far off, can make a subset holding one of them: counting the pairs
// a solve places right cannot be swayed by how far off the others are.
bool solve_by_agreement(const calibration_3d_interface& lists, double tolerance, std::size_t k, int trials,
                        calibration_3d_interface& best, std::size_t& best_count) {
  const std::size_t n = std::min(lists.points_3d.size(), lists.pixels.size());
  if (n <= k) return false;
  search_draws draws;
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  calibration_3d_interface trial = lists;
  trial.is_active.assign(n, false);
  best_count = 0;
  bool found = false;
  for (int t = 0; t < trials; ++t) {
    std::fill(trial.is_active.begin(), trial.is_active.end(), false);
    // The first k of a partial shuffle.
    for (std::size_t i = 0; i < k; ++i) {
      std::swap(order[i], order[i + draws.get().below(n - i)]);
      trial.is_active[order[i]] = true;
    }
    trial.compute_calibration();
    if (!trial.has_computed_calibration()) continue;
    std::size_t count = 0;
    pairs_within(trial, tolerance, count);
    if (count > best_count) {
      best = trial;
      best_count = count;
      found = true;
    }
  }
  return found;
}

}  // namespace

// The solve of few pairs misses some that agree and may keep a wrong one;
// the solve of many sees them.
void solve_again_from_agreeing_pairs(calibration_3d_interface& solved, double tolerance) {
  if (!solved.has_computed_calibration()) return;
  std::size_t count = 0;
  pairs_within(solved, tolerance, count);
  calibration_3d_interface agreed;
  std::size_t agreed_count = 0;
  if (solve_by_agreement(solved, tolerance, agreement_subset, agreement_trials, agreed, agreed_count) &&
      agreed_count > count)
    solved = agreed;
  std::size_t used = static_cast<std::size_t>(std::count(solved.is_active.begin(), solved.is_active.end(), true));
  for (int round = 0; round < agreeing_rounds; ++round) {
    const std::vector<bool> agreeing = pairs_within(solved, tolerance, count);
    if (agreeing == solved.is_active || count < used || (round == 0 && count == used)) return;
    calibration_3d_interface again = solved;
    again.is_active = agreeing;
    again.compute_calibration();
    if (!again.has_computed_calibration()) return;
    solved = again;
    used = count;
  }
}

}  // namespace oxel::calibration
