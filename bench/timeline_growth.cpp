// How the timeline's clip costs grow with the clips of a sequence, at 100,
// 1,000 and 10,000 clips spread over ten layers (one second each, back to
// back): adding them, moving the whole selection one frame later and back
// (the clip area's drag), selecting all of them, and the sequence's
// per-frame layer pass with the play head in the middle of the sequence.
// "per_item" is the time per clip for the edits, which should stay about
// flat across the sizes; the per-frame pass should take about the same
// time at every size (it looks only at the clips under the play head).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/growth_counters.h"
#include "oxel/log_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"

namespace {

using oxel::bench::count_per_item;

using oxel::show::sequence;
using oxel::show::show_data;

constexpr int layer_count = 10;
constexpr std::int64_t clip_frames = 30;  // one second at 30 frames/s

void setup() {
  oxel::log_manager::set_discard_all(true);
  oxel::show::time_engine::set_default_sync_port(0);
  oxel::timing::set_frame_rate_milli(30000);
}

oxel::timing::time at_frame(std::int64_t frame) {
  oxel::timing::time t;
  t.from_frames(frame);
  return t;
}

// A show whose first sequence has ten layers on its root screen.
struct timeline {
  timeline() {
    seq = data.sequence_iface.sequences.front();
    for (int i = 0; i < layer_count; ++i) layer_ids.push_back(seq->sub_sequences.front()->add_layer(false)->id);
  }
  // `count` one-second Media clips, layer after layer, each row's clips back to back.
  void fill(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
      seq->add_container(layer_ids[static_cast<std::size_t>(i % layer_count)], at_frame(i / layer_count * clip_frames),
                         oxel::show::clip_kind_media);
  }
  show_data data;
  sequence* seq = nullptr;
  std::vector<int> layer_ids;
};

void clip_add(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<timeline>();
    state.ResumeTiming();
    made->fill(state.range(0));
    state.PauseTiming();
    made.reset();
    state.ResumeTiming();
  }
  count_per_item(state);
}

void clip_move(benchmark::State& state) {
  setup();
  timeline t;
  t.fill(state.range(0));
  t.seq->select_all_containers();
  const int row = t.layer_ids.front();
  for (auto _ : state) {
    t.seq->move_selected_containers(1.0, row, row, false, false);
    t.seq->move_selected_containers(-1.0, row, row, false, false);
  }
  count_per_item(state);
}

void clip_select_all(benchmark::State& state) {
  setup();
  timeline t;
  t.fill(state.range(0));
  for (auto _ : state) {
    t.seq->select_all_containers();
    benchmark::DoNotOptimize(t.seq->get_selected_container_ids().size());
  }
  count_per_item(state);
}

// One frame per iteration from the middle of the sequence on.
void clip_frame_update(benchmark::State& state) {
  setup();
  timeline t;
  t.fill(state.range(0));
  std::int64_t frame = state.range(0) / layer_count * clip_frames / 2;
  for (auto _ : state) t.seq->update_layers(at_frame(frame++), false, false);
}

#define OXEL_TIMELINE_SIZES ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(clip_add) OXEL_TIMELINE_SIZES->Iterations(3);
BENCHMARK(clip_move) OXEL_TIMELINE_SIZES->Iterations(3);
BENCHMARK(clip_select_all) OXEL_TIMELINE_SIZES;
BENCHMARK(clip_frame_update)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
