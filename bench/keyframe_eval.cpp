// Evaluating a keyframed clip parameter: a 10,000-keyframe linear track read
// at every frame of the clip through the clip's keyframe search, against a
// plain binary search plus linear blend over the same keys in the same run.
// Goal: the clip's evaluation at most twice the plain loop's time per value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/run_ratios.h"
#include "oxel/log_manager.h"
#include "oxel/show/layer_container.h"
#include "oxel/timing/frame_rate.h"

namespace {

// The keys sit on frames 0, 3, 6 and so on up to 29,997, so the 30,000 frames read run just past
// the last key.
constexpr int key_count = 10000;
constexpr int frames_per_key = 3;
constexpr int frame_count = key_count * frames_per_key;

oxel::timing::time at_frame(std::int64_t n) {
  oxel::timing::time t;
  t.from_frames(n);
  return t;
}

// Holds one set of keys twice: in the clip, and as parallel arrays for the plain loop. Entry i of
// key_frames and of key_values is the same key, and key_frames must stay ascending for the binary
// search.
struct track {
  std::unique_ptr<oxel::show::layer_container> clip;
  std::vector<double> key_frames;
  std::vector<double> key_values;
  std::vector<oxel::timing::time> times;
};

// Built on the first call and then shared, so both benchmarks read the same keys and the build
// stays outside their timed loops. The frame rate is set before the first time is made from a
// frame number.
const track& shared_track() {
  static const track made = [] {
    oxel::log_manager::set_discard_all(true);
    oxel::timing::set_frame_rate_milli(30000);
    track t;
    t.clip = std::make_unique<oxel::show::layer_container>();
    // The clip's default keyframe serves as key 0, which is why the loop below starts at 1. It
    // gets the same interpolation type as the added keys.
    t.clip->find_default_keyframe(0)->interpolation_type = 0;
    t.key_frames.push_back(0.0);
    t.key_values.push_back(t.clip->get_default_value(0));
    for (int i = 1; i < key_count; ++i) {
      oxel::show::container_keyframe* k = t.clip->add_keyframe_at(at_frame(i * frames_per_key), 0);
      k->interpolation_type = 0;
      // Values cycle through 0 to 1.5 in steps of 0.25, so neighbouring added keys differ and
      // every blend between them has work to do.
      k->d_value = (i % 7) * 0.25;
      t.key_frames.push_back(i * frames_per_key);
      t.key_values.push_back(k->d_value);
    }
    for (int f = 0; f < frame_count; ++f) t.times.push_back(at_frame(f));
    return t;
  }();
  return made;
}

void clip_keyframe_search(benchmark::State& state) {
  const track& t = shared_track();
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& at : t.times) {
      double value = 0.0;
      t.clip->get_keyframed_value(at, 0, value);
      sum += value;
    }
    // Using the sum keeps the compiler from dropping the loop.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * frame_count);
}
BENCHMARK(clip_keyframe_search)->Unit(benchmark::kMillisecond);

void plain_lower_bound_blend(benchmark::State& state) {
  const track& t = shared_track();
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& at : t.times) {
      // The conversion to a frame number is inside the timed loop, so it counts towards the plain
      // side's time.
      const double frame = static_cast<double>(at.to_frames());
      // Finds the first key after the frame, so a frame right on a key starts that key's segment
      // with f = 0. Frame 7 finds key 3 at frame 9: f = (7 - 6) / 3, and the value is 2/3 of 0.5
      // plus 1/3 of 0.75, about 0.583.
      const auto next = std::upper_bound(t.key_frames.begin(), t.key_frames.end(), frame);
      double value;
      if (next == t.key_frames.begin()) {
        value = t.key_values.front();
      } else if (next == t.key_frames.end()) {
        // From the last key on, frames 29,997 to 29,999, the last value holds.
        value = t.key_values.back();
      } else {
        const auto i = static_cast<std::size_t>(next - t.key_frames.begin());
        const double f = (frame - t.key_frames[i - 1]) / (t.key_frames[i] - t.key_frames[i - 1]);
        value = (1.0 - f) * t.key_values[i - 1] + f * t.key_values[i];
      }
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * frame_count);
}
BENCHMARK(plain_lower_bound_blend)->Unit(benchmark::kMillisecond);

}  // namespace

// A clip's per-frame update: 45 animated parameters of 20 smooth keyframes
// each, applied at every frame of the clip, against a binary search and one
// cubic evaluation per parameter over plain arrays in the same run.
// Goal: the clip's update at most twice the plain loop's time.
namespace {

constexpr int animated_count = 45;
constexpr int keys_per_parameter = 20;
constexpr int frames_per_segment = 10;
constexpr int update_frames = keys_per_parameter * frames_per_segment;

// The outer index of both arrays is the parameter, in the order its id was picked, and the inner
// one the key.
struct animated_clip {
  std::unique_ptr<oxel::show::layer_container> clip;
  std::vector<std::vector<double>> key_frames;
  std::vector<std::vector<double>> key_values;
  std::vector<oxel::timing::time> times;
};

const animated_clip& shared_animated_clip() {
  static const animated_clip made = [] {
    oxel::log_manager::set_discard_all(true);
    oxel::timing::set_frame_rate_milli(30000);
    animated_clip a;
    a.clip = std::make_unique<oxel::show::layer_container>();
    std::vector<std::int64_t> ids;
    for (const auto& [id, entry] : a.clip->default_keyframes)
      if (id < oxel::show::color_correction_parameter_base && ids.size() < animated_count) ids.push_back(id);
    // Runs only if the clip supplied too few ids, and fills up to 45, the number the item count
    // relies on.
    for (std::int64_t id = 500; ids.size() < animated_count; ++id) {
      a.clip->default_keyframes[id] = oxel::show::parameter_entry::without_row(id, 0.0);
      ids.push_back(id);
    }
    for (const std::int64_t id : ids) {
      a.clip->set_keyframes_enabled(id, true);
      std::vector<double> frames{0.0};
      std::vector<double> values{a.clip->get_default_value(id)};
      for (int k = 1; k < keys_per_parameter; ++k) {
        oxel::show::container_keyframe* key = a.clip->add_keyframe_at(at_frame(k * frames_per_segment), id);
        // The interpolation type is left as the clip made it, unlike in the linear track above.
        key->d_value = (k % 5) * 0.2;
        frames.push_back(k * frames_per_segment);
        values.push_back(key->d_value);
      }
      a.key_frames.push_back(std::move(frames));
      a.key_values.push_back(std::move(values));
    }
    for (int f = 0; f < update_frames; ++f) a.times.push_back(at_frame(f));
    return a;
  }();
  return made;
}

void clip_apply_keyframed_values(benchmark::State& state) {
  const animated_clip& a = shared_animated_clip();
  for (auto _ : state) {
    // The clip is reached through a pointer, so this call may change its values although the
    // shared struct is const.
    for (const auto& at : a.times) a.clip->apply_keyframed_values(at);
    benchmark::DoNotOptimize(a.clip->values.position_x);
  }
  // An item is one parameter at one frame: 200 * 45 = 9,000 per iteration.
  state.SetItemsProcessed(state.iterations() * update_frames * animated_count);
}
BENCHMARK(clip_apply_keyframed_values)->Unit(benchmark::kMillisecond);

void plain_lower_bound_cubic(benchmark::State& state) {
  const animated_clip& a = shared_animated_clip();
  for (auto _ : state) {
    double sum = 0.0;
    for (const auto& at : a.times) {
      const double x = static_cast<double>(at.to_frames()) + 0.01 * static_cast<double>(at.get_subframe_percent());
      for (std::size_t p = 0; p < a.key_frames.size(); ++p) {
        const auto& frames = a.key_frames[p];
        const auto& values = a.key_values[p];
        // No check for a time before the first key is needed: each track starts at frame 0, so i
        // is at least 1 and i - 1 stays in range.
        const auto next = std::upper_bound(frames.begin(), frames.end(), x);
        double value;
        if (next == frames.end()) {
          value = values.back();
        } else {
          const auto i = static_cast<std::size_t>(next - frames.begin());
          // At x = 13 the segment runs from key 1 (0.2) to key 2 (0.4), and u is 0.3. The left
          // value weighs 0.343 + 0.441 = 0.784 and the right one 0.216, which gives 0.2432.
          const double u = (x - frames[i - 1]) / (frames[i] - frames[i - 1]);
          const double v = 1.0 - u;
          // Flat handles: the inner control points at the end values.
          value = v * v * v * values[i - 1] + 3 * v * v * u * values[i - 1] + 3 * v * u * u * values[i] +
                  u * u * u * values[i];
        }
        sum += value;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * update_frames * animated_count);
}
BENCHMARK(plain_lower_bound_cubic)->Unit(benchmark::kMillisecond);

}  // namespace

// The goals' ratios after the table: the clip's time over the plain loop's.
int main(int argc, char** argv) {
  // Each row names its two benchmarks by their registered function names, so renaming a function
  // means changing its string here too.
  return oxel::bench::run_with_ratios(
      argc, argv,
      {{"keyframe search: clip over plain lower_bound", "clip_keyframe_search", "plain_lower_bound_blend", "<= 2"},
       {"clip update: clip over plain lower_bound", "clip_apply_keyframed_values", "plain_lower_bound_cubic", "<= 2"}});
}
