// Rebuilding a projector array, as a change of its size does: the old copies
// go, and a 50 x 50 array of one projector is 2,499 new copies, each labelled
// with the first free label of the projector's series, made the camera's
// children and registered with the presets.
// Goal: the whole array rebuilt in at most 0.2 s (the row's time).
// The plain copies row is the floor: as many projector copies constructed
// and kept, with nothing looked up.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/run_ratios.h"
#include "oxel/log_manager.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace {

constexpr int columns = 50;
constexpr int rows = 50;

void projector_array_50x50(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<oxel::sg::scene_graph>();
    oxel::sg::primitive* device = scene->add_primitive("Projector", nullptr);
    device->set_label("Projector");
    scene->sg_ui_.build_projector_array(device->get_id(), columns, rows);
    state.ResumeTiming();
    scene->sg_ui_.build_projector_array(device->get_id(), columns, rows);
    benchmark::DoNotOptimize(device->get_child_count());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(projector_array_50x50)->Unit(benchmark::kMillisecond)->Iterations(3);

void plain_projector_copies(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  const oxel::sg::projector source("Projector");
  for (auto _ : state) {
    std::vector<std::shared_ptr<oxel::sg::projector>> copies;
    copies.reserve(columns * rows);
    for (int i = 1; i < columns * rows; ++i) copies.push_back(std::make_shared<oxel::sg::projector>(source));
    benchmark::DoNotOptimize(copies.data());
  }
}
BENCHMARK(plain_projector_copies)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return oxel::bench::run_with_ratios(
      argc, argv, {{"array over plain copies", "projector_array_50x50", "plain_projector_copies", "(array <= 200 ms)"}});
}
