#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "oxel/math/kd_tree.h"
#include "oxel/threading/thread.h"
#include "oxel/vision/light_tracker.h"
#include "oxel/vision/lt_id_manager.h"

namespace oxel::vision {

// What the light tracker is told on every call; copied as a whole.
struct lt_analyzer_settings {
  // Radius within which a tracked light is matched to a point (the video
  // decoder's cell size too, as a fraction of the picture's height).
  float search_radius = 0.01f;
  double smooth = 0.5;  // the camera's own setting; not read here
  // How long (ms after it was last seen) a light no longer decoded stays in
  // the output; 0 or less: not at all.
  std::int64_t lost_hold_ms = 0;
  std::int64_t extra = 0;  // the camera's own setting; not read here
  int reserved_count = 10;
  // Wall-clock budget of one analysis.
  int time_budget_ms = 10;
  // Points of one frame that are considered.
  int max_points = 512;
  // The camera's marker filter; not read here.
  double min_roundness = -1.0;
  double min_radius = -1.0;
  double max_radius = -1.0;
  std::int64_t reserved_value = 0;
};

// Where the analyzer reads the beacons' code length and decoding window:
// the beacon settings install a source (and remove it with null); without
// one the values are 14 and 32. The source is called under this hook's lock.
using lt_beacon_settings_source = std::function<std::pair<int, int>()>;
void set_lt_beacon_settings_source(lt_beacon_settings_source source);
std::pair<int, int> get_lt_beacon_settings();

// The points closer than `radius` to each other grouped, in input order,
// into their means; a group smaller than `min_count` is dropped.
std::vector<math::kd_tree::point> merge_points(const std::vector<math::kd_tree::point>& points, double radius,
                                               int min_count);

// Identifies blinking beacons: the points of every frame, with their time
// stamps, are followed from frame to frame on the worker thread
// "Kalvex::LT-analyzer"; the on/off history of each light is decoded into
// beacon codes and voted over time.
class lt_analyzer : public threading::thread {
 public:
  using point = math::kd_tree::point;
  using listener = std::function<void(std::int64_t time_ms, const std::vector<light_tracker>& lights)>;

  struct tracked_light {
    point pos;
    std::int64_t last_seen_ms = 0;
    std::int64_t created_ms = 0;
    float confidence = 0.0f;
    float window_fraction = 0.0f;
    float maturity = 0.0f;
    int code = -1;
    std::uint64_t bits = 0;  // bit 0: the most recent frame
    std::vector<int> votes;  // at most 60, oldest first
  };

  lt_analyzer();
  ~lt_analyzer() override;

  // Hands in the frame's points and answers the lights of the latest
  // finished analysis (not of these points).
  std::vector<light_tracker> process(const lt_analyzer_settings& settings, const std::vector<point>& points,
                                     std::int64_t time_ms);
  void push_frame(const std::vector<point>& points, std::int64_t time_ms);
  void clear_frames();
  void start_analyzer();
  void stop();

  // Called after every analysis with its latest time stamp and the output.
  void add_listener(listener callback);

  // How many frames wait for the next analysis.
  std::size_t pending_frame_count();
  // The tracked lights as the latest analysis left them.
  std::vector<tracked_light> get_tracked_lights();
  // The radius the light of that id is matched with: every light is matched
  // within the search radius of the settings of the latest call, and no
  // answer goes below `min_search_radius`.
  double get_search_radius(int light_id);
  static constexpr double min_search_radius = 0.001;
  // The most frames kept waiting: the decoding window of the last analysis (32 before).
  static int pending_frame_cap();

  static constexpr int max_votes = 60;

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  void analyze();
  // Under the mutex: the frame joins the pending ones and the worker is woken.
  void push_locked(const std::vector<point>& points, std::int64_t time_ms);
  void wake_locked();
  // Counting without clearing: a counter of another pass counts as 0.
  int count_vote(int code);

  std::mutex mutex_;
  std::condition_variable wake_;
  int wake_count_ = 0;
  bool running_ = false;
  bool finished_ = true;
  std::map<std::int64_t, std::vector<point>> pending_frames_;
  lt_analyzer_settings settings_;
  std::vector<light_tracker> output_lights_;
  std::vector<tracked_light> tracked_lights_;  // the worker's own
  std::vector<tracked_light> tracked_snapshot_;
  lt_id_manager id_manager_;
  std::array<int, lt_id_manager::id_limit> vote_counts_{};
  std::array<std::uint32_t, lt_id_manager::id_limit> vote_stamps_{};
  std::uint32_t vote_stamp_ = 0;
  std::mutex listeners_mutex_;
  std::vector<listener> listeners_;
};

}  // namespace oxel::vision
