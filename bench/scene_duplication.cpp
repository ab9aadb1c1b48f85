// Rebuilding a projector array, as a change of its size does: the old copies
// go, and an N x N array of one projector is N*N - 1 new copies, each labelled
// with the first free label of the projector's series, made the camera's
// children and registered with the presets. Sizes 10, 32, 50 and 100 a side.
// Goals: the 50 x 50 array rebuilt in at most 0.2 s; the 100 x 100 array in at
// most 4x the 50 x 50 time (the copies grow 4x: no worse than linear).
// The plain copies rows are the floor: as many projector copies constructed
// and kept, with nothing looked up. "per_copy" is the time per copy.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/run_ratios.h"
#include "oxel/log_manager.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace {

void count_per_copy(benchmark::State& state, long long copies) {
  state.counters["per_copy"] =
      benchmark::Counter(static_cast<double>(copies), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void projector_array(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  const auto side = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<oxel::sg::scene_graph>();
    oxel::sg::primitive* device = scene->add_primitive("Projector", nullptr);
    device->set_label("Projector");
    scene->sg_ui_.build_projector_array(device->get_id(), side, side);
    state.ResumeTiming();
    scene->sg_ui_.build_projector_array(device->get_id(), side, side);
    benchmark::DoNotOptimize(device->get_child_count());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  count_per_copy(state, static_cast<long long>(side) * side - 1);
}
BENCHMARK(projector_array)->Arg(10)->Arg(32)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void plain_projector_copies(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  const auto side = static_cast<int>(state.range(0));
  const oxel::sg::projector source("Projector");
  for (auto _ : state) {
    std::vector<std::shared_ptr<oxel::sg::projector>> copies;
    copies.reserve(static_cast<std::size_t>(side * side));
    for (int i = 1; i < side * side; ++i) copies.push_back(std::make_shared<oxel::sg::projector>(source));
    benchmark::DoNotOptimize(copies.data());
  }
  count_per_copy(state, static_cast<long long>(side) * side - 1);
}
BENCHMARK(plain_projector_copies)->Arg(10)->Arg(32)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return oxel::bench::run_with_ratios(
      argc, argv,
      {{"50 x 50 array over plain copies", "projector_array/50", "plain_projector_copies/50", "(array <= 200 ms)"},
       {"100 x 100 array over 50 x 50", "projector_array/100", "projector_array/50", "<= 4"}});
}
