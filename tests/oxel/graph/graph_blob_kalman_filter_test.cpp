/*
 * Exercises the blob Kalman filtering without a graph: the tests build the module themselves and
 * call get_filter and filter_blobs on it. They cover the values of a fresh filter, the start of a
 * filter for a new blob id from the module's settings, and the plain pass-through at default
 * settings. Times are handed in as millisecond numbers, so no clock takes part.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/graph/graph_base_module/graph_blobs_modules.h"

namespace {

using oxel::graph::graph_blob_kalman_filter_module;
using oxel::graph::make_default_blob_filter;
using vec3 = oxel::math::vector<3, double>;

oxel::vision::light_tracker blob(int id, const vec3& pos) {
  oxel::vision::light_tracker b;
  b.id = id;
  b.pos = pos;
  return b;
}

}  // namespace

TEST(blob_filter_entry, default_filter_is_order_two_with_a_small_process_noise_at_the_origin) {
  const oxel::math::kalman_filter filter = make_default_blob_filter();
  EXPECT_EQ(filter.get_order(), 2);
  EXPECT_EQ(filter.get_measurement_noise(), 0.0);
  EXPECT_EQ(filter.get_process_noise(), 1e-4);
  EXPECT_EQ(filter.get_look_ahead(), 0.0);
  EXPECT_EQ(filter.get_history_capacity(), 50);
  EXPECT_EQ(filter.get_position(), vec3());
  EXPECT_EQ(filter.get_velocity(), vec3());
  EXPECT_TRUE(filter.get_history().empty());
  EXPECT_EQ(filter.get_time_step(), 0.016);
}

TEST(blob_filter_entry, a_new_blob_id_starts_its_filter_with_the_module_settings_at_the_blob) {
  graph_blob_kalman_filter_module module;
  // In order: measurement noise, process noise, look-ahead. Three different values make a mixed-up
  // order show in the checks below.
  module.set_settings({0.5, 0.25, 0.1});
  const oxel::math::kalman_filter& filter = module.get_filter(7, vec3(1, 2, 3));
  EXPECT_EQ(filter.get_order(), 2);
  EXPECT_EQ(filter.get_measurement_noise(), 0.5);
  EXPECT_EQ(filter.get_process_noise(), 0.25);
  EXPECT_EQ(filter.get_look_ahead(), 0.1);
  EXPECT_EQ(filter.get_history_capacity(), 50);
  EXPECT_EQ(filter.get_position(), vec3(1, 2, 3));

  // A known id keeps its filter: the position given the second time is not a new start.
  EXPECT_EQ(module.get_filter(7, vec3(9, 9, 9)).get_position(), vec3(1, 2, 3));
  EXPECT_EQ(module.get_filters().size(), 1u);
}

TEST(blob_filter_entry, without_smoothing_blobs_pass_unchanged_and_entries_stay) {
  graph_blob_kalman_filter_module module;
  std::vector<oxel::vision::light_tracker> first = {blob(1, vec3(0, 0, 0)), blob(2, vec3(5, 5, 5))};
  module.filter_blobs(first, 1000);
  std::vector<oxel::vision::light_tracker> second = {blob(1, vec3(0.5, 0, 0))};
  // The records are changed in place, so the results are read from second itself. Id 2 is absent
  // from this step, yet its filter must stay, hence two filters at the end.
  module.filter_blobs(second, 1500);

  EXPECT_EQ(second[0].pos, vec3(0.5, 0, 0));
  EXPECT_EQ(second[0].last_seen_ms, 1500);
  // Speed from the last two positions: 0.5 in 0.5 s.
  EXPECT_NEAR(second[0].dir[0], 1.0, 1e-9);
  EXPECT_EQ(module.get_filters().size(), 2u);
}
