// The light tracker's identification: frames of points followed from frame
// to frame, their on/off histories decoded into beacon codes and voted on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "oxel/timing/clock.h"
#include "oxel/vision/lt_analyzer.h"

namespace oxel::vision {

namespace {

std::mutex beacon_settings_mutex;
lt_beacon_settings_source beacon_settings;

// Shared by every analyzer: the decoding window of the latest analysis.
std::atomic<int> frame_cap{32};

// Wakes beyond this are dropped without loss, since one analysis takes all the waiting frames.
constexpr int max_wake_count = 1024;

// Left squared, so callers compare it with a squared radius and need no root.
double squared_distance(const math::kd_tree::point& a, const math::kd_tree::point& b) {
  const double dx = a[0] - b[0];
  const double dy = a[1] - b[1];
  const double dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void set_lt_beacon_settings_source(lt_beacon_settings_source source) {
  std::lock_guard lock(beacon_settings_mutex);
  beacon_settings = std::move(source);
}

// The source runs with this mutex held, so it must not call this function or the setter, which
// would lock it again.
std::pair<int, int> get_lt_beacon_settings() {
  std::lock_guard lock(beacon_settings_mutex);
  return beacon_settings ? beacon_settings() : std::pair<int, int>{14, 32};
}

// Each point not yet visited gathers what lies within the radius of itself, not of the growing
// group, so chains of points do not run together. With radius 3, points at x = 0, 1 and 10 give
// means 0.5 and 10.
std::vector<math::kd_tree::point> merge_points(const std::vector<math::kd_tree::point>& points, double radius,
                                               int min_count) {
  std::vector<math::kd_tree::point> merged;
  const math::kd_tree tree(points);
  std::vector<bool> visited(points.size(), false);
  std::vector<std::size_t> near;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (visited[i]) continue;
    near.clear();
    tree.find_in_radius(points[i], radius, near);
    for (const std::size_t k : near) visited[k] = true;
    // The test for an empty group keeps the division below from dividing by 0 when min_count is 0
    // or less.
    if (static_cast<int>(near.size()) < min_count || near.empty()) continue;
    math::kd_tree::point mean{0.0, 0.0, 0.0};
    for (const std::size_t k : near)
      for (int c = 0; c < 3; ++c) mean[c] += points[k][c];
    for (int c = 0; c < 3; ++c) mean[c] /= static_cast<double>(near.size());
    merged.push_back(mean);
  }
  return merged;
}

// The code length is set before the worker starts, because from then on the worker uses the id
// manager without a lock.
lt_analyzer::lt_analyzer() : threading::thread("Kalvex::LT-analyzer") {
  id_manager_.set_code_length(get_lt_beacon_settings().first);
  start_analyzer();
}

// The worker calls virtual and member functions of this object, so it must have finished before
// the members are destroyed.
lt_analyzer::~lt_analyzer() {
  stop();
  wait_until_finished();
  std::lock_guard lock(listeners_mutex_);
  listeners_.clear();
}

int lt_analyzer::pending_frame_cap() { return frame_cap.load(); }

// Settings and points go in under one lock, so the worker does not see new points with old
// settings. The call does not wait for their analysis.
std::vector<light_tracker> lt_analyzer::process(const lt_analyzer_settings& settings,
                                                const std::vector<point>& points, std::int64_t time_ms) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
  push_locked(points, time_ms);
  return output_lights_;
}

double lt_analyzer::get_search_radius(int /*light_id*/) {
  std::lock_guard lock(mutex_);
  return std::max(static_cast<double>(settings_.search_radius), min_search_radius);
}

void lt_analyzer::push_frame(const std::vector<point>& points, std::int64_t time_ms) {
  std::lock_guard lock(mutex_);
  push_locked(points, time_ms);
}

void lt_analyzer::push_locked(const std::vector<point>& points, std::int64_t time_ms) {
  // Points of one time stamp accumulate; the oldest frame beyond the cap goes.
  std::vector<point>& frame = pending_frames_[time_ms];
  frame.insert(frame.end(), points.begin(), points.end());
  // The map is ordered by time, so the first entry is the oldest, even if it is the frame just
  // added.
  if (static_cast<int>(pending_frames_.size()) > frame_cap.load()) pending_frames_.erase(pending_frames_.begin());
  wake_locked();
}

void lt_analyzer::clear_frames() {
  std::lock_guard lock(mutex_);
  pending_frames_.clear();
}

std::vector<lt_analyzer::tracked_light> lt_analyzer::get_tracked_lights() {
  std::lock_guard lock(mutex_);
  return tracked_snapshot_;
}

std::size_t lt_analyzer::pending_frame_count() {
  std::lock_guard lock(mutex_);
  return pending_frames_.size();
}

void lt_analyzer::wake_locked() {
  if (wake_count_ < max_wake_count) ++wake_count_;
  wake_.notify_one();
}

// The new thread may reach run at once, but waits there for the mutex until the flags are set and
// this lock is gone.
void lt_analyzer::start_analyzer() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  finished_ = false;
  start(nullptr);
}

// Returns once run has left its loop, so it must not be called from the worker itself, for
// instance from a listener. A second call returns at once.
void lt_analyzer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    wake_locked();
  }
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void lt_analyzer::add_listener(listener callback) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(callback));
}

void lt_analyzer::run(void*) {
  for (;;) {
    std::unique_lock lock(mutex_);
    // The counter remembers wakes that arrive during an analysis, when nobody is waiting for the
    // notification.
    wake_.wait(lock, [this] { return wake_count_ > 0; });
    --wake_count_;
    // Leaving the loop releases this lock, so the one below can be taken. Frames still waiting are
    // not analysed.
    if (!running_) break;
    lock.unlock();
    analyze();
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
}

// Raising vote_stamp_ voids all the counters at once, which spares clearing the arrays for each
// light. The code must lie from 0 to below id_limit.
int lt_analyzer::count_vote(int code) {
  const auto at = static_cast<std::size_t>(code);
  if (vote_stamps_[at] != vote_stamp_) {
    vote_stamps_[at] = vote_stamp_;
    vote_counts_[at] = 0;
  }
  return ++vote_counts_[at];
}

// Takes the waiting frames, follows the lights through them in time order, decodes the histories
// and publishes the result. The mutex is held only at the start and at the end, so process is not
// held up by the work between. tracked_lights_ needs no lock, because only the worker touches it;
// other threads get the snapshot.
void lt_analyzer::analyze() {
  std::map<std::int64_t, std::vector<point>> frames;
  int n = 14, w = 32;
  std::int64_t lost_hold_ms = 0;
  int budget_ms = 10, max_points = 512;
  double radius = 0.01;
  {
    std::lock_guard lock(mutex_);
    // Several wakes may stand for frames that one earlier analysis has already taken.
    if (pending_frames_.empty()) return;
    // The settings source is called while mutex_ is held, so it must not call back into this
    // analyzer's locking methods.
    std::tie(n, w) = get_lt_beacon_settings();
    frame_cap.store(w);
    if (n != id_manager_.get_code_length()) id_manager_.set_code_length(n);
    lost_hold_ms = settings_.lost_hold_ms;
    budget_ms = settings_.time_budget_ms;
    max_points = settings_.max_points;
    radius = settings_.search_radius;
    frames.swap(pending_frames_);
  }
  // With a window of 32 frames and codes of 14 bits there are 32 - 14 + 1 = 19 windows, and a code
  // needs 9 of them.
  const int windows = w - n + 1;
  const int min_votes = static_cast<int>(windows * 0.5);
  const std::int64_t latest = frames.rbegin()->first;
  // Keeps w - 1 bits, so the shift below leaves w at most. With w = 4 the mask is 0111, and
  // history 1011 becomes 0011, then 0110.
  const std::uint64_t keep_mask = w >= 64 ? ~0ull : (1ull << (w - 1)) - 1ull;
  const std::uint64_t window_mask = (1ull << n) - 1ull;
  // The budget is measured on the program's precise clock (which tests drive).
  const double started_ms = timing::get_precise_time_ms_double();
  const auto over_budget = [&] { return timing::get_precise_time_ms_double() - started_ms > budget_ms; };

  // Lights that have matured without holding a lit bit or a clear code go.
  std::erase_if(tracked_lights_, [](const tracked_light& l) {
    // Full maturity takes 50 votes; at that point a light goes if no more than 10 of them agree,
    // or if its whole history is dark.
    return l.maturity >= 1.0f && (l.bits == 0 || l.confidence <= 0.2f);
  });

  bool timed_out = false;
  std::vector<std::size_t> near;
  for (auto& [t, all_points] : frames) {
    const std::size_t count = std::min(all_points.size(), static_cast<std::size_t>(std::max(0, max_points)));
    const std::vector<point> points(all_points.begin(), all_points.begin() + static_cast<std::ptrdiff_t>(count));
    const math::kd_tree tree(points);
    std::vector<bool> claimed(points.size(), false);
    for (tracked_light& light : tracked_lights_) {
      if (over_budget()) {
        timed_out = true;
        break;
      }
      // Shifted before the search, so the new bit 0 stays 0, meaning dark, unless a point is
      // found.
      light.bits = (light.bits & keep_mask) << 1;
      near.clear();
      tree.find_in_radius(light.pos, radius, near);
      std::int64_t best = -1;
      // Starting from the squared radius with a strict comparison, a point exactly at the radius
      // does not match.
      double best_distance = radius * radius;
      for (const std::size_t k : near) {
        // A point serves one light only; lights earlier in the list, which are the older ones,
        // choose first.
        if (claimed[k]) continue;
        const double d = squared_distance(points[k], light.pos);
        if (d < best_distance) {
          best_distance = d;
          best = static_cast<std::int64_t>(k);
        }
      }
      if (best >= 0) {
        light.bits |= 1u;
        light.last_seen_ms = t;
        light.pos = points[static_cast<std::size_t>(best)];
        claimed[static_cast<std::size_t>(best)] = true;
      }
    }
    // Points that no light claimed start lights of their own, and these are followed from the next
    // frame on.
    for (std::size_t k = 0; k < points.size(); ++k)
      if (!claimed[k]) {
        tracked_light fresh;
        fresh.pos = points[k];
        fresh.bits = 1;
        fresh.created_ms = latest;
        tracked_lights_.push_back(std::move(fresh));
      }
    if (timed_out) break;
  }

  // Decoding: each light's windows vote for a code, its votes for its id.
  bool drop_all = false;
  for (tracked_light& light : tracked_lights_) {
    if (over_budget()) {
      drop_all = true;
      break;
    }
    int vote = -1;
    // Values below 6 fit into three bits, so nothing older than the latest three frames is lit.
    // The light still casts a vote, of -1.
    if (light.bits < 6) {
      light.window_fraction = 0.0f;
    } else {
      ++vote_stamp_;
      int collected = 0, best = -1, best_count = 0;
      // k = 0 is the window ending at the newest frame; each further k starts one frame earlier. A
      // repeating code appears rotated from window to window, and canonical_code is what lets
      // these windows vote together.
      for (int k = 0; k < windows; ++k) {
        const auto window = static_cast<int>((light.bits >> k) & window_mask);
        if (window <= 0) continue;
        const int code = id_manager_.canonical_code(window);
        if (code <= 0) continue;
        ++collected;
        const int c = count_vote(code);
        if (c > best_count) {
          best_count = c;
          best = code;
        }
      }
      // Both the number of decoded windows and the lead of the best code must reach the minimum;
      // otherwise the vote stays -1.
      if (collected >= min_votes && best_count >= min_votes) vote = best;
      light.window_fraction = static_cast<float>(collected) / static_cast<float>(windows);
    }
    light.votes.push_back(vote);
    if (static_cast<int>(light.votes.size()) > max_votes) light.votes.erase(light.votes.begin());
    // A new stamp, so the counts of the windows do not leak into the count of the votes.
    ++vote_stamp_;
    int best = -1, best_count = 0;
    for (const int v : light.votes) {
      if (v < 1 || v >= lt_id_manager::id_limit) continue;
      const int c = count_vote(v);
      if (c > best_count) {
        best_count = c;
        best = v;
      }
    }
    light.code = best;
    // Failed votes count in the divisor: 30 votes for one code among 60 give 0.5, whatever the
    // other 30 were.
    light.confidence = light.votes.empty() ? 0.0f : static_cast<float>(best_count) / light.votes.size();
    light.maturity = static_cast<float>(light.votes.size()) * 0.02f;
  }
  // Running out of time leaves some histories a frame short or without a vote, and the frames are
  // already taken from the queue. All the lights are therefore dropped and tracking starts afresh.
  if (drop_all || timed_out) tracked_lights_.clear();

  // Publishing.
  std::lock_guard lock(mutex_);
  std::vector<light_tracker> output;
  if (lost_hold_ms > 0) {
    for (const light_tracker& kept : output_lights_) {
      // With a hold of 500 ms, a light last seen at 1000 stays up to 1499 and goes at 1500. Kept
      // lights remain in the output list, so the next analysis checks them again.
      if (latest - kept.last_seen_ms >= lost_hold_ms) continue;
      const bool decoded_again = std::any_of(tracked_lights_.begin(), tracked_lights_.end(), [&](const tracked_light& l) {
        return l.code > 0 && id_manager_.code_to_id(l.code) == kept.id;
      });
      if (!decoded_again) output.push_back(kept);
    }
  }
  for (const tracked_light& l : tracked_lights_) {
    // The limit is the one used for dropping matured lights, but here it applies at any age: a
    // young light below it is tracked without being reported.
    if (l.code <= 0 || l.confidence <= 0.2f) continue;
    light_tracker record;
    record.pos = l.pos;
    record.last_seen_ms = l.last_seen_ms;
    record.created_ms = l.created_ms;
    record.val = l.confidence;
    record.window_fraction = l.window_fraction;
    record.mat = l.maturity;
    record.id = id_manager_.code_to_id(l.code);
    output.push_back(record);
  }
  output_lights_ = std::move(output);
  tracked_snapshot_ = tracked_lights_;
  std::lock_guard listening(listeners_mutex_);
  // Listeners run on the worker with both mutexes held. They must be quick and must not call
  // methods of this analyzer that lock either one.
  for (const listener& callback : listeners_) callback(latest, output_lights_);
}

}  // namespace oxel::vision
