// How the cue list's costs grow with its cues, at 10, 100 and 1,000 cues of
// one recorded slider move each: adding them through "Add Cue" (each named
// "new cue (n)" with the first free n), firing every cue and running the
// frame that sends their events, and writing and reading the list.
// "per_item" is the time per cue: it should stay about flat across the sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "bench/growth_counters.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_manager.h"
#include "oxel/panels/cue.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"

namespace {

using oxel::bench::count_per_item;

using oxel::cue;
using oxel::cue_interface;

// `count` cues added as the editor adds them, each with a move of a slider of its own.
void fill(cue_interface& cues, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    cue made;
    cues.new_cue(made);
    oxel::cue_event_info move;
    move.event.id = static_cast<int>(800000 + i);
    move.event.d_value = 0.5;
    cues.find_cue(made.id)->event_list.push_back(move);
  }
}

void cue_add(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto cues = std::make_unique<cue_interface>();
    state.ResumeTiming();
    fill(*cues, state.range(0));
    benchmark::DoNotOptimize(cues->cues.size());
    state.PauseTiming();
    cues.reset();
    state.ResumeTiming();
  }
  count_per_item(state);
}

void cue_fire(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  cue_interface cues;
  fill(cues, state.range(0));
  for (auto _ : state) {
    for (const cue& c : std::as_const(cues.cues)) cues.start_cue(c.id, false);
    cues.update();
    state.PauseTiming();
    cues.active_events.clear();
    state.ResumeTiming();
  }
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  count_per_item(state);
}

void cue_save(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  cue_interface cues;
  fill(cues, state.range(0));
  for (auto _ : state) {
    std::ostringstream out;
    cues.write(out);
    benchmark::DoNotOptimize(out.tellp());
  }
  count_per_item(state);
}

void cue_load(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  std::string saved;
  {
    cue_interface cues;
    fill(cues, state.range(0));
    std::ostringstream out;
    cues.write(out);
    saved = out.str();
  }
  cue_interface cues;
  for (auto _ : state) {
    std::istringstream in(saved);
    cues.read(in);
    benchmark::DoNotOptimize(cues.cues.size());
  }
  state.counters["cues"] = static_cast<double>(cues.cues.size());
  count_per_item(state);
}

#define OXEL_CUE_SIZES ->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)
BENCHMARK(cue_add) OXEL_CUE_SIZES;
BENCHMARK(cue_fire) OXEL_CUE_SIZES;
BENCHMARK(cue_save) OXEL_CUE_SIZES;
BENCHMARK(cue_load) OXEL_CUE_SIZES;

}  // namespace
