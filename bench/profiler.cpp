// Cost of marking a section: one lock round trip and a flag test while the
// profiler window is closed, one map lookup per start while it is open.
#include <benchmark/benchmark.h>

#include "oxel/monitoring/profiler_repository.h"

namespace {

void start_stop(benchmark::State& state) {
  oxel::monitoring::profiler_repository repository;
  repository.set_enabled(state.range(0) != 0);
  const std::string outer = "frame";
  const std::string inner = "draw";
  repository.start_profiler(outer);
  for (auto _ : state) {
    repository.start_profiler(inner);
    repository.stop_profiler(inner);
  }
  repository.stop_profiler(outer);
}
BENCHMARK(start_stop)->Arg(0)->Arg(1)->ArgNames({"enabled"});

}  // namespace
