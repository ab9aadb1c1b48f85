// The light tracker's analyzer: lights followed from frame to frame, their
// blink codes decoded into beacon ids, and the limits on points, frames and
// time; the merging of the decoder's points.
#include "oxel/vision/lt_analyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "oxel/timing/clock.h"

namespace oxel::vision {
namespace {

using point = lt_analyzer::point;

// Feeds one frame at a time and waits (bounded) for its analysis.
class fed_analyzer {
 public:
  fed_analyzer() {
    // The wall-clock budget is for the live tracker; a loaded test machine
    // could spend it on any frame, so only the budget's own test keeps it.
    settings.time_budget_ms = 60'000;
    analyzer.add_listener([this](std::int64_t t, const std::vector<light_tracker>& lights) {
      std::lock_guard lock(mutex_);
      analysed_ = t;
      lights_ = lights;
      done_.notify_all();
    });
  }
  // The output of the analysis of this frame.
  std::vector<light_tracker> feed(const std::vector<point>& points, std::int64_t t) {
    analyzer.process(settings, points, t);
    return wait_for(t);
  }
  // Waits for the analysis that reaches the time stamp.
  std::vector<light_tracker> wait_for(std::int64_t t) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(done_.wait_for(lock, std::chrono::seconds(10), [&] { return analysed_ >= t; })) << "no analysis of " << t;
    return lights_;
  }

  lt_analyzer_settings settings;
  lt_analyzer analyzer;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::int64_t analysed_ = -1;
  std::vector<light_tracker> lights_;
};

// Whether the beacon blinking `code` (length n, highest bit first) is lit in frame f.
bool lit(int code, int n, int f) { return ((code >> (n - 1 - f % n)) & 1) != 0; }

TEST(lt_analyzer, a_blinking_beacon_gets_its_id_once_enough_windows_decode) {
  lt_id_manager ids;
  ids.set_code_length(14);
  const int code = ids.id_to_code(17);
  ASSERT_GT(code, 0);
  fed_analyzer fed;
  const point beacon{0.5, 0.25, 0.0};
  int first_published = -1;
  std::vector<light_tracker> out;
  for (int f = 0; f < 60 && first_published < 0; ++f) {
    out = fed.feed(lit(code, 14, f) ? std::vector<point>{beacon} : std::vector<point>{}, 1000 + f);
    if (!out.empty()) first_published = f + 1;
  }
  // 9 of the 19 windows must decode: at least 22 frames of history.
  ASSERT_GT(first_published, 0) << "never identified";
  EXPECT_GE(first_published, 22);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 17);
  EXPECT_GT(out[0].val, 0.2f);
  EXPECT_DOUBLE_EQ(out[0].pos[0], 0.5);
  int first_lit = 0;
  while (!lit(code, 14, first_lit)) ++first_lit;
  EXPECT_NEAR(out[0].mat, 0.02f * (first_published - first_lit), 1e-4) << "one vote per analysis since it was seen";
  EXPECT_GT(out[0].window_fraction, 0.4f);
}

TEST(lt_analyzer, lost_lights_go_at_once_or_after_their_hold) {
  lt_id_manager ids;
  ids.set_code_length(14);
  const int code = ids.id_to_code(17);
  for (const std::int64_t hold : {0, 5000}) {
    SCOPED_TRACE(hold);
    fed_analyzer fed;
    fed.settings.lost_hold_ms = hold;
    const point beacon{0.3, 0.3, 0.0};
    int f = 0;
    std::vector<light_tracker> out;
    for (; f < 80 && out.empty(); ++f) out = fed.feed(lit(code, 14, f) ? std::vector<point>{beacon} : std::vector<point>{}, 1000 + f);
    ASSERT_EQ(out.size(), 1u);
    // Dark from now on: once the history holds no code any more the light
    // matures out of the tracked lights; the hold keeps its record.
    bool dropped = false;
    for (int dark = 0; dark < 80 && !dropped; ++dark) dropped = fed.feed({}, 1000 + f + dark).empty();
    if (hold == 0) {
      EXPECT_TRUE(dropped) << "an undecoded light goes at once";
    } else {
      EXPECT_FALSE(dropped) << "the hold keeps it";
    }
  }
}

TEST(lt_analyzer, points_beyond_the_limit_and_shared_points) {
  fed_analyzer fed;
  std::vector<point> many;
  for (int i = 0; i < 600; ++i) many.push_back({(i % 30) * 0.1, (i / 30) * 0.1, 0.0});
  fed.feed(many, 10);
  EXPECT_EQ(fed.analyzer.get_tracked_lights().size(), 512u) << "points 513 to 600 start no light";
  fed.feed(many, 11);
  EXPECT_EQ(fed.analyzer.get_tracked_lights().size(), 512u) << "the same points are matched again";

  fed_analyzer shared;
  shared.feed({{0.0, 0.0, 0.0}, {0.008, 0.0, 0.0}}, 10);
  shared.feed({{0.004, 0.0, 0.0}}, 11);
  const auto lights = shared.analyzer.get_tracked_lights();
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0].bits, 3u) << "the earlier light takes the point";
  EXPECT_EQ(lights[0].last_seen_ms, 11);
  EXPECT_DOUBLE_EQ(lights[0].pos[0], 0.004);
  EXPECT_EQ(lights[1].bits, 2u) << "the other one is dark in that frame";
  EXPECT_EQ(lights[1].created_ms, 10);
}

TEST(lt_analyzer, frames_waiting_beyond_the_window_drop_the_oldest) {
  fed_analyzer fed;
  fed.feed({}, 1);  // an analysis has set the cap to the decoding window
  fed.analyzer.stop();
  for (int i = 0; i < 40; ++i) fed.analyzer.push_frame({{i * 0.1, 0.0, 0.0}}, 100 + i);
  EXPECT_EQ(fed.analyzer.pending_frame_count(), 32u);
  fed.analyzer.start_analyzer();
  fed.wait_for(139);
  const auto lights = fed.analyzer.get_tracked_lights();
  ASSERT_EQ(lights.size(), 32u);
  EXPECT_DOUBLE_EQ(lights.front().pos[0], 0.8) << "the newest 32 frames: from the ninth on";
  EXPECT_EQ(lights.front().created_ms, 139) << "created at the latest frame of the analysis";
}

TEST(lt_analyzer, an_analysis_over_its_budget_empties_the_tracked_lights) {
  fed_analyzer fed;
  fed.feed({{0.1, 0.1, 0.0}, {0.5, 0.5, 0.0}}, 1);
  ASSERT_EQ(fed.analyzer.get_tracked_lights().size(), 2u);
  // Every reading of the clock is 20 ms after the one before: the live
  // budget is spent at the first check.
  fed.settings.time_budget_ms = lt_analyzer_settings{}.time_budget_ms;
  std::atomic<double> now{1e6};
  timing::set_time_source([&now] { return now.fetch_add(20000.0); });
  fed.feed({{0.1, 0.1, 0.0}, {0.5, 0.5, 0.0}}, 2);
  timing::set_time_source(nullptr);
  fed.settings.time_budget_ms = 60'000;
  EXPECT_TRUE(fed.analyzer.get_tracked_lights().empty());
  fed.feed({{0.1, 0.1, 0.0}}, 3);
  EXPECT_EQ(fed.analyzer.get_tracked_lights().size(), 1u) << "tracking starts again";
}

TEST(lt_analyzer, a_light_s_search_radius_is_that_of_the_latest_call_never_below_the_floor) {
  fed_analyzer fed;
  EXPECT_DOUBLE_EQ(fed.analyzer.get_search_radius(17), static_cast<double>(lt_analyzer_settings{}.search_radius))
      << "before any call";
  struct row {
    float given;
    double answered;
  };
  const row rows[] = {{0.02f, static_cast<double>(0.02f)},
                      {0.0005f, lt_analyzer::min_search_radius},
                      {0.0f, lt_analyzer::min_search_radius},
                      {0.3f, static_cast<double>(0.3f)}};
  std::int64_t t = 100;
  for (const row& r : rows) {
    SCOPED_TRACE(r.given);
    fed.settings.search_radius = r.given;
    fed.feed({}, ++t);
    // Every light is matched within the same radius, known or not.
    for (const int id : {17, 42, -1}) EXPECT_DOUBLE_EQ(fed.analyzer.get_search_radius(id), r.answered) << id;
  }
}

TEST(lt_analyzer, merging_groups_near_points_into_their_means) {
  const std::vector<point> points = {{0.0, 0.0, 0.0}, {0.02, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.04, 0.0, 0.0}};
  const auto merged = merge_points(points, 0.03, 1);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_DOUBLE_EQ(merged[0][0], 0.01) << "the first point and its neighbour";
  EXPECT_DOUBLE_EQ(merged[1][0], 1.0);
  EXPECT_DOUBLE_EQ(merged[2][0], 0.03) << "an already merged neighbour counts in the next group too";
  EXPECT_EQ(merge_points(points, 0.03, 2).size(), 2u) << "the lone point is below the minimum";
}

}  // namespace
}  // namespace oxel::vision
