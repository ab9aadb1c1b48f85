/*
 * Solves a device calibration from shuffled subsets of its point and pixel pairs and keeps the
 * subset whose solution scores best; the error is taken over the caller's pairs, not just the
 * chosen ones. The first search steps through subset sizes on a working copy, which replaces the
 * caller's calibration only on success. The second works directly on the calibration's own lists
 * with one subset size and puts them back after each trial. Both construct one random source at
 * their start, which also restarts the thread's draw count.
 */
#include "oxel/calibration_tools/best_subset_calibration.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "oxel/assert.h"
#include "oxel/calibration/dlt_projection.h"
#include "oxel/calibration/random_draws.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

using vector3 = calibration_3d_interface::vector3;

constexpr int max_subset_size = 15;


// Every search draws from its run's generator, or outside a run from one
// of its own with the default seed: two searches of one data set choose
// the same subsets, whatever else in the process draws random numbers.
thread_local std::uint64_t draws_of_last_search = 0;

class subset_random {
 public:
  subset_random() { draws_of_last_search = 0; }
  std::size_t below(std::size_t n) {
    ++draws_of_last_search;
    return draws_.get().below(n);
  }

 private:
  search_draws draws_;
};

// The standard random shuffle: element i swaps with one drawn from 0 to i.
void shuffle(std::vector<int>& ids, subset_random& random) {
  // Element 0 has no earlier place to go, so a list of 10 takes 9 draws, and a list of none or one
  // takes no draw at all.
  for (std::size_t i = 1; i < ids.size(); ++i) std::swap(ids[i], ids[random.below(i + 1)]);
}

struct subset {
  std::vector<vector3> points;
  std::vector<vector3> pixels;
};

// A pose fit keeps the projection that the working copy already has; the full solve replaces the
// copy's lists with the subset and asks for a new solution. The subset is not const because the
// pose fit writes 1 into the third component of its pixels.
void solve_subset(calibration_3d_interface& work, subset& chosen, bool pose_only) {
  if (pose_only)
    work.compute_pose_from_points(chosen.points, chosen.pixels, false);
  else
    work.set_correspondences(chosen.points, chosen.pixels, std::vector<bool>(chosen.points.size(), true), false, true,
                             false);
}

}  // namespace

std::uint64_t last_subset_search_draws() { return draws_of_last_search; }

double compute_correspondence_error(calibration_3d_interface& calibration, const std::vector<vector3>& points,
                                    const std::vector<vector3>& pixels, bool with_pose, bool nearest) {
  calibration_3d_interface::matrix4 projection = calibration.affine_matrix;
  if (with_pose) projection = projection * calibration.pose_transform;
  std::vector<vector3> undistorted;
  undistorted.reserve(pixels.size());
  for (const vector3& pixel : pixels) {
    const calibration_3d_interface::vector2 u = calibration.undistort_pixel({pixel[0], pixel[1]});
    undistorted.push_back({u[0], u[1], 1.0});
  }
  const double error = compute_projection_error(points, undistorted, projection, nearest);
  (with_pose ? calibration.p_err : calibration.c_err) = error;
  return error;
}

double find_best_calibration(calibration_3d_interface& calibration, const std::vector<vector3>& points,
                             const std::vector<vector3>& points_2d, const std::vector<bool>& active,
                             int iteration_budget, double error_threshold, double subset_fraction, bool pose_only) {
  subset_random random;
  calibration_3d_interface work = calibration;
  std::vector<int> active_points_id;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (active.empty() || (i < active.size() && active[i])) active_points_id.push_back(static_cast<int>(i));
  const int n = static_cast<int>(active_points_id.size());
  // Up to m pairs may be left out. With 20 active pairs and a fraction of 0.3, m is 6 and the
  // sizes run from 20 down to 14; a budget of 100 then gives 100 / 6 + 1 = 17 trials for each size
  // below 20.
  int m = static_cast<int>(n * subset_fraction + 0.5);
  // A full solve needs four pairs, so m shrinks to leave that many; with fewer than four active
  // pairs it turns negative and the search gives up.
  if (!pose_only && n - m < 4) m = n - 4;
  if (m < 0) return -1.0;
  const int trials_per_size = m == 0 ? 1 : static_cast<int>(iteration_budget / m + 1);

  const auto build_subset = [&](const std::vector<int>& ids, int count, bool prefix_check) {
    subset chosen;
    for (int k = 0; k < count; ++k) {
      if (prefix_check && !OXEL_ASSERT(k < (int)active_points_id.size(), "k < (int)active_points_id.size()")) continue;
      const int id = ids[static_cast<std::size_t>(k)];
      if (prefix_check) {
        if (!OXEL_ASSERT(id < (int)points.size(), "active_points_id[ k ] < (int)points_3d.size()")) continue;
        if (!OXEL_ASSERT(id < (int)points_2d.size(), "active_points_id[ k ] < (int)points_2d.size()")) continue;
      } else {
        if (!OXEL_ASSERT(id < (int)points.size(), "best_points[ k ] < (int)points_3d.size()")) continue;
        if (!OXEL_ASSERT(id < (int)points_2d.size(), "best_points[ k ] < (int)points_2d.size()")) continue;
      }
      chosen.points.push_back(points[static_cast<std::size_t>(id)]);
      chosen.pixels.push_back(points_2d[static_cast<std::size_t>(id)]);
    }
    return chosen;
  };

  double best_error = -1.0;
  bool valid_kept = false;
  std::vector<int> best_points;
  for (int size = n; size >= n - m; --size) {
    const int trials = size == n ? 1 : trials_per_size;
    for (int trial = 0; trial < trials; ++trial) {
      shuffle(active_points_id, random);
      // The ids were just shuffled, so their first count entries are the random subset; beyond 15
      // active pairs even the full size is a draw of 15.
      const int count = std::min(size, max_subset_size);
      subset chosen = build_subset(active_points_id, count, true);
      solve_subset(work, chosen, pose_only);
      const double e = compute_correspondence_error(work, points, points_2d, pose_only, false);
      if (e < 0.0) continue;
      const bool valid = work.has_computed_calibration();
      if (valid_kept && !valid) continue;
      if (valid && count < 6 && !pose_only) continue;
      // The first solution that counts as computed wins over one that does not, whatever their
      // errors: after a 0.01 that does not count, a computed 0.02 is taken, and from then on just
      // computed ones compete.
      if (e < best_error || best_error < 0.0 || (valid && !valid_kept)) {
        best_error = e;
        best_points.assign(active_points_id.begin(), active_points_id.begin() + count);
        if (valid) valid_kept = true;
      }
    }
  }

  if (!(best_error > 0.0) || (error_threshold > 0.0 && !(best_error < error_threshold))) return -1.0;
  // The working copy holds the last trial, not the best, so the winner is solved once more. The
  // error call after it then stores the error over the full lists, where a full solve left c_err
  // for the subset alone.
  subset chosen = build_subset(best_points, static_cast<int>(best_points.size()), false);
  solve_subset(work, chosen, pose_only);
  compute_correspondence_error(work, points, points_2d, pose_only, false);
  calibration = work;
  singleton<log_manager>::get_instance()->add_message(
      "Best calib using " + std::to_string(best_points.size()) + " / " + std::to_string(n) + " points ", INFO, "SLAC");
  return best_error;
}

double refine_calibration_by_subsets(calibration_3d_interface& calibration, int k, int trials) {
  subset_random random;
  const std::vector<vector3> saved_points = calibration.points_3d;
  const std::vector<vector3> saved_pixels = calibration.pixels;
  const std::vector<bool> saved_active = calibration.is_active;
  std::vector<int> ids;
  for (std::size_t i = 0; i < saved_active.size(); ++i)
    if (saved_active[i]) ids.push_back(static_cast<int>(i));
  if (static_cast<int>(ids.size()) < k || k < 0) {
    calibration.recompute_if_point_mode();
    return -1.0;
  }
  const auto restore = [&] {
    calibration.points_3d = saved_points;
    calibration.pixels = saved_pixels;
    calibration.is_active = saved_active;
  };
  // Loads the pairs in the given order, the first count of them active, and solves. With 8 ids and
  // a count of 6, keep_rest stores 8 pairs with the last 2 inactive; without it just the 6 are
  // stored.
  const auto take = [&](const std::vector<int>& order, std::size_t count, bool keep_rest) {
    std::vector<vector3> points, pixels;
    std::vector<bool> active;
    for (std::size_t j = 0; j < order.size() && (keep_rest || j < count); ++j) {
      const auto id = static_cast<std::size_t>(order[j]);
      if (id >= saved_points.size() || id >= saved_pixels.size()) continue;
      points.push_back(saved_points[id]);
      pixels.push_back(saved_pixels[id]);
      active.push_back(j < count);
    }
    calibration.points_3d = points;
    calibration.pixels = pixels;
    calibration.is_active = active;
    calibration.recompute_if_point_mode();
  };

  double best_error = -1.0;
  bool valid_seen = false;
  std::vector<int> best_order;
  for (int trial = 0; trial < trials; ++trial) {
    shuffle(ids, random);
    take(ids, static_cast<std::size_t>(k), false);
    const bool valid = calibration.has_computed_calibration();
    // Only the lists go back; the matrices stay those of the trial, which is what lets
    // compute_error judge a subset's solution over the formerly active pairs.
    restore();
    const double e = calibration.compute_error();
    if (e < best_error || best_error < 0.0 || (valid && !valid_seen)) {
      best_error = e;
      best_order = ids;
      if (valid) valid_seen = true;
    }
  }
  if (best_error > 0.0) take(best_order, static_cast<std::size_t>(k), true);
  return best_error;
}

}  // namespace oxel::calibration
