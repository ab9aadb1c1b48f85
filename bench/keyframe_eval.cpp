// Evaluating a keyframed clip parameter: a 10,000-keyframe linear track read
// at every frame of the clip through the clip's keyframe search, against a
// plain binary search plus linear blend over the same keys in the same run.
// Goal: the clip's evaluation at most twice the plain loop's time per value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/show/layer_container.h"
#include "oxel/timing/frame_rate.h"

namespace {

constexpr int key_count = 10000;
constexpr int frames_per_key = 3;
constexpr int frame_count = key_count * frames_per_key;

oxel::timing::time at_frame(std::int64_t n) {
  oxel::timing::time t;
  t.from_frames(n);
  return t;
}

struct track {
  std::unique_ptr<oxel::show::layer_container> clip;
  std::vector<double> key_frames;
  std::vector<double> key_values;
  std::vector<oxel::timing::time> times;
};

const track& shared_track() {
  static const track made = [] {
    oxel::log_manager::set_discard_all(true);
    oxel::timing::set_frame_rate_milli(30000);
    track t;
    t.clip = std::make_unique<oxel::show::layer_container>();
    t.clip->find_default_keyframe(0)->interpolation_type = 0;
    t.key_frames.push_back(0.0);
    t.key_values.push_back(t.clip->get_default_value(0));
    for (int i = 1; i < key_count; ++i) {
      oxel::show::container_keyframe* k = t.clip->add_keyframe_at(at_frame(i * frames_per_key), 0);
      k->interpolation_type = 0;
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
      const double frame = static_cast<double>(at.to_frames());
      const auto next = std::upper_bound(t.key_frames.begin(), t.key_frames.end(), frame);
      double value;
      if (next == t.key_frames.begin()) {
        value = t.key_values.front();
      } else if (next == t.key_frames.end()) {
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
